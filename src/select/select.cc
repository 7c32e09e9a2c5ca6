#include "select/select.h"

#include "config/config.h"
#include "select/board_format.h"
#include "textio/line_reader.h"
#include "textio/line_writer.h"

namespace pelmar {

Selection SelectBoardLine(std::string_view board_line, const AreaMatcher& areas,
                          std::string& sort_line) {
  if (Field(board_line, board_column::kSupportFlag) != kSupportMark) return Selection::kNotFlagged;
  std::string_view area_code = Field(board_line, board_column::kAreaCode);
  if (!areas.Contains(area_code)) return Selection::kOtherArea;
  std::string_view telephone = Field(board_line, board_column::kTelephone);
  if (telephone.find('-') == std::string_view::npos) return Selection::kNoDash;

  sort_line.assign(area_code);
  sort_line += Field(board_line, board_column::kRegistration);
  sort_line += Field(board_line, board_column::kName);
  sort_line += Field(telephone, kTelephoneRest);
  sort_line += Field(board_line, board_column::kBaud);
  return Selection::kSelected;
}

void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list) {
  LineReader boards(files.OpenInput(board_list, FileRole::kBoardList));
  LineWriter work(files.CreateOutput(kWorkFileName, FileRole::kWorkFile, HostFile::Access::kWrite));
  const AreaMatcher areas(area_list);
  std::string sort_line;
  while (!boards.AtEnd()) {
    if (MakeSortLine(boards.ReadLine(), areas, sort_line)) {
      work.Write(sort_line);
      work.EndLine();
    }
  }
  boards.Close();
  work.Close();
}

}  // namespace pelmar
