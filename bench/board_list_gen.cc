/*
 * Builds synthetic board lines from one 64-bit state and writes them to a file in large chunks.
 * The constructor spends the first draws on the area codes, and AppendLine then takes its picks
 * from the same stream, so a line depends on the start value and on the lines made before it.
 * Adding, removing or reordering a draw therefore shifts everything that follows.
 */
#include "bench/board_list_gen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string_view>

#include "select/board_format.h"

namespace pelmar::bench {
namespace {

// Must not exceed 789, the number of codes from 201 to 989, or the constructor would search for an
// unused code forever.
constexpr std::size_t kAreaCodeCount = 300;
// Up to the end of the baud field; later columns are never read.
constexpr std::size_t kLineWidth = board_column::kBaud.first + board_column::kBaud.width - 1;

constexpr std::array<std::string_view, 24> kAdjectives = {
    "Iron",   "Midnight", "Byte",     "Gotham", "Hudson", "Silver", "Crimson", "Lost",
    "Golden", "Electric", "Northern", "Quiet",  "Rusty",  "Cosmic", "Digital", "Velvet",
    "Lunar",  "Frozen",   "Copper",   "Atomic", "Hidden", "Wild",   "Neon",    "Twelfth"};
constexpr std::array<std::string_view, 24> kNouns = {
    "Lantern", "Harbor",  "Bazaar", "Relay",      "Valley",   "Circuit", "Dungeon",  "Outpost",
    "Tavern",  "Library", "Garage", "Lighthouse", "Frontier", "Caverns", "Junction", "Archive",
    "Forge",   "Mill",    "Oasis",  "Citadel",    "Workshop", "Pier",    "Attic",    "Cellar"};
constexpr std::array<std::string_view, 10> kSuffixes = {
    "BBS",    "Exchange", "Station",    "Online",      "Support",
    "Node 2", "Systems",  "Connection", "Users Group", "Information Service"};
// Code page 437 letters that turn up in board names: e with acute, u and o with diaeresis.
constexpr std::array<char, 3> kAccented = {static_cast<char>(0x82), static_cast<char>(0x81),
                                           static_cast<char>(0x94)};
// 14400 stands twice, so it is picked two times in nine.
constexpr std::array<std::string_view, 9> kBauds = {"2400",  "9600",  "14400", "14400", "16800",
                                                    "19200", "28800", "1200",  "300"};

// Columns count from 1. Text longer than the field is cut and shorter text keeps the blanks after
// it; as many characters go out as come in, so later columns never move.
void Put(std::string& line, Column column, std::string_view text) {
  line.replace(column.first - 1, std::min(text.size(), column.width), text.substr(0, column.width));
}

}  // namespace

BoardListGenerator::BoardListGenerator(std::uint64_t start) : state_(start) {
  std::set<std::uint64_t> taken;
  while (area_codes_.size() < kAreaCodeCount) {
    std::uint64_t code = 201 + Below(989 - 201 + 1);
    // A repeated code is drawn again. The set only detects repeats; the vector keeps the order of
    // drawing, which AppendLine uses as the order of crowding.
    if (!taken.insert(code).second) continue;
    std::string text;
    AppendDigits(code, 3, text);
    area_codes_.push_back(text);
  }
}

// splitmix64: small, fast and the same on every machine.
std::uint64_t BoardListGenerator::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// `bound` must not be zero. The remainder favours low values, but imperceptibly for bounds of
// 10000 or less.
std::uint64_t BoardListGenerator::Below(std::uint64_t bound) { return Next() % bound; }

// Fills from the right, so 42 in four digits gives "0042" and 12345 gives "2345". `digits` may be
// at most 20, the size of the buffer.
void BoardListGenerator::AppendDigits(std::uint64_t value, int digits, std::string& out) {
  char text[20];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(text, static_cast<std::size_t>(digits));
}

// The area code index is a product of two picks divided by 300: 30 and 150 give index 15. Swapping
// the two picks gives the same product, so their order of evaluation does not matter.
void BoardListGenerator::AppendLine(std::string& out) {
  std::string line(kLineWidth, ' ');

  std::string name;
  if (Below(4) == 0) name = "The ";
  name += kAdjectives[Index(kAdjectives.size())];
  if (Below(50) == 0) name += kAccented[Index(kAccented.size())];
  name += ' ';
  name += kNouns[Index(kNouns.size())];
  if (Below(3) != 0) {
    name += ' ';
    name += kSuffixes[Index(kSuffixes.size())];
  }
  if (Below(20) == 0) {
    // Some sysops type names in capitals, which sort before the mixed-case ones.
    for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  Put(line, board_column::kName, name);

  std::string registration;
  AppendDigits(1 + Below(9999), 4, registration);
  Put(line, board_column::kRegistration, registration);

  // Unlisted numbers are left blank.
  if (Below(100) != 0) {
    // The product of two uniform picks crowds the first codes and thins the rest.
    std::string telephone = area_codes_[static_cast<std::size_t>(
        Below(kAreaCodeCount) * Below(kAreaCodeCount) / kAreaCodeCount)];
    telephone += '-';
    AppendDigits(200 + Below(800), 3, telephone);
    telephone += '-';
    AppendDigits(Below(10000), 4, telephone);
    Put(line, board_column::kTelephone, telephone);
  }

  if (Below(2) == 0) Put(line, board_column::kSupportFlag, kSupportMark);
  Put(line, board_column::kBaud, kBauds[Index(kBauds.size())]);

  // Bauds shorter than their field leave blanks to trim. The name is already in place, so a
  // non-blank character is always found.
  if (Below(20) == 0) line.erase(line.find_last_not_of(' ') + 1);
  out += line;
}

bool WriteBoardList(const std::string& path, std::uint64_t lines, std::uint64_t start) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) return false;
  BoardListGenerator generator(start);
  std::string chunk;
  for (std::uint64_t i = 0; i < lines; ++i) {
    generator.AppendLine(chunk);
    chunk += "\r\n";
    // The last line forces a write whatever the chunk's size, so nothing is left over after the
    // loop.
    if (chunk.size() >= (1 << 20) || i + 1 == lines) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) return false;
      chunk.clear();
    }
  }
  // Buffered bytes may fail to reach the file only at the close, so its result counts. Releasing
  // the pointer first prevents a second close.
  return std::fclose(file.release()) == 0;
}

}  // namespace pelmar::bench
