// Writing a file's blocks on a thread of their own while the next ones are being filled.
#ifndef PELMAR_THREADS_WRITE_BEHIND_H_
#define PELMAR_THREADS_WRITE_BEHIND_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/aligned_buffer.h"
#include "host/host_file.h"

namespace pelmar {

// The blocks of one file, written in the order they are handed over, by the caller's
// thread or, once a file has more than one block, by a writer thread of its own. The file
// receives the same write calls as without the thread, so it holds the same bytes at every
// moment the caller can see, up to a failure too: the first failing write stops the
// writing, and its RunError (with its place) is thrown to the caller at its next call.
class WriteBehind {
 public:
  // `block_size` is the size of every buffer Buffer() gives.
  WriteBehind(HostFile& file, std::size_t block_size);
  // Waits for the blocks handed over to be written; failures are dropped, as a failure is
  // what brings a writer to its end without Finish().
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // A buffer to fill, of block_size bytes. Throws a failure met by an earlier write.
  char* Buffer();
  // Hands over the buffer last given by Buffer(), holding `size` bytes to be written at
  // the file's current end (or at `offset`, for a file of records).
  void Write(std::size_t size, std::optional<std::uint64_t> offset = std::nullopt);
  // Writes `size` bytes that are no buffer of ours, after everything handed over.
  void WriteNow(const char* data, std::size_t size);
  // Hands over `size` bytes of the caller's at `data`, to be written after everything
  // handed over before. The caller keeps them as they are until WaitWritten() of the
  // ticket this returns has returned, or this object is gone. Throws a failure met by an
  // earlier write.
  std::uint64_t WriteOwned(const char* data, std::size_t size);
  // Waits until the bytes of `ticket`, and all handed over before them, are written;
  // throws the first failure.
  void WaitWritten(std::uint64_t ticket);
  // Waits until every block handed over is written, so that the caller may use the file
  // itself; throws the first failure.
  void Sync();
  // Writes the last `size` bytes of the buffer last given by Buffer() after everything
  // handed over, and ends the writer thread; throws the first failure.
  void Finish(std::size_t size, std::optional<std::uint64_t> offset = std::nullopt);

 private:
  struct Block {
    const char* data;
    std::size_t size;
    std::optional<std::uint64_t> offset;
    AlignedBuffer* buffer;  // ours, to be used again once written; none for the caller's
  };
  static constexpr std::size_t kBuffers = 4;

  // Starts the writer thread, with the buffers it needs; false where it cannot be had.
  bool StartThread();
  // Queues `block` for the thread and returns its ticket.
  std::uint64_t Queue(const Block& block);
  void WriteBlock(const Block& block);
  void Stop();
  void Work();

  HostFile& file_;
  std::size_t block_size_;
  std::vector<std::unique_ptr<AlignedBuffer>> buffers_;
  AlignedBuffer* current_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;
  std::vector<AlignedBuffer*> free_;
  bool writing_ = false;       // the thread is writing a block it took from the queue
  std::uint64_t queued_ = 0;   // blocks handed over, ever
  std::uint64_t written_ = 0;  // of these, the ones written
  bool stop_ = false;
  std::optional<RunError> failure_;
  std::thread thread_;
};

}  // namespace pelmar

#endif  // PELMAR_THREADS_WRITE_BEHIND_H_
