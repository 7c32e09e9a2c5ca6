// The files of one run: how each is opened, which ones the run has touched, and its lock.
#ifndef PELMAR_FILES_RUN_FILES_H_
#define PELMAR_FILES_RUN_FILES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_name.h"
#include "files/lock_file.h"
#include "host/host_file.h"

namespace pelmar {

// Every file a run reads or writes goes through one RunFiles, which the run owns. It opens
// the current folder once, and every name of the run is looked up from that folder, every
// file opened, created and deleted relative to the folder that holds it (see Locate() for
// the links it follows). It keeps the run's files distinct: an output that is, through any
// name, case or link, the same file as one the run has already read or written is refused
// with "File already open" before anything is emptied. Names are DOS names (see
// file_name.h).
class RunFiles {
 public:
  // What LockRun() does: take the run's lock, or, for a program that only looks at the
  // run's files (pelmar-check), see whether another run holds it, taking nothing.
  enum class Locking { kTake, kLookOnly };

  // Opens the current folder. Throws RunError at {kConfig, kOpen} when it cannot.
  explicit RunFiles(Locking locking = Locking::kTake);
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Opens the existing regular file `name` for reading, as it is now: what is written to it
  // later is not read. Throws RunError at {role, kName} for the name, and at {role, kOpen}:
  // "File not found", "Path/File access error" for a directory, "Device unavailable" for a
  // FIFO, a device or a socket, "Permission denied" for a link the run does not follow and
  // for a file it does not trust (see Locate(); checked again on the opened file). A run as
  // root takes PELMAR.CFG (role kConfig) only where CheckConfig() does, else "Permission
  // denied" at {kConfig, kOpen}.
  HostFile OpenInput(std::string_view name, FileRole role);

  // The file at the host path `path` (see LocateHostPath()), opened for reading as
  // OpenInput() opens a name, but shared with every other reader and writer (on a host
  // with share modes): pelmar-view's display file, which the host may be writing.
  HostFile OpenHostInput(std::string_view path, FileRole role);

  // Keeps every other run of the folder out until this one ends: the host's own lock of the
  // folder where it has one that no other user can take (Windows), else the lock file
  // LockFile::kName in the folder (see LockFile), which replacing PELMAR.CFG does not
  // change and nobody the run does not trust can hold. Throws RunError "Permission denied"
  // at {role, kLock} when another run holds it. Where the folder takes no lock, the run
  // goes on without one. The lock goes when the run ends, however it ends. With
  // Locking::kLookOnly it throws the same where another run holds the lock, and otherwise
  // takes nothing and creates nothing.
  void LockRun(FileRole role);

  // Ends the run with `text` at {role, op}, saying why in `note` on the run's line on
  // standard error (see Describe()).
  [[noreturn]] void Refuse(ErrorText text, FileRole role, FileOp op, std::string note);
  // Refuses the file `info`, opened as the entry `at` for `role`, with "Permission denied"
  // at {role, kOpen} where TrustedEntry() does not trust its owner in its folder.
  void RequireTrusted(const HostLocation& at, const PathInfo& info, FileRole role);

  // Creates the scratch file `name` in the run's folder, new, for writing and reading
  // back: an entry of that name (a link among them, which is never followed) is removed
  // first, and the file is created so that no other entry can take its place. Throws RunError at
  // {role, kOpen}: "File already open" for a file the run has touched, "Path/File access error" for
  // a folder, "Device unavailable" for a FIFO, a device or a socket, and the host's error for an
  // entry that cannot be removed or a file that cannot be created.
  HostFile CreateOutput(std::string_view name, FileRole role);

  // The scratch file `name` that this run created, to read back from its start through the
  // descriptor it was created with: never the name opened again. Throws RunError at
  // {role, kReopen}.
  HostFile ReopenOutput(std::string_view name, FileRole role);

  // The length of the scratch file of `role` that this run created; 0 when there is none,
  // or when it cannot be looked at.
  std::uint64_t ScratchLength(FileRole role) const;
  // Deletes the scratch file of `role` that this run created, where it can: one it may not
  // delete stays, and nothing is reported. Deletes of different roles may run at once.
  void DeleteScratch(FileRole role) const;

  // Where the DOS name `name` leads from the run's folder, each folder listed at most once
  // in the run. Throws RunError as Locate() does.
  HostLocation Locate(std::string_view name, FileRole role, LastLink last);

  // Where the host path `path` leads from the run's folder (see LocateHostPath()).
  HostLocation LocateHostPath(std::string_view path, FileRole role, LastLink last) const;

  // What the output `name` is now, looked at through the walk a run takes to write it
  // (`last`: kKeep for a scratch file, kFollow for the display file) and judged as the run
  // judges it before anything is opened: throws RunError at {role, kOpen} as CreateOutput()
  // and FileReplacement do. For a look that changes nothing (pelmar-check).
  PathInfo LookAtOutput(std::string_view name, FileRole role, LastLink last);
  // What is at the output `at` now, a link judged by what it leads to: throws RunError at
  // {role, kOpen}, "Path/File access error" for a folder, "Device unavailable" for a FIFO, a
  // device or a socket, "File already open" for a file the run has touched.
  PathInfo JudgeOutput(const HostLocation& at, FileRole role) const;
  // Throws "File already open" at {role, op} when `file` is one the run has touched.
  void RequireUntouched(const HostFile& file, FileOp op) const;
  // Counts `file` among the files the run has touched.
  void Remember(const HostFile& file);
  // The host path of the DOS name `name`, each folder listed at most once in the run.
  std::string HostPathOf(std::string_view name, FileRole role);

  // What a failure of the file `role` is about, for the sysop: the name as written, the
  // full host path where the run found where it leads, and how the DOS rules read the name
  // where they rejected or changed it (see DosNameNote()). Empty for a role the run has
  // not named.
  struct Subject {
    std::string name;
    std::string path;
    std::string note;
  };
  Subject Describe(FileRole role) const;

 private:
  struct Scratch {
    std::optional<HostFolder> folder;
    std::string entry;
    std::optional<HostFile> reader;  // the descriptor it was created with, kept to read back
  };

  // The host path `path` (relative to the run's folder, or absolute) in full.
  std::string FullPath(const std::string& path) const;

  HostFolder folder_;
  std::string folder_path_;  // the run's folder on the host, for the sysop to read
  Locking locking_;
  std::vector<FileId> touched_;
  std::array<Subject, 7> subjects_;  // by role
  std::array<Refusal, 7> refusals_;  // by role: why Locate() refused the name
  DirectoryListings listings_;
  std::array<Scratch, 7> scratch_;  // by role
  std::optional<LockFile> lock_;    // the run's lock, where it is a lock file
};

}  // namespace pelmar

#endif  // PELMAR_FILES_RUN_FILES_H_
