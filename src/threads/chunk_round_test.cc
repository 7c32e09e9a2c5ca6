#include "threads/chunk_round.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "files/run_files.h"
#include "testing/temp_dir.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;

// The bytes of chunk `c`, longer than a chunk's first size now and then.
std::string ChunkBytes(std::size_t c) {
  return std::to_string(c) + std::string(c * 7 % 40, static_cast<char>('a' + c % 26)) + ";";
}

// Rounds of every size up to the most the writer takes ahead, one after the other, on a pool
// of three threads: the file holds every chunk in file order. A fill that fails (a failed
// read, say) ends the file after what its chunk held, and the round throws the failure of
// the first chunk in file order, also when a later chunk's failed before it.
TEST(ChunkRoundTest, RoundsGoToTheFileInOrderUpToTheFirstFailedFill) {
  const struct {
    const char* label;
    std::size_t fails_first;   // the chunk, counted over all rounds, whose fill fails first
    std::size_t fails_second;  // a later chunk whose fill fails too
  } cases[] = {
      {"no fill fails", SIZE_MAX, SIZE_MAX},
      {"a fill fails in the middle of a round", 23, SIZE_MAX},
      {"the first chunk of a round fails, and one after it", 21, 24},
      {"the last chunk fails", 41, SIZE_MAX},
  };
  constexpr std::size_t kMost = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    std::string expected;
    std::string thrown;
    {
      RunFiles files;
      HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
      OrderedWriter writer(file, 8, 2 * kMost);
      WorkerPool pool(3);
      ChunkRound round(writer, kMost);
      bool failed = false;
      // Rounds of 1 to kMost chunks, then of kMost down to 1: chunks 0 to 41.
      std::size_t first = 0;
      for (std::size_t r = 0; r < 2 * kMost && !failed; ++r) {
        const std::size_t count = r < kMost ? r + 1 : 2 * kMost - r;
        for (std::size_t i = 0; i < count && first + i <= c.fails_first; ++i) {
          expected += ChunkBytes(first + i);
          if (first + i == c.fails_first) expected += "half";
        }
        try {
          round.Run(pool, 3, count, [&](std::size_t i, OrderedWriter::Chunk& chunk) {
            const std::size_t n = first + i;
            if (n == c.fails_first || n == c.fails_second) {
              chunk.Append(ChunkBytes(n) + "half");
              // The later failure comes first, as a rule.
              if (n == c.fails_first && c.fails_second != SIZE_MAX) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              throw std::runtime_error("fill " + std::to_string(n));
            }
            chunk.Append(ChunkBytes(n));
          });
        } catch (const std::runtime_error& failure) {
          thrown = failure.what();
          failed = true;
        }
        first += count;
      }
      if (failed) {
        EXPECT_THROW(writer.Finish(), std::logic_error) << "the file ended early";
      } else {
        writer.Finish();
      }
      file.Close();
    }
    EXPECT_EQ(ReadFile("OUT.TXT"), expected);
    EXPECT_EQ(thrown, c.fails_first == SIZE_MAX ? "" : "fill " + std::to_string(c.fails_first));
  }
}

// A round whose chunks are not all filled hands the rest back empty when it ends, so that
// the next round's chunks follow in the file; one dropped with its chunks still held (a
// failure elsewhere is ending the work) ends the file before them.
TEST(ChunkRoundTest, ChunksNotFilledKeepTheirPlaceOrEndTheFile) {
  for (const bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "the round ended" : "the round dropped");
    ScopedTempDir dir;
    {
      RunFiles files;
      HostFile file = files.CreateOutput("OUT.TXT", FileRole::kWorkFile);
      OrderedWriter writer(file, 8, 8);
      {
        ChunkRound round(writer, 4);
        round.Take(4);
        round.Fill(2, [](OrderedWriter::Chunk& chunk) { chunk.Append("third"); });
        round.Fill(0, [](OrderedWriter::Chunk& chunk) { chunk.Append("first"); });
        if (ended) {
          round.End();
          round.Take(1);
          round.Fill(0, [](OrderedWriter::Chunk& chunk) { chunk.Append("next"); });
          round.End();
        }
      }
      if (ended) {
        writer.Finish();
      } else {
        EXPECT_THROW(writer.Finish(), std::logic_error);
      }
      file.Close();
    }
    EXPECT_EQ(ReadFile("OUT.TXT"), ended ? "firstthirdnext" : "first");
  }
}

}  // namespace
}  // namespace pelmar
