#include "view/view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/write_all.h"
#include "view/ansi_pages.h"
#include "view/display_decoder.h"
#include "view/html_page.h"
#include "view/png_render.h"
#include "view/published_file.h"
#include "view/screen_pages.h"
#include "view/terminal_encoder.h"
#include "view/view_options.h"

namespace pelmar::view {
namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::string ErrnoText() { return std::strerror(errno); }

// One line on standard error. Nothing is left to do if even that fails.
void Complain(std::string_view text) {
  std::string line = "pelmar-view: ";
  line += text;
  line += '\n';
  WriteAll(STDERR_FILENO, line);
}

bool TellStandardOutput(std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) return true;
  Complain("cannot write to standard output: " + ErrnoText());
  return false;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, to learn whether the last writes reached the file.
  bool Close() { return close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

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

// The day of the run as CCYYMMDD, in local time.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[16] = "00000000";
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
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

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
  PageFiles(Kind kind, std::string folder, int input)
      : extension_(kind == Kind::kPng ? ".png" : ".ans"),
        kind_(kind),
        folder_(std::move(folder)),
        input_(input) {}

  bool Write(const ScreenPage& page) override {
    if (!folder_made_) {
      if (mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
        Complain("cannot make the folder " + folder_ + ": " + ErrnoText());
        return false;
      }
      folder_made_ = true;
    }
    const std::string path = folder_ + "/" + PageName(page.number, extension_);
    const AnsiArt art = ToAnsiArt(page);
    std::string bytes;
    if (kind_ == Kind::kAns) {
      bytes = AnsiArtFile(art, page.number, date_);
    } else if (std::string error; !RenderPng(art.text, bytes, error)) {
      Complain("cannot draw page " + std::to_string(page.number) + ": " + error);
      return false;
    }
    PublishedFile file;
    if (!file.Create(path) || !file.Write(bytes) || !file.Close()) {
      Complain("cannot write " + path + ": " + PublishError(errno));
      return false;
    }
    pages_.emplace_back(path, std::move(file));
    WarnIfCut(page, path);
    return true;
  }

  bool Finish() override {
    for (auto& [path, file] : pages_) {
      if (!file.Commit()) {
        Complain("cannot write " + path + ": " + PublishError(errno));
        return false;
      }
    }
    return RemoveOldPages(static_cast<int>(pages_.size()));
  }

 private:
  // Removes the regular files named as pages after `count` from the folder, if there is one.
  bool RemoveOldPages(int count) {
    DIR* folder = opendir(folder_.c_str());
    if (folder == nullptr) {
      if (errno == ENOENT && !folder_made_) return true;
      Complain("cannot read the folder " + folder_ + ": " + ErrnoText());
      return false;
    }
    std::vector<std::string> old;
    while (const dirent* entry = readdir(folder)) {
      const std::optional<int> number = PageNumber(entry->d_name, extension_);
      if (number && *number > count) old.push_back(folder_ + "/" + entry->d_name);
    }
    closedir(folder);
    struct stat input;
    const bool input_known = fstat(input_, &input) == 0;
    for (const std::string& path : old) {
      struct stat info;
      if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
          (input_known && SameFile(info, input))) {
        continue;
      }
      if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        Complain("cannot remove the old page " + path + ": " + ErrnoText());
        return false;
      }
    }
    return true;
  }

  std::string_view extension_;
  Kind kind_;
  std::string folder_;
  int input_;
  std::string date_ = Today();
  bool folder_made_ = false;
  std::vector<std::pair<std::string, PublishedFile>> pages_;  // written, not yet in place
};

// Writes the pages into one web page as each is complete, under a temporary name that is
// put in place at the end. A file with nothing to show gives a page that says no board is
// listed, so that the web never keeps showing the boards of an older bulletin.
class HtmlFile : public PageWriter {
 public:
  // `input` is the display file being read, which must not be replaced by the page.
  HtmlFile(std::string path, int input) : path_(std::move(path)), input_(input) {}

  bool Write(const ScreenPage& page) override {
    if (!Start()) return false;
    if (!file_.Write(HtmlSection(page))) return Fail();
    WarnIfCut(page, path_);
    return true;
  }
  bool Finish() override {
    if (!started_) {
      if (!Start()) return false;
      if (!file_.Write(HtmlNoBoards())) return Fail();
    }
    if (!file_.Write(HtmlEnd()) || !file_.Commit()) return Fail();
    return true;
  }

 private:
  bool Start() {
    if (started_) return true;
    started_ = true;
    struct stat target;
    struct stat source;
    if (stat(path_.c_str(), &target) == 0 && fstat(input_, &source) == 0 &&
        SameFile(target, source)) {
      Complain("cannot write " + path_ + ": it is the display file being shown");
      return false;
    }
    if (!file_.Create(path_) || !file_.Write(HtmlStart())) return Fail();
    return true;
  }
  bool Fail() {
    Complain("cannot write " + path_ + ": " + PublishError(errno));
    return false;
  }

  std::string path_;
  int input_;
  bool started_ = false;
  PublishedFile file_;
};

// Reads `input` piece by piece into `output`. A file that holds nothing to show, no cell,
// line end or page start, gets a note on standard error when `note_nothing` says so: a
// person looking at it on the terminal does, a job publishing its pages does not (an
// empty bulletin, with no board to list, is no failure).
template <typename Output>
int Show(int input, const std::string& name, Output& output, bool note_nothing) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  std::string piece(kPieceSize, '\0');
  bool anything = false;
  auto take = [&] {
    for (const Token& token : tokens) anything = anything || token.kind != Token::Kind::kColour;
    return output.Take(tokens);
  };
  while (true) {
    const ssize_t got = read(input, piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      Complain("cannot read " + name + ": " + ErrnoText());
      return kExitFailure;
    }
    if (got == 0) break;
    tokens.clear();
    decoder.Feed(std::string_view(piece.data(), static_cast<std::size_t>(got)), tokens);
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
  return isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

int RunView(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<ViewOptions> options = ParseOptions(args, error);
  if (!options) {
    Complain(error);
    WriteAll(STDERR_FILENO, std::string(kUsage) + "\n");
    return kExitUsage;
  }
  if (options->help) {
    return WriteAll(STDOUT_FILENO, HelpText(CanRenderPng())) ? 0 : kExitFailure;
  }
  if (options->version) return WriteAll(STDOUT_FILENO, VersionText()) ? 0 : kExitFailure;
  if (options->output == ViewOptions::Output::kPng && !CanRenderPng()) {
    Complain(
        "--png is not available: this pelmar-view was built without libansilove; install "
        "libansilove-dev and build it again");
    return kExitFailure;
  }

  FileDescriptor input(open(options->file.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.get() < 0) {
    Complain("cannot open " + options->file + ": " + ErrnoText());
    return kExitFailure;
  }
  switch (options->output) {
    case ViewOptions::Output::kTerminal: {
      TerminalOutput output(UseColours(options->colour));
      return Show(input.get(), options->file, output, true);
    }
    case ViewOptions::Output::kPng:
    case ViewOptions::Output::kAns: {
      PageFiles files(options->output == ViewOptions::Output::kPng ? PageFiles::Kind::kPng
                                                                   : PageFiles::Kind::kAns,
                      options->target, input.get());
      PageOutput output(files);
      return Show(input.get(), options->file, output, false);
    }
    case ViewOptions::Output::kHtml: {
      HtmlFile file(options->target, input.get());
      PageOutput output(file);
      return Show(input.get(), options->file, output, false);
    }
  }
  return kExitFailure;
}

}  // namespace pelmar::view
