// UTF-16 text where code page 437 text belongs: what Notepad saves as "Unicode" (and
// PowerShell 5.1's Out-File and > write), in which a run reads another file.
#ifndef PELMAR_CHECK_UTF16_H_
#define PELMAR_CHECK_UTF16_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"

namespace pelmar::check {

// How the bytes `head`, a file's first ones, are UTF-16.
struct Utf16Form {
  bool byte_order_mark;  // FF FE or FE FF first
  bool little_endian;    // the low byte of each character first (FF FE)
};

// The form of UTF-16 that `head` is in: a byte-order mark FF FE or FE FF, or, without one,
// text whose every other byte is NUL (an ASCII letter and a NUL, in either order, in most
// of its pairs of bytes). Nothing for any other text; pairs of NUL bytes (padding) do not
// count.
std::optional<Utf16Form> FindUtf16(std::string_view head);

// The warning about `file`, read from its start, when its first bytes are UTF-16 (see
// FindUtf16): what a run makes of it, and how to save it again as code page 437 text;
// `name` is its name as shown. Nothing when they are not UTF-16. Throws RunError where
// reading fails.
std::optional<std::string> Utf16Warning(HostFile file, std::string_view name);

}  // namespace pelmar::check

#endif  // PELMAR_CHECK_UTF16_H_
