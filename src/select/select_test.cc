#include "select/select.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "files/run_files.h"
#include "host/run_error.h"
#include "testing/boards.h"
#include "testing/run_error_check.h"
#include "testing/temp_dir.h"
#include "text/line_reader.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// Sizes so small that a list of a few KiB is selected on three threads, in many segments
// and read parts, on any number of cores.
constexpr SelectSizes kSmallSizes{.bytes_per_thread = 256, .segment = 4096, .read_part = 1024};
constexpr std::size_t kThreads = 3;

// SelectBoards() on a pool of three threads, at the small sizes.
void Select(RunFiles& files, std::string_view board_list, std::string_view area_list) {
  WorkerPool pool(kThreads);
  SelectBoards(files, board_list, area_list, pool, kSmallSizes);
}

// A board-list line in its fixed columns.
std::string BoardLine(const std::string& name, const std::string& reg, const std::string& tel,
                      const std::string& flag, const std::string& baud) {
  return testing::BoardListLine(name, reg, tel, flag, baud);
}

// A SortLine: area code, registration, name (33), rest of the telephone (9), baud.
std::string SortLine(const std::string& area, const std::string& reg, std::string name,
                     const std::string& rest, const std::string& baud) {
  // The name is padded with blanks, or cut, to its 33 columns. The other parts are joined as
  // given, so a caller pads a short telephone rest itself, as in "5550101  ", or the baud would
  // start too early.
  name.resize(33, ' ');
  return area + reg + name + rest + baud;
}

// The baud fills columns 61 to 65, so cutting this line at 54 or 63 characters leaves none or
// three of its digits, and SortLines of 49 and 52 characters.
const std::string kGotham = BoardLine("Gotham Relay", "0012", "212-555-0145", "*", "19200");
const std::string kGothamSorted = SortLine("212", "0012", "Gotham Relay", "-555-0145", "19200");

TEST(SelectTest, SelectsFlaggedBoardsOfTheChosenAreas) {
  const struct {
    const char* name;
    std::string line;
    std::string area_list;
    std::string expected;  // empty: not selected
  } cases[] = {
      {"flagged, area listed", kGotham, "212,415,", kGothamSorted},
      {"flag missing", BoardLine("Gotham Relay", "0012", "212-555-0145", " ", "19200"), "0", ""},
      {"flag other than *", BoardLine("Gotham Relay", "0012", "212-555-0145", "+", "19200"), "0",
       ""},
      {"line shorter than 54", kGotham.substr(0, 53), "0", ""},
      {"area not in the list", BoardLine("Bay Fog", "0251", "617-555-0114", "*", "9600"),
       "212,415,", ""},
      {"the same line with all areas", BoardLine("Bay Fog", "0251", "617-555-0114", "*", "9600"),
       "0", SortLine("617", "0251", "Bay Fog", "-555-0114", "9600")},
      {"no - in the telephone field", BoardLine("Unlisted", "0404", "2125550101", "*", "9600"), "0",
       ""},
      {"blank telephone field", BoardLine("Blank", "0404", "", "*", "9600"), "0", ""},
      {"the only - inside the area code",
       BoardLine("Short Area", "0021", "21-5550101", "*", "2400"), "0",
       SortLine("21-", "0021", "Short Area", "5550101  ", "2400")},
      {"2121, selects 212", kGotham, "2121,", kGothamSorted},
      {"2121, selects 121", BoardLine("Odd", "0001", "121-555-0000", "*", "2400"), "2121,",
       SortLine("121", "0001", "Odd", "-555-0000", "2400")},
      {"212,415, selects a field beginning 2,4",
       BoardLine("Comma", "0002", "2,4-555-0000", "*", "2400"), "212,415,",
       SortLine("2,4", "0002", "Comma", "-555-0000", "2400")},
      {"an empty AreaList selects nothing", kGotham, "", ""},
      {"a lone comma selects nothing", kGotham, ",", ""},
      {"exactly 54 characters: empty baud", kGotham.substr(0, 54), "0",
       kGothamSorted.substr(0, 49)},
      {"63 characters: a baud of 3", kGotham.substr(0, 63), "0", kGothamSorted.substr(0, 52)},
      {"columns after 65 are not read", kGotham + "  trailing notes", "0", kGothamSorted},
      {"bytes above 127 pass unchanged",
       BoardLine("Caf\x82 \xdb\xb3", "0660", "415-555-0163", "*", "14400"), "0",
       SortLine("415", "0660", "Caf\x82 \xdb\xb3", "-555-0163", "14400")},
  };
  for (const auto& c : cases) {
    // Text left from an earlier call must be replaced, not added to.
    std::string sort_line = "left over";
    bool selected = MakeSortLine(c.line, c.area_list, sort_line);
    // An empty expectation can stand for "not selected" because the SortLine of a selected board
    // has at least 49 characters.
    EXPECT_EQ(selected, !c.expected.empty()) << c.name;
    if (selected) {
      EXPECT_EQ(sort_line, c.expected) << c.name;
    }
  }
}

