#include "view/view.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/user_files.h"
#include "host/write_all.h"
#include "view/ansi_pages.h"
#include "view/display_decoder.h"
#include "view/html_page.h"
#include "view/png_render.h"
#include "view/screen_pages.h"
#include "view/terminal_encoder.h"
#include "view/view_options.h"

namespace pelmar::view {
namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One line on standard error. Nothing is left to do if even that fails.
void Complain(std::string_view text) {
  std::string line = "pelmar-view: ";
  line += text;
  line += '\n';
  WriteText(kStandardError, line);
}

bool TellStandardOutput(std::string_view text) {
  if (WriteText(kStandardOutput, text)) return true;
  Complain("cannot write to standard output: " + std::string(std::strerror(errno)));
  return false;
}

// Shows the pages on standard output.
class TerminalOutput {
 public:
  explicit TerminalOutput(bool colours) : encoder_(colours) {}

  bool Take(const std::vector<Token>& tokens) {
    text_.clear();
    for (const Token& token : tokens) encoder_.Add(token, text_);
    return TellStandardOutput(text_);
  }
  bool Finish() {
    text_.clear();
    encoder_.Finish(text_);
    return TellStandardOutput(text_);
  }

 private:
  TerminalEncoder encoder_;
  std::string text_;
};

// Where whole pages go, one by one as each is complete.
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  // Each returns false when it failed and has said why.
  virtual bool Write(const ScreenPage& page) = 0;
  virtual bool Finish() = 0;
};

class PageOutput {
 public:
  explicit PageOutput(PageWriter& writer) : writer_(writer) {}

  bool Take(const std::vector<Token>& tokens) {
    for (const Token& token : tokens) {
      if (std::optional<ScreenPage> page = builder_.Add(token)) {
        if (!writer_.Write(*page)) return false;
      }
    }
    return true;
  }
  bool Finish() {
    if (std::optional<ScreenPage> page = builder_.Finish()) {
      if (!writer_.Write(*page)) return false;
    }
    return writer_.Finish();
  }

 private:
  PageWriter& writer_;
  ScreenPageBuilder builder_;
};

void WarnIfCut(const ScreenPage& page, const std::string& path) {
  if (!page.cut) return;
  Complain("page " + std::to_string(page.number) + " has more than " +
           std::to_string(kMaxPageRows) + " rows; " + path + " shows the first " +
           std::to_string(kMaxPageRows));
}

// The name of page `number` among the page files: page-01.png, ..., page-100.png.
std::string PageName(int number, std::string_view extension) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits.insert(0, "0");
  return "page-" + digits + std::string(extension);
}

// The number of `name` when it is a page file's name as PageName() makes it.
std::optional<int> PageNumber(std::string_view name, std::string_view extension) {
  constexpr std::string_view kPrefix = "page-";
  constexpr std::size_t kMostDigits = 9;
  if (!name.starts_with(kPrefix) || !name.ends_with(extension)) return std::nullopt;
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - extension.size());
  if (digits.empty() || digits.size() > kMostDigits ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(digits));
  if (PageName(number, extension) != name) return std::nullopt;
  return number;
}

// Writes each page into FOLDER/page-NN.png or FOLDER/page-NN.ans. Every page is written
// under a temporary name first, and all are put in place at the end, so that a failure
// leaves the old pages as they were; then the old pages beyond the new last one are
// removed. The folder is made when the first page is complete, so a file with nothing to
// show makes none, but still empties an existing one of its pages.
class PageFiles : public PageWriter {
 public:
  enum class Kind { kPng, kAns };
  // `input` is the display file being read, which is never removed as an old page.
  PageFiles(Kind kind, std::string folder, std::optional<FileId> input)
      : extension_(kind == Kind::kPng ? ".png" : ".ans"),
        kind_(kind),
        folder_(std::move(folder)),
        input_(input) {}

  bool Write(const ScreenPage& page) override {
    if (!folder_made_) {
      if (UserFileError error; !MakeFolder(folder_, error)) {
        Complain("cannot make the folder " + folder_ + ": " + error.Text());
        return false;
      }
      folder_made_ = true;
    }
    const std::string path = JoinPath(folder_, PageName(page.number, extension_));
    const AnsiArt art = ToAnsiArt(page);
    std::string bytes;
    if (kind_ == Kind::kAns) {
      bytes = AnsiArtFile(art, page.number, date_);
    } else if (std::string error; !RenderPng(art.text, bytes, error)) {
      Complain("cannot draw page " + std::to_string(page.number) + ": " + error);
      return false;
    }
    PublishedFile file;
    if (UserFileError error;
        !file.Create(path, error) || !file.Write(bytes, error) || !file.Close(error)) {
      Complain("cannot write " + path + ": " + error.Text());
      return false;
    }
    pages_.emplace_back(path, std::move(file));
    WarnIfCut(page, path);
    return true;
  }

  bool Finish() override {
    for (auto& [path, file] : pages_) {
      if (UserFileError error; !file.Commit(error)) {
        Complain("cannot write " + path + ": " + error.Text());
        return false;
      }
    }
    return RemoveOldPages(static_cast<int>(pages_.size()));
  }

