// The file-name rules on any name. A name is either refused with one of the name errors or
// taken as a path of fitted components: upper case, at most eight characters, a dot and
// three more, none of the refused characters, ".." only leading a relative path. Taking a
// name is idempotent and blind to the case of letters, and its host path, in a folder of
// a few entries, has the same components in the spelling found there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_name.h"
#include "work_folder.h"

namespace {

using pelmar::DosPath;
using pelmar::FileOp;
using pelmar::FileRole;
using pelmar::RunError;

// Each parse and host lookup below passes this one role, so the error handler can check that the
// place in the error names the same file.
constexpr FileRole kRole = FileRole::kDisplayFile;
// A dot and the two slashes are missing here because CheckComponent tests them on their own.
constexpr std::string_view kRefused = "\"+,:;<=>[]|*?";

// Changes only a to z; bytes above 127 stay as they are, whatever the locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// Writes a parsed path back as a name: an absolute path of SUB and INNER.DAT gives \SUB\INNER.DAT.
std::string Join(const DosPath& path) {
  std::string name = path.absolute ? "\\" : "";
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) name += '\\';
    name += path.components[i];
  }
  return name;
}

// Must not be given "..", whose dot at index 0 would fail the check for a base of 1 to 8
// characters.
void CheckComponent(const std::string& component) {
  FUZZ_CHECK(!component.empty(), "no empty component");
  for (char c : component) {
    // Where char is signed, bytes from 128 up are negative and would fail this comparison without
    // the cast.
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32, component);
    FUZZ_CHECK(kRefused.find(c) == std::string_view::npos, component);
    FUZZ_CHECK(c != '\\' && c != '/', component);
    FUZZ_CHECK(!(c >= 'a' && c <= 'z'), component);
  }
  const std::size_t dot = component.find('.');
  if (dot == std::string::npos) {
    FUZZ_CHECK(component.size() <= 8, component);
    return;
  }
  FUZZ_CHECK(dot >= 1 && dot <= 8, component);
  // For FILE.TXT the dot is at 4 and the size is 8, which leaves 8 - 4 - 1 = 3; a trailing dot
  // leaves 0 and fails.
  const std::size_t extension = component.size() - dot - 1;
  FUZZ_CHECK(extension >= 1 && extension <= 3, component);
  FUZZ_CHECK(component.find('.', dot + 1) == std::string::npos, component);
}

void CheckAccepted(std::string_view name, const DosPath& path) {
  FUZZ_CHECK(!name.empty() && name.size() <= 129, "only names of 1 to 129 characters");
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32, "a control character is refused");
    // The one colon allowed is that of the drive.
    FUZZ_CHECK(kRefused.find(c) == std::string_view::npos || (c == ':' && i == 1),
               "a refused character is refused");
  }
  // The call to back() below, and front() in the caller, rely on this.
  FUZZ_CHECK(!path.components.empty(), "a name names something");
  FUZZ_CHECK(path.components.back() != "..", "a name names a file, not a parent");
  // Stays true until the first ordinary component: ..\..\A passes, while A\..\B fails at its
  // second component.
  bool leading = true;
  for (const std::string& component : path.components) {
    if (component == "..") {
      FUZZ_CHECK(!path.absolute && leading, "\"..\" only leads a relative path");
      continue;
    }
    leading = false;
    CheckComponent(component);
  }
}

}  // namespace

// Runs once before the first input. The entries mix upper, lower and mixed case and one nested
// file, so that host paths have spellings to find.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmar::fuzz::EnterWorkFolder();
  pelmar::fuzz::WriteWorkFile("FILE.TXT", "");
  pelmar::fuzz::WriteWorkFile("lower.txt", "");
  std::filesystem::create_directory("SUB");
  std::filesystem::create_directory("Mixed");
  pelmar::fuzz::WriteWorkFile("SUB/INNER.DAT", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  DosPath path;
  try {
    path = pelmar::ParseDosName(name, kRole, pelmar::HostDrives{});
  } catch (const RunError& error) {
    FUZZ_CHECK(error.place.file == kRole && error.place.op == FileOp::kName,
               "the place names the file and its name");
    // Comparing the two truth values checks both directions: an empty name must give this text,
    // and no other name may.
    FUZZ_CHECK((error.text == "Bad file name or number") == name.empty(),
               "\"Bad file name or number\" is for the empty name alone");
    FUZZ_CHECK(error.text == "Bad file name" || error.text == "Bad file name or number" ||
                   error.text == "Device unavailable",
               error.text);
    // Stays false both when the upper-case name is accepted and when it is refused with another
    // text.
    bool also_refused = false;
    try {
      pelmar::ParseDosName(Upper(name), kRole, pelmar::HostDrives{});
    } catch (const RunError& upper_error) {
      also_refused = upper_error.text == error.text;
    }
    FUZZ_CHECK(also_refused, "the name in upper case is refused alike");
    return 0;
  }
  CheckAccepted(name, path);

  // Outside any try block: if the upper-case name were refused here, the exception would escape
  // and stop the target.
  const DosPath upper = pelmar::ParseDosName(Upper(name), kRole, pelmar::HostDrives{});
  FUZZ_CHECK(upper.absolute == path.absolute && upper.components == path.components,
             "the case of letters makes no difference");
  const std::string joined = Join(path);
  // CheckAccepted holds taken names to 129 characters, so a longer joined name could not be
  // expected to parse.
  if (joined.size() <= 129) {
    const DosPath again = pelmar::ParseDosName(joined, kRole, pelmar::HostDrives{});
    FUZZ_CHECK(again.absolute == path.absolute && again.components == path.components,
               "a taken name taken again is the same: " + joined);
  }

  // Host paths, for names that stay inside the folder.
  if (path.absolute || path.components.front() == "..") return 0;
  try {
    const std::string host = pelmar::HostPath(name, kRole);
    std::size_t start = 0;
    // Walks the host path and the components in step. For SUB/INNER.DAT, 13 characters long, start
    // goes from 0 to 4 to 14.
    for (std::size_t i = 0; i < path.components.size(); ++i) {
      std::size_t end = host.find('/', start);
      if (end == std::string::npos) end = host.size();
      const std::string_view part = std::string_view(host).substr(start, end - start);
      FUZZ_CHECK(SameIgnoringCase(part, path.components[i]), host);
      start = end + 1;
    }
    // The last part ends at the string's end, so start lies one past its size; a host path with
    // further parts would leave it smaller.
    FUZZ_CHECK(start == host.size() + 1, "as many host components as names: " + host);
  } catch (const RunError& error) {
    FUZZ_CHECK(error.text == "Path not found", error.text);
    // A name of one component has no folder before it, so it must get a host path even when no
    // such file exists.
    FUZZ_CHECK(path.components.size() > 1, "only a folder on the way can be missing");
  }
  return 0;
}
