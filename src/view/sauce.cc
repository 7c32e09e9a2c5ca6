#include "view/sauce.h"

#include <cassert>

namespace pelmar::view {
namespace {

// The record, field by field: text fields are filled with blanks, the font name with NUL
// bytes.
//   0  "SAUCE"          5    90  file size        4    100  TInfo3 (0)      2
//   5  version "00"     2    94  data type        1    102  TInfo4 (0)      2
//   7  title           35    95  file type        1    104  comment lines   1
//  42  author          20    96  TInfo1: width    2    105  flags           1
//  62  group           20    98  TInfo2: lines    2    106  font name      22
//  82  date CCYYMMDD    8
constexpr std::string_view kId = "SAUCE";
constexpr std::string_view kVersion = "00";
constexpr std::size_t kNameSize = 20;  // author and group
constexpr std::size_t kDateSize = 8;
constexpr unsigned char kCharacterData = 1;
constexpr unsigned char kAnsiFile = 1;
constexpr unsigned char kIceColoursFlag = 0x01;
constexpr std::string_view kFontName = "IBM VGA";
constexpr std::size_t kFontNameSize = 22;

void AppendText(std::string_view text, std::size_t size, char fill, std::string& record) {
  text = text.substr(0, size);
  record += text;
  record.append(size - text.size(), fill);
}

void AppendNumber(std::uint32_t value, std::size_t bytes, std::string& record) {
  for (std::size_t i = 0; i < bytes; ++i) {
    record += static_cast<char>(value >> (8 * i) & 0xFFu);
  }
}

}  // namespace

std::string SauceRecord(const SauceFields& fields) {
  std::string record;
  record.reserve(kSauceRecordSize);
  record += kId;
  record += kVersion;
  AppendText(fields.title, kSauceTitleSize, ' ', record);
  AppendText("", kNameSize, ' ', record);  // author
  AppendText("", kNameSize, ' ', record);  // group
  AppendText(fields.date, kDateSize, ' ', record);
  AppendNumber(fields.file_size, 4, record);
  AppendNumber(kCharacterData, 1, record);
  AppendNumber(kAnsiFile, 1, record);
  AppendNumber(fields.width, 2, record);
  AppendNumber(fields.lines, 2, record);
  AppendNumber(0, 2, record);  // TInfo3
  AppendNumber(0, 2, record);  // TInfo4
  AppendNumber(0, 1, record);  // comment lines
  AppendNumber(fields.ice_colours ? kIceColoursFlag : 0, 1, record);
  AppendText(kFontName, kFontNameSize, '\0', record);
  assert(record.size() == kSauceRecordSize);
  return record;
}

}  // namespace pelmar::view
