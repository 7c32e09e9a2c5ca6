/*
 * Writes one file's blocks in the order they are handed over, on the caller's thread until
 * StartThread() has succeeded and on the one running Work() after that. A buffer goes from free_
 * to the caller through Buffer(), into queue_ with Write(), and back to free_ once written. While
 * the thread runs, mutex_ guards the queue, the free list, the counters and failure_, and changed_
 * announces every change to them.
 */
#include "threads/write_behind.h"

#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

namespace pelmar {
WriteBehind::WriteBehind(HostFile& file, std::size_t block_size)
    : file_(file), block_size_(block_size) {
  buffers_.push_back(std::make_unique<AlignedBuffer>(block_size_));
  current_ = buffers_.front().get();
}

WriteBehind::~WriteBehind() { Stop(); }

char* WriteBehind::Buffer() {
  if (!thread_.joinable()) return current_->data();
  std::unique_lock lock(mutex_);
  // A failure must end this wait too, since the thread has then returned and frees no more
  // buffers.
  changed_.wait(lock, [this] { return !free_.empty() || failure_; });
  if (failure_) throw *failure_;
  current_ = free_.back();
  free_.pop_back();
  return current_->data();
}

bool WriteBehind::StartThread() {
  try {
    // Counting from buffers_.size() lets a later try go on where an earlier one ran out of memory.
    for (std::size_t i = buffers_.size(); i < kBuffers; ++i) {
      buffers_.push_back(std::make_unique<AlignedBuffer>(block_size_));
      free_.push_back(buffers_.back().get());
    }
    thread_ = std::thread(&WriteBehind::Work, this);
  } catch (const std::system_error&) {
    // No thread to be had: the caller writes every block itself.
  } catch (const std::bad_alloc&) {
  }
  return thread_.joinable();
}

std::uint64_t WriteBehind::Queue(const Block& block) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    if (failure_) throw *failure_;
    queue_.push_back(block);
    ticket = ++queued_;
  }
  changed_.notify_all();
  return ticket;
}

void WriteBehind::Write(std::size_t size, std::optional<std::uint64_t> offset) {
  // A file of more than one block: from now on a thread of its own writes the blocks.
  if (!thread_.joinable() && !StartThread()) {
    // No buffer is named in the block, so current_ stays with the caller and the next Buffer()
    // gives it again.
    WriteBlock({current_->data(), size, offset, nullptr});
    ++written_;
    ++queued_;
    return;
  }
  Queue({current_->data(), size, offset, current_});
  current_ = nullptr;
}

// The ticket is the block's place in the count of all blocks: the first is written here and
// returns 1, the second, if the thread starts, is queued with ticket 2.
std::uint64_t WriteBehind::WriteOwned(const char* data, std::size_t size) {
  // The first block of a file is written at once, so that a small file starts no thread.
  if (!thread_.joinable() && (queued_ == 0 || !StartThread())) {
    WriteBlock({data, size, std::nullopt, nullptr});
    ++written_;
    return ++queued_;
  }
  return Queue({data, size, std::nullopt, nullptr});
}

void WriteBehind::WaitWritten(std::uint64_t ticket) {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this, ticket] { return written_ >= ticket || failure_; });
  if (failure_) throw *failure_;
}

void WriteBehind::WriteNow(const char* data, std::size_t size) {
  Sync();
  file_.Write(data, size);
}

void WriteBehind::Sync() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, as Work() takes a block out before writing it.
  changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
  if (failure_) throw *failure_;
}

void WriteBehind::Finish(std::size_t size, std::optional<std::uint64_t> offset) {
  // Sync() comes first because it throws a failure; Stop() only joins the thread.
  Sync();
  Stop();
  if (size > 0) WriteBlock({current_->data(), size, offset, nullptr});
}

void WriteBehind::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::WriteBlock(const Block& block) {
  if (block.offset) {
    file_.WriteAt(block.data, block.size, *block.offset);
  } else {
    file_.Write(block.data, block.size);
  }
}

void WriteBehind::Work() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // stop_ alone does not end the loop: blocks still queued are written first.
      if (queue_.empty()) return;
      block = queue_.front();
      queue_.pop_front();
      writing_ = true;
    }
    // The lock is not held during the write, so the caller can go on filling and queueing.
    try {
      WriteBlock(block);
    } catch (const RunError& error) {
      // The first failure ends the writing, as it would have ended the caller's.
      std::lock_guard lock(mutex_);
      failure_ = error;
      writing_ = false;
      if (block.buffer) free_.push_back(block.buffer);
      for (const Block& dropped : queue_) {
        if (dropped.buffer) free_.push_back(dropped.buffer);
      }
      queue_.clear();
      changed_.notify_all();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      writing_ = false;
      ++written_;
      if (block.buffer) free_.push_back(block.buffer);
    }
    changed_.notify_all();
  }
}

}  // namespace pelmar
