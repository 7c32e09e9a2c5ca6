// What the programs tell a sysop to run or read, which is the host's own: the manual pages,
// iconv and sed on POSIX; README.txt, Notepad and PowerShell on Windows. In
// tool_hints_posix.cc or tool_hints_win32.cc, whichever the build picks.
#ifndef PELMAR_HOST_TOOL_HINTS_H_
#define PELMAR_HOST_TOOL_HINTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::tool_hints {

// Where the manual of the first of `programs` is read, and those of the others after it:
// "man pelmar (and man pelmar-check, man pelmar-view)" on POSIX.
std::string Manual(const std::vector<std::string_view>& programs);

// What converts a UTF-8 file to code page 437, as "... converts the file".
std::string Utf8Conversion();

// What converts only the lines that are UTF-8 of the file `file` (its path as shown), whose
// line `stop_line` holds bytes that are not UTF-8 (code page 437 text already), where a
// conversion of the whole file stops or spoils it.
std::string Utf8LinesConversion(std::string_view file, std::uint64_t stop_line);

// How to take the UTF-8 byte-order mark off the start of the file `file` (its path as
// shown): "remove it: ...".
std::string ByteOrderMarkRemoval(std::string_view file);

// How to save the UTF-16 file `file` (its path as shown) again as code page 437 text;
// `encoding` is iconv's name for its form: "UTF-16" (with a byte-order mark), "UTF-16LE" or
// "UTF-16BE".
std::string Utf16Conversion(std::string_view file, std::string_view encoding);

}  // namespace pelmar::tool_hints

#endif  // PELMAR_HOST_TOOL_HINTS_H_
