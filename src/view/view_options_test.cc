#include "view/view_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmar::view {
namespace {

using Output = ViewOptions::Output;

struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  Output output;
  std::string file;
  std::string png_folder;
};

const GoodCase kGood[] = {
    {"file alone", {"SUPPORT.BBS"}, Output::kTerminal, "SUPPORT.BBS", ""},
    {"plain", {"--plain", "SUPPORT.BBS"}, Output::kPlain, "SUPPORT.BBS", ""},
    {"plain after the file", {"SUPPORT.BBS", "--plain"}, Output::kPlain, "SUPPORT.BBS", ""},
    {"png folder", {"--png", "out", "SUPPORT.BBS"}, Output::kPng, "SUPPORT.BBS", "out"},
    {"png folder joined", {"--png=out", "SUPPORT.BBS"}, Output::kPng, "SUPPORT.BBS", "out"},
    {"file that looks like an option", {"--", "-odd.bbs"}, Output::kTerminal, "-odd.bbs", ""},
};

TEST(ViewOptionsTest, Accepted) {
  for (const GoodCase& c : kGood) {
    std::string error;
    std::optional<ViewOptions> options = ParseOptions(c.args, error);
    ASSERT_TRUE(options) << c.name << ": " << error;
    EXPECT_FALSE(options->help) << c.name;
    EXPECT_EQ(options->output, c.output) << c.name;
    EXPECT_EQ(options->file, c.file) << c.name;
    EXPECT_EQ(options->png_folder, c.png_folder) << c.name;
  }
}

TEST(ViewOptionsTest, HelpNeedsNoFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--plain", "--help", "A.BBS", "B.BBS"}}) {
    std::string error;
    std::optional<ViewOptions> options = ParseOptions(args, error);
    ASSERT_TRUE(options) << args.front() << ": " << error;
    EXPECT_TRUE(options->help) << args.front();
  }
}

struct BadCase {
  std::vector<std::string> args;
  std::string error;
};

const BadCase kBad[] = {
    {{}, "no display file given"},
    {{"--plain"}, "no display file given"},
    {{"--colour", "SUPPORT.BBS"}, "unknown option '--colour'"},
    {{"-p", "SUPPORT.BBS"}, "unknown option '-p'"},
    {{"SUPPORT.BBS", "--png"}, "--png needs a folder for the images"},
    {{"--png=", "SUPPORT.BBS"}, "--png needs a folder for the images"},
    {{"A.BBS", "B.BBS"}, "one display file at a time; 'B.BBS' is one too many"},
    {{"--plain", "--png", "out", "A.BBS"}, "--plain and --png cannot be used together"},
};

TEST(ViewOptionsTest, Refused) {
  for (const BadCase& c : kBad) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, error)) << joined;
    EXPECT_EQ(error, c.error) << joined;
  }
}

TEST(ViewOptionsTest, HelpTellsWhetherImagesCanBeMade) {
  EXPECT_TRUE(HelpText(true).starts_with(std::string(kUsage) + "\n")) << "with images";
  EXPECT_EQ(HelpText(true).find("not in this build"), std::string::npos) << "with images";
  EXPECT_NE(HelpText(false).find("--png DIR"), std::string::npos) << "without images";
  EXPECT_NE(HelpText(false).find("not in this build"), std::string::npos) << "without images";
}

}  // namespace
}  // namespace pelmar::view
