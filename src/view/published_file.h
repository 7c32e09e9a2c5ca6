// Files that pelmar-view publishes (pages and the web page), replaced whole: a reader
// such as a web server sees the old file or the new one, never a part of either.
#ifndef PELMAR_VIEW_PUBLISHED_FILE_H_
#define PELMAR_VIEW_PUBLISHED_FILE_H_

#include <string>
#include <string_view>

namespace pelmar::view {

// Why a call of PublishedFile failed, from its errno: the host's text, or for EINVAL that
// the name is not a regular file.
std::string PublishError(int error);

// The new content of the file `path`, written under a temporary name in the same folder
// (created afresh, never through a link) and renamed over `path` by Commit(). Until then
// `path` keeps its old content; destroyed without a commit, the temporary is removed.
// The new file takes the old one's permission bits, or 0666 less the umask when there is
// no old file. When `path` is a symbolic link, the file it leads to is replaced and the
// link stays. Every member returns false with errno set when the host refuses.
class PublishedFile {
 public:
  PublishedFile() = default;
  ~PublishedFile();
  PublishedFile(PublishedFile&& other) noexcept;
  PublishedFile& operator=(PublishedFile&& other) noexcept;
  PublishedFile(const PublishedFile&) = delete;
  PublishedFile& operator=(const PublishedFile&) = delete;

  // Makes the temporary for `path`. Refuses a `path` that exists and is not a regular
  // file: EISDIR for a folder, EINVAL for any other kind (a device, a FIFO), which a
  // rename would take away from the system.
  bool Create(const std::string& path);
  bool Write(std::string_view bytes);
  // Closes the temporary: after this only Commit() is left.
  bool Close();
  // Closes the temporary if it is still open and renames it over the file.
  bool Commit();

 private:
  void Discard();

  std::string target_;     // the file replaced, links followed
  std::string temporary_;  // empty once committed or removed
  int fd_ = -1;
};

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_PUBLISHED_FILE_H_
