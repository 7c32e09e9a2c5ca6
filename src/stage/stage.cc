#include "stage/stage.h"

#include "select/board_format.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "textio/line_reader.h"

namespace pelmar {

void MakeRowText(std::string_view sort_line, std::string& row_text) {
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

void StageBoards() {
  LineReader sorted(kSortedFileName, FileRole::kSortedFile);
  RecordFile staging(kStagingFileName, FileRole::kStagingFile, RecordFile::Mode::kCreate);
  std::string row_text;
  std::uint64_t record = 0;
  while (!sorted.AtEnd()) {
    MakeRowText(sorted.ReadLine(), row_text);
    staging.Write(++record, row_text);
  }
  sorted.Close();
  staging.Close();
}

std::uint64_t PageCount(std::uint64_t boards) { return (boards + kRowsPerPage - 1) / kRowsPerPage; }

}  // namespace pelmar
