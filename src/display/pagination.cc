#include "display/pagination.h"

#include <algorithm>

#include "display/display_codes.h"
#include "display/display_writer.h"
#include "display/frame.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"

namespace pelmar {
namespace {

constexpr std::size_t kPageNumberIndent = 31;
constexpr std::size_t kSeparatorWidth = 79;

void PutLine(DisplayWriter& display, std::string_view line) {
  display.Put(line);
  display.EndLine();
}

}  // namespace

std::uint64_t PageCount(std::uint64_t boards) { return (boards + kRowsPerPage - 1) / kRowsPerPage; }

std::string PictureNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() > 2) return "%" + digits;
  return std::string(2 - digits.size(), ' ') + digits;
}

std::string PageNumberLine(std::uint64_t page, std::uint64_t pages) {
  return std::string(kPageNumberIndent, ' ') + std::string(colour::kYellowOnBlack) + "Page " +
         PictureNumber(page) + " of " + PictureNumber(pages);
}

void WriteDisplayFile(RunFiles& files, std::string_view base_name) {
  DisplayWriter display(files, std::string(base_name) + std::string(kDisplayExtension));
  RecordFile staging(files.ReopenOutput(kStagingFileName, FileRole::kStagingFile));
  const std::uint64_t boards = staging.Count();
  const std::uint64_t pages = PageCount(boards);

  const std::string page_start =
      std::string(colour::kBrightWhiteOnBlack) + std::string(kPageStartMacros);
  const std::string title_bar = TitleBar();
  const std::string heading = HeadingLine();
  const std::string bottom_border = BottomBorder();
  const std::string footer_bar = FooterBar();
  const std::string separator(kSeparatorWidth, ' ');
  std::string row;

  for (std::uint64_t page = 1; page <= pages; ++page) {
    PutLine(display, page_start);
    PutLine(display, title_bar);
    PutLine(display, heading);
    const std::uint64_t last = std::min(kRowsPerPage * page, boards);
    for (std::uint64_t record = kRowsPerPage * page - (kRowsPerPage - 1); record <= last;
         ++record) {
      row.clear();
      AppendBoardRow(staging.Read(record), row);
      PutLine(display, row);
    }
    PutLine(display, bottom_border);
    PutLine(display, footer_bar);
    if (pages > 1) PutLine(display, PageNumberLine(page, pages));
    if (page < pages) PutLine(display, separator);
  }
  display.Close();
  staging.Close();
}

}  // namespace pelmar
