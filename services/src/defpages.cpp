// The module-definition pages of the Build tab: "Definitions" (the application's name,
// description, stub, heap and stack sizes, version and the DLL's initialisation keywords),
// "Segments" (the default attributes of code and data segments and the program's mode) and
// "Imports/Exports" (the lines of the IMPORTS and EXPORTS sections, split into their fields and
// built from them). The dialog keeps copies of the two line lists from the page's first showing to
// its end and hands them to the project manager when it applies.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "projpage.h"
#include "projset.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {

// ---- Lines and lists ----

const char* SkipSpaces(const char* text) {
  // A null pointer comes back as null, so the result may only go into a std::string when the
  // argument was a real string. The formatters below keep to this by passing c_str().
  if (!text) return nullptr;
  while (*text == ' ') ++text;
  // Blanks are the only characters skipped; a leading tab stays in the text.
  return text;
}

namespace {

// Appends text to a line being built while it has room (a part that does not fit is cut).
void Put(std::string& line, const std::string& part) {
  // The test comes before the subtraction because size_t would wrap to a huge number for a line
  // already past the limit. A full line gets room 0 and takes nothing more.
  const size_t room = line.size() < kMaxBuiltLine ? kMaxBuiltLine - line.size() : 0;
  line += part.substr(0, room);
}

std::string Cut(const std::string& text, size_t limit) { return text.substr(0, limit); }

// The token at p up to one of the stop characters or the end.
std::string Token(const char*& p, const char* stops) {
  // The caller's pointer is moved and left on the stop character itself, not behind it, so the
  // caller can look at *p to learn which one ended the token. At the end of the text it rests on
  // the terminator.
  const char* start = p;
  while (*p && !std::strchr(stops, *p)) ++p;
  return std::string(start, p);
}

}  // namespace

// Splits one EXPORTS line by walking p from left to right. "Foo=Bar @3 NONAME" gives external
// "Foo", internal "Bar", ordinal "3" and noName; "Foo @3" takes the blank branch and gives
// external "Foo" and ordinal "3" with no internal name. A null line gives an empty record.
ExportLine ParseExportLine(const char* lineSrc) {
  ExportLine e;
  if (!lineSrc) return e;
  const char* p = lineSrc;
  const char* q = p;
  std::string first = Token(q, " \t=");
  bool haveExternal = false;
  if (*q == ' ' || *q == '\t') {
    e.external = first;
    haveExternal = true;
    p = q + 1;
    if (*p == '@') {
      ++p;
      e.ordinal = Token(p, " \t");
    }
  } else {
    p = q;
  }
  // With an equals sign the external name is everything from the start of the line up to it. The
  // ordinal is cleared because in this form it follows the internal name and is read again there.
  if (*p == '=') {
    e.external = std::string(lineSrc, p);
    haveExternal = true;
    ++p;
    e.internal = Token(p, " \t");
    e.ordinal.clear();
    if (p[0] == ' ' && p[1] == '@') {
      p += 2;
      e.ordinal = Token(p, " \t");
    }
  }
  // No blank, tab or equals sign was found, so the whole line is the name. Moving p to the
  // terminator makes the keyword searches below find nothing, and a name such as "PRIVATEDATA" is
  // not taken for a flag.
  if (!haveExternal) {
    e.external = lineSrc;
    p = lineSrc + std::strlen(lineSrc);
  }
  // Each keyword search starts behind the previous match, so flags are read in the order
  // FormatExportLine writes them: RESIDENTNAME or NONAME, then NODATA, then PRIVATE. The number
  // added to a match is the keyword's length, 12 for RESIDENTNAME. A new keyword needs the same
  // place in both functions.
  if (const char* k = std::strstr(p, "RESIDENTNAME")) {
    e.residentName = true;
    p = k + 12;
  } else if (const char* n = std::strstr(p, "NONAME")) {
    e.noName = true;
    p = n + 6;
  }
  if (const char* k = std::strstr(p, "NODATA")) {
    e.noData = true;
    p = k + 6;
  }
  if (const char* k = std::strstr(p, "PRIVATE")) {
    e.isPrivate = true;
    p = k + 7;
  }
  // Whatever follows the last recognised keyword is the parameter text. The cuts to 11 and 511
  // characters equal the text limits ImportsFill sets on the edit controls.
  e.parameters = Cut(SkipSpaces(p), 11);
  e.external = Cut(e.external, 511);
  e.internal = Cut(e.internal, 511);
  e.ordinal = Cut(e.ordinal, 11);
  return e;
}

// The counterpart of ParseExportLine: names "Foo" and "Bar", ordinal "3" and noName become
// "Foo=Bar @3 NONAME". Leading blanks of the fields are dropped, and noName wins if residentName
// is set as well.
std::string FormatExportLine(const ExportLine& e) {
  const std::string external = SkipSpaces(e.external.c_str());
  // Without an external name there is no line at all, whatever the other fields hold.
  if (external.empty()) return {};
  const std::string internal = SkipSpaces(e.internal.c_str()), ordinal = SkipSpaces(e.ordinal.c_str()),
                    parameters = SkipSpaces(e.parameters.c_str());
  std::string line;
  Put(line, external);
  if (!internal.empty()) Put(line, "=" + internal);
  if (!ordinal.empty()) Put(line, " @" + ordinal);
  if (e.noName)
    Put(line, " NONAME");
  else if (e.residentName)
    Put(line, " RESIDENTNAME");
  if (e.noData) Put(line, " NODATA");
  if (e.isPrivate) Put(line, " PRIVATE");
  if (!parameters.empty()) Put(line, " " + parameters);
  return line;
}

