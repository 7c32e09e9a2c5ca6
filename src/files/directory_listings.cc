/*
 * Resolves a name against a folder's real entries, ignoring ASCII case. Both free functions go
 * through Find(), which keeps each whole listing under upper-cased keys and never refreshes it.
 * They therefore also look for the exact spelling in the folder itself, which catches entries made
 * after the listing.
 */
#include "files/directory_listings.h"

#include <algorithm>

namespace pelmar {
namespace {

std::string AsciiUpperCase(std::string_view text) {
  std::string folded(text);
  // Bytes outside a to z stay as they are, whatever the locale, so accented letters match only
  // themselves.
  for (char& c : folded) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return folded;
}

// Whether `folder` has an entry spelled `entry`, for a lookup at {role, kName}.
bool Exists(const HostFolder& folder, const std::string& entry, FileRole role) {
  return folder.Look(entry).OrThrow(role, FileOp::kName).kind != PathInfo::Kind::kMissing;
}

}  // namespace

std::vector<std::string> DirectoryListings::Find(const HostFolder& folder, std::string_view name,
                                                 FileRole role, bool every) {
  // Keyed by device and inode, so one folder reached by two paths shares a listing.
  const FileId id = folder.Info().OrThrow(role, FileOp::kName).id;
  auto listed = folders_.find({id.device, id.inode});
  if (listed == folders_.end()) {
    FolderListing listing = folder.ListMatching(name, every).OrThrow(role, FileOp::kName);
    // A partial listing cannot answer for other names, so it is returned without being kept.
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
  // Returned as a copy, which callers may reorder without disturbing the kept listing.
  return found->second;
}

std::optional<std::string> FindDirectoryEntry(const HostFolder& folder, std::string_view name,
                                              FileRole role, DirectoryListings* listings) {
  // The name as it is spelled first: one look, however large the folder.
  const std::string exact(name);
  if (Exists(folder, exact, role)) return exact;
  // Serves a caller without listings and is dropped on return.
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
  // For "readme", {"README", "ReadMe", "readme"} becomes {"readme", "README", "ReadMe"}; erasing
  // first avoids a duplicate.
  if (at != found.end()) {
    found.erase(at);
    found.insert(found.begin(), exact);
  } else if (Exists(folder, exact, role)) {
    // Made since the folder was listed.
    found.insert(found.begin(), exact);
  }
  return found;
}

}  // namespace pelmar
