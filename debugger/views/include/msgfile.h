// The command hint file "QOV.MSG": one-line descriptions of the main window's commands, records of
// 80 bytes of which a hint is the first 78 characters. A command id finds its record through the
// table of id groups (a group's base record plus the id's place in the group's list). The file is
// read only beside the program (the folder of the running executable), never from the current
// folder.
#pragma once

#include <string>

namespace MsgFile {
// Opens the hint file in a folder ("QOV.MSG", else "qov.msg"); false when neither opens (every
// hint then answers false). Open() takes the folder of the running executable.
bool Open();
bool OpenIn(const std::string& folder);
void Close();
bool IsOpen();
// The record of a command id (-1: no hint for it: below 100 or not in its group's list).
int RecordOf(unsigned id);
// The hint of a command id, at most 78 characters (cut at a NUL of the record); false when the
// file is not open, the id has no record or the record is past the file's end.
bool GetHint(unsigned id, std::string* text);
}  // namespace MsgFile
