#include "textio/run_files.h"

#include <algorithm>

#include "textio/file_name.h"

namespace pelmar {
namespace {

// The kind of file a run can work with, checked before a file is opened or emptied.
void RequireRegular(const PathInfo& info, FileRole role, FileOp op) {
  switch (info.kind) {
    case PathInfo::Kind::kMissing:
    case PathInfo::Kind::kRegular:
      return;
    case PathInfo::Kind::kDirectory:
      throw RunError{error_text::kAccessError, {role, op}};
    case PathInfo::Kind::kOther:
      throw RunError{error_text::kDeviceUnavailable, {role, op}};
  }
}

}  // namespace

RunFiles::~RunFiles() { Unlock(lock_fd_); }

HostFile RunFiles::OpenInput(std::string_view name, FileRole role) {
  HostFile file = HostFile::Open(HostPath(name, role, &listings_), HostFile::Access::kRead, role,
                                 FileOp::kOpen);
  Remember(file);
  return file;
}

void RunFiles::LockRun(const HostFile& file) {
  if (lock_fd_ >= 0) return;
  if (!file.Lock(lock_fd_)) {
    throw RunError{error_text::kPermissionDenied, {file.role(), FileOp::kLock}};
  }
}

HostFile RunFiles::CreateOutput(std::string_view name, FileRole role, HostFile::Access access) {
  std::string path = HostPath(name, role, &listings_);
  CheckOutput(path, role, FileOp::kOpen);
  HostFile file = HostFile::Open(path, access, role, FileOp::kOpen);
  Remember(file);
  created_[static_cast<std::size_t>(role)] = std::move(path);
  return file;
}

HostFile RunFiles::ReopenOutput(std::string_view name, FileRole role) {
  // The file this run wrote; a file the run did not write is looked up by its name.
  const std::string& created = created_[static_cast<std::size_t>(role)];
  HostFile file = HostFile::Open(created.empty() ? HostPath(name, role, &listings_) : created,
                                 HostFile::Access::kRead, role, FileOp::kReopen);
  file.SetCloseOp(FileOp::kCloseRead);
  return file;
}

void RunFiles::DeleteQuietly(std::string_view name, FileRole role) {
  try {
    DeleteHostFile(HostPath(name, role, &listings_));
  } catch (const RunError&) {
    // A name that cannot be looked up now names no file this run could have left.
  }
}

PathInfo RunFiles::CheckOutput(const std::string& path, FileRole role, FileOp op) const {
  const PathInfo info = LookAt(path, role, op);
  RequireRegular(info, role, op);
  if (info.kind != PathInfo::Kind::kMissing &&
      std::find(touched_.begin(), touched_.end(), info.id) != touched_.end()) {
    throw RunError{error_text::kFileAlreadyOpen, {role, op}};
  }
  return info;
}

std::string RunFiles::HostPathOf(std::string_view name, FileRole role) {
  return HostPath(name, role, &listings_);
}

void RunFiles::Remember(const HostFile& file) {
  const FileId id = file.Id();
  if (std::find(touched_.begin(), touched_.end(), id) == touched_.end()) touched_.push_back(id);
}

}  // namespace pelmar
