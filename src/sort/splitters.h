// Where the sort cuts its keys into parts that can be sorted on their own.
#ifndef PELMAR_SORT_SPLITTERS_H_
#define PELMAR_SORT_SPLITTERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sort/sort_keys.h"

namespace pelmar {

// Strings that cut the keys into parts: a key belongs to the part after the last splitter
// that does not order after it, so each part can be sorted on its own and the parts, in
// turn, are the whole file in order. Any strings will do; these are taken from the file's
// bytes before its lines are read, to part the lines about evenly: at evenly spaced
// places, from the next line start up to a CR or LF, without NUL bytes, cut short.
class Splitters {
 public:
  // None: one part.
  Splitters() = default;
  // About `parts` parts of `text`, at most 256.
  Splitters(std::string_view text, std::size_t parts);

  std::size_t parts() const { return prefixes_.size() + 1; }
  // The part of the line `line` whose prefix is `prefix`.
  std::size_t PartOf(std::uint64_t prefix, const char* line) const {
    if (prefixes_.empty()) return 0;
    // Splitters whose first two bytes are below the line's order before it, those whose
    // first two bytes are above it after it; those that share them are searched.
    const std::size_t top = static_cast<std::size_t>(prefix >> 48);
    std::size_t part = before_[top];
    std::size_t end = before_[top + 1];
    auto after_line = [&](std::size_t s) {
      return LineBefore(prefix, line, prefixes_[s], text_.data() + offsets_[s]);
    };
    while (end - part > 4) {
      const std::size_t middle = part + (end - part) / 2;
      if (after_line(middle)) {
        end = middle;
      } else {
        part = middle + 1;
      }
    }
    while (part < end && !after_line(part)) ++part;
    return part;
  }

 private:
  static constexpr std::size_t kSamplesPerPart = 4;
  static constexpr std::size_t kLongest = 32;

  std::vector<std::uint64_t> prefixes_;
  std::vector<std::size_t> offsets_;  // of each splitter in text_
  std::string text_;                  // the splitters, each followed by a NUL
  // For every value of a prefix's first two bytes, and one past the last, how many
  // splitters begin with a lower value.
  std::vector<std::uint8_t> before_;
};

}  // namespace pelmar

#endif  // PELMAR_SORT_SPLITTERS_H_
