#include "threads/ordered_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/run_files.h"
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

// Chunks are written in the order they were taken, whichever thread fills them and in
// whatever order they are handed back, with as few or as many taken ahead as the writer
// allows; a chunk given an offset goes there.
TEST(OrderedWriterTest, ChunksAreWrittenInTheOrderTheyWereTaken) {
  const struct {
    const char* label;
    std::size_t threads;
    std::size_t ahead;
    std::size_t round;  // chunks taken, then filled on the pool, at a time
  } cases[] = {
      {"one thread, one ahead", 1, 1, 1},
      {"four threads, eight ahead, rounds of four", 4, 8, 4},
      {"three threads, rounds as large as the writer allows", 3, 5, 5},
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
      // A chunk at an offset overwrites the bytes there.
      OrderedWriter::Chunk chunk = writer.Take();
      chunk.Append("0123");
      chunk.SetOffset(2);
      writer.Hand(std::move(chunk));
      expected.replace(2, 4, "0123");
      writer.Finish();
      file.Close();
    }
    EXPECT_EQ(ReadFile("OUT.TXT"), expected);
  }
}

// A chunk dropped without being handed back (a failure elsewhere is ending the work) ends
// the file before it: the chunks before it are written, none after it, even those handed
// back already.
TEST(OrderedWriterTest, ADroppedChunkEndsTheFileBeforeIt) {
  ScopedTempDir dir;
  {
    RunFiles files;
    HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
    OrderedWriter writer(file, 16, 8);
    std::vector<OrderedWriter::Chunk> chunks;
    for (std::size_t c = 0; c < 6; ++c) chunks.push_back(writer.Take());
    for (const std::size_t c : {std::size_t{4}, std::size_t{3}, std::size_t{1}, std::size_t{0}}) {
      chunks[c].Append(ChunkBytes(c));
      writer.Hand(std::move(chunks[c]));
    }
    chunks[2].Append("never written");
    chunks[2] = OrderedWriter::Chunk();  // dropped
    chunks[5].Append(ChunkBytes(5));
    writer.Hand(std::move(chunks[5]));
    writer.Finish();
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), ChunkBytes(0) + ChunkBytes(1));
}

}  // namespace
}  // namespace pelmar
