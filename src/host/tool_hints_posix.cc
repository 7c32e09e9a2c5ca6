// What the programs tell a sysop on POSIX: the manual pages, iconv and sed.
#include "host/tool_hints.h"

namespace pelmar::tool_hints {

std::string Manual(const std::vector<std::string_view>& programs) {
  std::string text;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    text += i == 0 ? "" : i == 1 ? " (and " : ", ";
    text += "man " + std::string(programs[i]);
  }
  return programs.size() > 1 ? text + ")" : text;
}

namespace {

constexpr std::string_view kIconv = "iconv -f UTF-8 -t CP437";
// Converts each line that is UTF-8 and keeps every other line as it is, where iconv stops
// at the first byte that is not UTF-8; the file as it was is kept with ".bak" appended.
constexpr std::string_view kLineByLine =
    "perl -MEncode -i.bak -pe 'utf8::decode($u = $_) and $_ = encode(\"cp437\", $u)'";

// `word` as one word of a shell command: quoted unless it needs no quotes.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-+,=:@%";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string Utf8Conversion() { return std::string(kIconv) + " converts the file"; }

std::string Utf8LinesConversion(std::string_view file, std::uint64_t stop_line) {
  const std::string word = ShellWord(file);
  return std::string(kIconv) + " stops at line " + std::to_string(stop_line) +
         ", which holds bytes that are not UTF-8; " + std::string(kLineByLine) + " " + word +
         " converts only the lines that are UTF-8 (and keeps the file as it was in " + word +
         ".bak)";
}

std::string ByteOrderMarkRemoval(std::string_view file) {
  return "remove it: sed -i '1s/^\\xEF\\xBB\\xBF//' " + std::string(file);
}

std::string Utf16Conversion(std::string_view file, std::string_view encoding) {
  const std::string name(file);
  return "save it as code page 437: iconv -f " + std::string(encoding) + " -t CP437 " + name +
         " >" + name + ".new && mv " + name + ".new " + name;
}

}  // namespace pelmar::tool_hints
