// Replacing a file whole: readers of the file see the old one or the new one, never a part.
#ifndef PELMAR_TEXTIO_FILE_REPLACEMENT_H_
#define PELMAR_TEXTIO_FILE_REPLACEMENT_H_

#include <optional>
#include <string>
#include <string_view>

#include "textio/host_file.h"
#include "textio/run_files.h"

namespace pelmar {

// The new file is written as a copy beside the old one (in the folder of a link's target,
// when the name is a symbolic link), named after it with kCopySuffix, and renamed over it by
// Commit(). The copy takes the old file's permission bits, and its owner and group where
// the run may set them. Until Commit(), the old file is untouched; a replacement destroyed
// without Commit() removes its copy. A copy left by a killed run is taken over by the next.
//
// Where a replacement would change what the name means, the file is emptied and written in
// place instead: when it has more than one hard link, or when its folder does not let the
// run create the copy.
class FileReplacement {
 public:
  static constexpr std::string_view kCopySuffix = ".pelmar-new";

  // Prepares to write the file `name` (a DOS name). The reports are those of opening the
  // file for writing, at {role, kOpen}: its own name is opened (without emptying it) when
  // it exists, else the copy is what is created. Throws RunError, also "Permission denied"
  // at {role, kLock} when another run is writing the same copy.
  FileReplacement(RunFiles& files, std::string_view name, FileRole role);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The file to write, once.
  HostFile TakeFile();
  // Puts the copy in the old file's place; call after the file was closed without error.
  // Throws RunError at {role, kReplace}.
  void Commit();

 private:
  // Opens the copy, locked, emptied and with the old file's permissions.
  HostFile OpenCopy(const PathInfo& old, FileOp op);

  FileRole role_;
  std::string target_;  // the file that is replaced
  std::string copy_;    // its new copy; empty when it is written in place
  std::optional<HostFile> file_;
  int lock_fd_ = -1;
  bool committed_ = false;
};

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_FILE_REPLACEMENT_H_
