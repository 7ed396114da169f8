// The file list's context menu (menu 120 of the library's resources) and the commands on the
// selected files it carries: compile, preprocess (with the remembered choices of its dialog),
// disassemble, precompile, remove, the read-only attribute (the editor is told of each file), the
// kinds of files not to show and the settings. The project frame owns the menu and hands the
// commands back here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct iUnknown;

namespace prjwin {

class FileView;

// Private messages to the main window, lParam the file name.
constexpr UINT kMsgProjectSettings = 0x810, kMsgBuildFile = 0x811, kMsgDisassembleFile = 0x815, kMsgPreprocessFile = 0x816,
               kMsgPrecompileFile = 0x817;

// The names of the selected rows, first to last.
PFAPI std::vector<std::string> SelectedFiles(const FileView& view);
// A right click at `screen` on the list: an unselected row under the point is selected first (a
// selected one keeps the whole selection); the menu then opens at the point, owned by `owner`.
PFAPI void ShowFileListMenu(FileView& view, HWND owner, POINT screen);
// The states of the file-list commands in `popup`.
PFAPI void UpdateFileListMenu(const FileView& view, HMENU popup);
// Carries out a file-list command (false for other commands). `main` gets the private messages;
// `editor` (the editor's command interface, or null) hears of attribute changes.
PFAPI bool FileListCommand(FileView& view, UINT id, HWND main, iUnknown* editor);
// The preprocess dialog's remembered choices (no line directives, keep comments).
PFAPI void PreprocessChoices(int& noLines, int& keepComments);

}  // namespace prjwin
