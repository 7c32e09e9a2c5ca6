#include "files/file_replacement.h"

#include <random>
#include <utility>

#include "files/trust.h"

namespace pelmar {
namespace {

// Names tried for the copy: the plain one, then ones with a random ending.
constexpr int kCopyNames = 16;

// The copy is the run's own until it is complete: nobody else may open it meanwhile.
constexpr std::uint32_t kPrivateMode = 0600;
constexpr std::uint32_t kOthersBits = 0077;

std::string RandomEnding() {
  std::random_device random;
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string ending = ".";
  for (unsigned bits = random(), i = 0; i < 8; ++i, bits >>= 4) ending += kDigits[bits & 0xF];
  return ending;
}

}  // namespace

FileReplacement::FileReplacement(RunFiles& files, std::string_view name, FileRole role)
    : FileReplacement(files, files.Locate(name, role, LastLink::kFollow), role) {}

FileReplacement::FileReplacement(RunFiles& files, HostLocation target, FileRole role)
    : role_(role), target_(std::move(target)) {
  // A file the run has read or written is refused before it is opened for writing: on a
  // host whose opens are mandatory (Windows) that open would meet the run's own.
  const PathInfo there = files.JudgeOutput(target_, role);
  if (there.kind == PathInfo::Kind::kMissing) {
    // Nothing to replace: creating the copy is creating the file, and reports as such.
    file_.emplace(CreateCopy(files, std::nullopt).OrThrow(role, FileOp::kOpen));
    return;
  }
  // The file's own name is opened first, as for writing, and so reports as it always has: a
  // read-only file, a read-only disk, a file of another user, another program writing it;
  // another program only reading it is no failure (the replace waits for it). It is checked
  // on the descriptor, before anything is emptied.
  std::optional<HostFile> old_file =
      target_.folder.OpenFile(target_.entry, HostFile::Access::kWriteCheck, role)
          .OrThrow(role, FileOp::kOpen);
  files.RequireUntouched(*old_file, FileOp::kOpen);
  const PathInfo old = old_file->Info(FileOp::kOpen);
  files.RequireTrusted(target_, old, role);
  // Written in place, a file of two names is written through both; where another user
  // could have made the second, it could be a name of any file of the run's user.
  if (!MayWriteInPlace(AccessOf(target_.folder, role, FileOp::kOpen), old.links, RunUser())) {
    files.Refuse(error_text::kPermissionDenied, role, FileOp::kOpen, HardLinksNote(old.links));
  }
  files.Remember(*old_file);
  // Let go before the file may be opened again for writing, which its sharing would refuse.
  old_file.reset();
  if (old.links == 1) {
    HostResult<HostFile> copy = CreateCopy(files, old);
    if (copy) {
      file_.emplace(std::move(*copy));
      return;
    }
    // A folder that takes no new file from this run only means that the file is written
    // in place; no room, no descriptor or a read-only disk end the run instead.
    if (!IsRefusalError(copy.error())) std::move(copy).OrThrow(role, FileOp::kOpen);
  }
  // Written in place: opened again, now for writing, and still the file that was checked.
  HostFile in_place = target_.folder.OpenFile(target_.entry, HostFile::Access::kWrite, role)
                          .OrThrow(role, FileOp::kOpen);
  if (in_place.Id() != old.id) {
    throw RunError{error_text::kPermissionDenied, {role, FileOp::kOpen}};
  }
  // A lock only a writer of the file can take: a reader of the bulletin cannot hold it.
  if (!in_place.LockAsWriter(lock_)) {
    throw RunError{error_text::kPermissionDenied, {role, FileOp::kLock}};
  }
  in_place.Truncate();
  file_.emplace(std::move(in_place));
}

FileReplacement::~FileReplacement() {
  // A copy that cannot be removed is left under its own name, which no run reads.
  if (!copy_.empty() && !committed_) static_cast<void>(target_.folder.Remove(copy_));
  copy_file_.reset();
  Unlock(lock_);
}

HostFile FileReplacement::TakeFile() {
  // A rename may reach the disk before the data it names does: a power cut soon after it
  // would leave the name on an empty or partial file, though the run ended well. The file
  // is flushed when its writer closes it, before Commit() renames it.
  file_->SyncOnClose();
  HostFile file = std::move(*file_);
  file_.reset();
  return file;
}

void FileReplacement::Commit() {
  if (copy_.empty()) return;
  // Complete now: it may become what the old file was.
  if (old_) {
    copy_file_->SetOwner(old_->owner, old_->group);
    copy_file_->SetMode(old_->mode);
  } else {
    copy_file_->SetMode(NewFileMode());
  }
  target_.folder.Rename(copy_, target_.entry).OrThrow(role_, FileOp::kReplace);
  committed_ = true;
  copy_file_.reset();
  target_.folder.Sync().OrThrow(role_, FileOp::kSyncFolder);
}

HostResult<HostFile> FileReplacement::CreateCopy(RunFiles& files,
                                                 const std::optional<PathInfo>& old) {
  const HostFolder& folder = target_.folder;
  const std::string plain = target_.entry + std::string(kCopySuffix);
  // Under the plain name: a copy the run's user left when a run was killed, which goes, or
  // one that a run of another folder writing the same file holds locked, which is a
  // conflict: a copy is private until it is complete, so only the run's user could hold
  // it. Any other entry (another user's, a link, a file with a second name, a locked file
  // others may open) is left as it is, and the copy gets another name.
  const PathInfo left = folder.Look(plain).OrThrow(role_, FileOp::kOpen);
  bool plain_taken = false;
  if (left.kind == PathInfo::Kind::kRegular && left.owner == RunUser() && left.links == 1) {
    // Shared every way, so that a run writing it does not keep it from being opened, and it
    // can be removed while it is held locked: no other run takes it in between. One gone
    // meanwhile, or not to be opened, is left, and another name taken.
    HostResult<HostFile> leftover = folder.OpenFile(plain, HostFile::Access::kReadShared, role_);
    if (leftover && leftover->Id() == left.id) {
      if (leftover->LockHere()) {
        plain_taken = !folder.Remove(plain);
      } else if (!HostHasOwners() || (left.mode & kOthersBits) == 0) {
        throw RunError{error_text::kPermissionDenied, {role_, FileOp::kLock}};
      }
    }
  }
  // A leftover that could not be removed keeps its name: the copy takes another at once.
  for (int attempt = plain_taken ? 1 : 0; attempt < kCopyNames; ++attempt) {
    const std::string name = attempt == 0 ? plain : plain + RandomEnding();
    HostResult<HostFile> copy =
        folder.CreateFile(name, HostFile::Access::kWrite, kPrivateMode, role_);
    if (!copy) {
      if (IsNameTakenError(copy.error())) continue;
      return copy;
    }
    copy_ = name;
    copy_file_.emplace(copy->DuplicateAt(0, FileOp::kOpen));
    if (!copy_file_->LockHere()) {
      // Opened and locked by someone in the moment since it was made: not to be used.
      static_cast<void>(folder.Remove(copy_));  // or left, if it cannot go: it is not read
      copy_.clear();
      copy_file_.reset();
      continue;
    }
    files.RequireUntouched(*copy, FileOp::kOpen);
    files.Remember(*copy);
    // It keeps the mode it was made with, the run's own, until Commit().
    old_ = old;
    return copy;
  }
  return HostError{NameTakenError()};
}

}  // namespace pelmar
