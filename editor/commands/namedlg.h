// The macro name dialog "Rename/Clone Script": a macro's menu name and file name, offered from
// the names in use, OK only for a usable pair, ".mac" added to a bare file name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The macros as the organizer lists them: menu name and file name, in display order.
struct sMacroNames {
  std::string name;
  std::string fileName;
};

// The checks of the organizer's macro list.
bool MacroNameTaken(const std::vector<sMacroNames>& macros, const std::string& name);
bool MacroFileNameTaken(const std::vector<sMacroNames>& macros, const std::string& fileName);
bool MacroFileNameValid(const std::string& fileName);
// A bare file name gets ".mac"; names with any of " #%;/\" stay as typed.
std::string NormaliseMacroFileName(const std::string& fileName);

class cMacroNameDialog {
 public:
  // `index`: the macro being renamed, or -1 to clone.
  cMacroNameDialog(HWND parent, int index, const std::vector<sMacroNames>* macros, bool clone);
  // 1 for OK; the chosen names are then set (both empty after Cancel).
  INT_PTR DoModal();
  const std::string& MenuName() const { return m_name; }
  const std::string& FileName() const { return m_fileName; }

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit(HWND dlg);
  void OnEdited(HWND dlg, int control);
  void OnOk(HWND dlg);

  HWND m_parent;
  int m_index;
  const std::vector<sMacroNames>* m_macros;
  bool m_clone;
  bool m_nameOk = false;
  bool m_fileOk = false;
  std::string m_name;
  std::string m_fileName;
};
