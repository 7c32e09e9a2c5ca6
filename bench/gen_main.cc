// pelmar_boardgen: writes a board list for the benchmarks, or the area codes it uses.
//   pelmar_boardgen LINES PATH [START]   writes LINES lines to PATH
//   pelmar_boardgen --areas COUNT [START] prints the COUNT most crowded area codes,
//                                         one a line, for a PELMAR.CFG
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/board_list_gen.h"

namespace {

bool ParseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *text != '\0' && *end == '\0';
}

int Usage() {
  std::fputs("usage: pelmar_boardgen LINES PATH [START] | --areas COUNT [START]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  std::uint64_t start = pelmar::bench::kDefaultStart;
  if (argc == 4 && !ParseNumber(argv[3], start)) return Usage();

  if (std::string_view(argv[1]) == "--areas") {
    std::uint64_t count = 0;
    if (!ParseNumber(argv[2], count)) return Usage();
    pelmar::bench::BoardListGenerator generator(start);
    const auto& codes = generator.AreaCodes();
    for (std::size_t i = 0; i < count && i < codes.size(); ++i) {
      std::printf("%s\r\n", codes[i].c_str());
    }
    return 0;
  }

  std::uint64_t lines = 0;
  if (!ParseNumber(argv[1], lines)) return Usage();
  if (!pelmar::bench::WriteBoardList(argv[2], lines, start)) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