TEST(SelectTest, WritesSelectedBoardsInListOrderWithDuplicates) {
  ScopedTempDir dir;
  const std::string bay = BoardLine("Bay Fog", "0251", "415-555-0114", "*", "9600");
  const std::string skipped = BoardLine("Quiet", "0001", "212-555-0000", " ", "9600");
  // A NUL inside a line is dropped before the columns are cut: the flag moves to column 54.
  std::string shifted = BoardLine("Shifted", "0003", "212-555-0003", " ", "1200");
  shifted.insert(10, 1, '\0');
  shifted[54] = '*';
  WriteFile("BOARDS.LST", DosLines({kGotham, skipped, bay, kGotham, shifted}));

  RunFiles files;
  Select(files, "boards.lst", "0");

  EXPECT_EQ(ReadFile("OUTPLM.BAK"),
            DosLines({kGothamSorted, SortLine("415", "0251", "Bay Fog", "-555-0114", "9600"),
                      kGothamSorted, SortLine("212", "0003", "Shifted", "-555-0003", "1200")}));
}

TEST(SelectTest, EmptyListGivesEmptyWorkFile) {
  ScopedTempDir dir;
  WriteFile("OUTPLM.BAK", "stale\r\n");
  WriteFile("BOARDS.LST", "");
  RunFiles files;
  Select(files, "BOARDS.LST", "0");
  EXPECT_EQ(ReadFile("OUTPLM.BAK"), "");
}

TEST(SelectTest, BoardListThatIsTheWorkFileIsAlreadyOpen) {
  ScopedTempDir dir;
  WriteFile("OUTPLM.BAK", DosLines({kGotham}));
  EXPECT_EQ(testing::FailureOf([] {
              RunFiles files;
              Select(files, "outplm.bak", "0");
            }),
            testing::Failure(error_text::kFileAlreadyOpen, FileRole::kWorkFile, FileOp::kOpen));
  EXPECT_EQ(ReadFile("OUTPLM.BAK"), DosLines({kGotham})) << "the board list is intact";
}

// The last two cases fail two tests each and so fix the order: the flag comes before the area, and
// the area before the dash.
TEST(SelectTest, TellsWhichTestALineFailsFirst) {
  const std::string bay = BoardLine("Bay Fog", "0251", "617-555-0114", "*", "9600");
  const struct {
    const char* name;
    std::string line;
    std::string area_list;
    Selection expected;
  } cases[] = {
      {"selected", kGotham, "212,", Selection::kSelected},
      {"not flagged", BoardLine("Quiet", "0001", "212-555-0000", " ", "9600"), "212,",
       Selection::kNotFlagged},
      {"shorter than 54", kGotham.substr(0, 53), "0", Selection::kNotFlagged},
      {"an empty line", "", "0", Selection::kNotFlagged},
      {"other area", bay, "212,415,", Selection::kOtherArea},
      {"an empty AreaList", kGotham, "", Selection::kOtherArea},
      {"no dash", BoardLine("Unlisted", "0404", "2125550101", "*", "9600"), "0",
       Selection::kNoDash},
      {"not flagged, other area", BoardLine("Quiet", "0001", "617-555-0000", " ", "9600"), "212,",
       Selection::kNotFlagged},
      {"other area, no dash", BoardLine("Unlisted", "0404", "6175550101", "*", "9600"), "212,",
       Selection::kOtherArea},
  };
  for (const auto& c : cases) {
    std::string sort_line = "left over";
    EXPECT_EQ(SelectBoardLine(c.line, c.area_list, sort_line), c.expected) << c.name;
    if (c.expected != Selection::kSelected) {
      EXPECT_EQ(sort_line, "left over") << c.name;
    }
  }
}

