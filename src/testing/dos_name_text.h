// Test support: a name after the DOS rules written back as text, for tables of names.
#ifndef PELMAR_TESTING_DOS_NAME_TEXT_H_
#define PELMAR_TESTING_DOS_NAME_TEXT_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "files/file_name.h"

namespace pelmar::testing {

// `name` after the DOS rules, written back with "\" separators after its drive
// ("D:\LISTS\B.LST") or share ("\\server\share\B.LST"), if it has one of its own; or
// "error: " and the error text, on a host with `drives`.
inline std::string DosNameText(std::string_view name, const HostDrives& drives) {
  try {
    const DosPath path = ParseDosName(name, FileRole::kBoardList, drives);
    std::string text;
    if (!path.server.empty()) text = "\\\\" + path.server + "\\" + path.share;
    if (path.drive != 0) text = std::string(1, path.drive) + ":";
    if (path.absolute) text += "\\";
    for (std::size_t i = 0; i < path.components.size(); ++i) {
      if (i > 0) text += '\\';
      text += path.components[i];
    }
    return text;
  } catch (const RunError& error) {
    EXPECT_EQ(error.place.op, FileOp::kName) << name;
    return "error: " + std::string(error.text);
  }
}

// The same on this host.
inline std::string DosNameText(std::string_view name) {
  return DosNameText(name, DrivesOfHost(name));
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_DOS_NAME_TEXT_H_
