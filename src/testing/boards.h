// Test support: generated support boards, their board-list lines and what a run makes of them.
#ifndef PELMAR_TESTING_BOARDS_H_
#define PELMAR_TESTING_BOARDS_H_

#include <string>
#include <vector>

namespace pelmar::testing {

struct Board {
  std::string name;          // 33 characters
  std::string registration;  // 4
  std::string telephone;     // 12
  std::string baud;          // 5
};

// Board `i` of `count`, a support board: registration numbers fall as the list goes on and
// the area codes alternate between 212 and 415, so sorting reorders the list.
Board MakeBoard(int i, int count);
// Boards 0 to `count` - 1 of `count`.
std::vector<Board> MakeBoards(int count);

// A board-list line in its fixed columns (without its line end): name 1-33, registration
// 35-38, telephone 41-52, flag 54, baud 61-65; fields are filled with blanks to their widths.
std::string BoardListLine(std::string name, std::string registration, std::string telephone,
                          const std::string& flag, const std::string& baud);

// The board's line in the board list (without its line end).
std::string ListLine(const Board& b);
// The board's line in OUTPLM.BAK and OUTPLM.DAT.
std::string SortLine(const Board& b);
// The board's 128-byte record in OUTPLM.BIN.
std::string StagingRecord(const Board& b);
// A board list of `boards`, CR LF after every line.
std::string BoardListText(const std::vector<Board>& boards);

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_BOARDS_H_
