#include "text/line_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "files/run_files.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"
#include "text/line_reader.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(LineWriterTest, WritesBytesUnchangedAndCrLfLineEnds) {
  // Lines longer than the buffer are written past it, as one write of their own, and never
  // wrapped.
  const std::string long_line(LineWriter::kBufferSize + 1000, '\xdb');
  const std::string three_buffers(3 * LineWriter::kBufferSize, 'L');
  const std::string end = "\n";  // stands for EndLine()
  const struct {
    const char* label;
    std::vector<std::string> writes;  // one Write() each, or EndLine()
  } cases[] = {
      {"short writes, an empty line, a line longer than the buffer",
       {"A", std::string("\xb3") + "B", end, end, long_line, end}},
      {"a line of three buffers after a short one", {"short", end, three_buffers, end, "last"}},
      {"a line that all but fills the buffer, then more",
       {std::string(LineWriter::kBufferSize - 2, 'f'), end, "after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("OUT.TXT", "an older and much longer content that must go away");
    std::string expected;
    {
      RunFiles files;
      LineWriter out(files.CreateOutput("out.txt", FileRole::kDisplayFile));
      for (const std::string& write : c.writes) {
        if (write == end) {
          out.EndLine();
          expected += "\r\n";
        } else {
          out.Write(write);
          expected += write;
        }
      }
      out.Close();
    }
    EXPECT_TRUE(ReadFile("OUT.TXT") == expected) << "the file is not what was written";
    EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"OUT.TXT"})
        << "an existing file is rewritten under its own name";
  }
}

TEST(LineWriterTest, NewFileGetsTheUpperCaseName) {
  ScopedTempDir dir;
  RunFiles files;
  LineWriter out(files.CreateOutput("support.bbs", FileRole::kDisplayFile));
  out.Close();
  EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"SUPPORT.BBS"});
}

TEST(LineWriterTest, WriterLeftOpenByAFailureKeepsWhatWasWritten) {
  ScopedTempDir dir;
  {
    RunFiles files;
    LineWriter out(files.CreateOutput("OUT.TXT", FileRole::kDisplayFile));
    out.Write("finished line");
    out.EndLine();
    out.Write("half");
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), "finished line\r\nhalf");
}

// Chunks made on other threads go to the file in turn with the copied bytes, however the
// two are mixed, also once the file is written by a thread of its own, and whatever order
// the chunks are handed back in.
TEST(LineWriterTest, ChunksMadeElsewhereAreWrittenInTurnWithCopiedOnes) {
  ScopedTempDir dir;
  std::string expected;
  {
    RunFiles files;
    LineWriter out(files.CreateOutput("OUT.TXT", FileRole::kDisplayFile));
    WorkerPool pool(4);
    for (std::size_t round = 0; round < 6; ++round) {
      const std::string copied = "copied " + std::to_string(round);
      out.Write(copied);
      out.EndLine();
      expected += copied + "\r\n";
      OrderedWriter& writer = out.Chunks();
      std::vector<OrderedWriter::Chunk> chunks;
      for (std::size_t c = 0; c < LineWriter::kBuffersAhead; ++c) chunks.push_back(writer.Take());
      // The first round's chunks are small; the others larger than a chunk's first size.
      std::vector<std::string> bytes;
      for (std::size_t c = 0; c < chunks.size(); ++c) {
        bytes.emplace_back(round == 0 ? 10 + c : LineWriter::kBufferSize + 7 * round + c,
                           static_cast<char>('a' + round * 4 + c));
        expected += bytes.back();
      }
      // Filled and handed back last to first.
      pool.Run(chunks.size(), [&](std::size_t i) {
        const std::size_t c = chunks.size() - 1 - i;
        chunks[c].Append(bytes[c]);
        writer.Hand(std::move(chunks[c]));
      });
    }
    out.Write("last");
    expected += "last";
    out.Close();
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), expected);
}

// A file of many buffers is written on a thread of its own: a write that fails there is
// reported with its place, and the file holds exactly what it would hold without the
// thread, every byte before the failing write and the part of it that fitted. The same
// holds for chunks made elsewhere.
TEST(LineWriterTest, AFailureBehindTheWriterIsReportedAndKeepsThePrefix) {
  constexpr rlim_t kLimit = 5 * LineWriter::kBufferSize / 2;
  std::string expected;
  for (int i = 0; expected.size() < 4 * LineWriter::kBufferSize; ++i) {
    expected += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
    expected += "\r\n";
  }
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "handed over in chunks" : "copied line by line");
    ScopedTempDir dir;
    std::optional<RunError> failure;
    {
      const testing::FileSizeLimit limit(kLimit);
      ASSERT_TRUE(limit.set());
      try {
        RunFiles files;
        LineWriter out(files.CreateOutput("BIG.TXT", FileRole::kSortedFile));
        if (owned) {
          constexpr std::size_t kBlock = 100000;
          OrderedWriter& writer = out.Chunks();
          for (std::size_t start = 0; start < expected.size(); start += kBlock) {
            OrderedWriter::Chunk chunk = writer.Take();
            chunk.Append(std::string_view(expected).substr(start, kBlock));
            writer.Hand(std::move(chunk));
          }
        } else {
          std::size_t start = 0;
          while (start < expected.size()) {
            const std::size_t end = expected.find("\r\n", start);
            out.Write(std::string_view(expected).substr(start, end - start));
            out.EndLine();
            start = end + 2;
          }
        }
        out.Close();
      } catch (const RunError& error) {
        failure = error;
      }
    }

    ASSERT_TRUE(failure.has_value()) << "the limit was not met";
    EXPECT_EQ(failure->text, error_text::kDiskFull);
    EXPECT_EQ(failure->place.file, FileRole::kSortedFile);
    EXPECT_EQ(failure->place.op, FileOp::kWrite);
    const std::string got = ReadFile("BIG.TXT").value_or("");
    EXPECT_EQ(got.size(), kLimit);
    EXPECT_TRUE(expected.starts_with(got)) << "the file is not what was written";
  }
}

}  // namespace
}  // namespace pelmar
