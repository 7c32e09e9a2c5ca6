// The host's file calls, behind one small type. Every failure becomes a RunError.
#ifndef PELMAR_TEXTIO_HOST_FILE_H_
#define PELMAR_TEXTIO_HOST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textio/run_error.h"

namespace pelmar {

// The error text for a host error number; the one place where errno meets the system.
std::string_view HostErrorText(int error_number);

// An open host file. Closing in the destructor ignores failures: it only runs when
// the file was not closed on purpose, that is while a failure is already ending the run.
class HostFile {
 public:
  enum class Mode {
    kRead,       // an existing file, read only
    kWrite,      // created, or emptied; write only
    kReadWrite,  // created, or emptied; read and write
  };

  // Opens `path`. Throws RunError: "File already open" when a file is opened for
  // writing that the run holds open at that moment (the same file, under any name).
  HostFile(const std::string& path, Mode mode, FileRole role);
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&&) = delete;
  ~HostFile();

  // Reads up to `size` bytes; returns 0 at the end of the file.
  std::size_t Read(char* data, std::size_t size);
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(char* data, std::size_t size, std::uint64_t offset);
  // Writes all `size` bytes, or throws ("Disk full" when they do not fit).
  void Write(const char* data, std::size_t size);
  void WriteAt(const char* data, std::size_t size, std::uint64_t offset);
  std::uint64_t Length();
  // Closes the file; a failure that shows only now (data not reaching the disk) throws.
  void Close();

 private:
  [[noreturn]] void Fail(FileOp op, int error_number) const;

  int fd_ = -1;
  FileRole role_;
};

// Deletes a file; a file that does not exist is no error.
void DeleteHostFile(const std::string& path, FileRole role);

// Looks up `name` among the entries of directory `dir`: the entry spelled exactly so,
// otherwise the first in byte order that matches when ASCII letters are taken as upper
// case. Returns nothing when there is none. Throws RunError ("Path not found", ...) when
// `dir` cannot be listed.
std::optional<std::string> FindDirectoryEntry(const std::string& dir, std::string_view name,
                                              FileRole role);

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_HOST_FILE_H_
