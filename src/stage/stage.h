// Staging: the sorted boards as RowTexts in the numbered records of OUTPLM.BIN.
#ifndef PELMAR_STAGE_STAGE_H_
#define PELMAR_STAGE_STAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "files/run_files.h"

namespace pelmar {

// Builds into `row_text` the 59-character RowText of one SortLine: blank, name, blank,
// registration, blank, area code and the rest of the telephone number, blank, baud,
// blank. A piece that runs past the end of the line is shorter or empty; blanks fill
// the text on the right.
void MakeRowText(std::string_view sort_line, std::string& row_text);
// The same RowText, followed by zero bytes, as the 128 bytes of a StagingRecord at `record`.
void MakeStagingRecord(std::string_view sort_line, char* record);

// Reads OUTPLM.DAT and writes its lines as records 1, 2, 3, ... of OUTPLM.BIN, which is
// emptied first: the file then holds exactly the boards of this run.
void StageBoards(RunFiles& files);

}  // namespace pelmar

#endif  // PELMAR_STAGE_STAGE_H_
