/*
 * Checks the command-line parser and the help text with tables of cases. One table lists argument
 * lists that must be accepted together with the options they give, another lists those that must
 * be refused together with the exact complaint. Further tests cover help and version requests,
 * which skip the file checks, and compare the help text with the manual page in the source tree.
 * Each parser case calls ParseOptions afresh, so the order of the rows does not matter.
 */
#include "view/view_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelmar::view {
namespace {

using Colour = ViewOptions::Colour;
using Output = ViewOptions::Output;

// Labels a failing case that has no name of its own. Each argument is followed by a space, so an
// empty one shows up as a doubled or leading space.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += arg + " ";
  return joined;
}

// `name` serves just the failure messages; the last four fields are compared with the parsed
// options. An empty `target` is expected where no file output was asked for.
struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  Output output;
  Colour colour;
  std::string file;
  std::string target;
};

// Separate and joined forms have rows of their own because the parser reads the value differently:
// "--png out" takes the next argument, "--png=out" cuts it from the same one. Some rows put the
// file first, to show that options are accepted on either side of it.
const GoodCase kGood[] = {
    {"file alone", {"SUPPORT.BBS"}, Output::kTerminal, Colour::kAuto, "SUPPORT.BBS", ""},
    {"plain", {"--plain", "SUPPORT.BBS"}, Output::kTerminal, Colour::kNever, "SUPPORT.BBS", ""},
    {"plain after the file",
     {"SUPPORT.BBS", "--plain"},
     Output::kTerminal,
     Colour::kNever,
     "SUPPORT.BBS",
     ""},
    {"color always", {"--color=always", "A.BBS"}, Output::kTerminal, Colour::kAlways, "A.BBS", ""},
    {"color never", {"--color=never", "A.BBS"}, Output::kTerminal, Colour::kNever, "A.BBS", ""},
    {"color auto", {"--color=auto", "A.BBS"}, Output::kTerminal, Colour::kAuto, "A.BBS", ""},
    {"color alone means always",
     {"--color", "A.BBS"},
     Output::kTerminal,
     Colour::kAlways,
     "A.BBS",
     ""},
    {"the last colour choice counts",
     {"--color=always", "--plain", "--color=auto", "A.BBS"},
     Output::kTerminal,
     Colour::kAuto,
     "A.BBS",
     ""},
    {"png folder",
     {"--png", "out", "SUPPORT.BBS"},
     Output::kPng,
     Colour::kAuto,
     "SUPPORT.BBS",
     "out"},
    {"png folder joined",
     {"--png=out", "SUPPORT.BBS"},
     Output::kPng,
     Colour::kAuto,
     "SUPPORT.BBS",
     "out"},
    {"ans folder", {"--ans", "art", "A.BBS"}, Output::kAns, Colour::kAuto, "A.BBS", "art"},
    {"ans folder joined", {"--ans=art", "A.BBS"}, Output::kAns, Colour::kAuto, "A.BBS", "art"},
    {"html file", {"A.BBS", "--html", "a.html"}, Output::kHtml, Colour::kAuto, "A.BBS", "a.html"},
    {"html file joined",
     {"--html=a.html", "A.BBS"},
     Output::kHtml,
     Colour::kAuto,
     "A.BBS",
     "a.html"},
    {"a colour choice beside a file output",
     {"--color=always", "--html", "a.html", "A.BBS"},
     Output::kHtml,
     Colour::kAlways,
     "A.BBS",
     "a.html"},
    {"the same output twice: the last folder",
     {"--png", "one", "--png", "two", "A.BBS"},
     Output::kPng,
     Colour::kAuto,
     "A.BBS",
     "two"},
    {"file that looks like an option",
     {"--", "-odd.bbs"},
     Output::kTerminal,
     Colour::kAuto,
     "-odd.bbs",
     ""},
};

TEST(ViewOptionsTest, Accepted) {
  for (const GoodCase& c : kGood) {
    std::string error;
    std::optional<ViewOptions> options = ParseOptions(c.args, error);
    // This has to be an ASSERT: the checks below dereference `options`, which holds nothing after
    // a refusal. A failure here ends the whole test, so later rows are not tried.
    ASSERT_TRUE(options) << c.name << ": " << error;
    EXPECT_FALSE(options->help) << c.name;
    EXPECT_FALSE(options->version) << c.name;
    EXPECT_EQ(options->output, c.output) << c.name;
    EXPECT_EQ(options->colour, c.colour) << c.name;
    EXPECT_EQ(options->file, c.file) << c.name;
    EXPECT_EQ(options->target, c.target) << c.name;
  }
}

TEST(ViewOptionsTest, HelpAndVersionNeedNoFile) {
  struct Case {
    std::vector<std::string> args;
    bool help;
    bool version;
  };
  // The rows with two files would be refused without --help or --version, so they show that the
  // request is answered before files are counted.
  const Case cases[] = {
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--plain", "--help", "A.BBS", "B.BBS"}, true, false},
      {{"--version"}, false, true},
      {{"--version", "A.BBS", "B.BBS"}, false, true},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<ViewOptions> options = ParseOptions(c.args, error);
    ASSERT_TRUE(options) << Joined(c.args) << ": " << error;
    EXPECT_EQ(options->help, c.help) << Joined(c.args);
    EXPECT_EQ(options->version, c.version) << Joined(c.args);
  }
}

