// The macro organizer: the modeless window listing the macros (see medit.h).
#include "medit.h"

#include <algorithm>

#include "browapp.h"
#include "dbgutil.h"
#include "ebwscrpt.h"
#include "macroman.h"
#include "pf/module.h"
#include "verbexec.h"

namespace medit_local {

// Runs a modeless window in which the user orders, edits, renames, clones and deletes the macros
// of a cMacroManager. cMacroList holds a copy of the macros' names and flags and fills the list
// box; cMacroOrganizer takes the messages in Proc and passes them to its On methods, which work on
// both the manager and the copy. m_current is the line the buttons act on, -1 when the list is
// empty. The object deletes itself when the user closes the window, or at the end of OnEdit if the
// window went away during an edit, so nothing may touch it afterwards.
constexpr int kList = 101, kName = 102, kFile = 103, kPutInMenu = 105, kDelete = 107, kEdit = 108, kRename = 109;
constexpr int kClone = 111, kOrderBar = 115, kOrderLabel = 116;

int Box(HWND owner, const char* text, UINT type) {
  // With an application object the box goes through it and owner is not used; the plain message
  // box is the fallback, and its null caption makes Windows title it "Error".
  if (cBrowserApp* app = TheBrowserApp()) return app->DoMessageBox(text, type, 0);
  return MessageBoxA(owner, text, nullptr, type);
}

}  // namespace medit_local

// ---- the list ----

void cMacroList::Build(HWND listBox, cMacroManager* manager) {
  m_list = listBox;
  m_manager = manager;
  m_items.clear();
  int count = manager->GetMacroCount();
  // Position 0 of the order is read just when there is a default macro. Without one, a count of 2
  // reads positions 1 and 2. The size test in the loop stops it early if the order is shorter than
  // the count promises.
  m_first = manager->GetDefaultMacro() ? 0 : 1;
  const std::vector<uint16_t>& order = manager->GetMacroOrder();
  for (int i = 0; i < count && static_cast<size_t>(m_first + i) < order.size(); ++i) {
    uint16_t id = order[static_cast<size_t>(m_first + i)];
    cMacroScript* script = manager->FindMacroById(id);
    if (!script) {
      AssertionFailed("No script for a macro", "medmisc", 51);
      continue;
    }
    sMacroListItem item;
    item.id = id;
    item.inMenu = manager->IsInMenu(id);
    item.name = script->GetName();
    item.fileName = script->GetFileName();
    item.display = item.name;
    item.script = script;
    m_items.push_back(item);
  }
}

void cMacroList::Fill() {
  // Clearing the list box also drops its selection, so a caller that refills it has to select the
  // current line again.
  SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(m_list);
  // Text is measured with the list box's own font, since a fresh device context starts with the
  // system font and would give other widths.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(m_list, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  int widest = 0;
  for (const sMacroListItem& item : m_items) {
    SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.display.c_str()));
    SIZE extent{};
    GetTextExtentPoint32A(dc, item.display.c_str(), static_cast<int>(item.display.size()), &extent);
    // One average character is added as a margin: a text 120 wide with an average of 7 asks for
    // 127.
    widest = std::max(widest, static_cast<int>(extent.cx + metrics.tmAveCharWidth));
  }
  SelectObject(dc, old);
  ReleaseDC(m_list, dc);
  // A list box does not work out its scroll width from its strings, so without this call long
  // names could not be scrolled into view.
  SendMessageA(m_list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

int cMacroList::IndexOf(uint16_t id) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].id == id) return static_cast<int>(i);
  return -1;
}

sMacroListItem* cMacroList::Item(int line) {
  return line >= 0 && line < Count() ? &m_items[static_cast<size_t>(line)] : nullptr;
}

bool cMacroList::IsDefault(int line) const {
  // The default macro is known by its exact name alone. Move, ShowDetails, OnRename and OnDelete
  // rely on this test to keep it in place and unchanged.
  return line >= 0 && line < Count() && m_items[static_cast<size_t>(line)].name == "<Default>";
}

