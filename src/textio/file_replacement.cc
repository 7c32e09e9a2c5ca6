#include "textio/file_replacement.h"

#include <utility>

#include "textio/file_name.h"

namespace pelmar {

FileReplacement::FileReplacement(RunFiles& files, std::string_view name, FileRole role)
    : role_(role), target_(FollowLinks(files.HostPathOf(name, role), role)) {
  const PathInfo old = files.CheckOutput(target_, role, FileOp::kOpen);
  copy_ = target_ + std::string(kCopySuffix);
  if (old.kind == PathInfo::Kind::kMissing) {
    // Nothing to replace: creating the copy is creating the file, and reports as such.
    file_.emplace(OpenCopy(old, FileOp::kOpen));
    return;
  }
  // The file's own name is opened for writing first, and so reports as it always has: a
  // read-only file, a read-only disk, a file of another user.
  HostFile in_place = HostFile::Open(target_, HostFile::Access::kWrite, role, FileOp::kOpen,
                                     {.create = false, .truncate = false, .follow_links = true});
  files.Remember(in_place);
  if (old.links == 1) {
    try {
      file_.emplace(OpenCopy(old, FileOp::kEmpty));
      return;
    } catch (const RunError& error) {
      // Another run writing the same file is a conflict; a folder that takes no new file
      // only means that this one is written in place.
      if (error.place.op == FileOp::kLock) throw;
    }
  }
  copy_.clear();
  in_place.Truncate();
  file_.emplace(std::move(in_place));
}

FileReplacement::~FileReplacement() {
  if (!copy_.empty() && !committed_) DeleteHostFile(copy_);
  Unlock(lock_fd_);
}

HostFile FileReplacement::TakeFile() {
  HostFile file = std::move(*file_);
  file_.reset();
  return file;
}

void FileReplacement::Commit() {
  if (copy_.empty()) return;
  ReplaceHostFile(copy_, target_, role_);
  committed_ = true;
  Unlock(lock_fd_);
}

HostFile FileReplacement::OpenCopy(const PathInfo& old, FileOp op) {
  // Another run may be writing the copy, or have just renamed it into place: the copy is
  // locked before it is emptied, and only emptied when the lock was taken on the file that
  // still bears the name.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    HostFile copy = HostFile::Open(copy_, HostFile::Access::kWrite, role_, op,
                                   {.create = true, .truncate = false, .follow_links = false});
    if (!copy.Lock(lock_fd_)) break;
    const PathInfo now = LookAt(copy_, role_, op);
    if (now.kind != PathInfo::Kind::kRegular || !(now.id == copy.Id())) {
      Unlock(lock_fd_);
      continue;
    }
    if (now.links > 1) {
      // Not a copy of ours: a link to some other file, which must not be emptied.
      DeleteHostFile(copy_);
      Unlock(lock_fd_);
      continue;
    }
    try {
      // A copy that is already empty (as a new one is) is left alone: on some file systems
      // emptying a file makes its closing wait for the disk to take everything written to
      // it since.
      if (now.size > 0) copy.Truncate();
    } catch (const RunError&) {
      DeleteHostFile(copy_);
      Unlock(lock_fd_);
      throw;
    }
    if (old.kind == PathInfo::Kind::kMissing) {
      copy.SetMode(NewFileMode());
    } else {
      copy.SetOwner(old.owner, old.group);
      copy.SetMode(old.mode);
    }
    return copy;
  }
  throw RunError{error_text::kPermissionDenied, {role_, FileOp::kLock}};
}

}  // namespace pelmar
