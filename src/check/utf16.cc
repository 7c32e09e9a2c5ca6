#include "check/utf16.h"

#include <cstddef>

#include "host/tool_hints.h"

namespace pelmar::check {
namespace {

// As much of a file as is looked at: a few lines of PELMAR.CFG or of a board list.
constexpr std::size_t kHeadSize = 4096;
// The pairs of bytes, at least, that must show the form without a byte-order mark.
constexpr std::size_t kFewestPairs = 2;

}  // namespace

std::optional<Utf16Form> FindUtf16(std::string_view head) {
  if (head.starts_with("\xFF\xFE")) return Utf16Form{true, true};
  if (head.starts_with("\xFE\xFF")) return Utf16Form{true, false};
  std::size_t low_first = 0;   // a letter, then NUL
  std::size_t high_first = 0;  // NUL, then a letter
  std::size_t pairs = 0;       // of bytes that are not both NUL
  for (std::size_t at = 0; at + 1 < head.size(); at += 2) {
    const bool first_nul = head[at] == '\0';
    const bool second_nul = head[at + 1] == '\0';
    if (first_nul && second_nul) continue;
    ++pairs;
    if (second_nul) ++low_first;
    if (first_nul) ++high_first;
  }
  const std::size_t most = low_first > high_first ? low_first : high_first;
  if (most < kFewestPairs || most * 2 <= pairs) return std::nullopt;
  return Utf16Form{false, low_first > high_first};
}

std::optional<std::string> Utf16Warning(HostFile file, std::string_view name) {
  std::string head(kHeadSize, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const std::size_t more = file.Read(head.data() + got, head.size() - got);
    if (more == 0) break;
    got += more;
  }
  head.resize(got);
  const std::optional<Utf16Form> form = FindUtf16(head);
  if (!form) return std::nullopt;
  const std::string encoding = form->byte_order_mark ? "UTF-16"
                               : form->little_endian ? "UTF-16LE"
                                                     : "UTF-16BE";
  std::string text = "the file is UTF-16 text (";
  text += form->byte_order_mark
              ? std::string(form->little_endian ? "it starts with the bytes FF FE"
                                                : "it starts with the bytes FE FF")
              : std::string("a NUL byte beside every letter");
  text += "), not code page 437: a run drops its NUL bytes";
  if (form->byte_order_mark) text += ", takes the first two bytes as two characters of line 1";
  text += " and reads each letter beyond ASCII as other characters; ";
  return text + tool_hints::Utf16Conversion(name, encoding);
}

}  // namespace pelmar::check
