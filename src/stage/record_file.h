// A file of numbered 128-byte records, each holding one RowText.
#ifndef PELMAR_STAGE_RECORD_FILE_H_
#define PELMAR_STAGE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_file.h"
#include "threads/ordered_writer.h"

namespace pelmar {

// The records written at a time: a file of more records than this is written by a thread.
inline constexpr std::size_t kRecordWriteBlock = 2048;

// Records are numbered from 1. Runs of consecutive records are written in blocks, and read
// in runs the caller asks for; the bytes of the file are those of one 128-byte write or
// read per record. A file of more
// than one block is written by a thread of its own (see ordered_writer.h).
class RecordFile {
 public:
  // Works on `file`: created (read and write) to write records, or opened to read them.
  explicit RecordFile(HostFile file);
  ~RecordFile();

  // Writes record `n`: `row_text` (at most 128 bytes) followed by zero bytes.
  void Write(std::uint64_t n, std::string_view row_text);
  // The 128 bytes of record `n`, for the caller to fill whole before its next call on this
  // file; they are then written as Write() writes a record.
  char* NewRecord(std::uint64_t n);
  // Reads records [first, first + count) whole into `records` (count x 128 bytes), and
  // returns how many of them the file has. For a file that is only read; several threads
  // may call it at once.
  std::size_t ReadRecords(std::uint64_t first, std::size_t count, char* records);
  // The number of whole records: the file's length divided by 128. For a file that is only
  // read.
  std::uint64_t Count();
  void Close();

 private:
  // Hands the records written so far over to be written.
  void Flush();

  HostFile file_;
  FileRole role_;
  OrderedWriter writer_;
  OrderedWriter::Chunk block_;     // the records being written
  std::uint64_t block_first_ = 0;  // the number of its first record
  std::size_t block_records_ = 0;  // and how many it holds
  bool dirty_ = false;             // it holds records not yet handed over
  bool closed_ = false;
};

}  // namespace pelmar

#endif  // PELMAR_STAGE_RECORD_FILE_H_
