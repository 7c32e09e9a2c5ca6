// The one way a run fails: the error text the sysop sees and the place that failed.
#ifndef PELMAR_HOST_RUN_ERROR_H_
#define PELMAR_HOST_RUN_ERROR_H_

#include <cstdint>
#include <ostream>
#include <string_view>

namespace pelmar {

// One of the error texts of the report. Only the constants of error_text exist, so a run
// can end with no other text.
class ErrorText {
 public:
  constexpr std::string_view view() const { return text_; }
  constexpr operator std::string_view() const { return text_; }  // NOLINT: a text is a text
  friend constexpr bool operator==(ErrorText, ErrorText) = default;
  friend constexpr bool operator==(ErrorText a, std::string_view b) { return a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& out, ErrorText text) { return out << text.text_; }

 private:
  friend struct error_text;
  constexpr explicit ErrorText(std::string_view text) : text_(text) {}
  std::string_view text_;
};

// The error texts of the report. A run ends with exactly one of them.
struct error_text {
  static constexpr ErrorText kFileNotFound{"File not found"};
  static constexpr ErrorText kPathNotFound{"Path not found"};
  static constexpr ErrorText kInputPastEnd{"Input past end of file"};
  static constexpr ErrorText kBadFileName{"Bad file name"};
  static constexpr ErrorText kBadFileNameOrNumber{"Bad file name or number"};
  static constexpr ErrorText kFileAlreadyOpen{"File already open"};
  static constexpr ErrorText kPermissionDenied{"Permission denied"};
  static constexpr ErrorText kAccessError{"Path/File access error"};
  static constexpr ErrorText kTooManyFiles{"Too many files"};
  static constexpr ErrorText kDiskFull{"Disk full"};
  static constexpr ErrorText kDeviceIoError{"Device I/O error"};
  static constexpr ErrorText kDeviceUnavailable{"Device unavailable"};
  static constexpr ErrorText kOutOfMemory{"Out of memory"};
  static constexpr ErrorText kOutOfStringSpace{"Out of string space"};
};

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
  kLock = 0x0009,       // taking the lock that keeps a second run out (of the folder, or of
                        // the display file)
  kReopen = 0x000A,     // going back to the start of a scratch file to read it back
  kCloseRead = 0x000B,  // closing an output of this run after reading it back
  kEmpty = 0x000C,      // emptying the display file written in place
  kReplace = 0x000D,    // putting the display file's new copy in its place
  kChanged = 0x000E,    // finding the board list changed while it was read
  kSync = 0x000F,       // flushing the new display file to the disk before it takes the name
  // Flushing the display file's folder to the disk once the new file has the name.
  kSyncFolder = 0x0010,
};

// Where a run failed; printed as "RRRR:OOOO" in upper-case hexadecimal.
struct Place {
  FileRole file = FileRole::kNone;
  FileOp op = FileOp::kNone;
};

// Thrown by the file layer when a host operation fails; caught once, by the run, whose
// report is the text and the place alone. `host_error` is the host's error number behind
// the text where a host call failed (0 for a refusal of the file rules' own), for the
// messages of pelmar-view, which name the host's own reason.
struct RunError {
  ErrorText text;
  Place place;
  int host_error = 0;
};

}  // namespace pelmar

#endif  // PELMAR_HOST_RUN_ERROR_H_
