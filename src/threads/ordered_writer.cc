#include "threads/ordered_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pelmar {
namespace {

// The most chunks that go out in one write.
constexpr std::size_t kMostGathered = 64;

}  // namespace

OrderedWriter::Chunk::Chunk(Chunk&& other) noexcept
    : link_(std::move(other.link_)), index_(other.index_), memory_(std::move(other.memory_)) {}

OrderedWriter::Chunk& OrderedWriter::Chunk::operator=(Chunk&& other) noexcept {
  if (this != &other) {
    Drop();
    link_ = std::move(other.link_);
    index_ = other.index_;
    memory_ = std::move(other.memory_);
  }
  return *this;
}

OrderedWriter::Chunk::~Chunk() { Drop(); }

void OrderedWriter::Chunk::Drop() noexcept {
  if (!memory_) return;
  // Released after the lock is, as this may be the last use of the link.
  const std::shared_ptr<Link> link = std::move(link_);
  std::lock_guard lock(link->mutex);
  if (link->writer == nullptr) {
    memory_.reset();
  } else {
    link->writer->Return(index_, std::move(memory_), State::kDropped);
  }
}

char* OrderedWriter::Chunk::Extend(std::size_t count) {
  Memory& memory = *memory_;
  if (memory.bytes.size() - memory.size < count) {
    AlignedBuffer grown(std::max(2 * memory.bytes.size(), memory.size + count));
    std::memcpy(grown.data(), memory.bytes.data(), memory.size);
    memory.bytes = std::move(grown);
  }
  char* at = memory.bytes.data() + memory.size;
  memory.size += count;
  return at;
}

void OrderedWriter::Chunk::Append(std::string_view bytes) {
  std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
}

void OrderedWriter::Chunk::Resize(std::size_t size) { memory_->size = size; }

OrderedWriter::OrderedWriter(HostFile& file, std::size_t chunk_size, std::size_t ahead)
    : file_(file),
      chunk_size_(chunk_size),
      ahead_(std::max<std::size_t>(1, ahead)),
      slots_(ahead_),
      link_(std::make_shared<Link>()) {
  link_->writer = this;
}

OrderedWriter::~OrderedWriter() {
  Stop();
  // A chunk dropped from now on finds no writer (under the lock, so that none is being
  // dropped into it meanwhile).
  std::lock_guard lock(link_->mutex);
  link_->writer = nullptr;
}

OrderedWriter::Chunk OrderedWriter::Take() {
  Chunk chunk;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return taken_ - written_ < ahead_ || ended_; });
    if (failure_) throw *failure_;
    if (!free_.empty()) {
      chunk.memory_ = std::move(free_.back());
      free_.pop_back();
    }
  }
  // New memory is asked for without the lock, which the writer thread needs meanwhile.
  if (!chunk.memory_)
    chunk.memory_.reset(new Chunk::Memory{AlignedBuffer(chunk_size_), 0, std::nullopt});
  std::lock_guard lock(mutex_);
  chunk.link_ = link_;
  chunk.index_ = taken_++;
  if (!ended_) SlotOf(chunk.index_) = {State::kTaken, nullptr};
  return chunk;
}

void OrderedWriter::Hand(Chunk chunk) {
  chunk.link_.reset();
  Return(chunk.index_, std::move(chunk.memory_), State::kHanded);
}

void OrderedWriter::HandLast(Chunk chunk) {
  chunk.link_.reset();
  Return(chunk.index_, std::move(chunk.memory_), State::kLast);
}

void OrderedWriter::Return(std::uint64_t index, std::unique_ptr<Chunk::Memory> memory,
                           State state) {
  std::unique_lock lock(mutex_);
  if (ended_) {
    // Nothing more is written: the chunk's memory is kept for the taking.
    Reuse(std::move(memory));
    if (failure_ && state != State::kDropped) throw *failure_;
    return;
  }
  SlotOf(index) = {state, std::move(memory)};
  if (state != State::kDropped && index > 0 && !thread_tried_) {
    // A second chunk: from now on a thread of its own writes the chunks while the callers
    // go on making the next. The first is written by whoever hands it over, so that a file
    // of one chunk starts no thread; where no thread can be had, the callers write in turn.
    thread_tried_ = true;
    try {
      thread_ = std::thread(&OrderedWriter::Serve, this);
    } catch (const std::system_error&) {
    }
  }
  if (thread_.joinable()) {
    changed_.notify_all();
  } else if (index == written_) {
    WriteInTurn(lock, false);
  }
}

