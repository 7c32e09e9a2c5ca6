/*
 * Turns names in code page 437 and texts in UTF-8 into the UTF-16 of the Windows wide calls, and
 * back. Names go byte by byte through one table of the 128 upper codes, which both directions
 * share and which is built from the UTF-8 form of each code; ASCII bypasses it. Texts go through
 * the system's own converter instead. The device name test works on plain bytes and needs neither.
 */
#include "host/wide_text_win32.h"

#include <windows.h>

#include <array>
#include <unordered_map>

#include "text/cp437.h"

namespace pelmar {
namespace {

// The one character of the UTF-8 `utf8` (code page 437 has none beyond U+FFFF).
wchar_t DecodeOne(std::string_view utf8) {
  // The mask drops the sign bits that a negative char spreads when it is widened.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(utf8[i]) & 0xFFu; };
  if (utf8.size() == 1) return static_cast<wchar_t>(byte(0));
  // The bytes C3 A9 give 0x03 << 6 | 0x29, which is 0xE9.
  if (utf8.size() == 2) return static_cast<wchar_t>(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu));
  return static_cast<wchar_t>(((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) |
                              (byte(2) & 0x3Fu));
}

// The UTF-16 character of every byte from 0x80 up, and the way back.
struct Table {
  std::array<wchar_t, 128> wide{};
  std::unordered_map<wchar_t, char> narrow;
  Table() {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const wchar_t c = DecodeOne(Cp437ToUtf8(static_cast<unsigned char>(byte)));
      wide[byte - 0x80] = c;
      narrow.emplace(c, static_cast<char>(byte));
    }
  }
};

// Built at the first call that meets a character beyond ASCII, then kept for the rest of the
// process.
const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

std::wstring WideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    wide += byte < 0x80 ? static_cast<wchar_t>(byte) : TheTable().wide[byte - 0x80];
  }
  return wide;
}

std::string NarrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (wchar_t c : name) {
    if (c < 0x80) {
      narrow += static_cast<char>(c);
      continue;
    }
    const auto found = TheTable().narrow.find(c);
    narrow += found == TheTable().narrow.end() ? '?' : found->second;
  }
  return narrow;
}

std::wstring WideText(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second fills the string. An empty text has returned
  // before this, since the converter takes a length of 0 as an error.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8Text(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

bool IsDeviceName(std::string_view entry) {
  // "com1 .txt" is cut at its first dot to "com1 ", then loses the blank and becomes "COM1", a
  // device.
  std::string base(entry.substr(0, entry.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (base == "CON" || base == "NUL" || base == "AUX" || base == "PRN") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace pelmar