// What selection writes for a board list, worked out line by line by the line reader.
std::string SelectedOneLineAtATime(const std::string& name, const std::string& area_list) {
  // These RunFiles end with the function, so the run under test starts with its own. The line test
  // and the reader are shared with that run: a mistake in either would show on both sides and has
  // to be caught by the tests above.
  RunFiles files;
  LineReader lines(files.OpenInput(name, FileRole::kBoardList));
  const AreaMatcher areas(area_list);
  std::string expected;
  std::string sort_line;
  while (!lines.AtEnd()) {
    if (MakeSortLine(lines.ReadLine(), areas, sort_line)) expected += sort_line + "\r\n";
  }
  return expected;
}

// A board list large enough to be selected on several threads, with every line end the
// text rules know between its lines, gives the work file of one line at a time: pieces are
// cut only where lines start. Also with a Ctrl-Z deep inside, with a line longer than the
// part of the file read at once, and with a line that leaves most of a segment to the next
// one, whose pieces are then longer than their share and, every board selected, give more
// SortLines than their share holds.
TEST(SelectTest, ALargeListSelectedOnSeveralThreadsGivesTheSameWorkFile) {
  const std::string kDosEnds[] = {"\r\n",
                                  "\r\n",
                                  "\r\n",
                                  "\r",
                                  "\n",
                                  "\n\r",
                                  std::string("\r\0\n", 3),
                                  std::string("\0\r\n", 3),
                                  std::string("\n\0\r", 3),
                                  "\r\r\n",
                                  "\n\r\n"};
  const std::string kUnixEnds[] = {"\n", "\n", std::string("\0\n", 2), "\n\n"};
  const struct {
    const char* label;
    bool unix_ends;
    bool ctrl_z;
    std::size_t long_line;  // bytes of one long line, 0 for none
    std::size_t long_at;    // where in the list it starts, about
    bool all_selected;      // every board flagged, AreaList "0"
  } cases[] = {
      {"DOS line ends", false, false, 0, 0, false},
      {"Unix line ends", true, false, 0, 0, false},
      {"DOS, a Ctrl-Z deep inside", false, true, 0, 0, false},
      {"Unix, a line of four segments and a half", true, false, 18 << 10, 1000, false},
      {"Unix, every board selected, a line of three quarters of a segment", true, false, 3 << 10,
       10 << 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const char* area_list = c.all_selected ? "0" : "212,415,";
    std::string text;
    std::uint32_t x = 7;
    const std::uint64_t size = 16 * kSmallSizes.segment;
    bool long_line_made = c.long_line == 0;
    for (int i = 0; text.size() < size; ++i) {
      x = x * 1103515245u + 12345u;
      const char* area = (x >> 8) % 3 == 0 ? "212" : (x >> 8) % 3 == 1 ? "415" : "617";
      text +=
          BoardLine("Board " + std::to_string(i), std::to_string(x % 10000),
                    std::string(area) + "-555-0" + std::to_string(x % 1000),
                    (x >> 4) % 5 == 0 && !c.all_selected ? " " : "*", std::to_string(x % 30000));
      if (!long_line_made && text.size() >= c.long_at) {
        text.append(c.long_line, 'x');
        long_line_made = true;
      }
      if (c.ctrl_z && text.size() > size / 2) {
        // Boards after it are never read, however far the file goes on.
        text += "\x1a";
        for (int after = 0; after < 1000; ++after) text += kGotham + "\r\n";
        break;
      }
      text += c.unix_ends ? kUnixEnds[(x >> 12) % std::size(kUnixEnds)]
                          : kDosEnds[(x >> 12) % std::size(kDosEnds)];
    }
    WriteFile("BOARDS.LST", text);
    const std::string expected = SelectedOneLineAtATime("BOARDS.LST", area_list);
    ASSERT_GT(expected.size(), 1000u);

    RunFiles files;
    Select(files, "BOARDS.LST", area_list);

    const std::string got = ReadFile("OUTPLM.BAK").value_or("");
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the work file is not the one of one line at a time";
  }
}

}  // namespace
}  // namespace pelmar