// Splits one IMPORTS line. "Beep=USER.104" gives internal "Beep", file "USER" and ordinal "104".
// Without an equals sign the first token is the file, so "USER.MessageBeep" gives file "USER" and
// external "MessageBeep". Null or empty text gives an empty record.
ImportLine ParseImportLine(const char* lineSrc) {
  ImportLine i;
  if (!lineSrc || !*lineSrc) return i;
  const char* p = lineSrc;
  std::string first = Token(p, ".=");
  if (*p == '=') {
    i.internal = first;
    ++p;
    i.file = Token(p, " .");
  } else {
    i.file = first;
  }
  if (*p == '.') {
    ++p;
    const std::string entry = Token(p, " \t");
    // The first character alone decides between the two fields: an entry that starts with a digit
    // is an ordinal, any other is an external name. At most one of the two is therefore set by
    // parsing.
    if (!entry.empty() && entry[0] >= '0' && entry[0] <= '9')
      i.ordinal = Cut(entry, 11);
    else
      i.external = entry;
  }
  i.internal = Cut(i.internal, 511);
  i.file = Cut(i.file, 511);
  i.external = Cut(i.external, 511);
  return i;
}

// Puts the fields back together as internal=file.entry. If external and ordinal were both set,
// both would be appended; AddImport refuses that combination before it calls this.
std::string FormatImportLine(const ImportLine& i) {
  const std::string internal = SkipSpaces(i.internal.c_str()), file = SkipSpaces(i.file.c_str()),
                    external = SkipSpaces(i.external.c_str()), ordinal = SkipSpaces(i.ordinal.c_str());
  std::string line;
  if (!internal.empty()) Put(line, internal + "=");
  Put(line, file);
  if (!external.empty()) Put(line, "." + external);
  if (!ordinal.empty()) Put(line, "." + ordinal);
  return line;
}

// Adds a copy of the text at the tail. When the list is not empty, *lastEntry must be its last
// entry, because the new one is linked there without a walk. If memory runs out the list stays as
// it was and the result is false.
bool AppendModuleEntry(DEFENTRY** mList, DEFENTRY** lastEntry, const char* text) {
  auto* entry = static_cast<DEFENTRY*>(std::calloc(1, sizeof(DEFENTRY)));
  if (!entry) return false;
  // calloc has left next null, so the new entry ends the list. Text longer than the entry's buffer
  // is cut and still terminated; null text is stored as an empty line.
  lstrcpynA(entry->text, text ? text : "", sizeof entry->text);
  if (!*mList) {
    *mList = *lastEntry = entry;
  } else {
    (*lastEntry)->next = entry;
    *lastEntry = entry;
  }
  return true;
}

void FreeModuleList(DEFENTRY** mList) {
  for (DEFENTRY* e = *mList; e;) {
    // The link is read before the entry is freed, since it lies inside the freed block. Entries
    // must come from calloc, as AppendModuleEntry makes them, and *mList ends as null, ready for a
    // new list.
    DEFENTRY* next = e->next;
    std::free(e);
    e = next;
  }
  *mList = nullptr;
}

