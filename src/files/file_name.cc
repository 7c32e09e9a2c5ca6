#include "files/file_name.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <utility>

#include "host/host_file.h"

namespace pelmar {
namespace {

constexpr std::size_t kMaxBaseLength = 8;
constexpr std::size_t kMaxExtensionLength = 3;
constexpr std::string_view kRejectedCharacters = "\"+,:;<=>[]|*?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void Reject(ErrorText text, FileRole role) {
  throw RunError{text, {role, FileOp::kName}};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Why the rules reject a name: the error text and what the sysop is told.
struct Rejection {
  ErrorText text;
  std::string why;
};

// A part of a name that holds a character no DOS name may is rejected. `written` is the
// part as written, for the note.
std::optional<Rejection> RefuseCharacters(std::string_view part, std::string_view written) {
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 32 ||
        kRejectedCharacters.find(c) != std::string_view::npos) {
      return Rejection{error_text::kBadFileName,
                       Quoted(written) + " holds " +
                           (static_cast<unsigned char>(c) < 32 ? std::string("a control character")
                                                               : Quoted(std::string(1, c))) +
                           ", which no DOS name may"};
    }
  }
  return std::nullopt;
}

// Fits one component to 8.3: "SUPPORTERS" becomes "SUPPORTE.RS", "README.TEXT" becomes
// "README.TEX", "NAME." becomes "NAME"; "LONGNAMES.TXT" (two dots once fitted) and ".BBS"
// (no base part) are rejected. `written` is the component as written; `note` gets how the
// component is read where the rules change it beyond its case, unless it holds a note.
std::optional<Rejection> FitComponent(std::string& component, std::string_view written,
                                      std::string& note) {
  if (std::optional<Rejection> refused = RefuseCharacters(component, written)) return refused;
  const std::string as_written = component;
  std::size_t dot = component.find('.');
  if (std::min(dot, component.size()) > kMaxBaseLength) {
    component.insert(kMaxBaseLength, 1, '.');
    dot = kMaxBaseLength;
  }
  if (dot == std::string::npos) return std::nullopt;
  if (dot == 0)
    return Rejection{error_text::kBadFileName, Quoted(written) + " has no name before its \".\""};
  if (component.find('.', dot + 1) != std::string::npos) {
    return Rejection{error_text::kBadFileName,
                     Quoted(written) + (as_written.size() == component.size()
                                            ? " has two \".\""
                                            : " is not an 8.3 name: its first eight letters and "
                                              "the rest give a name with two \".\"")};
  }
  const std::size_t extension = component.size() - dot - 1;
  if (extension == 0) {
    component.erase(dot);
  } else if (extension > kMaxExtensionLength) {
    component.erase(dot + 1 + kMaxExtensionLength);
  }
  if (note.empty() && component != as_written && extension > 0) {
    note = Quoted(written) + " is not an 8.3 name and is read as " + Quoted(component);
  }
  return std::nullopt;
}

// Takes the server and the share of the \\server\share name `name` into `path`, as written:
// they are names of the network, which the 8.3 rules do not fit. `taken` gets how much of
// the name they take, up to the separator after the share.
std::optional<Rejection> TakeShare(std::string_view name, DosPath& path, std::size_t& taken) {
  // The separator before each: the second of the two that start the name, and the one
  // after the server.
  std::string_view rest = name.substr(1);
  for (std::string* part : {&path.server, &path.share}) {
    if (!rest.empty()) rest.remove_prefix(1);
    const std::size_t end = std::min(rest.size(), rest.find_first_of("\\/"));
    const std::string_view written = rest.substr(0, end);
    if (written.empty()) {
      return Rejection{error_text::kBadFileName, part == &path.server
                                                     ? "the name has no server after its \"\\\\\""
                                                     : "the name has no share after its server"};
    }
    if (written == "." || written == "..") {
      return Rejection{error_text::kBadFileName,
                       Quoted(written) + " is not the name of a server or a share"};
    }
    if (std::optional<Rejection> refused = RefuseCharacters(written, written)) return refused;
    *part = std::string(written);
    rest.remove_prefix(end);
  }
  if (rest.empty() || rest == "\\" || rest == "/") {
    return Rejection{error_text::kBadFileName, "the name names a share, not a file"};
  }
  taken = name.size() - rest.size();
  return std::nullopt;
}

