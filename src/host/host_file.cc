// What the host file layer does the same way on every host.
#include "host/host_file.h"

#include <algorithm>
#include <utility>

namespace pelmar {

void ThrowHostError(HostError error, FileRole role, FileOp op) {
  throw RunError{HostErrorText(error.number, op), {role, op}, error.from_host ? error.number : 0};
}

void HostFile::RequireUnchanged(FileOp op) const {
  if (!kept_) return;
  const PathInfo now = Info(op);
  // The change time shows a rewrite that put the time of last change back; the identity, a
  // file that a network file system replaced under the descriptor.
  if (now.id != kept_->id || now.size != kept_->size || now.modified_ns != kept_->modified_ns ||
      now.changed_ns != kept_->changed_ns) {
    throw RunError{error_text::kPermissionDenied, {role_, op}};
  }
}

HostFile::HostFile(HostFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      role_(other.role_),
      close_op_(other.close_op_),
      sync_on_close_(other.sync_on_close_),
      kept_(other.kept_),
      position_(other.position_) {}

std::size_t HostFile::KeptPart(std::size_t size, std::uint64_t offset) const {
  if (!kept_) return size;
  // What was there at the start, and no more: a file that grows while it is read would
  // otherwise be read for as long as it grows.
  const std::uint64_t left = kept_->size > offset ? kept_->size - offset : 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
}

}  // namespace pelmar
