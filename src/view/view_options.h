// The command line of pelmar-view.
#ifndef PELMAR_VIEW_VIEW_OPTIONS_H_
#define PELMAR_VIEW_VIEW_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::view {

inline constexpr std::string_view kUsage =
    "usage: pelmar-view [--color=auto|always|never | --plain] FILE.BBS\n"
    "       pelmar-view --png DIR | --ans DIR | --html FILE.html  FILE.BBS";

struct ViewOptions {
  enum class Output {
    kTerminal,
    kPng,   // DIR/page-NN.png
    kAns,   // DIR/page-NN.ans
    kHtml,  // one web page
  };
  // Whether the terminal gets colours; auto: when standard output is a terminal and
  // NO_COLOR is not set.
  enum class Colour { kAuto, kAlways, kNever };

  Output output = Output::kTerminal;
  Colour colour = Colour::kAuto;
  std::string target;  // the folder of kPng and kAns, the file of kHtml
  std::string file;
  bool help = false;     // show the help text and nothing else
  bool version = false;  // show the version and nothing else
};

// Reads the arguments after the program name. Returns the options, or nothing with the
// reason in `error` ("unknown option '--colour'", say) when the command line is wrong.
// --plain is --color=never; of several colour choices the last counts, as with other
// programs' --color. --png, --ans, --html and --plain exclude each other.
std::optional<ViewOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The text of --help; `png` tells whether this build can write images.
std::string HelpText(bool png);

// The text of --version.
std::string VersionText();

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_VIEW_OPTIONS_H_
