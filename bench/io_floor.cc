// pelmar_io_floor: the file I/O a run of pelmar cannot avoid, and nothing else. In the
// current folder it reads the board list once, writes and reads back files as large as
// the run's scratch files, writes one as large as its display file, and deletes the
// scratch files again, all in blocks of 256 KiB.
//   pelmar_io_floor BOARD_LIST WORK_BYTES STAGING_BYTES DISPLAY_BYTES
// WORK_BYTES is the size of OUTPLM.BAK (and of OUTPLM.DAT), STAGING_BYTES that of
// OUTPLM.BIN, DISPLAY_BYTES that of the display file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;
std::vector<char> block(kBlock);

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void ReadAll(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) Fail(path);
  for (;;) {
    ssize_t got = read(fd, block.data(), block.size());
    if (got < 0) Fail(path);
    if (got == 0) break;
  }
  close(fd);
}

void WriteBytes(const char* path, unsigned long long size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) Fail(path);
  while (size > 0) {
    std::size_t part = size < kBlock ? static_cast<std::size_t>(size) : kBlock;
    ssize_t put = write(fd, block.data(), part);
    if (put <= 0) Fail(path);
    size -= static_cast<unsigned long long>(put);
  }
  if (close(fd) != 0) Fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: pelmar_io_floor BOARD_LIST WORK_BYTES STAGING_BYTES DISPLAY_BYTES\n",
               stderr);
    return 2;
  }
  const unsigned long long work = std::strtoull(argv[2], nullptr, 10);
  const unsigned long long staging = std::strtoull(argv[3], nullptr, 10);
  const unsigned long long display = std::strtoull(argv[4], nullptr, 10);

  ReadAll(argv[1]);                   // selection reads the board list
  WriteBytes("OUTPLM.BAK", work);     // and writes the work file;
  ReadAll("OUTPLM.BAK");              // the sort reads it
  WriteBytes("OUTPLM.DAT", work);     // and writes the sorted file;
  ReadAll("OUTPLM.DAT");              // staging reads that
  WriteBytes("OUTPLM.BIN", staging);  // and writes the staging file;
  ReadAll("OUTPLM.BIN");              // the display phase reads it
  WriteBytes("FLOOR.BBS", display);   // and writes the display file.
  for (const char* scratch : {"OUTPLM.BAK", "OUTPLM.DAT", "OUTPLM.BIN"}) {
    if (unlink(scratch) != 0) Fail(scratch);
  }
  return 0;
}
