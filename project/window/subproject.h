// "&Create Subproject..." of the project window (Insert): the "New Sub-Project" file dialog (names
// must end in ".PRJ"; a name without an extension gets it), a new sub-project file written for a
// name that does not exist yet (or over an existing one when the user says so), and the file
// added to the open project.
#pragma once

#include <windows.h>

#include <string>

namespace prjwin {

constexpr UINT kCmdCreateSubProject = 32824;

// Writes the project file of a new, empty sub-project at `path` (its option and module-definition
// files named after it, no version control, no members). False when it cannot be written.
PFAPI bool WriteSubProjectFile(const std::string& path, int targetType, unsigned long defTime);
// The whole command; `owner` owns the dialog and the questions, `main` gets the New Project command
// when no project is open. Answers true when a sub-project was added.
PFAPI bool CreateSubProject(HWND owner, HWND main);

}  // namespace prjwin
