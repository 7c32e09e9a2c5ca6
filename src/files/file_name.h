// File names: the DOS name rules every name of a run follows, and their host paths.
#ifndef PELMAR_FILES_FILE_NAME_H_
#define PELMAR_FILES_FILE_NAME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_listings.h"
#include "files/trust.h"
#include "host/host_file.h"
#include "host/run_error.h"

namespace pelmar {

// A name after the DOS rules: upper case, every component fitted to 8.3, "." and ".."
// resolved as far as the name itself allows (a leading ".." of a relative name stays).
struct DosPath {
  // The drive the name is on, where it is another than the current directory's (on a host
  // with drives); 0 for a name on the current drive. A name on another drive is taken from
  // that drive's root, with or without a "\" after its letter.
  char drive = 0;
  // The server and the share of a \\server\share name (on a host with shares), as written;
  // empty for any other name.
  std::string server;
  std::string share;
  bool absolute = false;  // from the root of the drive or the share
  std::vector<std::string> components;
};

// The longest name a run accepts, as written.
inline constexpr std::size_t kMaxNameLength = 129;

// A name as a note (a text of code page 437, see RunFiles::Describe()) shows it: whole up to
// kMaxNameLength characters, a longer one cut there and ended with "...", so that a name
// of megabytes never becomes a message of megabytes. (Where a name is shown as UTF-8, the
// cut is ended with an ellipsis, U+2026, instead.)
std::string ShownName(std::string_view name);

// What the DOS rules need of the host: whether it has drives and shares of its own
// (Windows), which drives are there, and the current directory's. The defaults are a host
// without drives, whose one drive C: is the root of its file system.
struct HostDrives {
  bool drives_and_shares = false;
  std::uint32_t present = std::uint32_t{1} << ('C' - 'A');  // one bit a letter, A first
  char current = 'C';                                       // 0 for a folder of a share
  bool Has(char letter) const;
};

// The host's drives as they are now, as far as the name `name` needs them: whether the
// drive it begins with is there (no other drive is asked after).
HostDrives DrivesOfHost(std::string_view name);

// How the DOS rules read a name as written.
struct DosNameReading {
  std::optional<DosPath> path;  // nothing when they reject it
  // Why they reject it: "Bad file name or number" for an empty name, "Bad file name" for
  // one the rules reject, "Device unavailable" for a drive the host does not have (on a
  // host without drives, any but C:).
  ErrorText error = error_text::kBadFileName;
  // For a sysop who wonders why a run did not find or take the name: why the rules reject
  // it (`"my-boards.txt" is not an 8.3 name: ...`), or how the first of its parts that they
  // change beyond upper case is read (`"bulletin-lists" is not an 8.3 name and is read as
  // "BULLETIN.-LI"`). Empty for a name taken as written.
  std::string note;
};

// Applies the DOS rules to a name as written, on a host with `drives`. On a host with
// shares, a name that starts with two separators is a \\server\share name: the server and
// the share are taken as written, and the 8.3 rules apply to what follows them.
DosNameReading ReadDosName(std::string_view name, const HostDrives& drives);

// The same, throwing RunError with the error at {role, kName} where the rules reject it.
DosPath ParseDosName(std::string_view name, FileRole role, const HostDrives& drives);

// ReadDosName(name, drives).note.
std::string DosNameNote(std::string_view name, const HostDrives& drives);

// Where a name leads on the host.
struct HostLocation {
  HostFolder folder;  // the open folder that holds the last component (perhaps a borrowed
                      // handle of the folder the name was located from)
  std::string entry;  // its entry there: as spelled on the disk, or as written for a new file
  std::string path;   // the host path, for the sysop to read
};

// What the trust rules (trust.h) see of the open folder `folder`: its owner and permission
// bits; on a host without owners, a folder of the run's own that nobody else may write.
// Throws RunError at {role, op} when the folder cannot be looked at.
FolderAccess AccessOf(const HostFolder& folder, FileRole role, FileOp op);

// What Locate() found out about a name it refused for a reason the sysop cannot see from
// the report alone: the host path of the entry, and why.
struct Refusal {
  std::string path;
  std::string note;
};

// What is done with a symbolic link in the last place of a name.
enum class LastLink {
  kKeep,    // it is the entry itself, which is replaced or removed, never followed
  kFollow,  // it is followed, as links on the way are
};

// Locates the DOS name `name` from the folder `start` (an absolute name from the root).
// Each component is looked up case-insensitively in its folder, so an existing file keeps
// its own spelling and a new one gets the upper-case name; the components of a link's
// target are host names, taken as they are spelled. Every folder on the way is opened in
// turn, so no path is looked up again. A symbolic link is followed only when nobody but
// the run's user or root could have made it (TrustedLink()): its owner is the run's user,
// or the folder that holds it may be written by nobody but the run's user and root (its
// owner is one of them, and it has no group or other write bit). In a folder that other
// users may write, the lookup of a DOS component takes only entries that TrustedEntry()
// trusts: the one spelled exactly so, else the first other spelling in byte order,
// passing over anyone else's entries as if they were not there; a folder so taken is
// checked again once it is open. Throws RunError as ParseDosName does, "Path not found" at
// {role, kName} when a folder on the way does not exist or links loop, and "Permission
// denied" at {role, kOpen} for a link that is not followed and for a name whose only
// entries are ones the lookup passes over (but for the last component of a kKeep name,
// which is made new: there the DOS spelling is returned); `refusal`, when given, then says
// why. With `listings`, each folder is listed once for all lookups made through them.
HostLocation Locate(const HostFolder& start, std::string_view name, FileRole role, LastLink last,
                    DirectoryListings* listings = nullptr, Refusal* refusal = nullptr);

// Locates the host path `path` from the folder `start`: a path as a person types it on the
// command line of pelmar-check or pelmar-view, each component taken as it is spelled (no
// DOS rules), through the same walk as Locate() and with the same rule for links. A path
// from the root starts there (on a host with drives, "X:" starts at that drive's root and
// "\\server\share" at that share's). Throws RunError as Locate() does.
HostLocation LocateHostPath(const HostFolder& start, std::string_view path, FileRole role,
                            LastLink last);

// The host path a name stands for, relative to the current directory unless absolute; a
// link in the last place is not followed. Throws RunError as Locate does.
std::string HostPath(std::string_view name, FileRole role, DirectoryListings* listings = nullptr);

}  // namespace pelmar

#endif  // PELMAR_FILES_FILE_NAME_H_
