#include "sort/splitters.h"

#include <algorithm>

#include "text/text_pieces.h"

namespace pelmar {

Splitters::Splitters(std::string_view text, std::size_t parts) {
  const std::size_t samples = parts * kSamplesPerPart;
  struct Sample {
    std::uint64_t prefix;
    std::size_t offset;  // in text_
  };
  std::vector<Sample> sample;
  sample.reserve(samples);
  text_.reserve(samples * (kLongest + 1));
  const std::size_t spacing = text.size() / samples;
  for (std::size_t i = 0; i < samples; ++i) {
    // A line start before the next place, so that text without one is searched once.
    const std::size_t next = i + 1 == samples ? text.size() : spacing * (i + 1);
    std::size_t at = i == 0 ? 0 : NextCut(text.substr(0, next), spacing * i);
    if (at >= next) continue;
    // At most kLongest bytes are looked at, so that a run of NUL bytes costs no more.
    const std::size_t offset = text_.size();
    for (const std::size_t stop = std::min(text.size(), at + kLongest); at < stop; ++at) {
      const char c = text[at];
      if (c == '\r' || c == '\n') break;
      if (c != '\0') text_.push_back(c);
    }
    sample.push_back({PrefixOf(text_.data() + offset, text_.size() - offset), offset});
    text_.push_back('\0');
  }
  std::sort(sample.begin(), sample.end(), [this](const Sample& a, const Sample& b) {
    return LineBefore(a.prefix, text_.data() + a.offset, b.prefix, text_.data() + b.offset);
  });
  for (std::size_t j = 1; j < parts && !sample.empty(); ++j) {
    const Sample& splitter = sample[j * sample.size() / parts];
    prefixes_.push_back(splitter.prefix);
    offsets_.push_back(splitter.offset);
  }
  constexpr std::size_t kTops = std::size_t{1} << 16;
  before_.assign(kTops + 1, 0);
  std::size_t below = 0;
  for (std::size_t top = 0; top <= kTops; ++top) {
    while (below < prefixes_.size() && (prefixes_[below] >> 48) < top) ++below;
    before_[top] = static_cast<std::uint8_t>(below);
  }
}

}  // namespace pelmar
