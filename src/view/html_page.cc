#include "view/html_page.h"

#include <array>
#include <optional>
#include <string_view>

#include "text/cp437.h"

namespace pelmar::view {
namespace {

// The colours of the VGA text screen, in the order of the colour codes' digits.
constexpr std::array<std::string_view, 16> kVgaColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr int kDefaultBackground = 0x0;
constexpr int kDefaultForeground = 0x7;

constexpr std::string_view kStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

// A row is as tall as the font from the top of its ascent to the bottom of its descent,
// which is where its full block reaches (DejaVu Sans Mono at 16 pixels: 19). A fixed line
// height would not do: the browser rounds the font's edges to device pixels, so on a
// screen of 3 device pixels to the pixel the cells' backgrounds fall 1 short of a fixed
// row's 57, and a dark seam shows between the rows.
constexpr std::string_view kStyle = R"(</title>
<style>
body{margin:0;padding:8px;font-family:sans-serif}
h1{font-size:20px;margin:0 0 8px}
h2{font-size:16px;margin:16px 0 8px}
pre{margin:0;overflow-x:auto;white-space:pre;font-family:"DejaVu Sans Mono",monospace;font-size:16px;line-height:normal}
)";

// The class that gives a cell its colours: "b1 fB" for light cyan on blue.
std::string ColourClass(unsigned char colour) {
  return std::string{'b', kHexDigits[colour >> 4], ' ', 'f', kHexDigits[colour & 0x0F]};
}

void AppendEscaped(unsigned char byte, std::string& out) {
  switch (byte) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += Cp437ToUtf8(byte);
  }
}

void AppendRow(const ScreenRow& row, std::string& out) {
  std::optional<unsigned char> open;  // the colour of the span being written
  std::size_t column = 0;
  for (const ScreenCell& cell : row.cells) {
    if (cell.colour != open) {
      if (open) out += "</span>";
      if (cell.colour) out += "<span class=\"" + ColourClass(*cell.colour) + "\">";
      open = cell.colour;
    }
    if (cell.byte == '\t') {
      const std::size_t blanks = kTabWidth - column % kTabWidth;
      out.append(blanks, ' ');
      column += blanks;
    } else {
      AppendEscaped(cell.byte, out);
      ++column;
    }
  }
  if (open) out += "</span>";
  out += '\n';
}

}  // namespace

std::string HtmlStart() {
  std::string html(kStart);
  html += kBulletinTitle;
  html += kStyle;
  html += "body,pre{background-color:";
  html += kVgaColours[kDefaultBackground];
  html += ";color:";
  html += kVgaColours[kDefaultForeground];
  html += "}\n";
  for (std::size_t i = 0; i < kVgaColours.size(); ++i) {
    html += ".f";
    html += kHexDigits[i];
    html += "{color:";
    html += kVgaColours[i];
    html += "}.b";
    html += kHexDigits[i];
    html += "{background-color:";
    html += kVgaColours[i];
    html += "}\n";
  }
  html += "</style>\n</head>\n<body>\n<h1>";
  html += kBulletinTitle;
  html += "</h1>\n";
  return html;
}

std::string HtmlSection(const ScreenPage& page) {
  const std::string number = std::to_string(page.number);
  // The line end right after <pre> is not part of its text; an empty first row would be
  // lost without it.
  std::string html = "<h2 id=\"page-" + number + "\">Page " + number + "</h2>\n<pre>\n";
  for (const ScreenRow& row : page.rows) AppendRow(row, html);
  if (page.rows.empty()) html += " \n";
  html += "</pre>\n";
  return html;
}

std::string HtmlNoBoards() { return "<pre>\nNo board is listed.\n</pre>\n"; }

std::string HtmlEnd() { return "</body>\n</html>\n"; }

}  // namespace pelmar::view
