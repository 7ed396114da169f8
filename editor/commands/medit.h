// The macro organizer "Spellsmith": a modeless window listing the macros of the macro manager in
// their display order, in which the user moves a macro up or down, puts it in or out of the macro
// menu, edits it in the scripting kit's debugger, renames, clones and deletes it. At most one is
// open; the macro manager makes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "namedlg.h"

class cMacroManager;
class cMacroScript;

// One line of the organizer's list.
struct sMacroListItem {
  uint16_t id = 0;
  bool inMenu = false;
  std::string name;
  std::string fileName;
  std::string display;
  cMacroScript* script = nullptr;
};

// The organizer's copy of the manager's macro list: line i is the macro at position first + i of
// the manager's order (first 0 with a default macro, else 1).
class cMacroList {
 public:
  void Build(HWND listBox, cMacroManager* manager);
  void Fill();
  int IndexOf(uint16_t id) const;
  int Count() const { return static_cast<int>(m_items.size()); }
  sMacroListItem* Item(int line);
  bool IsDefault(int line) const;
  // Swaps the line with its neighbour (-1 up, +1 down) in the list and in the manager's order.
  bool Move(int line, int step);
  void Append(const sMacroListItem& item) { m_items.push_back(item); }
  void Remove(int line);
  std::vector<sMacroNames> Names() const;

 private:
  HWND m_list = nullptr;
  cMacroManager* m_manager = nullptr;
  int m_first = 1;
  std::vector<sMacroListItem> m_items;  // in display order
};

class cMacroOrganizer {
 public:
  // Makes and shows the window, the macro `initialId` selected (0: the first line).
  cMacroOrganizer(uint16_t initialId, cMacroManager* manager);
  ~cMacroOrganizer();
  cMacroOrganizer(const cMacroOrganizer&) = delete;
  cMacroOrganizer& operator=(const cMacroOrganizer&) = delete;
  HWND Window() const { return m_hwnd; }
  int Current() const { return m_current; }
  const cMacroList& List() const { return m_list; }

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit();
  void ShowDetails(int line);
  void EnableButtons(bool on);
  void OnSelect();
  void OnScroll(int code);
  void OnPutInMenu();
  void OnEdit();
  void OnRename();
  void OnClone();
  void OnDelete();
  void SelectCurrent();

  HWND m_hwnd = nullptr;
  cMacroList m_list;
  int m_current = -1;
  bool m_busy = false;
  bool m_windowGone = false;
  uint16_t m_initialId;
  cMacroManager* m_manager;
  HWND m_previousFocus;
};