bool cMacroList::Move(int line, int step) {
  int other = line + step;
  // Refuses to move the default macro, to move past either end, and to swap with the default
  // macro, which therefore keeps its line. A refused move changes nothing and does not refill the
  // list.
  if (IsDefault(line) || other < 0 || other >= Count() || IsDefault(other)) return false;
  std::swap(m_items[static_cast<size_t>(line)], m_items[static_cast<size_t>(other)]);
  std::vector<uint16_t>& order = m_manager->MutableMacroOrder();
  std::swap(order[static_cast<size_t>(m_first + line)], order[static_cast<size_t>(m_first + other)]);
  Fill();
  return true;
}

void cMacroList::Remove(int line) {
  if (line >= 0 && line < Count()) m_items.erase(m_items.begin() + line);
}

std::vector<sMacroNames> cMacroList::Names() const {
  std::vector<sMacroNames> names;
  // The names are in line order, so a line number also serves as an index into the result;
  // OnRename passes m_current on that footing.
  for (const sMacroListItem& item : m_items) names.push_back({item.name, item.fileName});
  return names;
}

// ---- the window ----

cMacroOrganizer::cMacroOrganizer(uint16_t initialId, cMacroManager* manager)
    : m_initialId(initialId), m_manager(manager), m_previousFocus(GetFocus()) {
  // Macro files added to the folder since the last look join the list.
  m_manager->LoadMacros(nullptr, false, false);
  // Set before the window is created, because OnInit already runs inside CreateDialogParamA.
  m_manager->SetOrganizer(this);
  m_hwnd = CreateDialogParamA(pf::ThisModule(), MAKEINTRESOURCEA(20064), nullptr, &Proc, reinterpret_cast<LPARAM>(this));
  if (m_hwnd) ShowWindow(m_hwnd, SW_SHOW);
}

cMacroOrganizer::~cMacroOrganizer() {
  if (m_hwnd && IsWindow(m_hwnd)) {
    // With the pointer cleared, the WM_NCDESTROY sent by DestroyWindow finds no organizer in Proc
    // and does not delete this object a second time.
    SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
  m_manager->SetOrganizer(nullptr);
  m_manager->SaveModifiedMacros();
}

INT_PTR CALLBACK cMacroOrganizer::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace medit_local;
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    auto* self = reinterpret_cast<cMacroOrganizer*>(lp);
    // CreateDialogParamA has not returned yet, so m_hwnd must be set here for OnInit to reach its
    // controls.
    self->m_hwnd = dlg;
    self->OnInit();
    return TRUE;
  }
  auto* self = reinterpret_cast<cMacroOrganizer*>(GetWindowLongPtrA(dlg, DWLP_USER));
  // Messages that come before WM_INITDIALOG, or after the pointer was cleared, have no organizer
  // and get default handling.
  if (!self) return FALSE;
  switch (msg) {
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lp) == GetDlgItem(dlg, kOrderBar)) self->OnScroll(LOWORD(wp));
      return TRUE;
    case WM_NCDESTROY:
      // The window is gone: the organizer goes with it, unless an edit is still running.
      SetWindowLongPtrA(dlg, DWLP_USER, 0);
      // The null handle tells the destructor that there is no window left to destroy.
      self->m_hwnd = nullptr;
      if (self->m_busy)
        self->m_windowGone = true;
      else
        delete self;
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        // DestroyWindow sends WM_NCDESTROY before it returns, so self may already be deleted here
        // and must not be used again.
        case IDCANCEL: DestroyWindow(dlg); return TRUE;
        case kClone: self->OnClone(); return TRUE;
        case kRename: self->OnRename(); return TRUE;
        case kDelete: self->OnDelete(); return TRUE;
        case kEdit: self->OnEdit(); return TRUE;
        case kPutInMenu: self->OnPutInMenu(); return TRUE;
        case kList:
          if (HIWORD(wp) == LBN_SELCHANGE) self->OnSelect();
          if (HIWORD(wp) == LBN_DBLCLK) {
            self->OnSelect();
            // OnEdit can delete the organizer, so it has to be the last use of self in this case.
            self->OnEdit();
          }
          return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

void cMacroOrganizer::EnableButtons(bool on) {
  using namespace medit_local;
  for (int id : {kPutInMenu, kDelete, kEdit, kRename, kClone, kOrderBar, kOrderLabel}) EnableWindow(GetDlgItem(m_hwnd, id), on);
}

