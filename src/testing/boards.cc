/*
 * Generates boards from their index alone and spells out the text each one has in the board list,
 * in the sorted file and in the staging file. Tests can so build an input and its expected output
 * from the same Board values.
 */
#include "testing/boards.h"

#include <cstdio>

namespace pelmar::testing {
namespace {
// Written out here instead of taken from stage/staging_format.h, so the expected bytes do not
// follow a change made there.
constexpr std::size_t kRecordSize = 128;
}  // namespace

Board MakeBoard(int i, int count) {
  char text[64];
  Board board;
  std::snprintf(text, sizeof text, "Fault Board %04d", i);
  board.name = text;
  board.name.resize(33, ' ');
  // Board 1 of 100 gets 0099. The remainder keeps four digits, so board 0 of 10000 gets 0000 and
  // the fall in numbers holds up to a count of 9999.
  std::snprintf(text, sizeof text, "%04d", (count - i) % 10000);
  board.registration = text;
  std::snprintf(text, sizeof text, "%s-555-%04d", i % 2 == 0 ? "212" : "415", i % 10000);
  board.telephone = text;
  board.baud = "9600 ";
  return board;
}

std::vector<Board> MakeBoards(int count) {
  std::vector<Board> boards;
  for (int i = 0; i < count; ++i) boards.push_back(MakeBoard(i, count));
  return boards;
}

std::string BoardListLine(std::string name, std::string registration, std::string telephone,
                          const std::string& flag, const std::string& baud) {
  // resize() cuts as well as fills, so an overlong field cannot shift the columns after it.
  name.resize(33, ' ');
  registration.resize(4, ' ');
  telephone.resize(12, ' ');
  return name + " " + registration + "  " + telephone + " " + flag + "      " + baud;
}

std::string ListLine(const Board& b) {
  return BoardListLine(b.name, b.registration, b.telephone, "*", b.baud);
}

std::string SortLine(const Board& b) {
  // The area code moves to the front, ahead of registration and name, so comparing bytes orders by
  // those three in turn. The telephone needs at least 3 characters, or substr(3) throws.
  return b.telephone.substr(0, 3) + b.registration + b.name + b.telephone.substr(3) + b.baud;
}

std::string StagingRecord(const Board& b) {
  std::string record = " " + b.name + " " + b.registration + " " + b.telephone + " " + b.baud + " ";
  record.resize(kRecordSize, '\0');
  return record;
}

std::string BoardListText(const std::vector<Board>& boards) {
  std::string text;
  for (const Board& b : boards) text += ListLine(b) + "\r\n";
  return text;
}

}  // namespace pelmar::testing
