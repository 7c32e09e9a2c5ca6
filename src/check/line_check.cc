#include "check/line_check.h"

#include <algorithm>
#include <cstdio>

#include "select/board_format.h"
#include "text/cp437.h"

namespace pelmar::check {
namespace {

constexpr std::size_t kFlagColumn = board_column::kSupportFlag.first;
// How far from column 54 a "*" still looks meant as the flag.
constexpr std::size_t kNearFlag = 5;
constexpr std::string_view kIconv = "iconv -f UTF-8 -t CP437";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view bytes) { return "\"" + Cp437Text(bytes) + "\""; }

// The board's name as the line has it: its columns up to a tab, without trailing blanks.
std::string_view BoardName(std::string_view line) {
  std::string_view name = Field(line, board_column::kName);
  name = name.substr(0, name.find('\t'));
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

// The first telephone number in `line`: digits, "-", digits, "-", digits.
std::optional<std::string_view> FindTelephone(std::string_view line) {
  for (std::size_t start = 0; start < line.size(); ++start) {
    if (!IsDigit(line[start]) || (start > 0 && IsDigit(line[start - 1]))) continue;
    std::size_t at = start;
    int groups = 0;
    for (;;) {
      const std::size_t group = at;
      while (at < line.size() && IsDigit(line[at])) ++at;
      if (at == group) break;
      if (++groups == 3) return line.substr(start, at - start);
      if (at == line.size() || line[at] != '-') break;
      ++at;
    }
  }
  return std::nullopt;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

// The character itself, for the letters of names; other characters (format and
// direction controls among them) only by their number.
std::string ShownCharacter(std::string_view utf8, char32_t code_point) {
  const bool letter = code_point >= 0xA0 && code_point < 0x2000 && code_point != 0xAD &&
                      !(code_point >= 0x300 && code_point < 0x370) && code_point != 0x61C;
  std::string shown = CodePointName(code_point);
  if (letter) shown.append(" \"").append(utf8).append("\"");
  return shown;
}

std::string Column(std::size_t column) { return "column " + std::to_string(column); }

std::string Columns(pelmar::Column field) {
  return "columns " + std::to_string(field.first) + "-" +
         std::to_string(field.first + field.width - 1);
}

}  // namespace

std::optional<Utf8Sequence> FindUtf8(std::string_view text) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  std::optional<Utf8Sequence> first;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    if (lead < 0xC2 || lead > 0xF4) return std::nullopt;
    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + size > text.size()) return std::nullopt;
    char32_t code_point = lead & (0x7Fu >> size);
    for (std::size_t k = 1; k < size; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (code_point < kLeast[size] || (code_point >= 0xD800 && code_point < 0xE000) ||
        code_point > 0x10FFFF) {
      return std::nullopt;
    }
    if (!first) first = Utf8Sequence{i + 1, size, code_point};
    i += size - 1;
  }
  return first;
}

std::string Utf8Warning(std::string_view text, const Utf8Sequence& sequence) {
  const std::string_view bytes = text.substr(sequence.column - 1, sequence.size);
  return ShownCharacter(bytes, sequence.code_point) + " in columns " +
         std::to_string(sequence.column) + "-" +
         std::to_string(sequence.column + sequence.size - 1) +
         " is UTF-8: pelmar and the host take text as code page 437, where it is " +
         std::to_string(sequence.size) + " characters, " + Quoted(bytes) + "; " +
         std::string(kIconv) + " converts the file";
}

std::optional<std::string> LineWarning(std::string_view line, Selection selection) {
  const std::string_view read = line.substr(0, kReadColumns);
  if (std::size_t tab = read.find('\t'); tab != std::string_view::npos) {
    return AboutBoard(line, "a tab in " + Column(tab + 1) +
                                ": columns count bytes, so every field after it is out of place");
  }
  if (std::optional<Utf8Sequence> utf8 = FindUtf8(read)) {
    return AboutBoard(line, Utf8Warning(read, *utf8));
  }
  if (selection == Selection::kNotFlagged) {
    for (std::size_t distance = 1; distance <= kNearFlag; ++distance) {
      for (std::size_t column : {kFlagColumn + distance, kFlagColumn - distance}) {
        if (column <= line.size() && line[column - 1] == '*') {
          return AboutBoard(line, "the \"*\" is in " + Column(column) + ", not in " +
                                      Column(kFlagColumn) + ": the board is not listed");
        }
      }
    }
    if (line.size() < kFlagColumn) {
      if (std::optional<std::string_view> telephone = FindTelephone(line)) {
        return AboutBoard(line, "the line ends at " + Column(line.size()) +
                                    ", before the flag in " + Column(kFlagColumn) +
                                    ", yet holds the telephone number " + Cp437Text(*telephone));
      }
    }
  }
  if (selection == Selection::kSelected || selection == Selection::kOtherArea) {
    const std::string_view telephone = Field(line, board_column::kTelephone);
    const std::size_t area_digits = board_column::kAreaCode.width;
    if (telephone.find('-') != std::string_view::npos &&
        !(telephone.size() > area_digits && IsDigit(telephone[0]) && IsDigit(telephone[1]) &&
          IsDigit(telephone[2]) && !IsDigit(telephone[area_digits]))) {
      const std::string area = Quoted(Field(line, board_column::kAreaCode));
      return AboutBoard(
          line,
          "the telephone field, " + Columns(board_column::kTelephone) + ", " + Quoted(telephone) +
              ", does not start with an area code of three digits: a run "
              "takes " +
              Columns(board_column::kAreaCode) + ", " + area + ", as the area code, and " +
              (selection == Selection::kSelected ? "lists the board with this number"
                                                 : "leaves the board out as of area " + area));
    }
  }
  if (selection == Selection::kNoDash) {
    return AboutBoard(line,
                      "the telephone field, " + Columns(board_column::kTelephone) +
                          ", holds no \"-\": " + Quoted(Field(line, board_column::kTelephone)));
  }
  return std::nullopt;
}

std::string AboutBoard(std::string_view line, const std::string& text) {
  const std::string_view name = BoardName(line);
  return name.empty() ? text : Quoted(name) + ": " + text;
}

std::optional<std::string> ByteOrderMark(std::string_view line, std::string_view file,
                                         std::string_view moves) {
  if (!line.starts_with(kByteOrderMark)) return std::nullopt;
  return "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which " +
         std::string(moves) + "; remove it: sed -i '1s/^\\xEF\\xBB\\xBF//' " + std::string(file);
}

std::string LeftOutNote(std::string_view line, Selection selection) {
  if (selection == Selection::kOtherArea) {
    return AboutBoard(line,
                      "area " + Quoted(Field(line, board_column::kAreaCode)) + " is not chosen");
  }
  if (line.empty()) return "an empty line";
  if (line.size() < kFlagColumn) {
    return AboutBoard(line, "not flagged: the line ends at " + Column(line.size()));
  }
  return AboutBoard(line, "not flagged: " + Column(kFlagColumn) + " holds " +
                              Quoted(Field(line, board_column::kSupportFlag)));
}

}  // namespace pelmar::check
