#include "view/view_options.h"

namespace pelmar::view {

std::optional<ViewOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  ViewOptions options;
  bool plain = false;
  bool png = false;
  bool only_files = false;  // after "--"
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_files || arg == "-" || !arg.starts_with("-")) {
      files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--plain") {
      plain = true;
    } else if (arg == "--png" || arg.starts_with("--png=")) {
      if (arg == "--png") {
        if (i + 1 == args.size()) {
          error = "--png needs a folder for the images";
          return std::nullopt;
        }
        options.png_folder = args[++i];
      } else {
        options.png_folder = arg.substr(std::string_view("--png=").size());
      }
      if (options.png_folder.empty()) {
        error = "--png needs a folder for the images";
        return std::nullopt;
      }
      png = true;
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  if (options.help) return options;
  if (plain && png) {
    error = "--plain and --png cannot be used together";
    return std::nullopt;
  }
  if (files.empty()) {
    error = "no display file given";
    return std::nullopt;
  }
  if (files.size() > 1) {
    error = "one display file at a time; '" + files[1] + "' is one too many";
    return std::nullopt;
  }
  options.file = files.front();
  options.output = png     ? ViewOptions::Output::kPng
                   : plain ? ViewOptions::Output::kPlain
                           : ViewOptions::Output::kTerminal;
  return options;
}

std::string HelpText(bool png) {
  std::string text(kUsage);
  text +=
      "\n"
      "\n"
      "Shows a display file written by pelmar as a caller of the board sees it.\n"
      "\n"
      "  (no option)  on the terminal, in the host's colours, one screen line for each\n"
      "               line of the file; where the host clears the screen for a new page\n"
      "               a line \"-- Page N ---...\" stands\n"
      "  --plain      the same without colours\n"
      "  --png DIR    one PNG image for each page, DIR/page-01.png, DIR/page-02.png and\n"
      "               so on, 80 columns of the code page 437 screen font";
  text += png ? "\n" : "\n               (not in this build: it was made without libansilove)\n";
  text +=
      "  --help       this text\n"
      "\n"
      "Colour codes (\"@X\" and two hexadecimal digits, background then foreground)\n"
      "become colours, code page 437 characters become UTF-8, \"@MOREON@\" and\n"
      "\"@BREAKON@\" are left out and \"@CLS@\" starts a new page. Anything else is shown\n"
      "as it stands, so any text file can be shown.\n"
      "\n"
      "Exit status: 0 when the file was shown, 1 when it could not be read or an image\n"
      "could not be written, 2 when the command line is wrong.\n";
  return text;
}

}  // namespace pelmar::view
