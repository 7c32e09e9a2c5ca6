// Finding a name in a folder whatever the case of its ASCII letters, each folder listed once.
#ifndef PELMAR_FILES_DIRECTORY_LISTINGS_H_
#define PELMAR_FILES_DIRECTORY_LISTINGS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host_file.h"

namespace pelmar {

// The folders a run has listed to look names up in, each listed once: the names a run
// creates itself are found under their own spelling before any listing is asked.
class DirectoryListings {
 public:
  // The entries of `folder` that match `name` when ASCII letters are taken as upper case,
  // in byte order; none when there is none, or when `folder` may not be listed. Without
  // `every`, the first of them may be all there is (a large folder's spellings are looked
  // at only until one is found). Throws RunError at {role, kName} when the folder cannot
  // be read.
  std::vector<std::string> Find(const HostFolder& folder, std::string_view name, FileRole role,
                                bool every = true);

 private:
  // By folder: every entry's name in upper case, and the entries of that name, in byte
  // order.
  std::map<std::pair<std::uint64_t, std::uint64_t>,
           std::unordered_map<std::string, std::vector<std::string>>>
      folders_;
};

// Looks up `name` in `folder`: the entry spelled exactly so when there is one, otherwise
// the first in byte order that matches when ASCII letters are taken as upper case. The
// folder is listed only when the exact name is absent (a large one is not listed even then:
// the spellings are looked at one by one, with the same outcome), and a folder that may be
// searched but not listed has no other spelling. Returns nothing when there is no entry.
// Throws RunError ("Path not found", ...) at {role, kName} when `folder` cannot be
// searched. With `listings`, a folder is listed once for every lookup made through them.
std::optional<std::string> FindDirectoryEntry(const HostFolder& folder, std::string_view name,
                                              FileRole role, DirectoryListings* listings = nullptr);

// Every entry of `folder` that matches `name` when ASCII letters are taken as upper case:
// the one spelled exactly so first, when there is one, then the others in byte order, as
// far as FindDirectoryEntry() finds spellings; the folder is listed unless it is large (or
// may not be listed). For a lookup that passes over entries it may not take. Throws as
// FindDirectoryEntry().
std::vector<std::string> FindDirectoryEntries(const HostFolder& folder, std::string_view name,
                                              FileRole role, DirectoryListings* listings = nullptr);

}  // namespace pelmar

#endif  // PELMAR_FILES_DIRECTORY_LISTINGS_H_
