#include "view/view.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_name.h"
#include "files/file_replacement.h"
#include "files/run_files.h"
#include "host/host_file.h"
#include "host/process.h"
#include "host/run_error.h"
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

// Why a file call failed, as a person at the command line reads it: the host's own text
// where a host call failed, else what the file rules refused.
std::string Reason(const RunError& error) {
  if (error.host_error != 0) return HostErrorMessage(error.host_error);
  if (error.text == error_text::kAccessError) return "it is a folder";
  if (error.text == error_text::kDeviceUnavailable) return "it is not a regular file";
  if (error.text == error_text::kFileAlreadyOpen) return "it is the display file being shown";
  if (error.text == error_text::kPathNotFound) return "a folder on its way is not there";
  if (error.text == error_text::kPermissionDenied) {
    return error.place.op == FileOp::kLock
               ? "another program is writing it"
               : "it is reached through a symbolic link that another user could have made";
  }
  return std::string(error.text.view());
}

// The roles of pelmar-view's files among the file rules' roles: the display file it reads,
// and the files it writes.
constexpr FileRole kInput = FileRole::kDisplayFile;
constexpr FileRole kOutput = FileRole::kNone;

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
// as a copy beside the old one first, and all are put in place at the end, so that a
// failure leaves the old pages as they were; then the old pages beyond the new last one are
// removed. The folder is made when the first page is complete, so a file with nothing to
// show makes none, but still empties an existing one of its pages. The folder is found once,
// through the file rules' walk, and every page is written and removed relative to it.
class PageFiles : public PageWriter {
 public:
  enum class Kind { kPng, kAns };
  // `input` is the display file being read, which is never written or removed as a page.
  PageFiles(Kind kind, RunFiles& files, std::string folder, FileId input)
      : extension_(kind == Kind::kPng ? ".png" : ".ans"),
        kind_(kind),
        files_(files),
        folder_name_(std::move(folder)),
        input_(input) {}

  bool Write(const ScreenPage& page) override {
    const std::string name = PageName(page.number, extension_);
    const std::string path = JoinPath(folder_name_, name);
    if (!folder_) {
      try {
        const HostLocation at = files_.LocateHostPath(folder_name_, kOutput, LastLink::kFollow);
        at.folder.MakeFolder(at.entry).OrThrow(kOutput, FileOp::kOpen);
        try {
          folder_ = Enter(at);
        } catch (const RunError& error) {
          Complain("cannot write " + path + ": " + Reason(error));
          return false;
        }
      } catch (const RunError& error) {
        Complain("cannot make the folder " + folder_name_ + ": " + Reason(error));
        return false;
      }
    }
    const AnsiArt art = ToAnsiArt(page);
    std::string bytes;
    if (kind_ == Kind::kAns) {
      bytes = AnsiArtFile(art, page.number, date_);
    } else if (std::string error; !RenderPng(art.text, bytes, error)) {
      Complain("cannot draw page " + std::to_string(page.number) + ": " + error);
      return false;
    }
    try {
      auto replacement = std::make_unique<FileReplacement>(
          files_, LocateHostPath(*folder_, name, kOutput, LastLink::kFollow), kOutput);
      HostFile file = replacement->TakeFile();
      file.Write(bytes.data(), bytes.size());
      file.Close();
      pages_.emplace_back(path, std::move(replacement));
    } catch (const RunError& error) {
      Complain("cannot write " + path + ": " + Reason(error));
      return false;
    }
    WarnIfCut(page, path);
    return true;
  }

  bool Finish() override {
    for (auto& [path, page] : pages_) {
      try {
        page->Commit();
      } catch (const RunError& error) {
        Complain("cannot write " + path + ": " + Reason(error));
        return false;
      }
    }
    return RemoveOldPages(static_cast<int>(pages_.size()));
  }

 private:
  // The folder at `at`, which must be one.
  static HostFolder Enter(const HostLocation& at) {
    FolderStep step = at.folder.Enter(at.entry).OrThrow(kOutput, FileOp::kOpen);
    // A link put there since the walk followed what was there is not followed now.
    if (!step.folder) throw RunError{error_text::kPermissionDenied, {kOutput, FileOp::kOpen}};
    return std::move(*step.folder);
  }

  // Removes the regular files named as pages after `count` from the folder, if there is one.
  bool RemoveOldPages(int count) {
    try {
      if (!folder_) {
        const HostLocation at = files_.LocateHostPath(folder_name_, kOutput, LastLink::kFollow);
        if (at.folder.Look(at.entry).OrThrow(kOutput, FileOp::kOpen).kind ==
            PathInfo::Kind::kMissing) {
          return true;
        }
        folder_ = Enter(at);
      }
      for (const std::string& name : folder_->List().OrThrow(kOutput, FileOp::kRead)) {
        const std::optional<int> number = PageNumber(name, extension_);
        if (!number || *number <= count) continue;
        const PathInfo page = folder_->Look(name).OrThrow(kOutput, FileOp::kRead);
        if (page.kind != PathInfo::Kind::kRegular || page.id == input_) continue;
        if (const HostResult<void> removed = folder_->Remove(name); !removed) {
          Complain("cannot remove the old page " + JoinPath(folder_name_, name) + ": " +
                   HostErrorMessage(removed.error()));
          return false;
        }
      }
    } catch (const RunError& error) {
      Complain("cannot read the folder " + folder_name_ + ": " + Reason(error));
      return false;
    }
    return true;
  }

