// What the files named on the command line do the same way on every host.
#include "host/user_files.h"

#include <utility>

namespace pelmar {

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)) {}

PublishedFile::~PublishedFile() { Discard(); }

PublishedFile::PublishedFile(PublishedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      handle_(std::exchange(other.handle_, kNoHandle)) {}

PublishedFile& PublishedFile::operator=(PublishedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

}  // namespace pelmar