namespace def_pages {

// Filled by ImportsFill, rebuilt from the list boxes by ImportsStore and freed by
// FreeDialogModuleLists. They outlive the page window, so the edits survive a change of tab.
DEFENTRY* g_imports = nullptr;  // the dialog's copies of the IMPORTS and EXPORTS lines
DEFENTRY* g_exports = nullptr;

// Gives null for an empty list, which suits AppendModuleEntry: it sets the tail itself when it
// adds the first entry.
DEFENTRY* Last(DEFENTRY* list) {
  while (list && list->next) list = list->next;
  return list;
}

// Appends to what *to already holds instead of replacing it. The texts are copied, so the source
// list and the copy can be changed and freed separately.
void CopyList(DEFENTRY** to, const DEFENTRY* from) {
  DEFENTRY* last = Last(*to);
  for (; from; from = from->next) AppendModuleEntry(to, &last, from->text);
}

// Order and letter case count: the same lines in another order are a difference. The loop stops at
// the shorter list's end, and the last test then tells whether both ended together; two empty
// lists are equal.
bool SameList(const DEFENTRY* a, const DEFENTRY* b) {
  for (; a && b; a = a->next, b = b->next)
    if (std::strcmp(a->text, b->text) != 0) return false;
  return !a && !b;
}

int Type() { return EditedOpt().targetType; }
bool LibraryTarget(int t) {
  return t == PTWindowsLIB || t == PTNTLIB || t == PTDOSLIB || t == PTDOSXLIB || t == PTWin95LIB || t == PTWin32sLIB;
}
// All three pages are greyed for these targets, and also for any target while getDefFileError()
// returns nonzero. The answer follows the target type being edited, so it is asked again at each
// use rather than stored.
bool Disabled(int t) { return LibraryTarget(t) || t == PTDOSXEXE || getDefFileError(); }
bool Win31Program(int t) { return t == PTWindowsEXE || t == PTWindowsDLL || t == PTWinIO; }

std::string ListText(HWND list, int index) {
  // LB_GETTEXTLEN does not count the terminator, hence the extra character in the buffer, which
  // LB_GETTEXT fills. The final resize drops it again, so size() is the visible length. An index
  // outside the list gives an empty string.
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// ---- Imports/Exports ----

constexpr int kImpInternal = 510, kImpFile = 511, kImpExternal = 512, kImpOrdinal = 513, kImpList = 514,
              kImpAdd = 515, kImpReplace = 516, kImpRemove = 517;
constexpr int kExpExternal = 518, kExpInternal = 519, kExpOrdinal = 520, kExpParameters = 521, kExpParamLabel = 522,
              kNoData = 523, kResident = 524, kNoName = 525, kPrivate = 597, kExpList = 526, kExpAdd = 527,
              kExpReplace = 528, kExpRemove = 529;

// The entry being edited in the page's fields, apart from the lines in the lists. ImportsFill
// creates it once and WM_TD_END deletes it, so half-typed text comes back when the user returns to
// the tab.
struct ImportExportPageState {
  ImportLine import;
  ExportLine exportLine;
};
ImportExportPageState* g_state = nullptr;
// ImportsChanges reports nothing until this is set. Otherwise the null copies of a page that was
// never shown would differ from a project that has lines, and would look like an edit.
bool g_loaded = false;  // the lists were loaded by a filling in the enabled form
// Noted at filling so that ImportsStore does not rebuild the copies from the empty list boxes of a
// greyed page, which would lose the lines.
bool g_disabledForm = false;

void UpdateImportButtons(HWND page) {
  const ImportLine& i = g_state->import;
  // Comparing the two empty() results is an exclusive or: a file with just an external name or
  // just an ordinal can be added, while a file with both or neither cannot.
  const bool one = !i.file.empty() && (i.external.empty() != i.ordinal.empty());
  const bool selected = SendDlgItemMessageA(page, kImpList, LB_GETCURSEL, 0, 0) != LB_ERR;
  Enable(page, kImpAdd, one);
  Enable(page, kImpReplace, one && selected);
  Enable(page, kImpRemove, selected);
}

// An export needs nothing but its external name, so unlike an import it has no either-or rule for
// the other fields.
void UpdateExportButtons(HWND page) {
  const bool named = !g_state->exportLine.external.empty();
  const bool selected = SendDlgItemMessageA(page, kExpList, LB_GETCURSEL, 0, 0) != LB_ERR;
  Enable(page, kExpAdd, named);
  Enable(page, kExpReplace, named && selected);
  Enable(page, kExpRemove, selected);
}

// The index matters only when replacing; AddImport and AddExport pass the current selection, and
// adding ignores it.
void PutListLine(HWND list, const char* text, int index, bool replace) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  if (replace) {
    // Inserting at the index just deleted keeps the line's place. The deletion drops the
    // selection, so it is set again; LB_SETCURSEL sends no LBN_SELCHANGE, and the fields are not
    // parsed anew from the line.
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // Nothing was painted while redraw was off, so the whole list must be invalidated to show the
  // change.
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

bool Win32Program(int t) { return ptype::IsWin32Program(t); }

void ShowImport(HWND page) {
  const ImportLine& i = g_state->import;
  SetDlgItemTextA(page, kImpInternal, i.internal.c_str());
  SetDlgItemTextA(page, kImpExternal, i.external.c_str());
  SetDlgItemTextA(page, kImpFile, i.file.c_str());
  SetDlgItemTextA(page, kImpOrdinal, i.ordinal.c_str());
}

void ShowExport(HWND page) {
  const ExportLine& e = g_state->exportLine;
  SetDlgItemTextA(page, kExpExternal, e.external.c_str());
  SetDlgItemTextA(page, kExpInternal, e.internal.c_str());
  SetDlgItemTextA(page, kExpOrdinal, e.ordinal.c_str());
  SetDlgItemTextA(page, kExpParameters, e.parameters.c_str());
  Check(page, kNoData, e.noData);
  Check(page, kResident, e.residentName);
  Check(page, kNoName, e.noName);
  Check(page, kPrivate, e.isPrivate);
}

// RESIDENTNAME is offered only together with an ordinal. When the ordinal is emptied, the flag is
// cleared in the record as well as on the page, so a later line cannot carry it unseen. With an
// ordinal the box is still closed to Win32 programs.
void ResidentByOrdinal(HWND page) {
  if (g_state->exportLine.ordinal.empty()) {
    g_state->exportLine.residentName = false;
    Check(page, kResident, false);
    Enable(page, kResident, false);
  } else {
    Enable(page, kResident, !Win32Program(Type()));
  }
}

// SetDlgItemTextA sends EN_CHANGE straight into ImportsCommand. Without this guard, showing an
// empty ordinal could run ResidentByOrdinal and clear residentName halfway through ShowExport,
// before its box is drawn.
bool g_filling = false;

// Runs each time the page window is created. The list boxes start empty then, so they are filled
// from the dialog's copies, and the fields from the entry kept in g_state.
void ImportsFill(HWND page) {
  if (!g_state) g_state = new ImportExportPageState;
  g_disabledForm = Disabled(Type());
  if (g_disabledForm) {
    DisableAllChildren(page);
    return;
  }
  g_loaded = true;
  // A copy that already holds lines is kept, so edits from an earlier showing are not overwritten
  // by the project's list.
  if (!g_imports) CopyList(&g_imports, GETINTMODULELIST());
  if (!g_exports) CopyList(&g_exports, GETEXTMODULELIST());
  g_filling = true;
  for (const DEFENTRY* e = g_imports; e; e = e->next) PutListLine(GetDlgItem(page, kImpList), e->text, 0, false);
  for (const DEFENTRY* e = g_exports; e; e = e->next) PutListLine(GetDlgItem(page, kExpList), e->text, 0, false);
  for (int id : {kImpInternal, kImpFile, kImpExternal, kExpExternal, kExpInternal})
    SendDlgItemMessageA(page, id, EM_LIMITTEXT, 511, 0);
  for (int id : {kImpOrdinal, kExpOrdinal, kExpParameters}) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 11, 0);
  ShowImport(page);
  ShowExport(page);
  g_filling = false;
  const int t = Type();
  for (int id : {kNoData, kNoName, kResident, kPrivate}) Enable(page, id, Win31Program(t));
  Enable(page, kExpParameters, Win32Program(t));
  Enable(page, kExpParamLabel, Win32Program(t));
  Enable(page, kResident, !Win32Program(t));
  // Must follow the general enabling above: it has the last word on the RESIDENTNAME box and
  // closes it again when the shown entry has no ordinal.
  ResidentByOrdinal(page);
  UpdateImportButtons(page);
  UpdateExportButtons(page);
}

void RefuseLongLine(HWND page) {
  MessageBoxA(page, "A line of a module-definition file holds at most 255 characters.", "Error",
              MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

void AddImport(HWND page, bool replace) {
  ImportLine i;
  i.internal = ItemText(page, kImpInternal, 127);
  i.file = ItemText(page, kImpFile, 127);
  i.external = ItemText(page, kImpExternal, 127);
  i.ordinal = ItemText(page, kImpOrdinal, 127);
  // The buttons are already disabled in this state by UpdateImportButtons; the test here keeps
  // such a line out of the list by any other path.
  if (!i.external.empty() && !i.ordinal.empty()) {
    MessageBoxA(page, "You cannot specify both an external name and an ordinal", "Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return;
  }
  const std::string line = FormatImportLine(i);
  // A line of 255 characters is accepted and one of 256 refused, with the list left alone. Put
  // cuts at kMaxBuiltLine, so this test can fire only while that limit is above 255.
  if (line.size() > 255) return RefuseLongLine(page);
  HWND list = GetDlgItem(page, kImpList);
  const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  // LB_ERR is -1, so a negative value means no selection. Replacing needs one; adding goes on
  // without it.
  if (replace && sel < 0) return;
  PutListLine(list, line.c_str(), sel, replace);
  UpdateImportButtons(page);
}

void AddExport(HWND page, bool replace) {
  // Works on the shared record through a reference, so the values read here are also what
  // ImportsFill shows the next time.
  ExportLine& e = g_state->exportLine;
  e.external = ItemText(page, kExpExternal, 127);
  e.internal = ItemText(page, kExpInternal, 127);
  e.ordinal = ItemText(page, kExpOrdinal, 11);
  e.parameters = ItemText(page, kExpParameters, 11);
  e.noData = IsDlgButtonChecked(page, kNoData) == BST_CHECKED;
  // NONAME, RESIDENTNAME and PRIVATE are written only for the targets in Win31Program. For others
  // the flags and their boxes are cleared together, so a line parsed with NONAME loses it when it
  // is replaced. NODATA is kept for every target.
  if (Win31Program(Type())) {
    e.noName = IsDlgButtonChecked(page, kNoName) == BST_CHECKED;
    e.residentName = IsDlgButtonChecked(page, kResident) == BST_CHECKED;
    e.isPrivate = IsDlgButtonChecked(page, kPrivate) == BST_CHECKED;
  } else {
    e.noName = e.residentName = e.isPrivate = false;
    for (int id : {kNoName, kResident, kPrivate}) Check(page, id, false);
  }
  const std::string line = FormatExportLine(e);
  if (line.size() > 255) return RefuseLongLine(page);
  HWND list = GetDlgItem(page, kExpList);
  const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (replace && sel < 0) return;
  PutListLine(list, line.c_str(), sel, replace);
  UpdateExportButtons(page);
}

// The fields are not touched, so the parts of a removed line can be changed and added back. The
// button update comes after the deletion because it asks the list box for its selection.
void RemoveSelected(HWND page, int listId) {
  HWND list = GetDlgItem(page, listId);
  const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel != LB_ERR) SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  if (listId == kImpList)
    UpdateImportButtons(page);
  else
    UpdateExportButtons(page);
}

void ImportsCommand(HWND page, int id, int code) {
  // Notifications can arrive before ImportsFill has made the record, or after WM_TD_END has
  // deleted it, and the references below need it.
  if (!g_state || g_disabledForm || g_filling) return;
  ImportLine& i = g_state->import;
  ExportLine& e = g_state->exportLine;
  switch (id) {
    case kImpInternal: case kImpFile: case kImpExternal: case kImpOrdinal:
      // The conditional expression below picks the field itself, not a copy, so the text is
      // assigned straight into the record. The buttons are then judged from the record, not from
      // the controls.
      if (code != EN_CHANGE) return;
      (id == kImpInternal ? i.internal : id == kImpFile ? i.file : id == kImpExternal ? i.external : i.ordinal) =
          ItemText(page, id, id == kImpOrdinal ? 11 : 511);
      UpdateImportButtons(page);
      return;
    case kImpList:
      if (code == LBN_DBLCLK) {
        RemoveSelected(page, kImpList);
      } else if (code == LBN_SELCHANGE) {
        const int sel = static_cast<int>(SendDlgItemMessageA(page, kImpList, LB_GETCURSEL, 0, 0));
        if (sel >= 0) {
          i = ParseImportLine(ListText(GetDlgItem(page, kImpList), sel).c_str());
          // The record already holds the parsed line, so the EN_CHANGE messages caused by showing
          // it are ignored.
          g_filling = true;
          ShowImport(page);
          g_filling = false;
        }
        UpdateImportButtons(page);
      }
      return;
    case kImpAdd: case kImpReplace:
      if (code == BN_CLICKED) AddImport(page, id == kImpReplace);
      return;
    case kImpRemove:
      if (code == BN_CLICKED) RemoveSelected(page, kImpList);
      return;
    case kExpExternal:
      if (code != EN_CHANGE) return;
      e.external = ItemText(page, id, 511);
      UpdateExportButtons(page);
      return;
    case kExpInternal: case kExpParameters:
      if (code == EN_CHANGE) (id == kExpInternal ? e.internal : e.parameters) = ItemText(page, id, id == kExpInternal ? 511 : 11);
      return;
    case kExpOrdinal:
      if (code != EN_CHANGE) return;
      e.ordinal = ItemText(page, id, 11);
      // Deleting the last digit of the ordinal switches RESIDENTNAME off at once, and typing one
      // opens the box again where the target permits it.
      ResidentByOrdinal(page);
      return;
    case kNoData:
      e.noData = !e.noData;
      Check(page, id, e.noData);
      return;
    case kResident:
      e.residentName = !e.residentName;
      Check(page, id, e.residentName);
      // RESIDENTNAME and NONAME exclude each other, as FormatExportLine writes at most one of
      // them. Setting either clears the other in the record and on the page; clearing one leaves
      // the other alone.
      if (e.residentName) {
        e.noName = false;
        Check(page, kNoName, false);
      }
      return;
    case kNoName:
      e.noName = !e.noName;
      Check(page, id, e.noName);
      if (e.noName) {
        e.residentName = false;
        Check(page, kResident, false);
      }
      return;
    case kPrivate:
      e.isPrivate = !e.isPrivate;
      Check(page, id, e.isPrivate);
      return;
    case kExpList:
      if (code == LBN_DBLCLK) {
        RemoveSelected(page, kExpList);
      } else if (code == LBN_SELCHANGE) {
        const int sel = static_cast<int>(SendDlgItemMessageA(page, kExpList, LB_GETCURSEL, 0, 0));
        // Losing the selection empties the export fields, whereas the import list keeps its fields
        // in that case.
        e = sel >= 0 ? ParseExportLine(ListText(GetDlgItem(page, kExpList), sel).c_str()) : ExportLine{};
        g_filling = true;
        ShowExport(page);
        g_filling = false;
        UpdateExportButtons(page);
      }
      return;
    case kExpAdd: case kExpReplace:
      if (code == BN_CLICKED) AddExport(page, id == kExpReplace);
      return;
    case kExpRemove:
      if (code == BN_CLICKED) RemoveSelected(page, kExpList);
      return;
    default:
      return;
  }
}

// The old entries are freed first, so any pointer into the list, such as one from
// DialogImportList, is dead afterwards. The order of the list box becomes the order of the lines.
void RebuildList(HWND list, DEFENTRY** to) {
  FreeModuleList(to);
  DEFENTRY* last = nullptr;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int n = 0; n < count; ++n) AppendModuleEntry(to, &last, ListText(list, n).c_str());
}

// Called on WM_DESTROY, when the child controls still exist and can be read. Once WM_TD_END has
// deleted g_state it does nothing, so the lists stay as they were for the project manager.
void ImportsStore(HWND page) {
  if (!g_state || g_disabledForm || !page) return;
  ImportLine& i = g_state->import;
  ExportLine& e = g_state->exportLine;
  i.internal = ItemText(page, kImpInternal, 511);
  i.file = ItemText(page, kImpFile, 511);
  i.external = ItemText(page, kImpExternal, 511);
  i.ordinal = ItemText(page, kImpOrdinal, 11);
  e.external = ItemText(page, kExpExternal, 511);
  e.internal = ItemText(page, kExpInternal, 511);
  e.ordinal = ItemText(page, kExpOrdinal, 11);
  e.parameters = ItemText(page, kExpParameters, 11);
  e.noData = IsDlgButtonChecked(page, kNoData) == BST_CHECKED;
  e.residentName = IsDlgButtonChecked(page, kResident) == BST_CHECKED;
  e.noName = IsDlgButtonChecked(page, kNoName) == BST_CHECKED;
  e.isPrivate = IsDlgButtonChecked(page, kPrivate) == BST_CHECKED;
  RebuildList(GetDlgItem(page, kImpList), &g_imports);
  RebuildList(GetDlgItem(page, kExpList), &g_exports);
}

// Compares the stored copies, not the controls, so it sees the edits after ImportsStore has run.
// Both values contain 0x400000 and differ in the bit above it: changed imports and exports
// together give 0x3400000.
LRESULT ImportsChanges() {
  if (!g_loaded) return 0;
  LRESULT flags = 0;
  if (!SameList(g_imports, GETINTMODULELIST())) flags |= 0x1400000;
  if (!SameList(g_exports, GETEXTMODULELIST())) flags |= 0x2400000;
  return flags;
}

// ---- Definitions ----

constexpr int kName = 570, kDescription = 558, kStub = 503, kVersion = 505, kVersionLabel = 500, kHeap = 557,
              kStack = 502, kOnce = 575, kPrivateLib = 592;
// Pairs each box with its bit in defLibFlags. Controls 592 to 596 carry bits 2 to 6, so the id is
// 590 plus the bit number; FillDefOptions relies on that.
constexpr Box kAppBoxes[] = {{575, 1u << 1}, {592, 1u << 2}, {593, 1u << 3}, {594, 1u << 4}, {595, 1u << 5}, {596, 1u << 6}};
constexpr int kSizeEdits[] = {kName, 583, kDescription, 584, kStub, 585, kVersion, kVersionLabel, kHeap, 586, kStack, 587};
// The page's working copy of the definition options: DefStart loads it, clicks change it and
// DefStore writes it back whole.
tagDEF_OPT g_def;
// The control whose value DefQueryEnd refused, kept for the next DefStart to hand to FocusPending.
int g_defFocus = 0;

bool SmallTarget(int t) {
  return t == PTDOSEXE || t == PTDOSCOM || t == PTLIB || t == PTWindowsLIB || t == PTWin32sLIB || t == PTWin95LIB ||
         t == PTDOSLIB || t == PTDOSXLIB || t == PTDOSXEXE;
}

// Clears the setting itself and not just its display, so an option the target cannot have is not
// stored from the page. The word must be the working copy's own, hence the reference.
void ClearOff(HWND page, uint32_t& word, uint32_t bit, int id) {
  word &= ~bit;
  Check(page, id, false);
  Enable(page, id, false);
}

void FillDefOptions(HWND page, bool dll) {
  char project[MAX_PATH] = "";
  GETPROJECTNAME(project);
  const char* name = EditedVarOpt().Text(varopt::kDefModuleName);
  const char* description = EditedVarOpt().Text(varopt::kDefDescription);
  // Empty settings are shown with defaults: with project name "demo" and no module name, the
  // fields read "demo" and "demo Project". A module name, when set, also replaces the project name
  // in the default description.
  SetDlgItemTextA(page, kName, *name ? name : project);
  SetDlgItemTextA(page, kDescription, *description ? description : (std::string(*name ? name : project) + " Project").c_str());
  uint32_t& flags = g_def.defLibFlags;
  if (dll)
    Enable(page, kOnce, true);
  else
    ClearOff(page, flags, 1u << 1, kOnce);
  SetDlgItemTextA(page, kHeap, g_def.heapSize);
  Check(page, kPrivateLib, (flags & (1u << 2)) != 0);
  if (Win32ExeDll(Type())) {
    // Overrides the enabling for DLLs just above: a Win32 DLL does not offer this option, and its
    // bit is dropped too.
    ClearOff(page, flags, 1u << 1, kOnce);
    for (int id : {593, 594, 595, 596}) Enable(page, id, true);
    ShowBoxes(page, kAppBoxes, flags & ~(1u << 1 | 1u << 2));
  } else {
    Check(page, kOnce, (flags & (1u << 1)) != 0);
    Enable(page, kVersion, false);
    Enable(page, kVersionLabel, false);
    // Runs over bits 3 to 6 and so over controls 593 to 596, by the id rule of kAppBoxes.
    for (int i = 3; i <= 6; ++i) ClearOff(page, flags, 1u << i, 590 + i);
  }
}

void DefStart(HWND page) {
  g_def = EditedOpt().def;
  LinkerCopy() = EditedOpt().link;
  const int t = Type();
  if (!Disabled(t)) {
    SendDlgItemMessageA(page, kStub, EM_LIMITTEXT, 128, 0);
    SetDlgItemTextA(page, kStub, EditedVarOpt().Text(varopt::kDefStub));
    for (int id : {kStack, kHeap, kVersion}) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 14, 0);
    SetDlgItemTextA(page, kStack, LinkerCopy().stackSize);
    SetDlgItemTextA(page, kVersion, LinkerCopy().exeVersion);
    SendDlgItemMessageA(page, kName, EM_LIMITTEXT, 259, 0);
    SendDlgItemMessageA(page, kDescription, EM_LIMITTEXT, 128, 0);
    FillDefOptions(page, ptype::IsDll(t));
    if (SmallTarget(t))
      for (int id : kSizeEdits) Enable(page, id, false);
  } else {
    DisableAllChildren(page);
  }
  // Bit 2 survives only for a DLL that is not a Win32 target. This comes after FillDefOptions,
  // which checks the box from the flags and would otherwise show it again.
  if (!(ptype::IsDll(t) && !Win32Any(t))) ClearOff(page, g_def.defLibFlags, 1u << 2, kPrivateLib);
  FocusPending(page, g_defFocus);
}

void DefStore(HWND page) {
  if (!HaveWorkingSets() || Disabled(Type())) return;
  tagLINK_OPT& link = LinkerCopy();
  // The controls are read only if there is a page window; without one the working copies are
  // written back as they are. The check boxes need no reading, because clicks have already changed
  // g_def.
  if (page) {
    lstrcpynA(link.stackSize, ItemText(page, kStack, 13).c_str(), sizeof link.stackSize);
    lstrcpynA(g_def.heapSize, ItemText(page, kHeap, 13).c_str(), sizeof g_def.heapSize);
    EditedVarOpt().SetText(varopt::kDefModuleName, ItemText(page, kName, 259).c_str());
    EditedVarOpt().SetText(varopt::kDefDescription, ItemText(page, kDescription, 127).c_str());
    EditedVarOpt().SetText(varopt::kDefStub, ItemText(page, kStub, 127).c_str());
    if (Win32ExeDll(Type())) lstrcpynA(link.exeVersion, ItemText(page, kVersion, 13).c_str(), sizeof link.exeVersion);
  }
  EditedOpt().def = g_def;
  EditedOpt().link = link;
}

bool DefQueryEnd(HWND page) {
  if (!HaveWorkingSets()) return true;
  const int t = Type();
  // Targets without size fields have nothing to check. PTNTLIB is tested apart because it is the
  // one library target that SmallTarget leaves out.
  if (SmallTarget(t) || t == PTNTLIB) return true;
  char stack[16], heap[16];
  // The checks take a writable buffer, so they get copies. They read the edited options and not
  // the controls, so they see what DefStore last wrote.
  lstrcpynA(stack, EditedOpt().link.stackSize, sizeof stack);
  lstrcpynA(heap, EditedOpt().def.heapSize, sizeof heap);
  const bool w32 = Win32ExeDll(t);
  auto check = [&](char* text, const char* item) {
    // Win32 programs may give a pair of numbers, each field checked against 0 to 1048576; the
    // other targets give a single number from 0 to 65530.
    return w32 ? CheckNumberPair(page, text, 0, 1048576, item) : CheckNumberText(page, text, 0, 65530, item);
  };
  if (!check(stack, "stack size")) {
    g_defFocus = kStack;
    return false;
  }
  if (!check(heap, "heap size")) {
    g_defFocus = kHeap;
    return false;
  }
  return true;
}

// Compares the edited set with the one the dialog started from. Letter case is ignored for the
// stack size, version and stub but counts for the module name and description. The version matters
// only for Win32 programs and DLLs, the targets for which DefStore reads it.
LRESULT DefChanges() {
  if (!HaveWorkingSets()) return 0;
  const tagALL_OPT& now = EditedOpt();
  const tagALL_OPT& was = OriginalSet().opt;
  const tagALL_VAROPT& v = EditedVarOpt();
  const tagALL_VAROPT& w = OriginalSet().var;
  const bool differs =
      lstrcmpiA(now.link.stackSize, was.link.stackSize) != 0 || lstrcmpiA(now.def.heapSize, was.def.heapSize) != 0 ||
      (Win32ExeDll(now.targetType) && lstrcmpiA(now.link.exeVersion, was.link.exeVersion) != 0) ||
      std::memcmp(&now.def, &was.def, sizeof(tagDEF_OPT)) != 0 ||
      std::strcmp(v.Text(varopt::kDefModuleName), w.Text(varopt::kDefModuleName)) != 0 ||
      std::strcmp(v.Text(varopt::kDefDescription), w.Text(varopt::kDefDescription)) != 0 ||
      lstrcmpiA(v.Text(varopt::kDefStub), w.Text(varopt::kDefStub)) != 0;
  // Shares the bit 0x400000 with the values ImportsChanges returns and adds 0x800000.
  return differs ? 0xC00000 : 0;
}

// Serves the Definitions and Segments pages alike. A wp other than 1 ends the page without saving
// and reports no change, as does an apply with nothing changed.
LRESULT DefEnd(WPARAM wp, LRESULT changes) {
  if (wp != 1 || !changes) return 0;
  QUERYSAVEIDEOPTIONS();
  UPDATECURRENTPROJECT(0x13);
  return changes;
}

// ---- Segments ----

constexpr int kCode = 563, kData = 564, kConforming = 581, kDiscardable = 582, kShared = 565, kPreload = 579,
              kIoPrivilege = 560, kMoveable = 580, kMultiple = 552, kSingle = 553, kNoSegment = 554, kExecRead = 566,
              kExecOnly = 567, kReadWrite = 568, kReadOnly = 569, kProtected = 577, kReal = 578;
constexpr uint32_t kPreloadBit = 1u << 0, kExecute = 1u << 1, kMoveableBit = 1u << 2, kIoBit = 1u << 3,
                   kConformingBit = 1u << 4, kDiscardableBit = 1u << 5, kSharedBit = 1u << 6, kRead = 1u << 7,
                   kWrite = 1u << 8;
// The execute, read and write bits are missing here because four radio buttons stand for them;
// SegCommand sets those bits itself.
constexpr Box kSegBoxes[] = {{kPreload, kPreloadBit}, {kDiscardable, kDiscardableBit}, {kShared, kSharedBit},
                             {kIoPrivilege, kIoBit},  {kMoveable, kMoveableBit},       {kConforming, kConformingBit}};
// A second working copy of the same options that g_def holds. Both pages write the whole structure
// back, so one must have stored before the other loads, or the later store would undo the earlier
// one's changes.
tagDEF_OPT g_seg;
bool g_showData = false;

uint32_t& SegWord() { return g_showData ? g_seg.dataSegFlags : g_seg.codeSegFlags; }

void FillSegmentPage(HWND page, bool data) {
  Check(page, kCode, !data);
  Check(page, kData, data);
  uint32_t& w = data ? g_seg.dataSegFlags : g_seg.codeSegFlags;
  // A code word must have execute and must not have write; a data word must have read and must not
  // have execute. A code word of 0 becomes 0x82, execute and read; a data word of 0x82 becomes
  // 0x180, read and write. The result goes into g_seg, not just onto the page.
  if (!data && (!(w & kExecute) || (w & kWrite))) w = (w | kExecute | kRead) & ~kWrite;
  if (data && (!(w & kRead) || (w & kExecute))) w = (w | kRead | kWrite) & ~kExecute;
  for (int id : {kExecRead, kExecOnly, kReadWrite, kReadOnly}) Enable(page, id, true);
  ShowBoxes(page, kSegBoxes, w);
  // After the correction above exactly one of the four buttons fits: 0x180 has no execute but has
  // write, so it shows as read-write.
  const int access = (w & kExecute) ? ((w & kRead) ? kExecRead : kExecOnly) : ((w & kWrite) ? kReadWrite : kReadOnly);
  for (int id : {kExecRead, kExecOnly, kReadWrite, kReadOnly}) Check(page, id, id == access);
  if (!data) {
    Enable(page, kConforming, true);
    Enable(page, kProtected, true);
    Enable(page, kReal, true);
    // Protected and real mode are two buttons for one bit, bit 0 of defLibFlags, and belong to the
    // program rather than to a segment. They can be changed in the code view only.
    Check(page, kProtected, (g_seg.defLibFlags & 1u) != 0);
    Check(page, kReal, !(g_seg.defLibFlags & 1u));
    Enable(page, kReadWrite, false);
    Enable(page, kReadOnly, false);
    for (int id : {kMultiple, kSingle, kNoSegment}) {
      Check(page, id, false);
      Enable(page, id, false);
    }
  } else {
    Enable(page, kConforming, false);
    for (int id : {kProtected, kReal}) {
      Check(page, id, false);
      Enable(page, id, false);
    }
    Enable(page, kExecRead, false);
    Enable(page, kExecOnly, false);
    for (int id : {kMultiple, kSingle, kNoSegment}) Enable(page, id, true);
    // An instance value of 1 is single and 2 multiple; any other value shows as no data segment.
    Check(page, kSingle, g_seg.dataInstance == 1);
    Check(page, kMultiple, g_seg.dataInstance == 2);
    Check(page, kNoSegment, g_seg.dataInstance != 1 && g_seg.dataInstance != 2);
  }
  // Comes last to override the enabling above. Unlike ClearOff it changes the display only: the
  // bits in g_seg keep their values.
  if (Win32Any(Type()))
    for (int id : {kDiscardable, kPreload, kMultiple, kSingle, kNoSegment, kProtected, kReal, kConforming, kIoPrivilege, kMoveable}) {
      Check(page, id, false);
      Enable(page, id, false);
    }
}

void SegCommand(HWND page, int id) {
  // Refers to the word of the view shown on entry. The case that switches views returns without
  // using it, so a change never lands in the wrong word.
  uint32_t& w = SegWord();
  switch (id) {
    case kCode: case kData:
      g_showData = id == kData;
      FillSegmentPage(page, g_showData);
      return;
    case kExecRead: w = (w | kExecute | kRead) & ~kWrite; return;
    case kExecOnly: w = (w | kExecute) & ~(kRead | kWrite); return;
    case kReadWrite: w = (w | kRead | kWrite) & ~kExecute; return;
    case kReadOnly: w = (w | kRead) & ~(kWrite | kExecute); return;
    case kMultiple: case kSingle: case kNoSegment:
      g_seg.dataInstance = id == kMultiple ? 2 : id == kSingle ? 1 : 0;
      // The buttons are set by hand so that exactly the chosen one is marked, in step with
      // dataInstance.
      for (int r : {kMultiple, kSingle, kNoSegment}) Check(page, r, r == id);
      return;
    case kProtected: case kReal:
      g_seg.defLibFlags = id == kProtected ? g_seg.defLibFlags | 1u : g_seg.defLibFlags & ~1u;
      Check(page, kProtected, (g_seg.defLibFlags & 1u) != 0);
      Check(page, kReal, !(g_seg.defLibFlags & 1u));
      return;
    default:
      ToggleBox(page, kSegBoxes, id, &w);
      return;
  }
}

// Compares the stored options, so the page's edits count once WM_DESTROY has written g_seg back.
LRESULT SegChanges() {
  if (!HaveWorkingSets()) return 0;
  return std::memcmp(&EditedOpt().def, &OriginalSet().opt.def, sizeof(tagDEF_OPT)) != 0 ? 0xC00000 : 0;
}

}  // namespace def_pages

// The caller borrows this list: its entries live until the next ImportsStore or
// FreeDialogModuleLists.
DEFENTRY* DialogImportList() { return def_pages::g_imports; }
DEFENTRY* DialogExportList() { return def_pages::g_exports; }
// Call this once the lists have been used. Resetting g_loaded makes ImportsChanges report nothing
// until a page is filled again, so the freed lists do not pass for deleted lines.
void FreeDialogModuleLists() {
  FreeModuleList(&def_pages::g_imports);
  FreeModuleList(&def_pages::g_exports);
  def_pages::g_loaded = false;
}

}  // namespace svc::projset

