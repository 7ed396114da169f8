// Help: the help files chosen by edition and Windows version, found along the help directories of
// the compiler INI file "QN.INI", and context help for menu commands, dialogs (by caption and
// tab) and view windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace atrium::Help {

struct Setup {
  bool javaEdition = false, cppEdition = true;
  bool newHelp = true;  // Windows 95, or NT 3.51 and later
  std::string programDir;  // with its trailing backslash
};
// Module body: file names, help directories from QN.INI in the program's directory, help mode off.
void Init(const Setup& setup);
const std::string& MainFile();
const std::vector<std::string>& Directories();
// The file of a Help menu reference command 603..613 ("" for other ids).
std::string ReferenceFile(UINT id);

// The main help file with WinHelpA; "Could not open help file <name>" when it is not found along
// the help directories (as named otherwise). HELP_CONTEXT 0 is the default command; 106, 107 and
// the system menu's commands become 13 on the main window and 17 elsewhere.
bool Show(HWND window, UINT command, ULONG_PTR data, HWND mainWindow);
void ShowReference(HWND window, UINT id, HWND mainWindow);
// The run-time library reference (603) like Show, without the system menu's contexts.
bool ShowFunctions(HWND window, UINT command, ULONG_PTR data, HWND mainWindow);
// F1 in a dialog: the context of its caption (DialogCaption) and current tab, the default command
// for an empty caption; false (no help) for a caption without a context.
bool ForDialog(HWND dialog, bool javaProject, HWND mainWindow);
int ViewContext(int kind);
// The help context of the menu item last selected (0 once a menu closed), which F1 in a menu shows.
void SetMenuItem(DWORD id);
DWORD GetMenuItem();
// The context of a dialog's caption (first 28 characters): 0 when the caption is unknown. `tab`
// is the tabbed dialog's current tab, `innerTab` the option pages' own tab, -1 for none.
int DialogContext(const std::string& caption, int tab, int innerTab, bool javaProject);
// The caption that names a dialog for help: its own, else its parent's, and the grandparent's
// when the parent reads "Parent".
std::string DialogCaption(HWND dialog);

}  // namespace atrium::Help
