// Writing a file from chunks made on any thread, in chunk order, by one writer thread.
#ifndef PELMAR_THREADS_ORDERED_WRITER_H_
#define PELMAR_THREADS_ORDERED_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "host/aligned_buffer.h"
#include "host/host_file.h"
#include "host/run_error.h"

namespace pelmar {

// The chunks of one file. A chunk is taken from the writer, filled on any thread and handed
// back; the writer writes the chunks strictly in the order they were taken, each with one
// write call, from a thread of its own once a second chunk is handed over (the first is
// written by the thread that hands it over, so a file of one chunk starts no thread). The writer
// owns every chunk's memory: a chunk handed over is no longer the caller's, and its memory is given
// out again only once it is written, so no chunk can be changed before it is written. The file
// receives the same writes as from one thread writing the chunks in turn, so it holds the same
// bytes, up to a failure too: the first failing write ends the writing, and its RunError (with its
// place) is thrown by every later Take(), Hand() and Finish(). Chunks and their writer may end in
// any order: a writer that ends while chunks are out ends them with it (they are never written),
// and a chunk dropped after its writer has ended touches nothing of the writer's.
class OrderedWriter {
  // What a chunk knows of its writer: nothing once the writer has ended.
  struct Link;

 public:
  // Room for the bytes of one chunk, which it owns until it is handed back.
  class Chunk {
   public:
    Chunk() = default;
    Chunk(Chunk&& other) noexcept;
    Chunk& operator=(Chunk&& other) noexcept;
    // A chunk dropped without being handed back ends the writing before it: the chunks
    // taken before it are still written, none after it (a failure elsewhere is ending the
    // work, and the file keeps what was made before it). After its writer has ended, only
    // its memory goes.
    ~Chunk();

    // Whether this holds a chunk of the writer's, not yet handed back.
    bool held() const { return memory_ != nullptr; }
    // The chunk's bytes, and room for `capacity()` of them.
    char* data() const { return memory_->bytes.data(); }
    std::size_t size() const { return memory_->size; }
    std::size_t capacity() const { return memory_->bytes.size(); }
    // Room for `count` more bytes at the end, which the caller fills whole (or drops by
    // Resize()); returns where they start. Grows the chunk as it needs to (may throw
    // std::bad_alloc).
    char* Extend(std::size_t count);
    void Append(std::string_view bytes);
    // Keeps the first `size` bytes, at most capacity() of them.
    void Resize(std::size_t size);
    // The chunk goes to the file at `offset` rather than after the chunk before it.
    void SetOffset(std::uint64_t offset) { memory_->offset = offset; }

   private:
    friend class OrderedWriter;
    struct Memory {
      AlignedBuffer bytes;
      std::size_t size = 0;
      std::optional<std::uint64_t> offset;
    };
    void Drop() noexcept;

    std::shared_ptr<Link> link_;  // to the writer, while it lasts
    std::uint64_t index_ = 0;
    std::unique_ptr<Memory> memory_;
  };

  // Writes to `file` chunks of at first `chunk_size` bytes (they grow as their fillers need
  // them to), at most `ahead` of them taken and not yet written at a time.
  OrderedWriter(HostFile& file, std::size_t chunk_size, std::size_t ahead);
  // Writes the chunks handed over, up to the first chunk still out, and ends the thread: the
  // chunks still out are ended, as if dropped, without waiting for them. A failure is
  // dropped, as a failure is what brings a writer to its end without Finish().
  ~OrderedWriter();
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // The next chunk of the file, empty; waits while `ahead` chunks are taken and not yet
  // written. Called on one thread (or by one thread at a time), which so decides the
  // chunks' order. Throws the first failing write's RunError.
  Chunk Take();
  // Hands `chunk` back, to be written once every chunk taken before it is. May be called on
  // any thread. Throws the first failing write's RunError (the chunk is then dropped).
  void Hand(Chunk chunk);
  // Hands `chunk` back as Hand() does, as the last chunk the file gets: it is written, and
  // the chunks taken after it are not (a failure while it was filled is ending the work, and
  // the file keeps what was made before the failure).
  void HandLast(Chunk chunk);
  // Waits until every chunk handed over is written, and ends the writer thread. Throws the
  // first failing write's RunError; without one, throws std::logic_error when the file was
  // not written whole (a chunk was dropped, handed back as the last, or is still out), as
  // nothing explains the bytes it lacks.
  void Finish();

 private:
  enum class State : char { kTaken, kHanded, kLast, kDropped };
  struct Link {
    std::mutex mutex;
    OrderedWriter* writer = nullptr;
  };
  struct Slot {
    State state = State::kTaken;
    std::unique_ptr<Chunk::Memory> memory;
  };

  // Takes back the memory of chunk `index`, handed over or dropped.
  void Return(std::uint64_t index, std::unique_ptr<Chunk::Memory> memory, State state);
  // Writes the chunks that are next in turn, while nobody else does, with `lock` held: on
  // the writer thread, or on a caller's while there is none.
  void WriteInTurn(std::unique_lock<std::mutex>& lock, bool writer_thread);
  void Serve();
  // Writes what is handed over in turn, and ends the writing before the first chunk still
  // out: that one, and those after it, are never written.
  void Stop();
  // Ends the writing: nothing more is written.
  void End();
  // The memory of the chunk written last, for a chunk to come.
  void Reuse(std::unique_ptr<Chunk::Memory> memory);

  HostFile& file_;
  std::size_t chunk_size_;
  std::size_t ahead_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;  // chunk i in slots_[i % ahead_], while taken and not written
  Slot& SlotOf(std::uint64_t index) { return slots_[static_cast<std::size_t>(index % ahead_)]; }
  std::vector<std::unique_ptr<Chunk::Memory>> free_;
  std::uint64_t taken_ = 0;    // chunks taken, ever
  std::uint64_t written_ = 0;  // the chunks before this one are written
  bool writing_ = false;       // a thread is writing chunk written_
  bool ended_ = false;         // a failure or a dropped chunk ended the writing
  bool stop_ = false;
  bool thread_tried_ = false;
  std::optional<RunError> failure_;
  std::thread thread_;
  std::shared_ptr<Link> link_;
};

}  // namespace pelmar

#endif  // PELMAR_THREADS_ORDERED_WRITER_H_