// The rules' reading of `name`, or why they reject it.
std::optional<Rejection> Read(std::string_view name, const HostDrives& drives, DosPath& path,
                              std::string& note) {
  if (name.empty()) return Rejection{error_text::kBadFileNameOrNumber, "the name is empty"};
  if (name.size() > kMaxNameLength) {
    return Rejection{error_text::kBadFileName,
                     "the name is longer than " + std::to_string(kMaxNameLength) + " characters"};
  }

  std::string text(name);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });

  std::string_view rest = text;
  if (drives.drives_and_shares && rest.size() >= 2 && IsSeparator(rest[0]) &&
      IsSeparator(rest[1])) {
    std::size_t taken = 0;
    if (std::optional<Rejection> refused = TakeShare(name, path, taken)) return refused;
    rest.remove_prefix(taken);
  } else if (rest.size() >= 2 && rest[1] == ':' && rest[0] >= 'A' && rest[0] <= 'Z') {
    // A host without drives of its own has C: alone, its own file system.
    const char drive = rest[0];
    if (!drives.Has(drive)) {
      return Rejection{error_text::kDeviceUnavailable,
                       "there is no drive " + std::string(rest.substr(0, 2)) +
                           (drives.drives_and_shares ? "" : " (C: is the one drive)")};
    }
    rest.remove_prefix(2);
    // A run has a current folder on its own drive alone: on another, "D:" is its root.
    if (drive != drives.current) {
      path.drive = drive;
      path.absolute = true;
    }
  }
  if (!rest.empty() && IsSeparator(rest.front())) {
    path.absolute = true;
    rest.remove_prefix(1);
  }
  for (;;) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    const std::string_view written = name.substr(name.size() - rest.size(), end);
    if (component.empty()) {
      return Rejection{error_text::kBadFileName,
                       "the name has an empty part (two separators in a row, or one at an end)"};
    }
    if (component == "..") {
      if (!path.components.empty() && path.components.back() != "..") {
        path.components.pop_back();
      } else if (!path.absolute) {
        path.components.emplace_back("..");
      }
    } else if (component != ".") {
      std::string fitted(component);
      if (std::optional<Rejection> refused = FitComponent(fitted, written, note)) return refused;
      path.components.push_back(std::move(fitted));
    }
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  // A name that resolves to a directory of its own ("." or "A\..") names no file.
  if (path.components.empty() || path.components.back() == "..") {
    return Rejection{error_text::kBadFileName, "the name names a folder, not a file"};
  }
  return std::nullopt;
}

}  // namespace

bool HostDrives::Has(char letter) const {
  return letter >= 'A' && letter <= 'Z' && (present & (std::uint32_t{1} << (letter - 'A'))) != 0;
}

HostDrives DrivesOfHost(std::string_view name) {
  HostDrives drives;
  drives.drives_and_shares = HostHasDrives();
  drives.present = 0;
  // Only the drive that the name begins with is asked after: a name names one at most.
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter >= 'A' && letter <= 'Z' && DriveExists(letter)) {
      drives.present = std::uint32_t{1} << (letter - 'A');
    }
  }
  drives.current = CurrentDrive();
  return drives;
}

DosNameReading ReadDosName(std::string_view name, const HostDrives& drives) {
  DosNameReading reading;
  DosPath path;
  if (std::optional<Rejection> refused = Read(name, drives, path, reading.note)) {
    reading.error = refused->text;
    reading.note = std::move(refused->why);
  } else {
    reading.path = std::move(path);
  }
  return reading;
}

DosPath ParseDosName(std::string_view name, FileRole role, const HostDrives& drives) {
  DosNameReading reading = ReadDosName(name, drives);
  if (!reading.path) Reject(reading.error, role);
  return std::move(*reading.path);
}

std::string DosNameNote(std::string_view name, const HostDrives& drives) {
  return ReadDosName(name, drives).note;
}

std::string ShownName(std::string_view name) {
  if (name.size() <= kMaxNameLength) return std::string(name);
  return std::string(name.substr(0, kMaxNameLength)) + "...";
}

FolderAccess AccessOf(const HostFolder& folder, FileRole role, FileOp op) {
  if (!HostHasOwners()) return {RunUser(), 0755};
  const PathInfo info = folder.Info().OrThrow(role, op);
  return {info.owner, info.mode};
}

