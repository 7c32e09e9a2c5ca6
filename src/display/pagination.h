// The display file: every staged board, 15 to a page, each page framed and numbered.
#ifndef PELMAR_DISPLAY_PAGINATION_H_
#define PELMAR_DISPLAY_PAGINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/run_files.h"
#include "threads/parallel.h"

namespace pelmar {

inline constexpr std::string_view kDisplayExtension = ".BBS";

// The boards on a page of the display file.
inline constexpr std::uint64_t kRowsPerPage = 15;

// The number of pages for `boards` boards: kRowsPerPage to a page, rounded up.
std::uint64_t PageCount(std::uint64_t boards);

// The number `n` in the picture "##": right-aligned in two places (" 7", "12"); a number
// of three or more digits does not fit and is written in full after a "%" ("%100").
std::string PictureNumber(std::uint64_t n);

// The line that ends every page of a file of more than one page: 31 blanks, then
// "Page  1 of  2" in yellow.
std::string PageNumberLine(std::uint64_t page, std::uint64_t pages);

// Writes the boards of OUTPLM.BIN into a new display file `base_name` + ".BBS", which
// replaces the old one whole once it is complete. With no boards the file is empty.
// Throws RunError like any file operation; the old display file is then as it was. A file
// of many pages is made on several threads, as `sizes` says.
void WriteDisplayFile(RunFiles& files, std::string_view base_name, const ParallelSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_PAGINATION_H_
