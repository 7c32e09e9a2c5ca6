#include "files/lock_file.h"

#include <utility>

#include "files/file_name.h"
#include "files/trust.h"

namespace pelmar {
namespace {

// Tries at taking the lock while its name changes under the run (another run removing it
// at its end, someone removing or planting entries); then the run goes on without it.
constexpr int kAttempts = 8;

// Nobody but the file's owner (and root) may open it.
constexpr std::uint32_t kPrivateMode = 0600;
constexpr std::uint32_t kGroupOrOtherBits = 0077;

// Whether `info` is a lock file a run of the folder made: a regular file of one link that
// neither group nor others may open, of a user the run trusts in that folder.
bool MadeByARun(const PathInfo& info, const FolderAccess& folder, std::uint32_t user) {
  return info.kind == PathInfo::Kind::kRegular && info.links == 1 &&
         (!HostHasOwners() ||
          ((info.mode & kGroupOrOtherBits) == 0 && TrustedEntry(folder, info.owner, user)));
}

}  // namespace

LockFile::LockFile(const HostFolder& folder, std::string entry, FileRole role)
    : folder_(folder.Borrow()), entry_(std::move(entry)) {
  Try outcome = Try::kAgain;
  for (int attempt = 0; attempt < kAttempts && outcome == Try::kAgain; ++attempt) {
    try {
      outcome = TryToTake(role);
    } catch (const RunError&) {
      // The folder could not be looked at or written as the lock needs: the run goes on
      // without it, and whatever it cannot do there reports itself when the run does it.
      outcome = Try::kNone;
    }
  }
  if (outcome == Try::kHeld) throw RunError{error_text::kPermissionDenied, {role, FileOp::kLock}};
}

LockFile::~LockFile() {
  if (!file_) return;
  // While the lock is still held, so that no run can take the file meanwhile; a run that
  // opened it before it went finds, once it has the lock, that the name no longer leads to
  // it, and makes its own. One that cannot be looked at or removed is left for the next
  // run, which takes it over.
  const HostResult<PathInfo> there = folder_.Look(entry_);
  if (there && there->id == file_->Id()) static_cast<void>(folder_.Remove(entry_));
}

LockFile::Try LockFile::TryToTake(FileRole role) {
  const std::uint32_t user = RunUser();
  const FolderAccess folder = AccessOf(folder_, role, FileOp::kLock);
  auto usable = [&](const PathInfo& info) { return MadeByARun(info, folder, user); };
  std::optional<HostFile> file;
  if (HostResult<HostFile> made =
          folder_.CreateFile(entry_, HostFile::Access::kWrite, kPrivateMode, role)) {
    file.emplace(std::move(*made));
    if (folder.owner != user) {
      const PathInfo info = folder_.Info().OrThrow(role, FileOp::kLock);
      file->SetOwner(info.owner, info.group);
    }
  } else {
    if (!IsNameTakenError(made.error())) return Try::kNone;  // the folder takes no lock file
    const PathInfo there = folder_.Look(entry_).OrThrow(role, FileOp::kLock);
    if (there.kind == PathInfo::Kind::kMissing) return Try::kAgain;
    if (!usable(there)) {
      // Nothing a run of this folder made: it goes, and the run makes its own.
      return folder_.Remove(entry_) ? Try::kAgain : Try::kNone;
    }
    HostResult<HostFile> opened = folder_.OpenFile(entry_, HostFile::Access::kRead, role);
    if (!opened) {
      if (folder_.Look(entry_).OrThrow(role, FileOp::kLock).id != there.id) return Try::kAgain;
      // A lock file of another user the run trusts, which it may not open to see whether
      // that user's run holds it.
      return HostErrorText(opened.error(), FileOp::kLock) == error_text::kAccessError ? Try::kHeld
                                                                                      : Try::kNone;
    }
    file.emplace(std::move(*opened));
    if (file->Id() != there.id || !usable(file->Info(FileOp::kLock))) return Try::kAgain;
  }
  if (!file->LockHere()) return Try::kHeld;
  // A lock on a file that has lost its name keeps nobody out.
  if (folder_.Look(entry_).OrThrow(role, FileOp::kLock).id != file->Id()) return Try::kAgain;
  file_.emplace(std::move(*file));
  return Try::kTaken;
}

bool LockFile::HeldElsewhere(const HostFolder& folder, const std::string& entry, FileRole role) {
  try {
    const FolderAccess access = AccessOf(folder, role, FileOp::kLock);
    const PathInfo there = folder.Look(entry).OrThrow(role, FileOp::kLock);
    if (!MadeByARun(there, access, RunUser())) return false;
    HostResult<HostFile> file = folder.OpenFile(entry, HostFile::Access::kRead, role);
    if (!file) {
      return HostErrorText(file.error(), FileOp::kLock) == error_text::kAccessError &&
             folder.Look(entry).OrThrow(role, FileOp::kLock).id == there.id;
    }
    if (file->Id() != there.id) return false;
    HostHandle lock = kNoHandle;
    const bool free = file->Lock(lock);
    Unlock(lock);
    return !free;
  } catch (const RunError&) {
    // A folder that cannot be looked at as the lock needs: a run would go on without it.
    return false;
  }
}

}  // namespace pelmar