namespace {

// As many links as the host itself follows before it gives up.
constexpr int kMostLinks = 40;

// One component still to be looked up: a DOS one whatever its case, a host one (from a
// link's target) as it is spelled.
struct Step {
  std::string name;
  bool dos = true;
};

// Refuses the entry `entry`, found as the only match of a name in the folder of host path
// `path`, whose owner is `owner`: "Permission denied" at {role, kOpen}, with the reason in
// `refusal`.
[[noreturn]] void RefuseUntrusted(const std::string& path, const std::string& entry,
                                  std::uint32_t owner, FileRole role, Refusal* refusal) {
  if (refusal != nullptr) *refusal = {path + entry, UntrustedEntryNote(entry, UserName(owner))};
  throw RunError{error_text::kPermissionDenied, {role, FileOp::kOpen}};
}

// The entry of `at` that the lookup of `name` takes, among those it finds (the first of
// them `first`): in a folder others may write, the first whose owner it trusts. Nothing
// when it takes none; `untrusted` then holds the first it passed over, and its owner.
std::optional<std::string> TrustedSpelling(
    const HostFolder& at, const std::string& name, std::string first, FileRole role,
    DirectoryListings* listings, std::optional<std::pair<std::string, std::uint32_t>>& untrusted) {
  const FolderAccess folder = AccessOf(at, role, FileOp::kName);
  const std::uint32_t user = RunUser();
  if (!OthersMayWrite(folder, user)) return first;
  auto taken = [&](const std::string& entry) {
    const PathInfo info = at.Look(entry).OrThrow(role, FileOp::kName);
    if (info.kind == PathInfo::Kind::kMissing) return false;  // gone meanwhile
    if (TrustedEntry(folder, info.owner, user)) return true;
    if (!untrusted) untrusted.emplace(entry, info.owner);
    return false;
  };
  if (taken(first)) return first;
  for (std::string& entry : FindDirectoryEntries(at, name, role, listings)) {
    if (entry != first && taken(entry)) return std::move(entry);
  }
  return std::nullopt;
}

// Walks `steps` from the folder `at`, whose host path (empty for the folder a name is
// located from) is `path`.
HostLocation Walk(HostFolder at, std::string path, std::deque<Step> steps, FileRole role,
                  LastLink last, DirectoryListings* listings, Refusal* refusal) {
  int links = 0;
  for (;;) {
    const Step step = std::move(steps.front());
    steps.pop_front();
    const bool is_last = steps.empty();
    if (!step.dos && step.name == "." && !is_last) continue;
    std::string entry = step.name;
    if (step.dos) {
      std::optional<std::string> found = FindDirectoryEntry(at, step.name, role, listings);
      std::optional<std::pair<std::string, std::uint32_t>> untrusted;
      if (found) found = TrustedSpelling(at, step.name, *found, role, listings, untrusted);
      if (found) {
        entry = std::move(*found);
      } else if (untrusted && !(is_last && last == LastLink::kKeep)) {
        RefuseUntrusted(path, untrusted->first, untrusted->second, role, refusal);
      } else if (!is_last) {
        Reject(error_text::kPathNotFound, role);
      }
    }
    if (is_last && (last == LastLink::kKeep ||
                    at.Look(entry).OrThrow(role, FileOp::kName).kind != PathInfo::Kind::kLink)) {
      return {std::move(at), entry, path + entry};
    }
    FolderStep entered = at.Enter(entry).OrThrow(role, FileOp::kName);
    if (std::optional<HostFolder>& next = entered.folder) {
      // The folder the lookup took, checked again on what was opened, whatever happened to
      // the name since.
      if (step.dos) {
        const std::uint32_t folder_owner = AccessOf(*next, role, FileOp::kName).owner;
        if (!TrustedEntry(AccessOf(at, role, FileOp::kName), folder_owner, RunUser())) {
          RefuseUntrusted(path, entry, folder_owner, role, refusal);
        }
      }
      at = std::move(*next);
      path += entry + HostPathSeparator();
      continue;
    }
    const std::string& target = entered.link;
    if (++links > kMostLinks || target.empty()) Reject(error_text::kPathNotFound, role);
    if (!TrustedLink(AccessOf(at, role, FileOp::kName), entered.link_owner, RunUser())) {
      throw RunError{error_text::kPermissionDenied, {role, FileOp::kOpen}};
    }
    // The target takes the link's place among the steps; a relative one starts from the
    // folder that holds the link.
    std::vector<Step> parts;
    for (std::size_t from = 0; from <= target.size();) {
      std::size_t to = target.find('/', from);
      if (to == std::string::npos) to = target.size();
      if (to > from) parts.push_back({target.substr(from, to - from), false});
      from = to + 1;
    }
    if (parts.empty()) parts.push_back({".", false});
    if (target.front() == '/') {
      at = HostFolder::OpenRoot().OrThrow(role, FileOp::kName);
      path = HostFolder::RootPath();
    }
    steps.insert(steps.begin(), parts.begin(), parts.end());
  }
}

bool IsHostSeparator(char c) { return c == '/' || (HostHasDrives() && c == '\\'); }

// The root of a drive or a share that `root` opened, for a name at {role, kName}: one whose
// root the host does not find is a device that is not there.
HostFolder DeviceRoot(HostResult<HostFolder> root, FileRole role) {
  if (!root) {
    const ErrorText text = HostErrorText(root.error(), FileOp::kName);
    if (text == error_text::kPathNotFound || text == error_text::kFileNotFound) {
      throw RunError{error_text::kDeviceUnavailable,
                     {role, FileOp::kName},
                     root.failure().from_host ? root.error() : 0};
    }
  }
  return std::move(root).OrThrow(role, FileOp::kName);
}

}  // namespace

