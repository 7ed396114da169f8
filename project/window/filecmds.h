// Commands of the file list on the selected files that need no window: the read-only attribute
// with its menu states, and the name check of the "New Sub-Project" dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace filecmds {

// The menu state of "Read &Only" (32805) and "Read/&Write" (32806) for a selection: a command is
// checked and disabled when a selected file that exists already has that attribute state.
struct AttributeStates {
  bool readOnlyChecked = false, readOnlyEnabled = true;
  bool readWriteChecked = false, readWriteEnabled = true;
};
PFAPI AttributeStates AttributeMenuStates(const std::vector<std::string>& files);

// Sets (readOnly) or clears the read-only attribute of every selected file that exists and tells
// the editor of each (`notify` gets the file name); answers how many files were changed.
PFAPI int SetReadOnly(const std::vector<std::string>& files, bool readOnly, const std::function<void(const std::string&)>& notify);

// The sub-project dialog's check of the chosen name: a name whose extension is not "PRJ" (letter
// case aside) is refused with a message and the dialog stays open (true); a name without an
// extension gets the default ".prj" first. `chosen` receives the accepted name.
PFAPI bool SubProjectNameRefused(const std::string& typed, std::string& chosen);

}  // namespace filecmds
