// LineReader on any file: it yields exactly the lines of the text-file rules, AtEnd() agrees
// with them and stays true, and reading past the end fails with "Input past end of file".
//
// The first byte of an input steers the reading; the file is the rest:
//   bit 7: the file starts with up to 63 bytes less than 64 KiB of filler, so that what
//          follows straddles the end of the reader's first block (bits 0-5: how many less);
//   bit 6: lines are read without asking AtEnd() first, until reading fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/run_files.h"
#include "text/line_reader.h"
#include "text/text_pieces.h"
#include "text_model.h"
#include "threads/parallel.h"
#include "work_folder.h"

namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;

// The same file read in small segments, in pieces on three threads: the pieces, in file
// order, and what rest() reads hold the same lines.
std::vector<std::string> ReadInPieces(pelmar::RunFiles& files) {
  static pelmar::WorkerPool pool(3);
  static pelmar::TextPieces pieces(5, 2048, 512);
  pelmar::LineReader file(files.OpenInput("FUZZ.TXT", pelmar::FileRole::kBoardList));
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> piece_lines(pieces.pieces());
  pieces.Read(
      file, pool, pool.threads(),
      [&](std::size_t p, pelmar::LineReader& piece) {
        piece_lines[p].clear();
        while (!piece.AtEnd()) piece_lines[p].emplace_back(piece.ReadLine());
      },
      [&](std::size_t count) {
        for (std::size_t p = 0; p < count; ++p) {
          lines.insert(lines.end(), piece_lines[p].begin(), piece_lines[p].end());
        }
      },
      [&](pelmar::LineReader& rest) {
        while (!rest.AtEnd()) lines.emplace_back(rest.ReadLine());
      });
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmar::fuzz::EnterWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pelmar::FileOp;
  using pelmar::FileRole;
  using pelmar::RunError;
  if (size == 0) return 0;
  const std::uint8_t steer = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (steer & 0x80) bytes.insert(0, kBlock - (steer & 0x3f), 'F');
  pelmar::fuzz::WriteWorkFile("FUZZ.TXT", bytes);
  const std::vector<std::string> expected = pelmar::fuzz::ModelLines(bytes);

  pelmar::RunFiles files;
  pelmar::LineReader reader(files.OpenInput("FUZZ.TXT", FileRole::kBoardList));
  std::size_t count = 0;
  bool past_end = false;
  for (;;) {
    if (!(steer & 0x40)) {
      const bool at_end = reader.AtEnd();
      FUZZ_CHECK(reader.AtEnd() == at_end, "asking twice gives the same answer");
      FUZZ_CHECK(at_end == (count == expected.size()), "AtEnd() is true after the last line");
      if (at_end) break;
    }
    try {
      std::string_view line = reader.ReadLine();
      FUZZ_CHECK(count < expected.size(), "no more lines than the rules give");
      FUZZ_CHECK(line == expected[count], "line " + std::to_string(count + 1));
      ++count;
    } catch (const RunError& error) {
      FUZZ_CHECK(count == expected.size(), "reading fails only after the last line");
      FUZZ_CHECK(error.text == "Input past end of file", error.text);
      FUZZ_CHECK(error.place.file == FileRole::kBoardList && error.place.op == FileOp::kRead,
                 "the place names the file and the read");
      past_end = true;
      break;
    }
  }
  FUZZ_CHECK(count == expected.size(), "every line was read");
  FUZZ_CHECK(reader.AtEnd(), "AtEnd() stays true");
  if (!past_end) {
    bool failed = false;
    try {
      reader.ReadLine();
    } catch (const RunError& error) {
      failed = error.text == "Input past end of file";
    }
    FUZZ_CHECK(failed, "reading at the end fails with \"Input past end of file\"");
  }
  // The same bytes read from memory, as selection reads the pieces of a large board list,
  // give the same lines.
  pelmar::LineReader in_memory(bytes, FileRole::kBoardList);
  for (const std::string& line : expected) {
    FUZZ_CHECK(!in_memory.AtEnd() && in_memory.ReadLine() == line, "a text in memory");
  }
  FUZZ_CHECK(in_memory.AtEnd(), "a text in memory ends where the file does");
  reader.Close();
  FUZZ_CHECK(ReadInPieces(files) == expected, "the pieces of a text read on threads");
  return 0;
}
