#include "threads/ordered_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/run_files.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;

// The bytes of chunk `c`: of a size that varies, some longer than a chunk's first size.
std::string ChunkBytes(std::size_t c) {
  return std::string(1 + c * 37 % 100, static_cast<char>('A' + c % 26));
}

// How a file's last two chunks go back: one of them has an offset of its own, and the
// writer gathers chunks handed back together into one write.
enum class Tail {
  kOffsetAlone,      // a chunk at an offset, last
  kOffsetThenPlain,  // a chunk at an offset, then a plain one, handed back together
  kPlainThenOffset,  // a plain chunk, then one at an offset, handed back together
};

// Chunks are written in the order they were taken, whichever thread fills them and in
// whatever order they are handed back, with as few or as many taken ahead as the writer
// allows; a chunk given an offset goes there, whatever is handed back with it.
TEST(OrderedWriterTest, ChunksAreWrittenInTheOrderTheyWereTaken) {
  const struct {
    const char* label;
    std::size_t threads;
    std::size_t ahead;
    std::size_t round;  // chunks taken, then filled on the pool, at a time
    Tail tail;
  } cases[] = {
      {"one thread, one ahead", 1, 1, 1, Tail::kOffsetAlone},
      {"four threads, eight ahead, rounds of four", 4, 8, 4, Tail::kOffsetAlone},
      {"three threads, rounds as large as the writer allows", 3, 5, 5, Tail::kOffsetAlone},
      {"an offset chunk, then a plain one", 1, 4, 1, Tail::kOffsetThenPlain},
      {"a plain chunk, then an offset one", 1, 4, 1, Tail::kPlainThenOffset},
      {"an offset chunk, then a plain one, on a writer thread", 4, 8, 4, Tail::kOffsetThenPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    std::string expected;
    {
      RunFiles files;
      HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
      OrderedWriter writer(file, 16, c.ahead);
      WorkerPool pool(c.threads);
      std::vector<OrderedWriter::Chunk> chunks(c.round);
      for (std::size_t first = 0; first < 60; first += c.round) {
        for (std::size_t i = 0; i < c.round; ++i) {
          chunks[i] = writer.Take();
          expected += ChunkBytes(first + i);
        }
        // Later chunks are handed back first.
        pool.Run(c.round, [&](std::size_t i) {
          const std::size_t at = c.round - 1 - i;
          chunks[at].Append(ChunkBytes(first + at));
          writer.Hand(std::move(chunks[at]));
        });
      }
      // A chunk at an offset overwrites the bytes there; a plain one goes after the file's
      // last plain bytes.
      const bool offset_first = c.tail != Tail::kPlainThenOffset;
      OrderedWriter::Chunk first = writer.Take();
      OrderedWriter::Chunk second;
      if (c.tail != Tail::kOffsetAlone) second = writer.Take();
      OrderedWriter::Chunk& at_offset = offset_first ? first : second;
      at_offset.Append("0123");
      at_offset.SetOffset(2);
      expected.replace(2, 4, "0123");
      if (c.tail != Tail::kOffsetAlone) {
        (offset_first ? second : first).Append("tail");
        expected += "tail";
        // The second is handed back first, so that the first finds it there.
        writer.Hand(std::move(second));
      }
      writer.Hand(std::move(first));
      writer.Finish();
      file.Close();
    }
    EXPECT_EQ(ReadFile("OUT.TXT"), expected);
  }
}

// A chunk that does not come back whole (a failure elsewhere is ending the work) ends the
// file: the chunks before it are written, none after it, even those handed back already;
// and Finish() fails loudly, as no failure of the writer's own explains the missing bytes.
TEST(OrderedWriterTest, AChunkNotHandedBackEndsTheFileAndFinishFails) {
  enum class End { kDropped, kHandedLast, kStillOut };
  const struct {
    const char* label;
    End end;  // how chunk 2 of 6 ends
    std::size_t threads;
  } cases[] = {
      {"a chunk dropped", End::kDropped, 1},
      {"a chunk handed back as the last", End::kHandedLast, 1},
      {"a chunk still out at Finish()", End::kStillOut, 1},
      {"a chunk dropped, on a writer thread", End::kDropped, 3},
      {"a chunk still out at Finish(), on a writer thread", End::kStillOut, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    std::string expected = ChunkBytes(0) + ChunkBytes(1);
    {
      RunFiles files;
      HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
      OrderedWriter writer(file, 16, 8);
      std::vector<OrderedWriter::Chunk> chunks;
      for (std::size_t chunk = 0; chunk < 6; ++chunk) chunks.push_back(writer.Take());
      WorkerPool pool(c.threads);
      const std::size_t order[] = {4, 3, 1, 0};
      pool.Run(4, [&](std::size_t i) {
        chunks[order[i]].Append(ChunkBytes(order[i]));
        writer.Hand(std::move(chunks[order[i]]));
      });
      chunks[2].Append("made before the failure");
      if (c.end == End::kDropped) chunks[2] = OrderedWriter::Chunk();
      if (c.end == End::kHandedLast) {
        writer.HandLast(std::move(chunks[2]));
        expected += "made before the failure";
      }
      chunks[5].Append(ChunkBytes(5));
      writer.Hand(std::move(chunks[5]));
      EXPECT_THROW(writer.Finish(), std::logic_error);
    }
    EXPECT_EQ(ReadFile("OUT.TXT"), expected);
  }
}

// Chunks declared before their writer, and so destroyed after it, while a failure unwinds:
// the writer ends without waiting for them, and dropping them afterwards touches nothing of
// the writer's (a hang or a use after free otherwise, which AddressSanitizer reports). The
// file keeps the chunks handed back before the first one still out.
TEST(OrderedWriterTest, ChunksThatOutliveTheirWriterEndCleanly) {
  const struct {
    const char* label;
    std::vector<std::size_t> handed;  // of chunks 0 to 3, before the failure
    std::size_t written;              // the chunks the file then holds
  } cases[] = {
      {"none handed back", {}, 0},
      {"a later one handed back, which starts the writer thread", {2}, 0},
      {"the first and a later one handed back", {0, 2}, 1},
      {"the first two handed back, on the writer thread", {1, 0, 3}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    try {
      std::vector<OrderedWriter::Chunk> chunks;
      RunFiles files;
      HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
      OrderedWriter writer(file, 16, 4);
      for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        chunks.push_back(writer.Take());
        chunks.back().Append(ChunkBytes(chunk));
      }
      for (const std::size_t chunk : c.handed) writer.Hand(std::move(chunks[chunk]));
      throw std::runtime_error("a failure elsewhere");
    } catch (const std::runtime_error&) {
    }
    std::string expected;
    for (std::size_t chunk = 0; chunk < c.written; ++chunk) expected += ChunkBytes(chunk);
    EXPECT_EQ(ReadFile("OUT.TXT"), expected);
  }
}

// The first failing write (here a file-size limit, as a full disk fails) ends the writing
// and is thrown by every later call; the chunks still held when that failure unwinds are
// dropped quietly (a drop that threw would end the program), and what fitted is in the file.
TEST(OrderedWriterTest, AFailingWriteIsThrownAndTheChunksLeftAreDroppedQuietly) {
  constexpr rlim_t kLimit = 100;
  const struct {
    const char* label;
    std::vector<std::size_t> sizes;  // of the chunks handed back, of 4 taken
    std::string written;
  } cases[] = {
      {"the first chunk fails, written by the caller", {150}, std::string(100, 'a')},
      {"the second chunk fails, written by the writer thread",
       {75, 75},
       std::string(75, 'a') + std::string(25, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    std::optional<RunError> failure;
    {
      const testing::FileSizeLimit limit(kLimit);
      ASSERT_TRUE(limit.set());
      try {
        RunFiles files;
        HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
        OrderedWriter writer(file, 16, 8);
        std::vector<OrderedWriter::Chunk> chunks;
        for (std::size_t chunk = 0; chunk < 4; ++chunk) chunks.push_back(writer.Take());
        for (std::size_t chunk = 0; chunk < c.sizes.size(); ++chunk) {
          chunks[chunk].Append(std::string(c.sizes[chunk], static_cast<char>('a' + chunk)));
          writer.Hand(std::move(chunks[chunk]));
        }
        writer.Finish();
      } catch (const RunError& error) {
        failure = error;
      }
    }
    ASSERT_TRUE(failure.has_value()) << "the limit was not met";
    EXPECT_EQ(failure->text, error_text::kDiskFull);
    EXPECT_EQ(failure->place.file, FileRole::kWorkFile);
    EXPECT_EQ(failure->place.op, FileOp::kWrite);
    EXPECT_EQ(ReadFile("OUT.TXT"), c.written);
  }
}

}  // namespace
}  // namespace pelmar
