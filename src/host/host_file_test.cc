/*
 * Checks HostErrorText by running a table of errno values, each paired with the file operation
 * that met it, through one loop that compares the returned text with the expected one.
 */
#include "host/host_file.h"

#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
}  // namespace pelmar
