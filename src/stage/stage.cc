#include "stage/stage.h"

#include <array>
#include <cstring>

#include "select/board_format.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "text/line_reader.h"

namespace pelmar {
namespace {

// A record before the pieces of a line are put in: a RowText of blanks, then zero bytes.
constexpr std::array<char, kRecordSize> kBlankRecord = [] {
  std::array<char, kRecordSize> record{};
  for (std::size_t i = 0; i < kRowTextSize; ++i) record[i] = ' ';
  return record;
}();

}  // namespace

void MakeStagingRecord(std::string_view sort_line, char* record) {
  std::memcpy(record, kBlankRecord.data(), kRecordSize);
  // When the line holds every piece before the baud whole, as every SortLine does, each
  // piece has a fixed place in the RowText and the blanks around them are the fill.
  constexpr std::size_t kNameAt = 1;
  constexpr std::size_t kRegistrationAt = kNameAt + sort_column::kName.width + 1;
  constexpr std::size_t kAreaCodeAt = kRegistrationAt + sort_column::kRegistration.width + 1;
  constexpr std::size_t kTelephoneRestAt = kAreaCodeAt + sort_column::kAreaCode.width;
  constexpr std::size_t kBaudAt = kTelephoneRestAt + sort_column::kTelephoneRest.width + 1;
  static_assert(kBaudAt + sort_column::kBaud.width + 1 == kRowTextSize);
  constexpr std::size_t kFixedPieces =
      sort_column::kTelephoneRest.first + sort_column::kTelephoneRest.width - 1;
  constexpr std::size_t kWholeBaud = sort_column::kBaud.first + sort_column::kBaud.width - 1;
  if (sort_line.size() >= kFixedPieces) {
    auto put = [sort_line, record](std::size_t at, Column column) {
      std::memcpy(record + at, sort_line.data() + column.first - 1, column.width);
    };
    put(kNameAt, sort_column::kName);
    put(kRegistrationAt, sort_column::kRegistration);
    put(kAreaCodeAt, sort_column::kAreaCode);
    put(kTelephoneRestAt, sort_column::kTelephoneRest);
    if (sort_line.size() >= kWholeBaud) {
      put(kBaudAt, sort_column::kBaud);
    } else {
      Field(sort_line, sort_column::kBaud).copy(record + kBaudAt, sort_column::kBaud.width);
    }
    return;
  }

  // A shorter line: its pieces, shorter or empty, joined by single blanks. They never add
  // up to more than the 59 characters of a RowText.
  std::size_t at = 1;
  auto join = [sort_line, record, &at](Column column) {
    at += Field(sort_line, column).copy(record + at, column.width);
  };
  join(sort_column::kName);
  ++at;
  join(sort_column::kRegistration);
  ++at;
  join(sort_column::kAreaCode);
  join(sort_column::kTelephoneRest);
  ++at;
  join(sort_column::kBaud);
}

void MakeRowText(std::string_view sort_line, std::string& row_text) {
  char record[kRecordSize];
  MakeStagingRecord(sort_line, record);
  row_text.assign(record, kRowTextSize);
}

void StageBoards(RunFiles& files) {
  LineReader sorted(files.ReopenOutput(kSortedFileName, FileRole::kSortedFile));
  RecordFile staging(files.CreateOutput(kStagingFileName, FileRole::kStagingFile));
  // Each record is made where it is written from, so a line's bytes are copied once. The
  // line is read first: a read that fails leaves no record half made.
  std::uint64_t record = 0;
  while (!sorted.AtEnd()) {
    const std::string_view line = sorted.ReadLine();
    MakeStagingRecord(line, staging.NewRecord(++record));
  }
  sorted.Close();
  staging.Close();
}

}  // namespace pelmar
