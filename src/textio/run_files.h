// The files of one run: how each is opened, which ones the run has touched, and its lock.
#ifndef PELMAR_TEXTIO_RUN_FILES_H_
#define PELMAR_TEXTIO_RUN_FILES_H_

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/host_file.h"

namespace pelmar {

// Every file a run reads or writes goes through one RunFiles, which the run owns. It keeps
// the run's files distinct: an output that is, through any name, case or link, the same
// file as one the run has already read or written is refused with "File already open"
// before anything is emptied. Names are DOS names (see file_name.h).
class RunFiles {
 public:
  RunFiles() = default;
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Opens the existing regular file `name` for reading. Throws RunError at {role, kName}
  // for the name, and at {role, kOpen}: "File not found", "Path/File access error" for a
  // directory, "Device unavailable" for a FIFO, a device or a socket.
  HostFile OpenInput(std::string_view name, FileRole role);

  // Keeps every other run out until this one ends: an exclusive lock on `file`, held
  // through a descriptor of its own. Throws RunError "Permission denied" at
  // {role, kLock} when another run holds it. Where the file system has no locks, the run
  // goes on without one. The host drops the lock when the process ends, however it ends.
  void LockRun(const HostFile& file);

  // Creates the output `name`, or empties it, and remembers where it is. Throws RunError at
  // {role, kOpen}: "File already open" for a file the run has touched, the kind errors of
  // OpenInput, and the host's error.
  HostFile CreateOutput(std::string_view name, FileRole role, HostFile::Access access);

  // Opens for reading the output `name` that this run created, where it created it.
  // Throws RunError at {role, kReopen}.
  HostFile ReopenOutput(std::string_view name, FileRole role);

  // Deletes each of the outputs `names` that is there; a delete that fails leaves its
  // file. Large files are deleted at once, on threads of their own, since deleting one
  // takes a while as its pages are given back.
  void DeleteQuietly(std::initializer_list<std::pair<std::string_view, FileRole>> names);

  // What is at the host path `path` of an output, checked as CreateOutput checks it
  // before the file is opened; throws RunError at {role, op} as CreateOutput does.
  PathInfo CheckOutput(const std::string& path, FileRole role, FileOp op) const;
  // Counts `file` among the files the run has touched.
  void Remember(const HostFile& file);
  // The host path of the DOS name `name`, each folder listed at most once in the run.
  std::string HostPathOf(std::string_view name, FileRole role);

 private:
  std::vector<FileId> touched_;
  DirectoryListings listings_;
  std::array<std::string, 7> created_;  // host paths of the outputs, by role
  int lock_fd_ = -1;
};

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_RUN_FILES_H_