HostLocation Locate(const HostFolder& start, std::string_view name, FileRole role, LastLink last,
                    DirectoryListings* listings, Refusal* refusal) {
  const DosPath dos = ParseDosName(name, role, DrivesOfHost(name));
  std::deque<Step> steps;
  for (const std::string& component : dos.components) steps.push_back({component, true});
  HostFolder at = start.Borrow();
  std::string path;
  if (!dos.server.empty()) {
    at = DeviceRoot(HostFolder::OpenShare(dos.server, dos.share), role);
    path = HostFolder::SharePath(dos.server, dos.share);
  } else if (dos.drive != 0) {
    at = DeviceRoot(HostFolder::OpenDrive(dos.drive), role);
    path = HostFolder::DrivePath(dos.drive);
  } else if (dos.absolute) {
    at = HostFolder::OpenRoot().OrThrow(role, FileOp::kName);
    path = HostFolder::RootPath();
  }
  return Walk(std::move(at), std::move(path), std::move(steps), role, last, listings, refusal);
}

HostLocation LocateHostPath(const HostFolder& start, std::string_view path, FileRole role,
                            LastLink last) {
  if (path.empty()) Reject(error_text::kBadFileNameOrNumber, role);
  HostFolder at = start.Borrow();
  std::string shown;
  std::string_view rest = path;
  if (HostHasDrives() && rest.size() >= 2 && IsHostSeparator(rest[0]) && IsHostSeparator(rest[1])) {
    // \\server\share\...
    rest.remove_prefix(2);
    const std::size_t server_end = std::min(rest.size(), rest.find_first_of("\\/"));
    const std::string server(rest.substr(0, server_end));
    rest.remove_prefix(std::min(rest.size(), server_end + 1));
    const std::size_t share_end = std::min(rest.size(), rest.find_first_of("\\/"));
    const std::string share(rest.substr(0, share_end));
    rest.remove_prefix(share_end);
    if (server.empty() || share.empty()) Reject(error_text::kBadFileName, role);
    at = DeviceRoot(HostFolder::OpenShare(server, share), role);
    shown = HostFolder::SharePath(server, share);
  } else if (HostHasDrives() && rest.size() >= 2 && rest[1] == ':' &&
             std::isalpha(static_cast<unsigned char>(rest[0])) != 0) {
    // A drive's letter: from that drive's root, with or without a separator after it.
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    at = DeviceRoot(HostFolder::OpenDrive(drive), role);
    shown = HostFolder::DrivePath(drive);
    rest.remove_prefix(2);
  } else if (IsHostSeparator(rest.front())) {
    at = HostFolder::OpenRoot().OrThrow(role, FileOp::kName);
    shown = HostFolder::RootPath();
  }
  std::deque<Step> steps;
  for (std::size_t from = 0; from <= rest.size();) {
    std::size_t to = from;
    while (to < rest.size() && !IsHostSeparator(rest[to])) ++to;
    if (to > from) steps.push_back({std::string(rest.substr(from, to - from)), false});
    from = to + 1;
  }
  // A path that names a folder alone ("/", "C:") ends in that folder itself.
  if (steps.empty()) steps.push_back({".", false});
  return Walk(std::move(at), std::move(shown), std::move(steps), role, last, nullptr, nullptr);
}

std::string HostPath(std::string_view name, FileRole role, DirectoryListings* listings) {
  const HostFolder current = HostFolder::OpenCurrent().OrThrow(role, FileOp::kName);
  return Locate(current, name, role, LastLink::kKeep, listings).path;
}

}  // namespace pelmar
