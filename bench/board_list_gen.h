// Realistic board lists for the benchmarks: fixed-column lines as sysops keep them.
#ifndef PELMAR_BENCH_BOARD_LIST_GEN_H_
#define PELMAR_BENCH_BOARD_LIST_GEN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar::bench {

// The start value the benchmarks use unless told otherwise.
inline constexpr std::uint64_t kDefaultStart = 1993;

// Makes board-list lines, each the same for the same start value and position. About half
// of the boards carry the support flag; their telephone numbers spread over a few hundred
// area codes, a few crowded and most thin; now and then a number is missing or a line ends
// early at its last non-blank character, as lists typed by hand do.
class BoardListGenerator {
 public:
  explicit BoardListGenerator(std::uint64_t start);

  // Appends the next line to `out`, without its line end.
  void AppendLine(std::string& out);

  // The area codes the lines use, most crowded first.
  const std::vector<std::string>& AreaCodes() const { return area_codes_; }

 private:
  std::uint64_t Next();
  // A number in [0, bound).
  std::uint64_t Below(std::uint64_t bound);
  // The same pick, as an index of a table of `count` entries.
  std::size_t Index(std::size_t count) { return static_cast<std::size_t>(Below(count)); }
  void AppendDigits(std::uint64_t value, int digits, std::string& out);

  std::uint64_t state_;
  std::vector<std::string> area_codes_;
};

// Writes `lines` lines, each ending in CR LF, to `path`. Returns false when the file
// cannot be written.
bool WriteBoardList(const std::string& path, std::uint64_t lines, std::uint64_t start);

}  // namespace pelmar::bench

#endif  // PELMAR_BENCH_BOARD_LIST_GEN_H_
