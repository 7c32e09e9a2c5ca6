/*
 * Turns a DOS name into a host path in two steps. ParseDosName works on the text alone: it
 * upper-cases it, takes off the drive, splits it at either separator and resolves dots, passing
 * ordinary components through FitComponent. HostPath then walks the result from its first
 * directory, matching components against what the disk holds. Refusals made here go through
 * Reject, so they carry the caller's role and the name operation.
 */
#include "textio/file_name.h"

#include <algorithm>

#include "textio/host_file.h"

namespace pelmar {
namespace {

constexpr std::size_t kMaxBaseLength = 8;
constexpr std::size_t kMaxExtensionLength = 3;
constexpr std::string_view kRejectedCharacters = "\"+,:;<=>[]|*?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void Reject(ErrorText text, FileRole role) {
  throw RunError{text, {role, FileOp::kName}};
}

// Fits one component to 8.3: "SUPPORTERS" becomes "SUPPORTE.RS", "README.TEXT" becomes
// "README.TEX", "NAME." becomes "NAME"; "LONGNAMES.TXT" (two dots once fitted) and ".BBS"
// (no base part) are rejected.
std::string FitComponent(std::string component, FileRole role) {
  for (char c : component) {
    // The cast keeps bytes of 128 and up, negative where char is signed, from counting as control
    // characters.
    if (static_cast<unsigned char>(c) < 32 ||
        kRejectedCharacters.find(c) != std::string_view::npos) {
      Reject(error_text::kBadFileName, role);
    }
  }
  std::size_t dot = component.find('.');
  // Without a dot, npos makes the minimum the whole length. A base over 8 gets a dot after its
  // eighth character, so LONGNAMES.TXT becomes LONGNAME.S.TXT and fails the second-dot test below.
  if (std::min(dot, component.size()) > kMaxBaseLength) {
    component.insert(kMaxBaseLength, 1, '.');
    dot = kMaxBaseLength;
  }
  if (dot == std::string::npos) {
    if (component.empty()) Reject(error_text::kBadFileName, role);
    return component;
  }
  if (dot == 0 || component.find('.', dot + 1) != std::string::npos) {
    Reject(error_text::kBadFileName, role);
  }
  std::size_t extension = component.size() - dot - 1;
  if (extension == 0) {
    component.erase(dot);
  } else if (extension > kMaxExtensionLength) {
    component.erase(dot + 1 + kMaxExtensionLength);
  }
  return component;
}

}  // namespace

DosPath ParseDosName(std::string_view name, FileRole role) {
  if (name.empty()) Reject(error_text::kBadFileNameOrNumber, role);
  if (name.size() > kMaxNameLength) Reject(error_text::kBadFileName, role);

  std::string text(name);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });

  // The one drive there is, C:, is the host's file system.
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':' && rest[0] >= 'A' && rest[0] <= 'Z') {
    if (rest[0] != 'C') Reject(error_text::kDeviceUnavailable, role);
    rest.remove_prefix(2);
  }

  DosPath path;
  if (!rest.empty() && IsSeparator(rest.front())) {
    path.absolute = true;
    rest.remove_prefix(1);
  }
  for (;;) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    // Also catches a bare drive or root, a doubled separator and a trailing one: "A\" leaves an
    // empty rest for a second pass.
    if (component.empty()) Reject(error_text::kBadFileName, role);
    if (component == "..") {
      // A ".." that was kept is not popped: "A\..\..\B" gives ".." and then "B". At the root of an
      // absolute name it is dropped.
      if (!path.components.empty() && path.components.back() != "..") {
        path.components.pop_back();
      } else if (!path.absolute) {
        path.components.emplace_back("..");
      }
    } else if (component != ".") {
      path.components.push_back(FitComponent(std::string(component), role));
    }
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  // A name that resolves to a directory of its own ("." or "A\..") names no file.
  if (path.components.empty() || path.components.back() == "..") {
    Reject(error_text::kBadFileName, role);
  }
  return path;
}

std::string HostPath(std::string_view name, FileRole role, DirectoryListings* listings) {
  DosPath path = ParseDosName(name, role);
  std::string host = path.absolute ? "/" : "";
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    bool last = i + 1 == path.components.size();
    if (component == "..") {
      host += "../";
      continue;
    }
    std::optional<std::string> entry =
        FindDirectoryEntry(host.empty() ? std::string(".") : host, component, role, listings);
    // Only the last component may be missing, as the file may yet be created; it then keeps its
    // upper-case spelling.
    if (!entry && !last) Reject(error_text::kPathNotFound, role);
    host += entry ? *entry : component;
    if (!last) host += '/';
  }
  return host;
}

}  // namespace pelmar
