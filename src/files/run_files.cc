#include "files/run_files.h"

#include <algorithm>
#include <vector>

namespace pelmar {
namespace {

// Attempts at creating a scratch file when its name is taken again between the removal of
// the old entry and the creation.
constexpr int kCreateAttempts = 3;

// Scratch files may be read by whoever the umask lets read them, and written by the run's
// user alone: what another user wrote into one would end up in the bulletin.
constexpr std::uint32_t kNoGroupOrOtherWrite = ~std::uint32_t{0022};

// Refuses a file of a kind no run works with, at {role, op}: "Path/File access error" for a
// directory, "Device unavailable" for a FIFO, a device or a socket. A missing file and a
// link (which is never opened through) pass.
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

}  // namespace

RunFiles::RunFiles(Locking locking)
    : folder_(HostFolder::OpenCurrent().OrThrow(FileRole::kConfig, FileOp::kOpen)),
      folder_path_(CurrentFolderPath()),
      locking_(locking) {}

RunFiles::~RunFiles() = default;

HostFile RunFiles::OpenInput(std::string_view name, FileRole role) {
  const HostLocation at = Locate(name, role, LastLink::kFollow);
  HostFile file =
      at.folder.OpenFile(at.entry, HostFile::Access::kRead, role).OrThrow(role, FileOp::kOpen);
  file.KeepToCurrentLength();
  const PathInfo info = file.Info(FileOp::kOpen);
  RequireTrusted(at, info, role);
  if (role == FileRole::kConfig && HostHasOwners()) {
    const ConfigFault fault = CheckConfig(info.owner, info.mode, RunUser());
    if (fault != ConfigFault::kNone) {
      const std::uint32_t folder_owner = AccessOf(at.folder, role, FileOp::kOpen).owner;
      Refuse(error_text::kPermissionDenied, role, FileOp::kOpen,
             ConfigNote(fault, FullPath(at.path), UserName(info.owner), info.mode,
                        folder_owner == kRoot ? "" : UserName(folder_owner)));
    }
  }
  Remember(file);
  return file;
}

HostFile RunFiles::OpenHostInput(std::string_view path, FileRole role) {
  const HostLocation at = LocateHostPath(path, role, LastLink::kFollow);
  // Shared with every other program: the host may be writing the display file it shows.
  HostFile file = at.folder.OpenFile(at.entry, HostFile::Access::kReadShared, role)
                      .OrThrow(role, FileOp::kOpen);
  file.KeepToCurrentLength();
  Remember(file);
  return file;
}

HostLocation RunFiles::LocateHostPath(std::string_view path, FileRole role, LastLink last) const {
  return pelmar::LocateHostPath(folder_, path, role, last);
}

void RunFiles::LockRun(FileRole role) {
  const bool take = locking_ == Locking::kTake;
  const HostResult<HostFolder::LockResult> lock = take ? folder_.Lock() : folder_.LookAtLock();
  // A lock the host cannot take or look at here keeps nobody out, as where it has none.
  if (!lock) return;
  switch (*lock) {
    case HostFolder::LockResult::kLocked:
      return;
    case HostFolder::LockResult::kHeld:
      throw RunError{error_text::kPermissionDenied, {role, FileOp::kLock}};
    case HostFolder::LockResult::kLockFile:
      if (take) {
        lock_.emplace(folder_, std::string(LockFile::kName), role);
      } else if (LockFile::HeldElsewhere(folder_, std::string(LockFile::kName), role)) {
        throw RunError{error_text::kPermissionDenied, {role, FileOp::kLock}};
      }
      return;
  }
}

void RunFiles::Refuse(ErrorText text, FileRole role, FileOp op, std::string note) {
  subjects_[static_cast<std::size_t>(role)].note = std::move(note);
  throw RunError{text, {role, op}};
}

void RunFiles::RequireTrusted(const HostLocation& at, const PathInfo& info, FileRole role) {
  if (TrustedEntry(AccessOf(at.folder, role, FileOp::kOpen), info.owner, RunUser())) return;
  Refuse(error_text::kPermissionDenied, role, FileOp::kOpen,
         UntrustedEntryNote(at.entry, UserName(info.owner)));
}

HostFile RunFiles::CreateOutput(std::string_view name, FileRole role) {
  HostLocation at = Locate(name, role, LastLink::kKeep);
  for (int attempt = 1;; ++attempt) {
    // A link is never written through: it is judged by what it leads to, refused where that
    // would be (a folder, a device, a file of the run's own), and otherwise removed.
    JudgeOutput(at, role);
    if (at.folder.Look(at.entry).OrThrow(role, FileOp::kOpen).kind != PathInfo::Kind::kMissing) {
      at.folder.Remove(at.entry).OrThrow(role, FileOp::kOpen);
    }
    HostResult<HostFile> file = at.folder.CreateFile(at.entry, HostFile::Access::kReadWrite,
                                                     NewFileMode() & kNoGroupOrOtherWrite, role);
    // Someone made an entry of that name since it was removed: it is removed again.
    if (!file && IsNameTakenError(file.error()) && attempt < kCreateAttempts) continue;
    HostFile created = std::move(file).OrThrow(role, FileOp::kOpen);
    Remember(created);
    Scratch& scratch = scratch_[static_cast<std::size_t>(role)];
    scratch.reader.emplace(created.DuplicateAt(0, FileOp::kOpen));
    scratch.folder.emplace(std::move(at.folder));
    scratch.entry = std::move(at.entry);
    return created;
  }
}

HostFile RunFiles::ReopenOutput(std::string_view /*name*/, FileRole role) {
  Scratch& scratch = scratch_[static_cast<std::size_t>(role)];
  if (!scratch.reader) throw RunError{error_text::kFileNotFound, {role, FileOp::kReopen}};
  HostFile file = scratch.reader->DuplicateAt(0, FileOp::kReopen);
  scratch.reader.reset();
  file.SetCloseOp(FileOp::kCloseRead);
  return file;
}

std::uint64_t RunFiles::ScratchLength(FileRole role) const {
  const Scratch& scratch = scratch_[static_cast<std::size_t>(role)];
  if (!scratch.folder) return 0;
  const HostResult<PathInfo> info = scratch.folder->Look(scratch.entry);
  return info ? info->size : 0;
}

void RunFiles::DeleteScratch(FileRole role) const {
  const Scratch& scratch = scratch_[static_cast<std::size_t>(role)];
  // A scratch file that cannot be removed is left: the next run removes it first.
  if (scratch.folder) static_cast<void>(scratch.folder->Remove(scratch.entry));
}

HostLocation RunFiles::Locate(std::string_view name, FileRole role, LastLink last) {
  Subject& subject = subjects_[static_cast<std::size_t>(role)];
  subject = {std::string(name), {}, {}};
  Refusal& refusal = refusals_[static_cast<std::size_t>(role)];
  refusal = {};
  HostLocation at = pelmar::Locate(folder_, name, role, last, &listings_, &refusal);
  subject.path = FullPath(at.path);
  return at;
}

std::string RunFiles::FullPath(const std::string& path) const {
  return IsAbsoluteHostPath(path) || folder_path_.empty()
             ? path
             : folder_path_ + HostPathSeparator() + path;
}

RunFiles::Subject RunFiles::Describe(FileRole role) const {
  Subject subject = subjects_[static_cast<std::size_t>(role)];
  const Refusal& refusal = refusals_[static_cast<std::size_t>(role)];
  if (!refusal.note.empty()) {
    subject.path = FullPath(refusal.path);
    subject.note = refusal.note;
  } else if (subject.note.empty() && !subject.name.empty()) {
    subject.note = DosNameNote(subject.name, DrivesOfHost(subject.name));
  }
  return subject;
}

PathInfo RunFiles::JudgeOutput(const HostLocation& at, FileRole role) const {
  const PathInfo there = at.folder.Look(at.entry).OrThrow(role, FileOp::kOpen);
  // A link that leads nowhere the run can look is judged as leading to nothing.
  const HostResult<PathInfo> through =
      there.kind == PathInfo::Kind::kLink ? at.folder.LookThrough(at.entry) : there;
  const PathInfo leads_to = through ? *through : PathInfo{};
  RequireRegularFile(leads_to.kind, role, FileOp::kOpen);
  if (leads_to.kind == PathInfo::Kind::kRegular &&
      std::find(touched_.begin(), touched_.end(), leads_to.id) != touched_.end()) {
    throw RunError{error_text::kFileAlreadyOpen, {role, FileOp::kOpen}};
  }
  return leads_to;
}

PathInfo RunFiles::LookAtOutput(std::string_view name, FileRole role, LastLink last) {
  return JudgeOutput(Locate(name, role, last), role);
}

void RunFiles::RequireUntouched(const HostFile& file, FileOp op) const {
  if (std::find(touched_.begin(), touched_.end(), file.Id()) != touched_.end()) {
    throw RunError{error_text::kFileAlreadyOpen, {file.role(), op}};
  }
}

std::string RunFiles::HostPathOf(std::string_view name, FileRole role) {
  return Locate(name, role, LastLink::kKeep).path;
}

void RunFiles::Remember(const HostFile& file) {
  const FileId id = file.Id();
  if (std::find(touched_.begin(), touched_.end(), id) == touched_.end()) touched_.push_back(id);
}

}  // namespace pelmar
