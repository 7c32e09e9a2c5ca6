#include "stage/stage.h"

#include <cstring>

#include "select/board_format.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "textio/line_reader.h"

namespace pelmar {

void MakeRowText(std::string_view sort_line, std::string& row_text) {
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
  if (sort_line.size() >= kFixedPieces) {
    row_text.assign(kRowTextSize, ' ');
    auto put = [&sort_line, &row_text](std::size_t at, Column column) {
      std::memcpy(row_text.data() + at, sort_line.data() + column.first - 1, column.width);
    };
    put(kNameAt, sort_column::kName);
    put(kRegistrationAt, sort_column::kRegistration);
    put(kAreaCodeAt, sort_column::kAreaCode);
    put(kTelephoneRestAt, sort_column::kTelephoneRest);
    std::string_view baud = Field(sort_line, sort_column::kBaud);
    baud.copy(row_text.data() + kBaudAt, baud.size());
    return;
  }

  row_text.assign(1, ' ');
  row_text += Field(sort_line, sort_column::kName);
  row_text += ' ';
  row_text += Field(sort_line, sort_column::kRegistration);
  row_text += ' ';
  row_text += Field(sort_line, sort_column::kAreaCode);
  row_text += Field(sort_line, sort_column::kTelephoneRest);
  row_text += ' ';
  row_text += Field(sort_line, sort_column::kBaud);
  row_text += ' ';
  row_text.resize(kRowTextSize, ' ');
}

void StageBoards(RunFiles& files) {
  LineReader sorted(files.ReopenOutput(kSortedFileName, FileRole::kSortedFile));
  RecordFile staging(
      files.CreateOutput(kStagingFileName, FileRole::kStagingFile, HostFile::Access::kReadWrite));
  std::string row_text;
  std::uint64_t record = 0;
  while (!sorted.AtEnd()) {
    MakeRowText(sorted.ReadLine(), row_text);
    staging.Write(++record, row_text);
  }
  sorted.Close();
  staging.Close();
}

}  // namespace pelmar
