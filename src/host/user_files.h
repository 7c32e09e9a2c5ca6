// Files and folders that a person names on the command line of pelmar-check and
// pelmar-view: paths in UTF-8 as typed, taken as the host takes them (no DOS rules), and
// failures given as the host's own text for them. In user_files_posix.cc or
// user_files_win32.cc, whichever the build picks.
#ifndef PELMAR_HOST_USER_FILES_H_
#define PELMAR_HOST_USER_FILES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"

namespace pelmar {

// The program's arguments after its name, in UTF-8 (on Windows from the wide command
// line, since `argv` holds them in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Why a call below failed: the host's text ("No such file or directory", "Is a
// directory", ...), or one of the two refusals of PublishedFile.
struct UserFileError {
  enum class Kind { kHost, kFolder, kNotRegular };
  Kind kind = Kind::kHost;
  int host_error = 0;    // errno on POSIX, GetLastError() on Windows
  bool missing = false;  // the path, or a folder on its way, does not exist

  std::string Text() const;
};

// An open file, read from start to end.
class InputFile {
 public:
  static std::optional<InputFile> Open(const std::string& path, UserFileError& error);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `size` bytes; 0 at the end of the file, nothing on a failure.
  std::optional<std::size_t> Read(char* data, std::size_t size, UserFileError& error);
  // The file's identity, when the host tells it.
  std::optional<FileId> Id() const;

 private:
  explicit InputFile(HostHandle handle) : handle_(handle) {}
  HostHandle handle_ = kNoHandle;
};

// The identity of what `path` leads to (links followed); nothing when it cannot be looked at.
std::optional<FileId> IdOfPath(const std::string& path);
// Whether `path` itself is a regular file (a link to one is not), and its identity.
std::optional<FileId> RegularFileAt(const std::string& path);

// Makes the folder `path`; an existing folder (or anything else of that name, which the
// first file put in it then meets) is no failure.
bool MakeFolder(const std::string& path, UserFileError& error);
// The names of the entries of the folder `path`, "." and ".." left out.
std::optional<std::vector<std::string>> ListFolder(const std::string& path, UserFileError& error);
// Removes the file `path`; a file already gone is no failure.
bool RemoveFile(const std::string& path, UserFileError& error);
// Makes `path` the current folder.
bool EnterFolder(const std::string& path, UserFileError& error);

// The path of `name` in the folder `folder`, with the host's separator between them unless
// `folder` already ends with one; `name` alone for an empty folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// Today in local time, as CCYYMMDD.
std::string LocalDate();

// Whether standard output is a terminal that takes colour sequences (on Windows, a console
// with virtual-terminal processing, which is turned on here where it is off).
bool StandardOutputTakesColours();

// The new content of the file `path`, written under a temporary name in the same folder
// (created afresh, never through a link) and renamed over `path` by Commit(), so that a
// reader (a web server) sees the old file or the new one, never a part of either. Until
// then `path` keeps its old content; destroyed without a commit, the temporary is removed.
// On POSIX the new file takes the old one's permission bits (0666 less the umask when there
// is none), and when `path` is a symbolic link the file it leads to is replaced and the link
// stays. Every member returns false, with the reason in `error`, when the host refuses.
class PublishedFile {
 public:
  PublishedFile() = default;
  ~PublishedFile();
  PublishedFile(PublishedFile&& other) noexcept;
  PublishedFile& operator=(PublishedFile&& other) noexcept;
  PublishedFile(const PublishedFile&) = delete;
  PublishedFile& operator=(const PublishedFile&) = delete;

  // Makes the temporary for `path`. Refuses a `path` that exists and is not a regular
  // file: kFolder for a folder, kNotRegular for any other kind (a device, a FIFO), which a
  // rename would take away from the system.
  bool Create(const std::string& path, UserFileError& error);
  bool Write(std::string_view bytes, UserFileError& error);
  // Closes the temporary: after this only Commit() is left.
  bool Close(UserFileError& error);
  // Closes the temporary if it is still open and renames it over the file.
  bool Commit(UserFileError& error);

 private:
  void Discard();

  std::string target_;     // the file replaced, links followed
  std::string temporary_;  // empty once committed or removed
  HostHandle handle_ = kNoHandle;
};

}  // namespace pelmar

#endif  // PELMAR_HOST_USER_FILES_H_