void OrderedWriter::WriteInTurn(std::unique_lock<std::mutex>& lock, bool writer_thread) {
  while (!writing_ && !ended_ && written_ < taken_ && (writer_thread || !thread_.joinable())) {
    Slot& slot = SlotOf(written_);
    if (slot.state == State::kTaken) return;
    if (slot.state == State::kDropped) {
      End();
      changed_.notify_all();
      return;
    }
    writing_ = true;
    // The chunks next in turn that are handed over already go out in one write: every
    // write call costs the file system something of its own, apart from the bytes.
    std::vector<std::unique_ptr<Chunk::Memory>> batch;
    batch.push_back(std::move(slot.memory));
    bool last = slot.state == State::kLast;
    if (!last && !batch.front()->offset) {
      for (std::uint64_t next = written_ + 1; next < taken_ && batch.size() < kMostGathered;
           ++next) {
        Slot& handed = SlotOf(next);
        if (handed.state == State::kTaken || handed.state == State::kDropped ||
            handed.memory->offset) {
          break;
        }
        batch.push_back(std::move(handed.memory));
        last = handed.state == State::kLast;
        if (last) break;
      }
    }
    lock.unlock();
    std::optional<RunError> failure;
    try {
      const Chunk::Memory& first = *batch.front();
      if (batch.size() > 1) {
        std::vector<std::string_view> pieces;
        pieces.reserve(batch.size());
        for (const auto& memory : batch) pieces.emplace_back(memory->bytes.data(), memory->size);
        file_.WriteGathered(pieces);
      } else if (first.size == 0) {
        // Nothing to write: an empty chunk only keeps its place in the order.
      } else if (first.offset) {
        file_.WriteAt(first.bytes.data(), first.size, *first.offset);
      } else {
        file_.Write(first.bytes.data(), first.size);
      }
    } catch (const RunError& error) {
      failure = error;
    }
    lock.lock();
    writing_ = false;
    const std::size_t count = batch.size();
    for (auto& memory : batch) Reuse(std::move(memory));
    if (failure) {
      // The first failure ends the writing, as it would have ended a caller's own.
      failure_ = failure;
      End();
    } else {
      written_ += count;
      if (last) End();
    }
    changed_.notify_all();
  }
}

void OrderedWriter::End() {
  // The chunks not written by now never are: their memory is kept for the taking.
  ended_ = true;
  for (Slot& slot : slots_) Reuse(std::move(slot.memory));
}

void OrderedWriter::Reuse(std::unique_ptr<Chunk::Memory> memory) {
  if (!memory) return;
  memory->size = 0;
  memory->offset.reset();
  free_.push_back(std::move(memory));
}

void OrderedWriter::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    WriteInTurn(lock, true);
    if (stop_) return;
    changed_.wait(lock, [this] {
      return stop_ ||
             (!writing_ && !ended_ && written_ < taken_ && SlotOf(written_).state != State::kTaken);
    });
  }
}

void OrderedWriter::Finish() {
  Stop();
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  if (ended_) {
    // A bug, not a host's failure: the file would silently lack its end.
    throw std::logic_error(
        "a chunk of an ordered file was not handed back, and no failure says why");
  }
}

void OrderedWriter::Stop() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    // No thread: what is handed over is written here.
    WriteInTurn(lock, false);
  } else {
    // Until nothing more can be written: all of it is, or the next chunk is still out.
    changed_.wait(lock, [this] {
      return ended_ || written_ == taken_ ||
             (!writing_ && SlotOf(written_).state == State::kTaken);
    });
    stop_ = true;
    changed_.notify_all();
    lock.unlock();
    thread_.join();
    lock.lock();
  }
  // The chunks still out are not waited for: they, and those after them, are never written.
  if (!ended_ && written_ < taken_) End();
}

}  // namespace pelmar
