// File names: the DOS name rules every name of a run follows, and their host paths.
#ifndef PELMAR_TEXTIO_FILE_NAME_H_
#define PELMAR_TEXTIO_FILE_NAME_H_

#include <string>
#include <string_view>
#include <vector>

#include "textio/host_file.h"
#include "textio/run_error.h"

namespace pelmar {

// A name after the DOS rules: upper case, every component fitted to 8.3, "." and ".."
// resolved as far as the name itself allows (a leading ".." of a relative name stays).
struct DosPath {
  bool absolute = false;
  std::vector<std::string> components;
};

// The longest name a run accepts, as written.
inline constexpr std::size_t kMaxNameLength = 129;

// Applies the DOS rules to a name as written. Throws RunError with place {role, name}:
// "Bad file name or number" for an empty name, "Bad file name" for one the rules reject,
// "Device unavailable" for a drive other than C:.
DosPath ParseDosName(std::string_view name, FileRole role);

// The host path a name stands for, relative to the current directory unless absolute.
// Each component is looked up case-insensitively in its directory, so an existing file
// keeps its own spelling and a new one gets the upper-case name. Throws RunError as
// ParseDosName does, and "Path not found" when a directory on the way does not exist.
// With `listings`, each folder is listed once for all lookups made through them.
std::string HostPath(std::string_view name, FileRole role, DirectoryListings* listings = nullptr);

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_FILE_NAME_H_
