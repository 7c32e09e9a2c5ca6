// The README and the manual page say the same of what a sysop looks up in either: the
// places of a failure, the error texts and the files a run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Source(const std::string& path) {
  return ReadFile(std::string(PELMAR_SOURCE_DIR) + "/" + path).value_or("");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  return lines;
}

// The cells of the rows of the README's table that starts with the line `header`.
std::vector<std::vector<std::string>> ReadmeTable(const std::string& readme,
                                                  const std::string& header) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = Lines(readme);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != header) ++at;
  for (at += 2; at < lines.size() && lines[at].starts_with('|'); ++at) {
    std::vector<std::string> cells;
    std::string line = lines[at].substr(1);
    for (std::size_t bar; (bar = line.find('|')) != std::string::npos; line.erase(0, bar + 1)) {
      std::string cell = line.substr(0, bar);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      // A code span is the text it holds.
      cell = std::regex_replace(cell, std::regex("`([^`]*)`"), "$1");
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// Roff text as it reads: fonts, escapes and quotes taken out.
std::string Plain(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\e)"), "\\");
  text = std::regex_replace(text, std::regex(R"(\\\((lq|rq|dq))"), "\"");
  text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
  return text;
}

// The tagged paragraphs (".TP", ".B TAG", one line of text) of the manual page's section
// `section`, from the one after the line `after` to the next ".PP".
Entries ManEntries(const std::string& man, const std::string& section, const std::string& after) {
  const std::vector<std::string> lines = Lines(man);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != ".SH " + section) ++at;
  while (at < lines.size() && lines[at] != after) ++at;
  Entries entries;
  for (++at; at + 2 < lines.size() && lines[at] != ".PP"; ++at) {
    if (!lines[at].starts_with(".TP") || !lines[at + 1].starts_with(".B ")) continue;
    entries.emplace_back(Plain(lines[at + 1].substr(3)), Plain(lines[at + 2]));
  }
  return entries;
}

TEST(DocsTest, TheManualPageAndTheReadmeAgree) {
  const std::string readme = Source("README.md");
  const std::string man = Source("man/pelmar.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(man.empty());

  Entries files;
  Entries ops;
  for (const auto& cells : ReadmeTable(readme, "| File | | Operation | |")) {
    ASSERT_EQ(cells.size(), 4u);
    if (!cells[0].empty()) files.emplace_back(cells[0], cells[1]);
    if (!cells[2].empty()) ops.emplace_back(cells[2], cells[3]);
  }
  Entries errors;
  for (const auto& cells : ReadmeTable(readme, "| Text | What causes it |")) {
    ASSERT_EQ(cells.size(), 2u);
    errors.emplace_back(cells[0], cells[1]);
  }
  ASSERT_GE(ops.size(), 13u) << "the README's table of places was not found";
  ASSERT_GE(errors.size(), 14u) << "the README's table of error texts was not found";

  EXPECT_EQ(ManEntries(man, "DIAGNOSTICS", "names the file:"), files);
  EXPECT_EQ(ManEntries(man, "DIAGNOSTICS", "names what was being done to it:"), ops);
  EXPECT_EQ(ManEntries(man, "DIAGNOSTICS", "The error texts and their causes:"), errors);

  // The files a run writes: the README's table names each, and so does the manual.
  std::vector<std::string> readme_files;
  for (const auto& cells : ReadmeTable(readme, "| File | What it is | Left after the run |")) {
    readme_files.push_back(cells[0]);
  }
  std::vector<std::string> man_files;
  for (const auto& [tag, text] : ManEntries(man, "FILES", "A run writes, in the current folder:")) {
    man_files.push_back(tag);
  }
  EXPECT_EQ(man_files, (std::vector<std::string>{"OUTPLM.BAK", "OUTPLM.DAT", "OUTPLM.BIN"}));
  for (const std::string& name : man_files) {
    EXPECT_NE(std::find(readme_files.begin(), readme_files.end(), name), readme_files.end())
        << name << " is not in the README's table of files";
  }
  EXPECT_EQ(readme_files.size(), man_files.size() + 1) << "the display file and the scratch files";
}

// The manual page's crontab is the README's, line for line: a sysop who copies either gets
// the job whose runs the crontab test makes.
TEST(DocsTest, TheManualPageGivesTheReadmesCrontab) {
  const std::string readme = Source("README.md");
  const std::string man = Source("man/pelmar.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(man.empty());
  const std::vector<std::string> readme_lines = Lines(readme);
  const std::regex crontab_line(R"((PATH=|[0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ ).*)");
  int found = 0;
  for (const std::string& line : Lines(man)) {
    const std::string text = Plain(line);
    if (!std::regex_match(text, crontab_line)) continue;
    ++found;
    EXPECT_NE(std::find(readme_lines.begin(), readme_lines.end(), text), readme_lines.end())
        << "pelmar(1)'s crontab line is not in the README: " << text;
  }
  EXPECT_GE(found, 2) << "pelmar(1) gives no crontab with its PATH";
}

// README.txt of the Windows zip is made of README.md's sections that tools/package_windows.sh
// names: each is marked in README.md once, its start before its end, so that moving a
// section there moves its markers with it and leaves the zip whole.
TEST(DocsTest, TheSectionsOfTheWindowsReadmeAreMarkedOnce) {
  const std::string readme = Source("README.md");
  const std::string script = Source("tools/package_windows.sh");
  std::smatch list;
  ASSERT_TRUE(std::regex_search(script, list, std::regex("readme_sections='([^']*)'")))
      << "tools/package_windows.sh names no sections";
  std::vector<std::string> sections;
  std::istringstream words(list[1].str());
  for (std::string word; words >> word;) sections.push_back(word);
  ASSERT_GE(sections.size(), 5u);
  const std::vector<std::string> lines = Lines(readme);
  for (const std::string& section : sections) {
    const std::string begin = "<!-- readme.txt: " + section + " -->";
    const std::string end = "<!-- /readme.txt: " + section + " -->";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), begin), 1) << begin;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), end), 1) << end;
    EXPECT_LT(std::find(lines.begin(), lines.end(), begin) - lines.begin(),
              std::find(lines.begin(), lines.end(), end) - lines.begin())
        << section << " ends before it starts";
  }
}

}  // namespace
}  // namespace pelmar::testing
