// What the programs tell a sysop on Windows: README.txt of the zip, Notepad and PowerShell
// (iconv, sed and the manual pages are not there).
#include "host/tool_hints.h"

namespace pelmar::tool_hints {

std::string Manual(const std::vector<std::string_view>& /*programs*/) {
  return "README.txt, in the zip the programs came in";
}

std::string Utf8Conversion() {
  return "PowerShell's Get-Content -Encoding UTF8 and Set-Content -Encoding OEM convert the "
         "file (README.txt shows how)";
}

std::string Utf8LinesConversion(std::string_view /*file*/, std::uint64_t stop_line) {
  return "line " + std::to_string(stop_line) +
         " holds bytes that are not UTF-8 (code page 437 text already), which converting the "
         "whole file would spoil: convert the lines that are UTF-8 alone, with PowerShell's "
         "Get-Content -Encoding UTF8 and Set-Content -Encoding OEM (README.txt shows how)";
}

std::string ByteOrderMarkRemoval(std::string_view /*file*/) {
  return "remove it: save the file again in Notepad with the encoding \"ANSI\" (for letters "
         "beyond ASCII, convert it in PowerShell as README.txt shows)";
}

std::string Utf16Conversion(std::string_view /*file*/, std::string_view /*encoding*/) {
  return "save it again in Notepad with the encoding \"ANSI\" (for letters beyond ASCII, "
         "convert it in PowerShell with Get-Content and Set-Content -Encoding OEM, as "
         "README.txt shows)";
}

}  // namespace pelmar::tool_hints