 private:
  // Removes the regular files named as pages after `count` from the folder, if there is one.
  bool RemoveOldPages(int count) {
    UserFileError error;
    const std::optional<std::vector<std::string>> names = ListFolder(folder_, error);
    if (!names) {
      if (error.missing && !folder_made_) return true;
      Complain("cannot read the folder " + folder_ + ": " + error.Text());
      return false;
    }
    for (const std::string& name : *names) {
      const std::optional<int> number = PageNumber(name, extension_);
      if (!number || *number <= count) continue;
      const std::string path = JoinPath(folder_, name);
      const std::optional<FileId> page = RegularFileAt(path);
      if (!page || page == input_) continue;
      if (!RemoveFile(path, error)) {
        Complain("cannot remove the old page " + path + ": " + error.Text());
        return false;
      }
    }
    return true;
  }

  std::string_view extension_;
  Kind kind_;
  std::string folder_;
  std::optional<FileId> input_;
  std::string date_ = LocalDate();
  bool folder_made_ = false;
  std::vector<std::pair<std::string, PublishedFile>> pages_;  // written, not yet in place
};

// Writes the pages into one web page as each is complete, under a temporary name that is
// put in place at the end. A file with nothing to show gives a page that says no board is
// listed, so that the web never keeps showing the boards of an older bulletin.
class HtmlFile : public PageWriter {
 public:
  // `input` is the display file being read, which must not be replaced by the page.
  HtmlFile(std::string path, std::optional<FileId> input) : path_(std::move(path)), input_(input) {}

  bool Write(const ScreenPage& page) override {
    if (!Start()) return false;
    if (!file_.Write(HtmlSection(page), error_)) return Fail();
    WarnIfCut(page, path_);
    return true;
  }
  bool Finish() override {
    if (!started_) {
      if (!Start()) return false;
      if (!file_.Write(HtmlNoBoards(), error_)) return Fail();
    }
    if (!file_.Write(HtmlEnd(), error_) || !file_.Commit(error_)) return Fail();
    return true;
  }

 private:
  bool Start() {
    if (started_) return true;
    started_ = true;
    if (input_ && IdOfPath(path_) == input_) {
      Complain("cannot write " + path_ + ": it is the display file being shown");
      return false;
    }
    if (!file_.Create(path_, error_) || !file_.Write(HtmlStart(), error_)) return Fail();
    return true;
  }
  bool Fail() {
    Complain("cannot write " + path_ + ": " + error_.Text());
    return false;
  }

  std::string path_;
  std::optional<FileId> input_;
  UserFileError error_;
  bool started_ = false;
  PublishedFile file_;
};

// Reads `input` piece by piece into `output`. A file that holds nothing to show, no cell,
// line end or page start, gets a note on standard error when `note_nothing` says so: a
// person looking at it on the terminal does, a job publishing its pages does not (an
// empty bulletin, with no board to list, is no failure).
template <typename Output>
int Show(InputFile& input, const std::string& name, Output& output, bool note_nothing) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  std::string piece(kPieceSize, '\0');
  bool anything = false;
  auto take = [&] {
    for (const Token& token : tokens) anything = anything || token.kind != Token::Kind::kColour;
    return output.Take(tokens);
  };
  while (true) {
    UserFileError error;
    const std::optional<std::size_t> got = input.Read(piece.data(), piece.size(), error);
    if (!got) {
      Complain("cannot read " + name + ": " + error.Text());
      return kExitFailure;
    }
    if (*got == 0) break;
    tokens.clear();
    decoder.Feed(std::string_view(piece.data(), *got), tokens);
    if (!take()) return kExitFailure;
  }
  tokens.clear();
  decoder.Finish(tokens);
  if (!take() || !output.Finish()) return kExitFailure;
  if (!anything && note_nothing) Complain(name + " holds nothing to show");
  return 0;
}

bool UseColours(ViewOptions::Colour colour) {
  switch (colour) {
    case ViewOptions::Colour::kAlways:
      return true;
    case ViewOptions::Colour::kNever:
      return false;
    case ViewOptions::Colour::kAuto:
      break;
  }
  // Anyone who sets NO_COLOR to something wants no colours, whatever the value.
  const char* no_colour = std::getenv("NO_COLOR");
  return (no_colour == nullptr || *no_colour == '\0') && StandardOutputTakesColours();
}

}  // namespace

int RunView(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<ViewOptions> options = ParseOptions(args, error);
  if (!options) {
    Complain(error);
    WriteText(kStandardError, std::string(kUsage) + "\n");
    return kExitUsage;
  }
  if (options->help) {
    return WriteText(kStandardOutput, HelpText(CanRenderPng())) ? 0 : kExitFailure;
  }
  if (options->version) return WriteText(kStandardOutput, VersionText()) ? 0 : kExitFailure;
  if (options->output == ViewOptions::Output::kPng && !CanRenderPng()) {
    Complain("--png is not available: " + std::string(WhyNoPng()));
    return kExitFailure;
  }

  UserFileError open_error;
  std::optional<InputFile> input = InputFile::Open(options->file, open_error);
  if (!input) {
    Complain("cannot open " + options->file + ": " + open_error.Text());
    return kExitFailure;
  }
  switch (options->output) {
    case ViewOptions::Output::kTerminal: {
      TerminalOutput output(UseColours(options->colour));
      return Show(*input, options->file, output, true);
    }
    case ViewOptions::Output::kPng:
    case ViewOptions::Output::kAns: {
      PageFiles files(options->output == ViewOptions::Output::kPng ? PageFiles::Kind::kPng
                                                                   : PageFiles::Kind::kAns,
                      options->target, input->Id());
      PageOutput output(files);
      return Show(*input, options->file, output, false);
    }
    case ViewOptions::Output::kHtml: {
      HtmlFile file(options->target, input->Id());
      PageOutput output(file);
      return Show(*input, options->file, output, false);
    }
  }
  return kExitFailure;
}

}  // namespace pelmar::view
