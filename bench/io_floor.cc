// pelmar_io_floor: the file I/O a run of pelmar cannot avoid, and nothing else. In the
// current folder it reads the board list once, writes and reads back files as large as
// the run's scratch files, writes one as large as its display file and flushes it and the
// folder to the disk, as a run does before and after it puts its display file in place,
// and deletes the scratch files again, in blocks of the sizes pelmar uses for each file.
//   pelmar_io_floor BOARD_LIST WORK_BYTES STAGING_BYTES DISPLAY_BYTES
// WORK_BYTES is the size of OUTPLM.BAK (and of OUTPLM.DAT), STAGING_BYTES that of
// OUTPLM.BIN, DISPLAY_BYTES that of the display file.
//
// The buffers are page-aligned. Where a buffer starts matters: on x86 the kernel's copy
// into a destination that is not cache-line aligned runs several times slower, so a floor
// measured with a buffer wherever malloc puts it (16 bytes past a cache line, say) would
// be well above what the disk traffic itself costs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "display/pagination.h"
#include "select/select.h"
#include "sort/sort_step.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace {

// The block sizes of pelmar's own file access, taken from the program: the board list is
// read in parts of a segment, OUTPLM.BAK in the sort's blocks, OUTPLM.DAT by a line
// reader; text files are written by a line writer; the staging file is written in blocks
// of records and read in the pages that one thread makes at a time, at their positions.
constexpr std::size_t kListReadBlock = pelmar::SelectSizes{}.read_part;
constexpr std::size_t kWorkReadBlock = pelmar::SortSizes{}.read_block;
constexpr std::size_t kTextReadBlock = pelmar::LineReader::kBufferSize;
constexpr std::size_t kTextWriteBlock = pelmar::LineWriter::kBufferSize;
constexpr std::size_t kRecordWriteBlock = pelmar::kRecordWriteBlock * pelmar::kRecordSize;
constexpr std::size_t kRecordReadBlock =
    pelmar::PageSizes{}.pages_per_task * pelmar::kRowsPerPage * pelmar::kRecordSize;
static_assert(kRecordReadBlock <= kRecordWriteBlock, "one record buffer serves both");
static_assert(kListReadBlock <= kWorkReadBlock && kTextReadBlock <= kWorkReadBlock,
              "one read buffer serves the text files");
constexpr std::size_t kPage = 4096;

struct FreeBuffer {
  void operator()(char* data) const { std::free(data); }
};
using Buffer = std::unique_ptr<char, FreeBuffer>;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// A page-aligned buffer, written once so that its pages are the process's own (an
// untouched one would be the kernel's shared zero page, cheaper to copy than real data).
Buffer PageAligned(std::size_t size) {
  Buffer buffer(static_cast<char*>(std::aligned_alloc(kPage, size)));
  if (!buffer) Fail("aligned_alloc");
  std::memset(buffer.get(), ' ', size);
  return buffer;
}

const Buffer read_buffer = PageAligned(kWorkReadBlock);
const Buffer write_buffer = PageAligned(kTextWriteBlock);
const Buffer record_buffer = PageAligned(kRecordWriteBlock);

// Reads `path` to its end in blocks of `block` bytes, at the file position or, with
// `positioned`, with pread at the offsets of the blocks.
void ReadAll(const char* path, char* buffer, std::size_t block, bool positioned = false) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) Fail(path);
  for (off_t offset = 0;;) {
    ssize_t got = positioned ? pread(fd, buffer, block, offset) : read(fd, buffer, block);
    if (got < 0) Fail(path);
    if (got == 0) break;
    offset += got;
  }
  close(fd);
}

// Writes a new file of `size` bytes in blocks of `block` bytes, like ReadAll, and with
// `flushed` flushes it to the disk before closing it.
void WriteBytes(const char* path, unsigned long long size, const char* buffer, std::size_t block,
                bool positioned = false, bool flushed = false) {
  int fd = open(path, positioned ? O_RDWR | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) Fail(path);
  for (off_t offset = 0; size > 0;) {
    std::size_t part = size < block ? static_cast<std::size_t>(size) : block;
    ssize_t put = positioned ? pwrite(fd, buffer, part, offset) : write(fd, buffer, part);
    if (put <= 0) Fail(path);
    size -= static_cast<unsigned long long>(put);
    offset += put;
  }
  if (flushed && fsync(fd) != 0) Fail(path);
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
  char* in = read_buffer.get();
  char* out = write_buffer.get();
  char* records = record_buffer.get();

  // Selection reads the board list and writes the work file; the sort reads it and writes
  // the sorted file; staging reads that and writes the staging file, record blocks at
  // their places; the display phase reads those back and writes the display file.
  ReadAll(argv[1], in, kListReadBlock);
  WriteBytes("OUTPLM.BAK", work, out, kTextWriteBlock);
  ReadAll("OUTPLM.BAK", in, kWorkReadBlock);
  WriteBytes("OUTPLM.DAT", work, out, kTextWriteBlock);
  ReadAll("OUTPLM.DAT", in, kTextReadBlock);
  WriteBytes("OUTPLM.BIN", staging, records, kRecordWriteBlock, /*positioned=*/true);
  ReadAll("OUTPLM.BIN", records, kRecordReadBlock, /*positioned=*/true);
  WriteBytes("FLOOR.BBS", display, out, kTextWriteBlock, /*positioned=*/false, /*flushed=*/true);
  const int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0) Fail(".");
  for (const char* scratch : {"OUTPLM.BAK", "OUTPLM.DAT", "OUTPLM.BIN"}) {
    if (unlink(scratch) != 0) Fail(scratch);
  }
  return 0;
}
