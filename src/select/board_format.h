// The board list's fixed columns and the SortLine layout of the work files.
#ifndef PELMAR_SELECT_BOARD_FORMAT_H_
#define PELMAR_SELECT_BOARD_FORMAT_H_

#include <string_view>

#include "text/field.h"

namespace pelmar {

// A board-list line. Columns 34, 39-40, 53, 55-60 and everything after 65 are not read.
namespace board_column {
inline constexpr Column kName{1, 33};
inline constexpr Column kRegistration{35, 4};
inline constexpr Column kTelephone{41, 12};  // e.g. "212-555-0147"
inline constexpr Column kAreaCode{41, 3};
inline constexpr Column kSupportFlag{54, 1};
inline constexpr Column kBaud{61, 5};
}  // namespace board_column

inline constexpr std::string_view kSupportMark = "*";

// The telephone characters after the area code, from its first "-" on.
inline constexpr Column kTelephoneRest{4, 9};

// A SortLine, one line of OUTPLM.BAK and OUTPLM.DAT: 49 to 54 characters, no separators,
// so that sorting whole lines orders the boards by area code, registration, then name.
namespace sort_column {
inline constexpr Column kAreaCode{1, 3};
inline constexpr Column kRegistration{4, 4};
inline constexpr Column kName{8, 33};
inline constexpr Column kTelephoneRest{41, 9};
inline constexpr Column kBaud{50, 5};
}  // namespace sort_column

// The work files: the selected boards as written, then sorted.
inline constexpr std::string_view kWorkFileName = "OUTPLM.BAK";
inline constexpr std::string_view kSortedFileName = "OUTPLM.DAT";

}  // namespace pelmar

#endif  // PELMAR_SELECT_BOARD_FORMAT_H_
