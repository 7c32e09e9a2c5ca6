// pelmar-check on the example folder gives the reference reports in src/check/testdata,
// byte for byte, on every host it is built for: Linux and Windows (under wine) run this
// same test. When the report changes on purpose, the reference files are made again with
// the Linux build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelmar::check {
namespace {

using testing::ReadFile;
using testing::SourceFile;

TEST(ExampleReportTest, TheReportsAreTheReference) {
  const struct {
    std::vector<std::string> args;
    const char* reference;
  } cases[] = {
      {{}, "src/check/testdata/example-report.txt"},
      {{"--all"}, "src/check/testdata/example-report-all.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    testing::ScopedTempDir dir;
    for (const char* file : {"PELMAR.CFG", "BOARDS.LST"}) {
      testing::WriteFile(file, *ReadFile(SourceFile(std::string("example/") + file)));
    }

    const testing::RunResult check = testing::RunCommandLine(PELMAR_CHECK_BINARY, c.args);

    EXPECT_EQ(check.exit_code, 1);  // the example has two warnings
    EXPECT_EQ(check.errors, "");
    EXPECT_EQ(check.output, ReadFile(SourceFile(c.reference)));
    EXPECT_EQ(testing::ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG"}));
  }
}

}  // namespace
}  // namespace pelmar::check
