#include "view/display_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmar::view {
namespace {

// Tokens written compactly: a cell as its character, a colour as [1B], a line end as |,
// a page start as #.
std::string Describe(const std::vector<Token>& tokens) {
  std::string text;
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::kCell:
        text += static_cast<char>(token.value);
        break;
      case Token::Kind::kColour: {
        constexpr char kHex[] = "0123456789ABCDEF";
        text += '[';
        text += kHex[token.value >> 4];
        text += kHex[token.value & 0x0F];
        text += ']';
        break;
      }
      case Token::Kind::kLineEnd:
        text += '|';
        break;
      case Token::Kind::kPageStart:
        text += '#';
        break;
    }
  }
  return text;
}

std::vector<Token> Decode(std::string_view bytes, std::size_t piece_size) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
    decoder.Feed(bytes.substr(at, piece_size), tokens);
  }
  decoder.Finish(tokens);
  return tokens;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string tokens;
};

const DecodeCase kDecodeCases[] = {
    {"colour code", "@X1BMidnight", "[1B]Midnight"},
    {"every hexadecimal digit", "@X09@XAF@X7e", "[09][AF][7E]"},
    {"page start line", "@X0F@MOREON@@BREAKON@@CLS@\r\n", "[0F]#|"},
    {"page start with text after it", "@CLS@Hello", "#Hello"},
    {"code not hexadecimal", "@XG1@X1G@X 1", "@XG1@X1G@X 1"},
    {"code cut short by the line end", "@X1\r\nA", "@X1|A"},
    {"code cut short by the end of the file", "ab@X1", "ab@X1"},
    {"lower-case x is no code", "@x1B", "@x1B"},
    {"at sign before a code", "@@X1Bz", "@[1B]z"},
    {"unknown macro", "@MORE@@CLS", "@MORE@@CLS"},
    {"macro cut short by another at sign", "@MOREO@CLS@", "@MOREO#"},
    {"bare at signs", "a@b@@", "a@b@@"},
    {"CR LF", "a\r\nb", "a|b"},
    {"CR alone", "a\rb", "a|b"},
    {"LF alone", "a\nb", "a|b"},
    {"blank lines", "\r\n\r\n\n\r", "||||"},
    {"CR CR LF", "a\r\r\nb", "a||b"},
    {"NUL dropped", std::string("a\0b\0", 4), "ab"},
    {"Ctrl-Z ends the file",
     "a\x1a"
     "b\r\n",
     "a"},
    {"Ctrl-Z after part of a code",
     "@X\x1a"
     "1B",
     "@X"},
    {"bytes above 127 are cells", "\xdb\xdf\x82", "\xdb\xdf\x82"},
};

TEST(DisplayDecoderTest, Tokens) {
  for (const DecodeCase& c : kDecodeCases) {
    EXPECT_EQ(Describe(Decode(c.bytes, c.bytes.size() + 1)), c.tokens) << c.name;
  }
}

// A code cut between two pieces of the file is still one code.
TEST(DisplayDecoderTest, PiecesOfAnySize) {
  for (const DecodeCase& c : kDecodeCases) {
    for (std::size_t piece_size : {1u, 2u, 3u, 5u}) {
      EXPECT_EQ(Describe(Decode(c.bytes, piece_size)), c.tokens)
          << c.name << ", pieces of " << piece_size;
    }
  }
}

TEST(DisplayDecoderTest, ColourValues) {
  std::vector<Token> tokens = Decode("@X1B@X70@XF0", 64);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], (Token{Token::Kind::kColour, 0x1B})) << "@X1B";
  EXPECT_EQ(tokens[1], (Token{Token::Kind::kColour, 0x70})) << "@X70";
  EXPECT_EQ(tokens[2], (Token{Token::Kind::kColour, 0xF0})) << "@XF0";
}

// A line without an end does not wait for one: each piece comes out as it goes in, so a
// file of one huge line needs no more memory than a short one.
TEST(DisplayDecoderTest, LongLineComesOutPieceByPiece) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  decoder.Feed("@X1B", tokens);
  ASSERT_EQ(tokens.size(), 1u);
  const std::string piece(4096, 'A');
  for (int i = 0; i < 256; ++i) {
    tokens.clear();
    decoder.Feed(piece, tokens);
    ASSERT_EQ(tokens.size(), piece.size()) << "piece " << i;
    EXPECT_EQ(tokens.back(), (Token{Token::Kind::kCell, 'A'})) << "piece " << i;
  }
  // Only an unfinished code is held back, and only until the next byte settles it.
  tokens.clear();
  decoder.Feed("@X1", tokens);
  EXPECT_TRUE(tokens.empty()) << "unfinished code";
  decoder.Feed("F", tokens);
  EXPECT_EQ(Describe(tokens), "[1F]") << "finished code";
}

}  // namespace
}  // namespace pelmar::view
