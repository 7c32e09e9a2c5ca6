// The rules for text files and the configuration, restated plainly from their description,
// for the fuzz targets to hold the program to.
#ifndef PELMAR_FUZZ_TEXT_MODEL_H_
#define PELMAR_FUZZ_TEXT_MODEL_H_

#include <string>
#include <string_view>
#include <vector>

namespace pelmar::fuzz {

// The lines a text file of `bytes` yields, one byte at a time. A byte 26 ends the file. A
// line ends at a CR, which takes the very next byte with it when that is an LF (a NUL in
// between parts them), or at an LF. NUL bytes are dropped; a last line without a line end
// counts too.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string line;
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == '\n') break;
      if (c == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      if (c != '\0') line += c;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The configuration of a PELMAR.CFG of `lines`, which has at least two. Of lines 1 and 2
// (names) only the first 130 bytes are kept: one more than the longest name, so that a
// longer one is still refused, and never more of a line of any length.
inline constexpr std::size_t kKeptNameBytes = 130;

struct ModelConfig {
  std::string board_list;
  std::string base_name;
  std::string area_list;
};

inline ModelConfig ModelConfiguration(const std::vector<std::string>& lines) {
  ModelConfig config{lines[0].substr(0, kKeptNameBytes), lines[1].substr(0, kKeptNameBytes), ""};
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i] == "0") {
      config.area_list = "0";
      break;
    }
    config.area_list += lines[i] + ",";
  }
  return config;
}

// True when a board-list line is selected under `area_list`: column 54 is "*", the area
// code in columns 41-43 occurs in the list (unless it is "0"), and columns 41-52 hold a "-".
inline bool ModelSelected(std::string_view line, std::string_view area_list) {
  if (line.size() < 54 || line[53] != '*') return false;
  if (area_list != "0" && area_list.find(line.substr(40, 3)) == std::string_view::npos) {
    return false;
  }
  return line.substr(40, 12).find('-') != std::string_view::npos;
}

}  // namespace pelmar::fuzz

#endif  // PELMAR_FUZZ_TEXT_MODEL_H_
