/*
 * Maps DOS names to host paths, opens the files behind them, and records inputs and outputs by
 * FileId, so that a later output is compared by identity and not by name. Creating an output also
 * keeps its host path under its role, which reopening then uses. The check of an output must come
 * before its open, because opening can empty the file.
 */
#include "textio/run_files.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "textio/file_name.h"

namespace pelmar {
RunFiles::~RunFiles() { Unlock(lock_fd_); }

HostFile RunFiles::OpenInput(std::string_view name, FileRole role) {
  HostFile file =
      HostFile::Open(HostPathOf(name, role), HostFile::Access::kRead, role, FileOp::kOpen);
  Remember(file);
  return file;
}

void RunFiles::LockRun(const HostFile& file) {
  // A second call keeps the first lock, even for another file, so the descriptor held is not
  // overwritten.
  if (lock_fd_ >= 0) return;
  if (!file.Lock(lock_fd_)) {
    throw RunError{error_text::kPermissionDenied, {file.role(), FileOp::kLock}};
  }
}

HostFile RunFiles::CreateOutput(std::string_view name, FileRole role, HostFile::Access access) {
  std::string path = HostPathOf(name, role);
  CheckOutput(path, role, FileOp::kOpen);
  HostFile file = HostFile::Open(path, access, role, FileOp::kOpen);
  Remember(file);
  // Stored only once the open has succeeded; a later output of the same role replaces the path.
  created_[static_cast<std::size_t>(role)] = std::move(path);
  return file;
}

HostFile RunFiles::ReopenOutput(std::string_view name, FileRole role) {
  // The file this run wrote; a file the run did not write is looked up by its name.
  const std::string& created = created_[static_cast<std::size_t>(role)];
  HostFile file = HostFile::Open(created.empty() ? HostPathOf(name, role) : created,
                                 HostFile::Access::kRead, role, FileOp::kReopen);
  file.SetCloseOp(FileOp::kCloseRead);
  return file;
}

void RunFiles::DeleteQuietly(std::initializer_list<std::pair<std::string_view, FileRole>> names) {
  constexpr std::uint64_t kLargeFile = std::uint64_t{8} << 20;
  std::vector<std::thread> deleting;
  deleting.reserve(names.size());
  for (const auto& [name, role] : names) {
    std::string path;
    try {
      path = HostPathOf(name, role);
      if (LookAt(path, role, FileOp::kName).size >= kLargeFile) {
        // The thread gets its own copy of the path, so if it cannot be started, `path` is still
        // whole for the delete below.
        deleting.emplace_back(DeleteHostFile, path);
        continue;
      }
    } catch (const RunError&) {
      // A name that cannot be looked up now names no file this run could have left.
      if (path.empty()) continue;
    } catch (const std::system_error&) {
      // No thread to be had: deleted here, as a small file is.
    }
    DeleteHostFile(path);
  }
  // Joined before returning, since destroying a joinable std::thread ends the program.
  for (std::thread& thread : deleting) thread.join();
}

PathInfo RunFiles::CheckOutput(const std::string& path, FileRole role, FileOp op) const {
  const PathInfo info = LookAt(path, role, op);
  RequireRegularFile(info.kind, role, op);
  // Only a file that exists has an identity to look for, so a new output passes.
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
