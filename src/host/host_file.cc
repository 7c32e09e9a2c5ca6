// What the host file layer does the same way on every host.
#include "host/host_file.h"

#include <algorithm>
#include <utility>

namespace pelmar {

void ThrowHostError(int error_number, FileRole role, FileOp op) {
  throw RunError{HostErrorText(error_number, op), {role, op}, error_number};
}

void RequireRegularFile(PathInfo::Kind kind, FileRole role, FileOp op) {
  switch (kind) {
    case PathInfo::Kind::kMissing:
    case PathInfo::Kind::kRegular:
    case PathInfo::Kind::kLink:
      return;
    case PathInfo::Kind::kDirectory:
      throw RunError{error_text::kAccessError, {role, op}};
    case PathInfo::Kind::kOther:
      throw RunError{error_text::kDeviceUnavailable, {role, op}};
  }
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

namespace {

std::string AsciiUpperCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return folded;
}

}  // namespace

std::vector<std::string> DirectoryListings::Find(const HostFolder& folder, std::string_view name,
                                                 FileRole role, bool every) {
  const FileId id = folder.Info(role, FileOp::kName).id;
  auto listed = folders_.find({id.device, id.inode});
  if (listed == folders_.end()) {
    Listing listing = List(folder, name, role, every);
    if (!listing.whole) {
      std::sort(listing.names.begin(), listing.names.end());
      return std::move(listing.names);
    }
    std::unordered_map<std::string, std::vector<std::string>> entries;
    for (std::string& entry : listing.names) {
      entries[AsciiUpperCase(entry)].push_back(std::move(entry));
    }
    for (auto& [upper, spellings] : entries) std::sort(spellings.begin(), spellings.end());
    listed = folders_.emplace(std::pair{id.device, id.inode}, std::move(entries)).first;
  }
  auto found = listed->second.find(AsciiUpperCase(name));
  if (found == listed->second.end()) return {};
  return found->second;
}

std::optional<std::string> FindDirectoryEntry(const HostFolder& folder, std::string_view name,
                                              FileRole role, DirectoryListings* listings) {
  // The name as it is spelled first: one look, however large the folder.
  const std::string exact(name);
  if (folder.Look(exact, role, FileOp::kName).kind != PathInfo::Kind::kMissing) return exact;
  DirectoryListings once;
  std::vector<std::string> found =
      (listings != nullptr ? *listings : once).Find(folder, name, role, /*every=*/false);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<std::string> FindDirectoryEntries(const HostFolder& folder, std::string_view name,
                                              FileRole role, DirectoryListings* listings) {
  DirectoryListings once;
  std::vector<std::string> found =
      (listings != nullptr ? *listings : once).Find(folder, name, role);
  const std::string exact(name);
  const auto at = std::find(found.begin(), found.end(), exact);
  if (at != found.end()) {
    found.erase(at);
    found.insert(found.begin(), exact);
  } else if (folder.Look(exact, role, FileOp::kName).kind != PathInfo::Kind::kMissing) {
    // Made since the folder was listed.
    found.insert(found.begin(), exact);
  }
  return found;
}

}  // namespace pelmar
