#include "select/sort_step.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "select/board_format.h"
#include "textio/line_reader.h"
#include "textio/line_writer.h"

namespace pelmar {
namespace {

// A line and its first eight bytes as a big-endian number, so that most comparisons
// are one integer comparison and never touch the text.
struct SortKey {
  std::uint64_t prefix;
  std::uint32_t line;
};

std::uint64_t Prefix(std::string_view line) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < line.size()) prefix |= static_cast<unsigned char>(line[i]);
  }
  return prefix;
}

// All lines of the work file in one buffer; line i is text[offsets[i], offsets[i + 1]).
class Lines {
 public:
  void Reserve(std::uint64_t file_length) {
    // A SortLine is 49 to 54 characters and its CR LF.
    constexpr std::uint64_t kShortestLine = 51;
    text_.reserve(static_cast<std::size_t>(file_length));
    offsets_.reserve(static_cast<std::size_t>(file_length / kShortestLine + 2));
    offsets_.push_back(0);
  }
  void Add(std::string_view line) {
    if (offsets_.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    text_ += line;
    offsets_.push_back(text_.size());
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(offsets_.size() - 1); }
  std::string_view Line(std::uint32_t i) const {
    return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
  }

 private:
  std::string text_;
  std::vector<std::uint64_t> offsets_;
};

}  // namespace

void SortWorkFile() {
  Lines lines;
  std::vector<SortKey> keys;
  LineReader work(kWorkFileName, FileRole::kWorkFile);
  try {
    lines.Reserve(work.FileLength());
    while (!work.AtEnd()) lines.Add(work.ReadLine());
    work.Close();

    keys.reserve(lines.Count());
    for (std::uint32_t i = 0; i < lines.Count(); ++i) keys.push_back({Prefix(lines.Line(i)), i});
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfMemory, {FileRole::kWorkFile, FileOp::kMemory}};
  }
  std::sort(keys.begin(), keys.end(), [&lines](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    std::string_view x = lines.Line(a.line);
    std::string_view y = lines.Line(b.line);
    // string_view compares as unsigned bytes (char_traits<char> uses memcmp).
    return x < y;
  });

  LineWriter sorted(kSortedFileName, FileRole::kSortedFile);
  for (const SortKey& key : keys) {
    sorted.Write(lines.Line(key.line));
    sorted.EndLine();
  }
  sorted.Close();
}

}  // namespace pelmar
