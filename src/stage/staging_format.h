// OUTPLM.BIN: the sorted boards as numbered records, each holding a board's RowText.
#ifndef PELMAR_STAGE_STAGING_FORMAT_H_
#define PELMAR_STAGE_STAGING_FORMAT_H_

#include <cstddef>
#include <string_view>

#include "text/field.h"

namespace pelmar {

inline constexpr std::string_view kStagingFileName = "OUTPLM.BIN";

// Record n (counted from 1) is the 128 bytes at offset (n - 1) x 128: the RowText, then
// zero bytes. The number of boards is the file's length divided by 128.
inline constexpr std::size_t kRecordSize = 128;

// A RowText: exactly 59 characters, a board's fields joined by single blanks:
//   " " name(33) " " registration(4) " " telephone(12) " " baud(5) " "
// cut at 59 or filled with blanks on the right.
inline constexpr std::size_t kRowTextSize = 59;

static_assert(kRowTextSize <= kRecordSize);

}  // namespace pelmar

#endif  // PELMAR_STAGE_STAGING_FORMAT_H_
