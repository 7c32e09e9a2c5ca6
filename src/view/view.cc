#include "view/view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "view/ansi_pages.h"
#include "view/display_decoder.h"
#include "view/png_render.h"
#include "view/terminal_encoder.h"
#include "view/view_options.h"

namespace pelmar::view {
namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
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
    return Write();
  }
  bool Finish() {
    text_.clear();
    encoder_.Finish(text_);
    return Write();
  }

 private:
  bool Write() {
    if (WriteAll(STDOUT_FILENO, text_)) return true;
    Complain("cannot write to standard output: " + ErrnoText());
    return false;
  }

  TerminalEncoder encoder_;
  std::string text_;
};

// Draws each page, as soon as it is complete, into FOLDER/page-NN.png and names the file on
// standard output.
class PngOutput {
 public:
  PngOutput(std::string folder, std::string file)
      : folder_(std::move(folder)), file_(std::move(file)) {}

  bool Take(const std::vector<Token>& tokens) {
    for (const Token& token : tokens) {
      if (std::optional<AnsiPage> page = builder_.Add(token)) {
        if (!Write(*page)) return false;
      }
    }
    return true;
  }
  bool Finish() {
    if (std::optional<AnsiPage> page = builder_.Finish()) return Write(*page);
    if (pages_ == 0) Complain(file_ + " holds nothing to show; no image written");
    return true;
  }

 private:
  bool Write(const AnsiPage& page) {
    std::string number = std::to_string(page.number);
    if (number.size() < 2) number.insert(0, "0");
    const std::string path = folder_ + "/page-" + number + ".png";
    std::string png;
    std::string error;
    if (!RenderPng(page.ansi, png, error)) {
      Complain("cannot draw page " + std::to_string(page.number) + ": " + error);
      return false;
    }
    FileDescriptor out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0 || !WriteAll(out.get(), png) || !out.Close()) {
      Complain("cannot write " + path + ": " + ErrnoText());
      return false;
    }
    ++pages_;
    if (page.cut) {
      Complain("page " + std::to_string(page.number) + " has more than " +
               std::to_string(kMaxPageRows) + " rows; " + path + " shows the first " +
               std::to_string(kMaxPageRows));
    }
    if (!WriteAll(STDOUT_FILENO, path + "\n")) {
      Complain("cannot write to standard output: " + ErrnoText());
      return false;
    }
    return true;
  }

  std::string folder_;
  std::string file_;
  AnsiPageBuilder builder_;
  int pages_ = 0;
};

// Reads `input` piece by piece into `output`.
template <typename Output>
int Show(int input, const std::string& name, Output& output) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  std::string piece(kPieceSize, '\0');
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
    if (!output.Take(tokens)) return kExitFailure;
  }
  tokens.clear();
  decoder.Finish(tokens);
  if (!output.Take(tokens) || !output.Finish()) return kExitFailure;
  return 0;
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
  const bool png = options->output == ViewOptions::Output::kPng;
  if (png && !CanRenderPng()) {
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
  if (png) {
    if (mkdir(options->png_folder.c_str(), 0777) != 0 && errno != EEXIST) {
      Complain("cannot make the folder " + options->png_folder + ": " + ErrnoText());
      return kExitFailure;
    }
    PngOutput output(options->png_folder, options->file);
    return Show(input.get(), options->file, output);
  }
  TerminalOutput output(options->output == ViewOptions::Output::kTerminal);
  return Show(input.get(), options->file, output);
}

}  // namespace pelmar::view
