#include "host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "testing/temp_dir.h"

namespace pelmar {
namespace {

// Every host error a run can meet, and the text the sysop reads for it.
TEST(HostErrorTextTest, EachHostErrorHasItsText) {
  // The operation is part of the input because one code can need two texts: ENOSPC expects
  // kTooManyFiles with kOpen but kDiskFull with kWrite or kEmpty, and ENOENT expects kFileNotFound
  // with kOpen but kPathNotFound with kName.
  const struct {
    const char* label;
    // An errno value; the Windows HostErrorText switches on GetLastError() codes instead, so these
    // rows describe a host that reports errno.
    int error_number;
    FileOp op;
    ErrorText text;
  } cases[] = {
      {"ENOENT opening", ENOENT, FileOp::kOpen, error_text::kFileNotFound},
      {"ENOENT looking up a name: a folder is missing", ENOENT, FileOp::kName,
       error_text::kPathNotFound},
      {"ENOTDIR", ENOTDIR, FileOp::kName, error_text::kPathNotFound},
      {"ELOOP", ELOOP, FileOp::kOpen, error_text::kPathNotFound},
      {"ENAMETOOLONG", ENAMETOOLONG, FileOp::kName, error_text::kBadFileName},
      {"EROFS", EROFS, FileOp::kOpen, error_text::kPermissionDenied},
      {"ETXTBSY", ETXTBSY, FileOp::kOpen, error_text::kPermissionDenied},
      {"EBUSY", EBUSY, FileOp::kOpen, error_text::kPermissionDenied},
      {"EAGAIN", EAGAIN, FileOp::kWrite, error_text::kPermissionDenied},
      {"EMFILE", EMFILE, FileOp::kOpen, error_text::kTooManyFiles},
      {"ENFILE", ENFILE, FileOp::kName, error_text::kTooManyFiles},
      {"ENOSPC creating: no free directory entry", ENOSPC, FileOp::kOpen,
       error_text::kTooManyFiles},
      {"ENOSPC writing", ENOSPC, FileOp::kWrite, error_text::kDiskFull},
      {"ENOSPC emptying", ENOSPC, FileOp::kEmpty, error_text::kDiskFull},
      {"EDQUOT", EDQUOT, FileOp::kWrite, error_text::kDiskFull},
      {"EFBIG: a file-size limit", EFBIG, FileOp::kWrite, error_text::kDiskFull},
      {"EIO", EIO, FileOp::kRead, error_text::kDeviceIoError},
      {"ENXIO", ENXIO, FileOp::kOpen, error_text::kDeviceUnavailable},
      {"ENODEV", ENODEV, FileOp::kOpen, error_text::kDeviceUnavailable},
      {"ENOMEM", ENOMEM, FileOp::kOpen, error_text::kOutOfMemory},
      {"EACCES", EACCES, FileOp::kOpen, error_text::kAccessError},
      {"EPERM", EPERM, FileOp::kReplace, error_text::kAccessError},
      {"EISDIR", EISDIR, FileOp::kOpen, error_text::kAccessError},
      {"EINVAL, any other", EINVAL, FileOp::kRead, error_text::kAccessError},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row, and the
    // label tells which row failed.
    EXPECT_EQ(HostErrorText(c.error_number, c.op), c.text) << c.label;
  }
}

// What opening an entry as a file gives: the host's own failures carry its error number up
// to pelmar-view's messages; a file of a kind no run opens is refused with the text of the
// same failure, but as no host's error.
TEST(HostFolderTest, OpeningAFileGivesTheHostsErrorOrItsOwnRefusal) {
  const struct {
    const char* label;
    const char* entry;
    HostFile::Access access;
    bool opens;
    ErrorText text;  // where it does not
    int host_error;
  } cases[] = {
      {"a regular file", "F", HostFile::Access::kRead, true, error_text::kFileNotFound, 0},
      {"a missing entry", "MISSING", HostFile::Access::kRead, false, error_text::kFileNotFound,
       ENOENT},
      {"a symbolic link, never opened through", "LINK", HostFile::Access::kRead, false,
       error_text::kPathNotFound, ELOOP},
      {"a folder, read", "DIR", HostFile::Access::kRead, false, error_text::kAccessError, 0},
      {"a folder, which the host refuses to write", "DIR", HostFile::Access::kWrite, false,
       error_text::kAccessError, EISDIR},
      {"a FIFO, never waited on", "FIFO", HostFile::Access::kRead, false,
       error_text::kDeviceUnavailable, 0},
  };
  testing::ScopedTempDir dir;
  testing::WriteFile("F", "bulletin");
  ASSERT_EQ(symlink("F", "LINK"), 0);
  ASSERT_EQ(mkdir("DIR", 0755), 0);
  ASSERT_EQ(mkfifo("FIFO", 0644), 0);
  const HostFolder folder = HostFolder::OpenCurrent().OrThrow(FileRole::kNone, FileOp::kOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HostResult<HostFile> file = folder.OpenFile(c.entry, c.access, FileRole::kDisplayFile);
    ASSERT_EQ(file.ok(), c.opens) << "error " << file.error();
    if (c.opens) continue;
    try {
      std::move(file).OrThrow(FileRole::kDisplayFile, FileOp::kOpen);
      ADD_FAILURE() << "no failure thrown";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text, c.text);
      EXPECT_EQ(error.place.file, FileRole::kDisplayFile);
      EXPECT_EQ(error.place.op, FileOp::kOpen);
      EXPECT_EQ(error.host_error, c.host_error);
    }
  }
}

// Whether a descriptor of its own could take a write lock of the whole file `path` now.
bool WriteLockIsFree(const char* path) {
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool free = fcntl(fd, F_OFD_SETLK, &whole) == 0;
  close(fd);
  return free;
}

// The lock of a file written in place is held up by another writer's lock alone: a reader,
// who may lock the file as it likes, never keeps the run off (and then nothing is held).
TEST(HostFileTest, AWritersLockIsHeldUpByAnotherWriterAlone) {
  const struct {
    const char* label;
    std::function<int()> in_the_way;  // a descriptor holding a lock, or -1
    bool taken;                       // what LockAsWriter returns
    bool held;                        // whether it holds a lock then
  } cases[] = {
      {"nothing in the way", [] { return -1; }, true, true},
      {"another writer's lock",
       [] {
         const int fd = open("F", O_RDWR | O_CLOEXEC);
         struct flock whole {};
         whole.l_type = F_WRLCK;
         whole.l_whence = SEEK_SET;
         EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &whole), 0);
         return fd;
       },
       false, false},
      {"a reader's record lock",
       [] {
         const int fd = open("F", O_RDONLY | O_CLOEXEC);
         struct flock part {};
         part.l_type = F_RDLCK;
         part.l_whence = SEEK_SET;
         part.l_len = 1;
         EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &part), 0);
         return fd;
       },
       true, false},
      {"a reader's flock",
       [] {
         const int fd = open("F", O_RDONLY | O_CLOEXEC);
         EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
         return fd;
       },
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::ScopedTempDir dir;
    testing::WriteFile("F", "bulletin");
    const HostFolder folder =
        HostFolder::OpenCurrent().OrThrow(FileRole::kDisplayFile, FileOp::kOpen);
    HostFile file = folder.OpenFile("F", HostFile::Access::kWrite, FileRole::kDisplayFile)
                        .OrThrow(FileRole::kDisplayFile, FileOp::kOpen);
    const int other = c.in_the_way();
    HostHandle lock = kNoHandle;
    EXPECT_EQ(file.LockAsWriter(lock), c.taken);
    EXPECT_EQ(lock != kNoHandle, c.held);
    if (other >= 0) close(other);
    file.Close();
    EXPECT_EQ(WriteLockIsFree("F"), !c.held) << "held past the file's own descriptor";
    Unlock(lock);
    EXPECT_TRUE(WriteLockIsFree("F")) << "let go";
  }
}

}  // namespace
}  // namespace pelmar
