/*
 * Runs the viewer as a child process, and turns display file bytes into page line counts, terminal
 * text or whole pages. The last two go through a fresh decoder on each call, whose tokens are
 * collected in full before an encoder or page builder takes them.
 */
#include "view/view_test_support.h"

#include <optional>

#include "view/terminal_encoder.h"

namespace pelmar::view::testing {

pelmar::testing::RunResult RunViewer(const std::vector<std::string>& args,
                                     pelmar::testing::ProgramSetup setup) {
  // Replaces whatever arguments and error stream the caller put in its setup.
  setup.args = args;
  setup.errors = pelmar::testing::Stream::kCaptured;
  return pelmar::testing::RunChild(PELMAR_VIEW_BINARY, setup);
}

std::vector<int> LinesPerPage(const std::string& display_file) {
  std::vector<int> pages;
  // Text after the last CR LF is not counted.
  for (std::size_t at = 0, end; (end = display_file.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    // Only a line of exactly these codes starts a page: start, a, b, start, c gives {2, 1}.
    if (display_file.compare(at, end - at, "@X0F@MOREON@@BREAKON@@CLS@") == 0) {
      pages.push_back(0);
    } else if (!pages.empty()) {
      // Lines before the first page start belong to no page and are skipped.
      ++pages.back();
    }
  }
  return pages;
}

std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size) {
  DisplayDecoder decoder;
  TerminalEncoder encoder(colours);
  std::vector<Token> tokens;
  std::string text;
  // A piece size of 0 would never advance; the last piece may be shorter, as substr stops at the
  // end.
  for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
    decoder.Feed(bytes.substr(at, piece_size), tokens);
  }
  decoder.Finish(tokens);
  for (const Token& token : tokens) encoder.Add(token, text);
  encoder.Finish(text);
  return text;
}

std::vector<ScreenPage> Pages(std::string_view bytes) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  decoder.Feed(bytes, tokens);
  decoder.Finish(tokens);
  ScreenPageBuilder builder;
  std::vector<ScreenPage> pages;
  for (const Token& token : tokens) {
    if (std::optional<ScreenPage> page = builder.Add(token)) pages.push_back(*page);
  }
  // The last page has no later token to complete it, so it comes from Finish.
  if (std::optional<ScreenPage> page = builder.Finish()) pages.push_back(*page);
  return pages;
}

}  // namespace pelmar::view::testing