// `error` is the full message, not a part of it, so rewording a complaint in the parser means
// changing the rows here as well.
struct BadCase {
  std::vector<std::string> args;
  std::string error;
};

// "--colour" and "--pngs" resemble real options but match neither the bare name nor the name
// followed by "=", so they must end up as unknown. The pairs of excluding options also fix the
// order in the message: the one given first is named first, as the two rows with --plain and --png
// show.
const BadCase kBad[] = {
    {{}, "no display file given"},
    {{"--plain"}, "no display file given"},
    {{"--colour", "SUPPORT.BBS"}, "unknown option '--colour'"},
    {{"-p", "SUPPORT.BBS"}, "unknown option '-p'"},
    {{"--pngs", "out", "SUPPORT.BBS"}, "unknown option '--pngs'"},
    {{"SUPPORT.BBS", "--png"}, "--png needs a folder for the images"},
    {{"--png=", "SUPPORT.BBS"}, "--png needs a folder for the images"},
    {{"SUPPORT.BBS", "--ans"}, "--ans needs a folder for the ANSI art files"},
    {{"--ans=", "SUPPORT.BBS"}, "--ans needs a folder for the ANSI art files"},
    {{"SUPPORT.BBS", "--html"}, "--html needs a file for the web page"},
    {{"--html", "", "SUPPORT.BBS"}, "--html needs a file for the web page"},
    {{"--color=sometimes", "A.BBS"}, "--color takes auto, always or never, not 'sometimes'"},
    {{"--color=", "A.BBS"}, "--color takes auto, always or never, not ''"},
    {{"A.BBS", "B.BBS"}, "one display file at a time; 'B.BBS' is one too many"},
    {{"--plain", "--png", "out", "A.BBS"}, "--plain and --png cannot be used together"},
    {{"--png", "out", "--plain", "A.BBS"}, "--png and --plain cannot be used together"},
    {{"--ans", "out", "--png", "out", "A.BBS"}, "--ans and --png cannot be used together"},
    {{"--html=a.html", "--ans=out", "A.BBS"}, "--html and --ans cannot be used together"},
    {{"--png=out", "--html", "a.html", "A.BBS"}, "--png and --html cannot be used together"},
    {{"--plain", "--html", "a.html", "A.BBS"}, "--plain and --html cannot be used together"},
};

TEST(ViewOptionsTest, Refused) {
  for (const BadCase& c : kBad) {
    // A new string for each row keeps a message left by the previous row from passing as this
    // one's.
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, error)) << Joined(c.args);
    EXPECT_EQ(error, c.error) << Joined(c.args);
  }
}

TEST(ViewOptionsTest, HelpTellsWhetherImagesCanBeMade) {
  // The newline after the usage text matters because kUsage itself ends without one.
  EXPECT_TRUE(HelpText(true).starts_with(std::string(kUsage) + "\n")) << "with images";
  EXPECT_EQ(HelpText(true).find("not in this build"), std::string::npos) << "with images";
  // The option stays listed even when images cannot be made; the note is added to its entry and
  // does not replace it.
  EXPECT_NE(HelpText(false).find("--png DIR"), std::string::npos) << "without images";
  EXPECT_NE(HelpText(false).find("not in this build"), std::string::npos) << "without images";
}

// Every option the command line takes is in the help text and in the manual page.
TEST(ViewOptionsTest, HelpAndManualPageNameEveryOption) {
  // The page is read from the source tree, so PELMAR_SOURCE_DIR must name that directory when the
  // test is built and it must still be there when the test runs.
  const std::optional<std::string> manual =
      pelmar::testing::ReadFile(std::string(PELMAR_SOURCE_DIR) + "/man/pelmar-view.1");
  ASSERT_TRUE(manual) << "man/pelmar-view.1";
  struct Option {
    const char* help;
    const char* manual;  // as troff spells it
  };
  // The list is kept by hand: a new option is checked once it gets a row here. The doubled
  // backslashes stand for single ones, so "\\-\\-plain" looks for "\-\-plain" in the page.
  const Option options[] = {
      {"--color=WHEN", ".BI \\-\\-color= WHEN"},
      {"--plain", ".B \\-\\-plain"},
      {"--png DIR", ".BI \\-\\-png \" DIR\""},
      {"--ans DIR", ".BI \\-\\-ans \" DIR\""},
      {"--html FILE.html", ".BI \\-\\-html \" FILE.html\""},
      {"--help", ".B \\-\\-help"},
      {"--version", ".B \\-\\-version"},
  };
  for (const Option& option : options) {
    // The two leading spaces tie the match to an entry in the option list. In the usage lines
    // "--plain" and "--png DIR" follow a single space, so those mentions do not count.
    EXPECT_NE(HelpText(true).find(std::string("  ") + option.help), std::string::npos)
        << option.help;
    // The ".TP" line before and the newline after make this match a complete entry heading. A
    // mention of the option in running text, or a heading with a different argument, would not
    // pass.
    EXPECT_NE(manual->find(std::string("\n.TP\n") + option.manual + "\n"), std::string::npos)
        << option.manual;
  }
}

}  // namespace
}  // namespace pelmar::view
