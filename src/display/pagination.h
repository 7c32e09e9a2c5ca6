// The display file: every staged board, 15 to a page, each page framed and numbered.
#ifndef PELMAR_DISPLAY_PAGINATION_H_
#define PELMAR_DISPLAY_PAGINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display_codes.h"
#include "display/frame.h"
#include "files/run_files.h"
#include "stage/record_file.h"
#include "threads/ordered_writer.h"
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

// The blanks of the line between two pages.
inline constexpr std::size_t kSeparatorWidth = 79;

// The lines that are the same on every page, made once.
struct PageLines {
  std::string page_start = std::string(colour::kBrightWhiteOnBlack) + std::string(kPageStartMacros);
  std::string title_bar = TitleBar();
  std::string heading = HeadingLine();
  std::string bottom_border = BottomBorder();
  std::string footer_bar = FooterBar();
  std::string separator = std::string(kSeparatorWidth, ' ');
};

// The pages that one thread makes at a time. A run passes the program's own (these); tests
// pass small ones, so that a few pages take every threaded path.
struct PageSizes {
  // The display file's pages that one thread reads and makes at a time (about a quarter
  // of a megabyte of display file); a file of two such runs is made on several threads.
  std::uint64_t pages_per_task = 64;
};

// Makes pages [first, end) of `pages` (of `boards` boards in all) into `out`, reading their
// boards' records from `staging` into `records` (room for the records of end - first
// pages). Where the read fails or the file ends early, the pages end as if each row were
// written once its board is read: after the last row read, on a page of its own when it
// ends one; that failure is then thrown, with its place, once they are in `out`.
void MakePages(const PageLines& lines, RecordFile& staging, std::uint64_t first, std::uint64_t end,
               std::uint64_t pages, std::uint64_t boards, char* records, OrderedWriter::Chunk& out);

// Writes the boards of OUTPLM.BIN into a new display file `base_name` + ".BBS", which
// replaces the old one whole once it is complete. With no boards the file is empty.
// Throws RunError like any file operation; the old display file is then as it was. A file
// of many pages is made on several threads of `pool`, as `sizes` says.
void WriteDisplayFile(RunFiles& files, std::string_view base_name, WorkerPool& pool,
                      const PageSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_PAGINATION_H_