namespace dfp = svc::projset::def_pages;

INT_PTR CALLBACK DefImpMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  // Destruction must get through without working sets, because the dialog may drop them before its
  // page windows go.
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      dfp::ImportsFill(page);
      return FALSE;
    case WM_COMMAND:
      dfp::ImportsCommand(page, LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_DESTROY:
      dfp::ImportsStore(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, dfp::ImportsChanges());
    case WM_TD_QUERYEND:
      // There is nothing to check at the end, since the length of a line is tested when it is
      // added.
      return Answer(page, 1);
    case WM_TD_END: {
      // The comparison uses the two lists and not g_state. The record is deleted on cancel as
      // well, while the lists stay for whoever fetches them through DialogImportList and
      // DialogExportList.
      const LRESULT changes = wp == 1 ? dfp::ImportsChanges() : 0;
      delete dfp::g_state;
      dfp::g_state = nullptr;
      return Answer(page, changes);
    }
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

INT_PTR CALLBACK DefOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      dfp::DefStart(page);
      return FALSE;
    case WM_COMMAND:
      // Clicks change just the working copy's flags; DefStore carries them into the edited options
      // when the page is destroyed.
      if (HIWORD(wp) == BN_CLICKED) svc::projset::ToggleBox(page, dfp::kAppBoxes, LOWORD(wp), &dfp::g_def.defLibFlags);
      return TRUE;
    case WM_DESTROY:
      dfp::DefStore(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, dfp::DefChanges());
    case WM_TD_QUERYEND:
      return Answer(page, dfp::DefQueryEnd(page) ? 1 : 0);
    case WM_TD_END:
      return Answer(page, dfp::DefEnd(wp, wp == 1 ? dfp::DefChanges() : 0));
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

INT_PTR CALLBACK DEFOPTSegMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // The page opens in the code view each time, with a fresh copy of the options, so it sees
      // what the Definitions page has stored.
      dfp::g_showData = false;
      dfp::g_seg = svc::projset::EditedOpt().def;
      if (dfp::Disabled(dfp::Type()))
        ::DisableAllChildren(page);
      else
        dfp::FillSegmentPage(page, false);
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && !dfp::Disabled(dfp::Type())) dfp::SegCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      // WM_DESTROY passes the guard at the top even without working sets, so they are tested here
      // before the edited options are touched.
      if (svc::projset::HaveWorkingSets() && !dfp::LibraryTarget(dfp::Type()) && dfp::Type() != PTDOSXEXE)
        svc::projset::EditedOpt().def = dfp::g_seg;
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, dfp::SegChanges());
    case WM_TD_QUERYEND:
      return Answer(page, 1);
    case WM_TD_END:
      return Answer(page, dfp::DefEnd(wp, wp == 1 ? dfp::SegChanges() : 0));
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}
