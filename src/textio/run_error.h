// The one way a run fails: the error text the sysop sees and the place that failed.
#ifndef PELMAR_TEXTIO_RUN_ERROR_H_
#define PELMAR_TEXTIO_RUN_ERROR_H_

#include <cstdint>
#include <string_view>

namespace pelmar {

// The error texts of the report. A run ends with exactly one of them.
namespace error_text {
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kInputPastEnd = "Input past end of file";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view kFileAlreadyOpen = "File already open";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kAccessError = "Path/File access error";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kDeviceIoError = "Device I/O error";
inline constexpr std::string_view kDeviceUnavailable = "Device unavailable";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kOutOfStringSpace = "Out of string space";
}  // namespace error_text

// The files of a run. The value is the first group of digits of a failure's place.
enum class FileRole : std::uint16_t {
  kNone = 0x0000,
  kConfig = 0x0001,       // PELMAR.CFG
  kBoardList = 0x0002,    // configuration line 1
  kWorkFile = 0x0003,     // OUTPLM.BAK
  kSortedFile = 0x0004,   // OUTPLM.DAT
  kStagingFile = 0x0005,  // OUTPLM.BIN
  kDisplayFile = 0x0006,  // configuration line 2 + ".BBS"
};

// What was being done to the file. The value is the second group of digits. Each call
// that can fail in a run has its own value for its file, so a place names one operation.
enum class FileOp : std::uint16_t {
  kNone = 0x0000,
  kName = 0x0001,  // turning the name into a host path
  kOpen = 0x0002,  // opening an input, creating an output, or opening the display file
  kRead = 0x0003,
  kWrite = 0x0004,
  kClose = 0x0005,   // closing an output, or an input read once
  kLength = 0x0006,  // asking for the file's length
  // 0x0007 named deleting, whose failures are no longer reported.
  kMemory = 0x0008,     // holding the file's lines in memory
  kLock = 0x0009,       // taking the lock that keeps a second run out
  kReopen = 0x000A,     // opening an output of this run again to read it back
  kCloseRead = 0x000B,  // closing an output of this run after reading it back
  kEmpty = 0x000C,      // emptying the display file's new copy, or the file written in place
  kReplace = 0x000D,    // putting the display file's new copy in its place
};

// Where a run failed; printed as "RRRR:OOOO" in upper-case hexadecimal.
struct Place {
  FileRole file = FileRole::kNone;
  FileOp op = FileOp::kNone;
};

// Thrown by the file layer when a host operation fails; caught once, by the run.
struct RunError {
  std::string_view text;
  Place place;
};

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_RUN_ERROR_H_
