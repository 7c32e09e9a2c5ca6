// Replacing a file whole: readers of the file see the old one or the new one, never a part.
#ifndef PELMAR_FILES_FILE_REPLACEMENT_H_
#define PELMAR_FILES_FILE_REPLACEMENT_H_

#include <optional>
#include <string>
#include <string_view>

#include "files/file_name.h"
#include "files/run_files.h"
#include "host/host_file.h"

namespace pelmar {

// The new file is written as a copy beside the old one (in the folder of a link's target,
// when the name is a symbolic link the run follows), and renamed over it by Commit(). The
// copy is a file this run creates, new, under a name no entry has: first the old file's
// name with kCopySuffix, which a copy of the run's user left by a killed run is removed
// from, else that name with a random ending. An entry of another user is never opened as
// the copy, nor removed. The copy is private (mode 0600, the run's user's) and locked
// while it is written, so that nobody else can read half a bulletin or hold its lock;
// Commit() gives it the old file's permission bits, and its owner and group where the run
// may set them, just before it is put in place. Until Commit(), the old file is untouched;
// a replacement destroyed without Commit() removes its copy.
//
// Where a replacement would change what the name means, the file is emptied and written in
// place instead, locked against a second writer with a lock only a writer of the file can
// take: when it has more than one hard link (only in a folder nobody but the run's user
// and root may write: elsewhere such a file is refused, see MayWriteInPlace()), or when its
// folder refuses the run a new file for lack of permission. Any other failure to make the
// copy ends the run with the old file as it was.
class FileReplacement {
 public:
  static constexpr std::string_view kCopySuffix = ".pelmar-new";

  // Prepares to write the file `name` (a DOS name). The reports are those of opening the
  // file for writing, at {role, kOpen}: its own name is opened (without emptying it) when
  // it exists, else the copy is what is created. Throws RunError, also "Permission denied"
  // at {role, kOpen} for a file the run does not trust (RunFiles::RequireTrusted()) or may
  // not write in place, and at {role, kLock} when another run is writing the same file.
  FileReplacement(RunFiles& files, std::string_view name, FileRole role);
  // The same for the file at `target`, located already with LastLink::kFollow: a page or
  // the web page of pelmar-view. `target` must not outlive the folder it borrows from.
  FileReplacement(RunFiles& files, HostLocation target, FileRole role);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The file to write, once. Closing it flushes it to the disk (a failure throws RunError at
  // {role, kSync}), a file written in place too.
  HostFile TakeFile();
  // Puts the copy in the old file's place; call after the file was closed without error.
  // The rename reaches the disk after the file's bytes, so that a power cut leaves the old
  // file or the whole new one under the name. Throws RunError at {role, kReplace} or, once
  // the copy is in place, {role, kSyncFolder}.
  void Commit();

 private:
  // Creates the copy, private and locked; fails with the host's error when the folder takes
  // no new file.
  HostResult<HostFile> CreateCopy(RunFiles& files, const std::optional<PathInfo>& old);

  FileRole role_;
  HostLocation target_;  // the file that is replaced
  std::string copy_;     // its new copy's entry; empty when it is written in place
  std::optional<HostFile> file_;
  // A second handle of the copy: it holds the copy's lock, and gives the copy its
  // permissions at Commit().
  std::optional<HostFile> copy_file_;
  std::optional<PathInfo> old_;  // the file replaced, whose permissions the copy takes
  HostHandle lock_ = kNoHandle;  // the lock of a file written in place
  bool committed_ = false;
};

}  // namespace pelmar

#endif  // PELMAR_FILES_FILE_REPLACEMENT_H_
