/*
 * Turns the command-line words into a ViewOptions value or one error sentence, and builds the help
 * and version texts. The parser walks the arguments once from left to right, updating the options
 * as it goes and setting file names aside. Checks that need the whole line, such as the number of
 * files, wait until the walk is over. Options that write files are found through a table, which
 * also holds their complaints. The first problem ends the walk, so later mistakes go unreported.
 */
#include "view/view_options.h"

#include <array>

namespace pelmar::view {
namespace {

// An option that chooses what is written, with the argument it takes.
struct OutputOption {
  std::string_view name;
  ViewOptions::Output output;
  std::string_view missing;  // the complaint when its argument is missing
};

// Names stand here without "=", because the parser appends it itself to recognise the joined form.
// The array size has to grow with a new row.
constexpr std::array<OutputOption, 3> kOutputOptions = {{
    {"--png", ViewOptions::Output::kPng, "--png needs a folder for the images"},
    {"--ans", ViewOptions::Output::kAns, "--ans needs a folder for the ANSI art files"},
    {"--html", ViewOptions::Output::kHtml, "--html needs a file for the web page"},
}};

constexpr std::string_view kColourOption = "--color";

// The match is exact and case-sensitive: "Always" and an empty word both give nothing, which the
// parser turns into its complaint.
std::optional<ViewOptions::Colour> ColourWhen(std::string_view when) {
  if (when == "auto") return ViewOptions::Colour::kAuto;
  if (when == "always") return ViewOptions::Colour::kAlways;
  if (when == "never") return ViewOptions::Colour::kNever;
  return std::nullopt;
}

}  // namespace

std::optional<ViewOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  ViewOptions options;
  std::string chosen;       // the first of --plain, --png, --ans and --html given
  bool only_files = false;  // after "--"
  std::vector<std::string> files;
  // Notes an option that excludes the others of its kind; false when one of them came first.
  auto choose = [&](std::string_view name) {
    // The first name stays for the rest of the walk. Repeating it passes, so "--png one --png two"
    // is accepted and the later folder replaces the earlier one.
    if (chosen.empty()) chosen = name;
    if (chosen == name) return true;
    error = chosen + " and " + std::string(name) + " cannot be used together";
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names, and so does a second "--" once the
    // first has been seen.
    if (only_files || arg == "-" || !arg.starts_with("-")) {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      // The walk goes on, so a wrong option after --help is still refused.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--plain") {
      if (!choose(arg)) return std::nullopt;
      options.colour = ViewOptions::Colour::kNever;
    } else if (arg == kColourOption) {
      // The next argument is not consumed: in "--color never" the word "never" becomes a file
      // name.
      options.colour = ViewOptions::Colour::kAlways;
    } else if (arg.starts_with(std::string(kColourOption) + "=")) {
      // For "--color=never" the name is 7 characters long, so the value starts at index 8, just
      // past the "=".
      const std::string when = arg.substr(kColourOption.size() + 1);
      const std::optional<ViewOptions::Colour> colour = ColourWhen(when);
      if (!colour) {
        error = "--color takes auto, always or never, not '" + when + "'";
        return std::nullopt;
      }
      options.colour = *colour;
    } else {
      const OutputOption* option = nullptr;
      std::string target;
      for (const OutputOption& candidate : kOutputOptions) {
        if (arg == candidate.name) {
          option = &candidate;
          // Stepping `i` here keeps the outer loop from reading the value as a file or an option.
          // `arg` stays bound to the option itself, so the remaining candidates are still compared
          // with the right word.
          if (i + 1 < args.size()) target = args[++i];
        } else if (arg.starts_with(std::string(candidate.name) + "=")) {
          option = &candidate;
          target = arg.substr(candidate.name.size() + 1);
        }
      }
      if (option == nullptr) {
        error = "unknown option '" + arg + "'";
        return std::nullopt;
      }
      // This covers both "--png" at the end of the line and "--png=". It comes before the
      // exclusion check, so "--plain --png" complains about the folder, not the clash.
      if (target.empty()) {
        error = option->missing;
        return std::nullopt;
      }
      if (!choose(option->name)) return std::nullopt;
      options.output = option->output;
      options.target = target;
    }
  }
  // Returning before the file checks lets --help stand with no file or with several; `file` then
  // stays empty.
  if (options.help || options.version) return options;
  if (files.empty()) {
    error = "no display file given";
    return std::nullopt;
  }
  if (files.size() > 1) {
    error = "one display file at a time; '" + files[1] + "' is one too many";
    return std::nullopt;
  }
  options.file = files.front();
  return options;
}

std::string HelpText(bool png) {
  std::string text(kUsage);
  text +=
      "\n"
      "\n"
      "Shows a display file written by pelmar as a caller of the board sees it, or\n"
      "publishes its pages for other hosts and for the web.\n"
      "\n"
      "  (no option)      on standard output, one line for each line of the file; where\n"
      "                   the host clears the screen for a new page a line\n"
      "                   \"-- Page N ---...\" stands\n"
      "  --color=WHEN     in the host's colours: auto (the default) when standard output\n"
      "                   is a terminal and NO_COLOR is not set, always, or never\n"
      "  --plain          the same as --color=never\n"
      "  --png DIR        one PNG image for each page, DIR/page-01.png, DIR/page-02.png\n"
      "                   and so on, 80 columns of the code page 437 screen font";
  // The --png entry above ends without a newline so that either ending can close it.
  text +=
      png ? "\n" : "\n                   (not in this build: it was made without libansilove)\n";
  text +=
      "  --ans DIR        one ANSI art file for each page, DIR/page-01.ans and so on:\n"
      "                   code page 437, colour sequences and a SAUCE record\n"
      "  --html FILE.html one web page with every page in the host's colours, UTF-8,\n"
      "                   with no script and nothing loaded from elsewhere\n"
      "  --help           this text\n"
      "  --version        the version\n"
      "\n"
      "Colour codes (\"@X\" and two hexadecimal digits, background then foreground)\n"
      "become colours, code page 437 characters become UTF-8, \"@MOREON@\" and\n"
      "\"@BREAKON@\" are left out and \"@CLS@\" starts a new page. Anything else is shown\n"
      "as it stands, so any text file can be shown.\n"
      "\n"
      "Exit status: 0 when the file was shown or written out, also when it holds nothing\n"
      "to show; 1 when it could not be read or its output could not be written; 2 when\n"
      "the command line is wrong.\n";
  return text;
}

std::string VersionText() { return std::string("pelmar-view ") + PELMAR_VERSION + "\n"; }

}  // namespace pelmar::view
