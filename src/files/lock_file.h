// A lock file: what keeps two runs of a folder apart where the host has no lock of its own
// that only the run's user can take.
#ifndef PELMAR_FILES_LOCK_FILE_H_
#define PELMAR_FILES_LOCK_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"

namespace pelmar {

// An exclusive lock on a file of its own in a folder, which nobody the run does not trust
// can open and so nobody else can hold: a regular file of one link that neither group nor
// others may open, of a user the run trusts in that folder (TrustedEntry()). The run's
// file, mode 0600, is created without following a link where there is none; it belongs to
// the folder's owner where the run may give it away (a run as root), so that the owner's
// own runs can lock it too. Anything else under the name (another user's file, a link, a
// file others may open) is removed first and never opened. The lock goes with the process
// however it ends; a run removes its file at its end, and a file a killed run left is
// taken over by the next.
class LockFile {
 public:
  // The lock file's name in the folder. No DOS name leads to it (a name that begins with a
  // "." is refused), so no configured name can be it.
  static constexpr std::string_view kName = ".pelmar-lock";

  // Takes the lock file `entry` of `folder`, which must outlive the lock. Throws RunError
  // "Permission denied" at {role, kLock} when another run holds it (a lock file of a user
  // the run trusts that the run may not open counts as held). Where the folder takes no
  // lock file (a file system without locks, a folder that refuses the run a new file or
  // has no room, a name the run cannot free), nothing is held: the run goes on as it
  // would without locks.
  LockFile(const HostFolder& folder, std::string entry, FileRole role);
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Removes the file, if it is still the one locked, and then lets the lock go.
  ~LockFile();

  // Whether another run holds the lock file `entry` of `folder`, as a run taking it would
  // find, for a program that only looks at the folder: it creates and removes nothing, and
  // holds the lock no longer than the look takes (a few host calls). No file under the name,
  // or one no run of the folder made (which a run would put its own in place of): false. A
  // lock file of a user the run trusts that it may not open: true, as a run counts it.
  static bool HeldElsewhere(const HostFolder& folder, const std::string& entry, FileRole role);

  // Whether the lock file is the run's to remove at the end (the lock itself may not be
  // held, on a file system without locks).
  bool held() const { return file_.has_value(); }

 private:
  // What one try at the lock came to.
  enum class Try {
    kTaken,  // the run holds it
    kAgain,  // the name changed under the try
    kNone,   // the folder takes no lock file: nothing is held
    kHeld,   // another run holds it
  };
  Try TryToTake(FileRole role);

  HostFolder folder_;  // borrowed
  std::string entry_;
  std::optional<HostFile> file_;
};

}  // namespace pelmar

#endif  // PELMAR_FILES_LOCK_FILE_H_
