// Whom a run trusts: which entries of a folder it takes, which links it follows, which
// files it writes in place, and which configuration a run as root accepts.
#ifndef PELMAR_FILES_TRUST_H_
#define PELMAR_FILES_TRUST_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar {

// What the rules need of a folder: its owner and its permission bits.
struct FolderAccess {
  std::uint32_t owner = 0;
  std::uint32_t mode = 0;
};

// The user id of root, who may replace anything anywhere and is trusted everywhere.
inline constexpr std::uint32_t kRoot = 0;

// Whether someone besides `user` and root may write the folder: its owner is another
// user, or it has a group or other write bit.
bool OthersMayWrite(FolderAccess folder, std::uint32_t user);

// Whether a run of `user` takes the folder's entry owned by `entry_owner`. In a folder
// that others may write, only an entry of `user`, of root or of the folder's owner (who
// may replace any entry there anyway) could not have been put there by someone else; in
// any other folder every entry is taken.
bool TrustedEntry(FolderAccess folder, std::uint32_t entry_owner, std::uint32_t user);

// Whether a run of `user` follows the folder's symbolic link owned by `link_owner`: its
// owner is `user`, or nobody but `user` and root may write the folder.
bool TrustedLink(FolderAccess folder, std::uint32_t link_owner, std::uint32_t user);

// Whether a run of `user` may write a file of `links` hard links in place. A hard link has
// no owner of its own, so nothing tells one the sysop made from one another user planted:
// a file of more than one is written in place only in a folder nobody but `user` and root
// may write.
bool MayWriteInPlace(FolderAccess folder, std::uint64_t links, std::uint32_t user);

// What keeps a run from taking a PELMAR.CFG. A run as root takes only a configuration of
// root's that neither group nor others may write, as logrotate and sshd do: whoever else
// could change it could aim root's run at any file. Other runs take any configuration.
enum class ConfigFault {
  kNone,
  kOwner,     // it is not root's
  kWritable,  // group or others may write it
};
ConfigFault CheckConfig(std::uint32_t owner, std::uint32_t mode, std::uint32_t user);

// The notes that say why a file was refused, for the sysop; `path` is the file's host path,
// and a name is a user's name (or number) as the host gives it.
//
// `entry`, the only entry that matched the name, belongs to `owner` in a folder others may
// write.
std::string UntrustedEntryNote(std::string_view entry, std::string_view owner);
// PELMAR.CFG at `path` has `fault`: it belongs to `owner` (kOwner), or has permission bits
// `mode` (kWritable). `folder_owner` is the owner of its folder, as whom the job may run
// instead; empty when that is root.
std::string ConfigNote(ConfigFault fault, std::string_view path, std::string_view owner,
                       std::uint32_t mode, std::string_view folder_owner);
// The display file has `links` hard links in a folder others may write.
std::string HardLinksNote(std::uint64_t links);

}  // namespace pelmar

#endif  // PELMAR_FILES_TRUST_H_