  std::string_view extension_;
  Kind kind_;
  RunFiles& files_;
  std::string folder_name_;
  FileId input_;
  std::string date_ = LocalDate();
  std::optional<HostFolder> folder_;  // once found; the pages below borrow it
  // Written, not yet in place.
  std::vector<std::pair<std::string, std::unique_ptr<FileReplacement>>> pages_;
};

// Writes the pages into one web page as each is complete, as a copy that is put in place at
// the end. A file with nothing to show gives a page that says no board is listed, so that
// the web never keeps showing the boards of an older bulletin.
class HtmlFile : public PageWriter {
 public:
  HtmlFile(RunFiles& files, std::string path) : files_(files), path_(std::move(path)) {}

  bool Write(const ScreenPage& page) override {
    if (!Start()) return false;
    if (!Put(HtmlSection(page))) return false;
    WarnIfCut(page, path_);
    return true;
  }
  bool Finish() override {
    if (!started_) {
      if (!Start() || !Put(HtmlNoBoards())) return false;
    }
    if (!Put(HtmlEnd())) return false;
    try {
      file_->Close();
      replacement_->Commit();
    } catch (const RunError& error) {
      return Fail(error);
    }
    return true;
  }

 private:
  bool Start() {
    if (started_) return true;
    started_ = true;
    try {
      // The display file being read is one the files know: it is never replaced.
      replacement_.emplace(files_, files_.LocateHostPath(path_, kOutput, LastLink::kFollow),
                           kOutput);
      file_.emplace(replacement_->TakeFile());
    } catch (const RunError& error) {
      return Fail(error);
    }
    return Put(HtmlStart());
  }
  bool Put(std::string_view bytes) {
    try {
      file_->Write(bytes.data(), bytes.size());
    } catch (const RunError& error) {
      return Fail(error);
    }
    return true;
  }
  bool Fail(const RunError& error) {
    Complain("cannot write " + path_ + ": " + Reason(error));
    return false;
  }

  RunFiles& files_;
  std::string path_;
  bool started_ = false;
  std::optional<FileReplacement> replacement_;
  std::optional<HostFile> file_;  // closed before the replacement goes
};

// Reads `input` piece by piece into `output`. A file that holds nothing to show, no cell,
// line end or page start, gets a note on standard error when `note_nothing` says so: a
// person looking at it on the terminal does, a job publishing its pages does not (an
// empty bulletin, with no board to list, is no failure).
template <typename Output>
int Show(HostFile& input, const std::string& name, Output& output, bool note_nothing) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  std::string piece(kPieceSize, '\0');
  bool anything = false;
  auto take = [&] {
    for (const Token& token : tokens) anything = anything || token.kind != Token::Kind::kColour;
    return output.Take(tokens);
  };
  while (true) {
    std::size_t got = 0;
    try {
      got = input.Read(piece.data(), piece.size());
    } catch (const RunError& error) {
      Complain("cannot read " + name + ": " + Reason(error));
      return kExitFailure;
    }
    if (got == 0) break;
    tokens.clear();
    decoder.Feed(std::string_view(piece.data(), got), tokens);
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

  // The paths are as typed, and the files are found, read and written by the file rules a
  // run follows: relative to open folders, a link followed only where nobody but the
  // program's user or root could have made it, the display file refused unless a regular
  // file, and every page and the web page replaced whole.
  UseUtf8HostNames();
  AllowMostOpenFiles();
  std::optional<RunFiles> files;
  std::optional<HostFile> input;
  try {
    files.emplace();
  } catch (const RunError& failure) {
    Complain("cannot open the current folder: " + Reason(failure));
    return kExitFailure;
  }
  try {
    input.emplace(files->OpenHostInput(options->file, kInput));
  } catch (const RunError& failure) {
    Complain("cannot open " + options->file + ": " + Reason(failure));
    return kExitFailure;
  }
  switch (options->output) {
    case ViewOptions::Output::kTerminal: {
      TerminalOutput output(UseColours(options->colour));
      return Show(*input, options->file, output, true);
    }
    case ViewOptions::Output::kPng:
    case ViewOptions::Output::kAns: {
      PageFiles pages(options->output == ViewOptions::Output::kPng ? PageFiles::Kind::kPng
                                                                   : PageFiles::Kind::kAns,
                      *files, options->target, input->Id());
      PageOutput output(pages);
      return Show(*input, options->file, output, false);
    }
    case ViewOptions::Output::kHtml: {
      HtmlFile page(*files, options->target);
      PageOutput output(page);
      return Show(*input, options->file, output, false);
    }
  }
  return kExitFailure;
}

}  // namespace pelmar::view
