// The command line of pelmar-view.
#ifndef PELMAR_VIEW_VIEW_OPTIONS_H_
#define PELMAR_VIEW_VIEW_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::view {

inline constexpr std::string_view kUsage = "usage: pelmar-view [--plain | --png DIR] FILE.BBS";

struct ViewOptions {
  enum class Output { kTerminal, kPlain, kPng };
  Output output = Output::kTerminal;
  std::string png_folder;  // with kPng
  std::string file;
  bool help = false;  // show the help text and nothing else
};

// Reads the arguments after the program name. Returns the options, or nothing with the
// reason in `error` ("unknown option '--colour'", say) when the command line is wrong.
std::optional<ViewOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The text of --help; `png` tells whether this build can write images.
std::string HelpText(bool png);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_VIEW_OPTIONS_H_