void cMacroOrganizer::SelectCurrent() { SendDlgItemMessageA(m_hwnd, medit_local::kList, LB_SETCURSEL, static_cast<WPARAM>(m_current), 0); }

void cMacroOrganizer::OnInit() {
  m_list.Build(GetDlgItem(m_hwnd, medit_local::kList), m_manager);
  m_list.Fill();
  if (m_list.Count() == 0) {
    m_current = -1;
    EnableButtons(false);
  } else {
    m_current = m_initialId ? std::max(m_list.IndexOf(m_initialId), 0) : 0;
    SelectCurrent();
    ShowDetails(m_current);
  }
  RECT r{};
  GetWindowRect(m_hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Centres the window on the primary screen: a 400 by 300 window on a 1920 by 1080 screen goes to
  // 760, 390. The zero size is ignored because of SWP_NOSIZE.
  SetWindowPos(m_hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void cMacroOrganizer::ShowDetails(int line) {
  using namespace medit_local;
  sMacroListItem* item = m_list.Item(line);
  if (!item) {
    AssertionFailed("No item for the line", "medit", 389);
    return;
  }
  bool standard = m_list.IsDefault(line);
  // The default macro is shown as being in the menu whatever its flag says, and the loop below
  // greys the controls that would move, remove or rename it.
  CheckDlgButton(m_hwnd, kPutInMenu, standard || item->inMenu ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {kPutInMenu, kOrderLabel, kOrderBar, kDelete, kRename}) EnableWindow(GetDlgItem(m_hwnd, id), !standard);
  SetDlgItemTextA(m_hwnd, kName, item->name.c_str());
  SetDlgItemTextA(m_hwnd, kFile, item->fileName.c_str());
  EnableWindow(GetDlgItem(m_hwnd, kEdit), TRUE);
  EnableWindow(GetDlgItem(m_hwnd, kClone), item->script && item->script->IsRunnable());
}

void cMacroOrganizer::OnSelect() {
  int selected = static_cast<int>(SendDlgItemMessageA(m_hwnd, medit_local::kList, LB_GETCURSEL, 0, 0));
  if (selected < 0) {
    // The list box reports a negative index when no line is selected; the last current line is
    // then selected again so that the buttons keep a target.
    if (m_current >= 0) SelectCurrent();
    return;
  }
  m_current = selected;
  ShowDetails(m_current);
}

void cMacroOrganizer::OnScroll(int code) {
  // Just the two line steps move a macro; other scroll codes, such as the end-of-scroll notice,
  // are ignored.
  if (m_current < 0 || (code != SB_LINEUP && code != SB_LINEDOWN)) return;
  int step = code == SB_LINEUP ? -1 : 1;
  if (!m_list.Move(m_current, step)) return;
  m_current += step;
  SelectCurrent();
  ShowDetails(m_current);
}

void cMacroOrganizer::OnPutInMenu() {
  sMacroListItem* item = m_list.Item(m_current);
  if (!item) return;
  // The copy is updated along with the manager, because ShowDetails reads the check mark from the
  // copy when the user comes back to this line.
  item->inMenu = IsDlgButtonChecked(m_hwnd, medit_local::kPutInMenu) == BST_CHECKED;
  m_manager->ChangeMacro(item->id, nullptr, nullptr, item->inMenu);
}

void cMacroOrganizer::OnEdit() {
  sMacroListItem* item = m_list.Item(m_current);
  if (!item || !item->script || m_busy) return;
  // Edit may run messages of this window before it returns. While m_busy is set, a second edit is
  // refused and WM_NCDESTROY leaves the object alive for the code below.
  m_busy = true;
  EnableButtons(false);
  // The id and script are copied out because the item lies in a vector, and the code after the
  // edit must not depend on its still being at the same address.
  uint16_t id = item->id;
  cMacroScript* script = item->script;
  if (m_previousFocus && IsWindow(m_previousFocus)) SetFocus(m_previousFocus);
  // The debugger belongs to the main window, so the organizer stays usable (and closable) meanwhile.
  cBrowserApp* app = TheBrowserApp();
  int result = script->Edit(TheVerbExecutor(), app ? app->MainWindow() : nullptr);
  if (m_windowGone) {
    // The organizer was closed while the debugger ran: it goes now, keeping what the edit gave.
    if (result == 0) {
      m_manager->SetModifiedById(id, false);
      script->Save(script->GetDirectory().c_str(), true);
    }
    m_busy = false;
    // The window is gone and WM_NCDESTROY left the deletion to this call. The destructor still
    // detaches the organizer from the manager and saves modified macros; no member may be touched
    // after it.
    delete this;
    return;
  }
  SetFocus(m_hwnd);
  EnableButtons(true);
  // EnableButtons turned on all the buttons, so ShowDetails has to grey again those that the
  // current line does not allow.
  ShowDetails(m_current);
  m_busy = false;
  if (result == 0) {
    m_manager->SetModifiedById(id, false);
    if (!script->Save(script->GetDirectory().c_str(), true)) medit_local::Box(m_hwnd, "Could not save macro", MB_OK | MB_ICONEXCLAMATION);
    ShowDetails(m_current);
  }
}

void cMacroOrganizer::OnRename() {
  sMacroListItem* item = m_list.Item(m_current);
  if (!item || m_list.IsDefault(m_current)) return;
  std::vector<sMacroNames> names = m_list.Names();
  cMacroNameDialog dialog(m_hwnd, m_current, &names, false);
  if (dialog.DoModal() != 1) return;
  m_manager->ChangeMacro(item->id, dialog.MenuName().c_str(), dialog.FileName().c_str(), item->inMenu);
  // What the manager made of it (a file that could not be renamed keeps its name).
  item->name = item->script->GetName();
  item->display = item->name;
  item->fileName = item->script->GetFileName();
  m_list.Fill();
  ShowDetails(m_current);
  SelectCurrent();
}

void cMacroOrganizer::OnClone() {
  sMacroListItem* item = m_list.Item(m_current);
  if (!item || !item->script) return;
  std::vector<sMacroNames> names = m_list.Names();
  cMacroNameDialog dialog(m_hwnd, -1, &names, true);
  if (dialog.DoModal() != 1) return;
  cMacroScript* copy = item->script->Copy();
  if (!copy) {
    medit_local::Box(m_hwnd, "Unable to copy macro", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Directory and names are set before the copy is handed over, so the manager meets it under its
  // new names.
  copy->SetDirectory(item->script->GetDirectory().c_str());
  copy->SetFileName(dialog.FileName().c_str());
  copy->SetName(dialog.MenuName().c_str());
  uint16_t id = m_manager->AddShownMacro(copy, true);
  if (!id) {
    // An id of 0 means that the manager did not take the copy, so it still belongs to this method.
    delete copy;
    medit_local::Box(m_hwnd, "Unable to copy macro", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  sMacroListItem added;
  added.id = id;
  added.inMenu = m_manager->IsInMenu(id);
  added.name = copy->GetName();
  added.display = added.name;
  added.fileName = copy->GetFileName();
  added.script = copy;
  // Appending may move the vector's storage, so item must not be used from here on.
  m_list.Append(added);
  m_list.Fill();
  m_current = m_list.Count() - 1;
  SelectCurrent();
  m_manager->SetModifiedById(id, false);
  copy->Save(copy->GetDirectory().c_str(), false);
  ShowDetails(m_current);
}

void cMacroOrganizer::OnDelete() {
  using namespace medit_local;
  sMacroListItem* item = m_list.Item(m_current);
  if (!item) return;
  if (m_list.IsDefault(m_current)) {
    Box(m_hwnd, "Cannot delete default script.", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (Box(m_hwnd, "Are you sure you want to delete this script?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Removing the line below erases the item, so its id is kept for the calls to the manager.
  uint16_t id = item->id;
  SendDlgItemMessageA(m_hwnd, kList, LB_DELETESTRING, static_cast<WPARAM>(m_current), 0);
  m_manager->DeleteMacroFile(id);
  m_list.Remove(m_current);
  m_manager->RemoveMacro(id);
  m_list.Fill();
  if (m_list.Count() == 0) {
    m_current = -1;
    EnableButtons(false);
    SetDlgItemTextA(m_hwnd, kName, "");
    SetDlgItemTextA(m_hwnd, kFile, "");
    return;
  }
  if (m_current >= m_list.Count()) m_current = m_list.Count() - 1;
  ShowDetails(m_current);
  SelectCurrent();
}
