// The shell's own uses of the common dialogs: the open-file dialog for a program, a file by
// pattern, a spy log or a log, and the colour chooser. Filters are built from the program's string
// table, the directories and the last filter are remembered between calls, the dialogs are
// centred on the main window and hold the environment's other windows disabled while they are
// open, and the common dialogs' error codes become messages.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstddef>
#include <string>

namespace atrium::CommonDlg {

// Dialog kinds of Prepare.
enum Kind { kByPattern = 1, kProgram = 2, kUnused = 3, kSpyLog = 4, kLog = 5, kColour = 6 };

// The string id of a common-dialog error code's message (0: none, as for a plain cancel).
int ErrorStringId(DWORD code);
// The text of string `id` from the program's string table ("" when there is none).
std::string String(int id);
// Shows the message of a common-dialog error code (nothing for codes without one).
void ReportError(DWORD code);
// Shows one of the messages 99 to 104.
void Message(int id);

// The filter of the strings `ids` (ending with 0): each "|"-separated, the separators made NULs.
// False with an empty buffer when a string is missing ("LoadString failed!") or the text does not
// fit in `size` less 2 characters (the message of error 0x1001).
bool BuildFilter(const int* ids, char* out, size_t size);

// Fills the open-file record for kinds 1, 2, 4 and 5 (the path is kind 1's pattern).
void Prepare(int kind, OPENFILENAMEA* record, const char* path);
// Fills the colour record (kind 6); 16 white custom colours unless `custom` is given.
void PrepareColour(CHOOSECOLORA* record, COLORREF initial, COLORREF* custom);

// Asks for a file: which 0 a program, 1 by the pattern in `path`, 2 a spy log, 3 a log. The chosen
// path goes into `path` (at most `maxLength` characters with the NUL). False, with `path`
// unchanged, when cancelled, refused or for another `which`.
bool OpenFileName(size_t maxLength, char* path, int which);

// The remembered state (tests; a new session starts empty).
std::string PatternDirectory();
std::string ProgramDirectory();
DWORD LastFilterIndex();
void Reset();

}  // namespace atrium::CommonDlg
