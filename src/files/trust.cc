/*
 * Decides from owner ids, mode bits and link counts passed in by the caller which entries, links,
 * in-place writes and configurations a run accepts, and words the refusals. The three folder rules
 * rest on OthersMayWrite(), so a change there shifts them together. CheckConfig() looks at the
 * file alone, and the fault it returns picks the wording of ConfigNote().
 */
#include "files/trust.h"

#include "files/file_name.h"

namespace pelmar {
namespace {

constexpr std::uint32_t kGroupWrite = 0020;
constexpr std::uint32_t kOtherWrite = 0002;

std::string Quoted(std::string_view text) { return "\"" + ShownName(text) + "\""; }

}  // namespace

bool OthersMayWrite(FolderAccess folder, std::uint32_t user) {
  // The sticky bit does not count: root's folder with mode 01777 is open to others, since 01777 &
  // 0022 is not zero, while 0755 is not.
  return (folder.owner != user && folder.owner != kRoot) ||
         (folder.mode & (kGroupWrite | kOtherWrite)) != 0;
}

bool TrustedEntry(FolderAccess folder, std::uint32_t entry_owner, std::uint32_t user) {
  return !OthersMayWrite(folder, user) || entry_owner == user || entry_owner == kRoot ||
         entry_owner == folder.owner;
}

bool TrustedLink(FolderAccess folder, std::uint32_t link_owner, std::uint32_t user) {
  // Stricter than TrustedEntry(): in user 500's folder, a run of user 1000 takes 500's file but
  // does not follow 500's link.
  return link_owner == user || !OthersMayWrite(folder, user);
}

bool MayWriteInPlace(FolderAccess folder, std::uint64_t links, std::uint32_t user) {
  return links <= 1 || !OthersMayWrite(folder, user);
}

ConfigFault CheckConfig(std::uint32_t owner, std::uint32_t mode, std::uint32_t user) {
  if (user != kRoot) return ConfigFault::kNone;
  // Ownership comes first, so user 1000's file with mode 0666 gives kOwner, and the note then
  // names only chown.
  if (owner != kRoot) return ConfigFault::kOwner;
  if ((mode & (kGroupWrite | kOtherWrite)) != 0) return ConfigFault::kWritable;
  return ConfigFault::kNone;
}

std::string UntrustedEntryNote(std::string_view entry, std::string_view owner) {
  return "the only " + Quoted(entry) + " there belongs to " + std::string(owner) +
         ", and in a folder that other users may write a run takes only files of its own "
         "user, of root or of the folder's owner";
}

std::string ConfigNote(ConfigFault fault, std::string_view path, std::string_view owner,
                       std::uint32_t mode, std::string_view folder_owner) {
  const std::string instead =
      folder_owner.empty()
          ? ""
          : ", or run the job as " + std::string(folder_owner) + ", who owns the folder";
  if (fault == ConfigFault::kOwner) {
    return "a run as root takes only a PELMAR.CFG of root's, and this one belongs to " +
           std::string(owner) + " (chown root " + std::string(path) + instead + ")";
  }
  // Any fault but kOwner lands here, so kNone must not be passed: with neither bit set, the text
  // would still say others.
  const bool group = (mode & kGroupWrite) != 0;
  const bool others = (mode & kOtherWrite) != 0;
  return std::string(
             "a run as root takes only a PELMAR.CFG that neither group nor others may "
             "write, and ") +
         (group && others ? "group and others"
          : group         ? "its group"
                          : "others") +
         " may write this one (chmod go-w " + std::string(path) + instead + ")";
}

std::string HardLinksNote(std::uint64_t links) {
  return "it has " + std::to_string(links) +
         " hard links, and in a folder that other users may write any of them may be another "
         "user's, whose file the bulletin would overwrite; a symbolic link made by the sysop "
         "or root does the same job";
}

}  // namespace pelmar
