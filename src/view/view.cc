#include "view/view.h"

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

std::string ErrnoText() { return std::strerror(errno); }

// Writes all of `bytes`; false, with errno set, when the descriptor takes no more.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

// Creates `path` for writing, or empties it; -1 with errno set when that fails.
int CreateFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

// The day of the run as CCYYMMDD, in local time.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[16] = "00000000";
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

// Writes each page into FOLDER/page-NN.png or FOLDER/page-NN.ans and names the file on
// standard output. The folder is made when the first page is complete, so a file with
// nothing to show leaves none behind.
class PageFiles : public PageWriter {
 public:
  enum class Kind { kPng, kAns };
  PageFiles(Kind kind, std::string folder) : kind_(kind), folder_(std::move(folder)) {}

  bool Write(const ScreenPage& page) override {
    if (!folder_made_) {
      if (mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
        Complain("cannot make the folder " + folder_ + ": " + ErrnoText());
        return false;
      }
      folder_made_ = true;
    }
    std::string number = std::to_string(page.number);
    if (number.size() < 2) number.insert(0, "0");
    const std::string path = folder_ + "/page-" + number + (kind_ == Kind::kPng ? ".png" : ".ans");
    const AnsiArt art = ToAnsiArt(page);
    std::string bytes;
    if (kind_ == Kind::kAns) {
      bytes = AnsiArtFile(art, page.number, date_);
    } else if (std::string error; !RenderPng(art.text, bytes, error)) {
      Complain("cannot draw page " + std::to_string(page.number) + ": " + error);
      return false;
    }
    FileDescriptor out(CreateFile(path));
    if (out.get() < 0 || !WriteAll(out.get(), bytes) || !out.Close()) {
      Complain("cannot write " + path + ": " + ErrnoText());
      return false;
    }
    WarnIfCut(page, path);
    return TellStandardOutput(path + "\n");
  }
  bool Finish() override { return true; }

 private:
  Kind kind_;
  std::string folder_;
  std::string date_ = Today();
  bool folder_made_ = false;
};

// Writes the pages into one web page as each is complete, and names it on standard output
// at the end. The file is made when the first page is complete, so a file with nothing
// to show leaves none behind.
class HtmlFile : public PageWriter {
 public:
  // `input` is the display file being read, which must not be emptied to make the page.
  HtmlFile(std::string path, int input) : path_(std::move(path)), input_(input) {}

  bool Write(const ScreenPage& page) override {
    std::string html;
    if (!out_) {
      struct stat target;
      struct stat source;
      if (stat(path_.c_str(), &target) == 0 && fstat(input_, &source) == 0 &&
          target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
        Complain("cannot write " + path_ + ": it is the display file being shown");
        return false;
      }
      out_.emplace(CreateFile(path_));
      if (out_->get() < 0) return Fail();
      html = HtmlStart();
    }
    html += HtmlSection(page);
    if (!WriteAll(out_->get(), html)) return Fail();
    WarnIfCut(page, path_);
    return true;
  }
  bool Finish() override {
    if (!out_) return true;
    if (!WriteAll(out_->get(), HtmlEnd()) || !out_->Close()) return Fail();
    return TellStandardOutput(path_ + "\n");
  }

 private:
  bool Fail() {
    Complain("cannot write " + path_ + ": " + ErrnoText());
    return false;
  }

  std::string path_;
  int input_;
  std::optional<FileDescriptor> out_;
};

// Reads `input` piece by piece into `output`. A file that holds nothing to show, no cell,
// line end or page start, gives the same note whatever the output, and no output at all.
template <typename Output>
int Show(int input, const std::string& name, Output& output) {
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
  if (!anything) Complain(name + " holds nothing to show");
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
      return Show(input.get(), options->file, output);
    }
    case ViewOptions::Output::kPng:
    case ViewOptions::Output::kAns: {
      PageFiles files(options->output == ViewOptions::Output::kPng ? PageFiles::Kind::kPng
                                                                   : PageFiles::Kind::kAns,
                      options->target);
      PageOutput output(files);
      return Show(input.get(), options->file, output);
    }
    case ViewOptions::Output::kHtml: {
      HtmlFile file(options->target, input.get());
      PageOutput output(file);
      return Show(input.get(), options->file, output);
    }
  }
  return kExitFailure;
}

}  // namespace pelmar::view
