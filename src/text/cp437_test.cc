#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string_view>

namespace pelmar {
namespace {

struct GlyphCase {
  unsigned char byte;
  std::string_view utf8;
};

const GlyphCase kGlyphs[] = {
    {0, " "},   {1, "☺"},   {27, "←"},  {31, "▼"},  {32, " "},  {'A', "A"},
    {'~', "~"}, {127, "⌂"}, {128, "Ç"}, {130, "é"}, {155, "¢"}, {158, "₧"},
    {176, "░"}, {179, "│"}, {191, "┐"}, {192, "└"}, {196, "─"}, {201, "╔"},
    {217, "┘"}, {218, "┌"}, {219, "█"}, {220, "▄"}, {223, "▀"}, {224, "α"},
    {225, "ß"}, {230, "µ"}, {249, "∙"}, {250, "·"}, {254, "■"}, {255, "\u00a0"},
};

TEST(Cp437Test, Glyphs) {
  for (const GlyphCase& c : kGlyphs) {
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << "byte " << int{c.byte};
  }
}

// The C library's own table of the code page agrees on every byte above 127.
TEST(Cp437Test, AgreesWithTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  // iconv_open says it has no such converter with (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    GTEST_SKIP() << "no CP437 converter here";
  }
  for (int byte = 128; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1))
        << "byte " << byte;
    EXPECT_EQ(Cp437ToUtf8(static_cast<unsigned char>(byte)),
              std::string_view(out, sizeof out - out_left))
        << "byte " << byte;
  }
  iconv_close(converter);
}

// A name or line shown to the sysop cannot steer the terminal.
TEST(Cp437Test, TextLetsNoControlThrough) { EXPECT_EQ(Cp437Text("A\t\x1b[2J\x82"), "A○←[2Jé"); }

}  // namespace
}  // namespace pelmar
