/*
 * Feeds display-file bytes to ToTerminal and compares the complete terminal text, so a stray,
 * doubled or missing sequence fails a case as surely as a wrong letter does. Two tables drive most
 * of the checks: one pairs colour codes with their sequences, the other pairs whole inputs with
 * their output. A conversion row is run with colours, without them, and with colours again in
 * one-byte pieces. PageSeparator is called directly, and also builds expected text in the second
 * table.
 */
#include "view/terminal_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_codes.h"
#include "view/colour_sequence.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using testing::ToTerminal;

// Spelled out here, not taken from the encoder's own constant, so a change to that constant shows
// up as a failure.
constexpr std::string_view kReset = "\x1b[0m";

// The first hex digit of a code is the background, the second the text colour. The digits count
// blue as 1 and red as 4, the sequences the other way round, and 8 means bright: "@X4D" is
// background 4, so 41, and text 8 + 5, so 95.
struct ColourCase {
  std::string_view code;
  std::string_view sequence;
};

// Every code the display file uses, and a few it does not, with bright backgrounds.
const ColourCase kTerminalColours[] = {
    {colour::kBrightWhiteOnBlack, "\x1b[40;97m"},
    {colour::kLightGreyOnBlack, "\x1b[40;37m"},
    {colour::kDarkGreyOnBlack, "\x1b[40;90m"},
    {colour::kBlueOnBlack, "\x1b[40;34m"},
    {colour::kYellowOnBlack, "\x1b[40;93m"},
    {colour::kBlackOnBlue, "\x1b[44;30m"},
    {colour::kBlueOnBlue, "\x1b[44;34m"},
    {colour::kLightBlueOnBlue, "\x1b[44;94m"},
    {colour::kLightCyanOnBlue, "\x1b[44;96m"},
    {colour::kBrightWhiteOnBlue, "\x1b[44;97m"},
    {colour::kBlackOnLightGrey, "\x1b[47;30m"},
    {colour::kBlueOnLightGrey, "\x1b[47;34m"},
    {colour::kDarkGreyOnLightGrey, "\x1b[47;90m"},
    {colour::kBrightWhiteOnLightGrey, "\x1b[47;97m"},
    {"@X26", "\x1b[42;33m"},   // green on brown
    {"@X4D", "\x1b[41;95m"},   // light magenta on red
    {"@X35", "\x1b[46;35m"},   // magenta on cyan
    {"@X8A", "\x1b[100;92m"},  // light green on dark grey
    {"@XC6", "\x1b[101;33m"},  // brown on light red
    {"@XFE", "\x1b[107;93m"},  // yellow on bright white
};

TEST(TerminalEncoderTest, ColourCodes) {
  for (const ColourCase& c : kTerminalColours) {
    // The "x" is needed because a colour code alone writes nothing. With no line end after it, the
    // closing reset has to come from Finish.
    EXPECT_EQ(ToTerminal(std::string(c.code) + "x", true),
              std::string(c.sequence) + "x" + std::string(kReset))
        << c.code;
  }
}

struct ConversionCase {
  const char* name;
  std::string bytes;
  std::string terminal;  // with colours
  std::string plain;     // without
};

// What "@X1B" and "@X0F" turn into when a cell follows them.
const std::string kBlueCyan = "\x1b[44;96m";
const std::string kWhite = "\x1b[40;97m";

// A \x escape takes in every hex digit after it, so a letter from a to f right behind one has to
// start a new literal.
const ConversionCase kConversions[] = {
    {"colour reset at the line end, and set again on the next line", "@X1Ba\r\nb",
     kBlueCyan + "a\x1b[0m\n" + kBlueCyan + "b\x1b[0m", "a\nb"},
    {"codes without cells write nothing", "@X0F@X1B\r\n@X07\r\n", "\n\n", "\n\n"},
    {"only the last of several codes counts", "@X0F@X1Bz", kBlueCyan + "z\x1b[0m", "z"},
    {"text before any code keeps the terminal's colours", "ab@X1Bc", "ab" + kBlueCyan + "c\x1b[0m",
     "abc"},
    {"frame glyphs", "\xdb\xdf\xdc\xb3\xc4\xda\xbf\xc0\xd9", "█▀▄│─┌┐└┘", "█▀▄│─┌┐└┘"},
    {"letters above 127", "Caf\x82 \x8e\x99\x9a \xe1", "Café ÄÖÜ ß", "Café ÄÖÜ ß"},
    {"control bytes become their glyphs", "\x01\x07\x08\x0c\x1b[2J\x7f", "☺•◘♀←[2J⌂", "☺•◘♀←[2J⌂"},
    {"a tab stays a tab", "a\tb", "a\tb", "a\tb"},
    {"malformed code shown as it stands", "@X1G@XZZ@X", "@X1G@XZZ@X", "@X1G@XZZ@X"},
    {"macros of the page start left out", "@MOREON@@BREAKON@x", "x", "x"},
    {"unknown macro shown as it stands", "@BEEP@", "@BEEP@", "@BEEP@"},
    {"page start line becomes the separator", "@X0F@MOREON@@BREAKON@@CLS@\r\n@X0F\xdb\r\n",
     PageSeparator(1) + "\n" + kWhite + "█\x1b[0m\n", PageSeparator(1) + "\n█\n"},
    {"pages counted", "@CLS@\r\na\r\n@CLS@\r\nb\r\n",
     PageSeparator(1) + "\na\n" + PageSeparator(2) + "\nb\n",
     PageSeparator(1) + "\na\n" + PageSeparator(2) + "\nb\n"},
    {"text before the first page start is page 1", "intro\r\n@CLS@\r\n",
     "intro\n" + PageSeparator(2) + "\n", "intro\n" + PageSeparator(2) + "\n"},
    {"the separator is plain, the colour goes on after it", "@X1Ba@CLS@b",
     kBlueCyan + "a\x1b[0m" + PageSeparator(2) + kBlueCyan + "b\x1b[0m",
     "a" + PageSeparator(2) + "b"},
    {"line ends of every kind become one", "a\r\nb\rc\nd", "a\nb\nc\nd", "a\nb\nc\nd"},
    {"not a display file", "#!/bin/sh\necho 'hi'\n", "#!/bin/sh\necho 'hi'\n",
     "#!/bin/sh\necho 'hi'\n"},
};

TEST(TerminalEncoderTest, Conversions) {
  for (const ConversionCase& c : kConversions) {
    EXPECT_EQ(ToTerminal(c.bytes, true), c.terminal) << c.name;
    EXPECT_EQ(ToTerminal(c.bytes, false), c.plain) << c.name << ", plain";
    // One-byte pieces split colour codes, macros and CR LF pairs between calls, which must not
    // change the result.
    EXPECT_EQ(ToTerminal(c.bytes, true, 1), c.terminal) << c.name << ", byte by byte";
  }
}

TEST(TerminalEncoderTest, SeparatorNamesThePageAcrossTheFrame) {
  // "-- Page 1 " takes 10 columns and "-- Page 100 " takes 12; dashes fill the rest.
  EXPECT_EQ(PageSeparator(1), "-- Page 1 " + std::string(kFrameWidth - 10, '-')) << "page 1";
  EXPECT_EQ(PageSeparator(100), "-- Page 100 " + std::string(kFrameWidth - 12, '-')) << "page 100";
}

}  // namespace
}  // namespace pelmar::view
