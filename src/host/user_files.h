// What pelmar-check and pelmar-view take from the host besides files: their command line,
// the folder pelmar-check is asked to enter, paths joined for the messages, today's date
// and whether standard output takes colours. Their files go through the file rules in
// src/files, as a run's do. In user_files_posix.cc or user_files_win32.cc, whichever the
// build picks.
#ifndef PELMAR_HOST_USER_FILES_H_
#define PELMAR_HOST_USER_FILES_H_

#include <string>
#include <vector>

namespace pelmar {

// The program's arguments after its name, in UTF-8 (on Windows from the wide command
// line, since `argv` holds them in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes `path` (UTF-8, as typed) the current folder. Returns nothing, or the host's own
// text for why it cannot ("No such file or directory", ...). A device, a FIFO or a socket
// (on Windows NUL, CON, COM1 and the like, told by the name) is never entered nor waited
// on: "it is a device, not a folder".
std::string EnterFolder(const std::string& path);

// The path of `name` in the folder `folder`, with the host's separator between them unless
// `folder` already ends with one; `name` alone for an empty folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// Today in local time, as CCYYMMDD.
std::string LocalDate();

// Whether standard output is a terminal that takes colour sequences (on Windows, a console
// with virtual-terminal processing, which is turned on here where it is off).
bool StandardOutputTakesColours();

}  // namespace pelmar

#endif  // PELMAR_HOST_USER_FILES_H_
