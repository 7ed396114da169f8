// The Debugger Settings dialog (see dbgsettings.h).
#include "dbgsettings.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "caption.h"
#include "childwin.h"
#include "commondlg.h"
#include "dbgoptions.h"
#include "dbgsettings_rules.h"
#include "exclist.h"
#include "liaison.h"
#include "options.h"
#include "roster.h"
#include "roster_options.h"
#include "tabdlg.h"
#include "tabframe.h"
#include "viewpaint.h"

namespace atrium::SetDebug {
namespace {

// Runs a modal tabbed dialog in a native or a Java form, whose pages edit heap records rather than
// the debugger's settings themselves. A page builds its record from the settings, fills its
// controls from it and saves them back on WM_DESTROY, so the record outlives the page window. OK
// closes the shown page, asks the pages to agree and ends them with code 1, which stores the
// records; Cancel ends them with 2. The EXE/DLL page is a hooked common file dialog with its own
// message loop, so closing it can postpone OK or Cancel. The file-wide state serves one dialog at
// a time.
constexpr int kSdTabs = 3;

// General page.
constexpr int kGnFlip = 801, kGnAnimate = 802, kGnLoadSymbols = 803, kGnStartup = 804, kGnClass = 805,
              kGnAltClass = 806, kGnSearchPath = 807, kGnAutoSwitch = 808, kGnAutoCheck = 809, kGnWorkDir = 810,
              kGnShowLocal = 811, kGnRemote = 812, kGnPassword = 813, kGnHost = 814, kGnPasswordLabel = 815,
              kGnHostLabel = 816, kGnTips = 817, kGnTipDelay = 818, kGnTipDelayLabel = 819;
// Flag bits of option byte 13.
constexpr uint8_t kBitAutoSwitch = 0x02, kBitAutoCheck = 0x04, kBitShowLocal = 0x08;

// Exceptions page.
constexpr int kExNumber = 820, kExName = 821, kExAction = 822, kExList = 823, kExAdd = 824, kExRemove = 825,
              kExReplace = 826, kExReset = 827;

// EXE/DLL page.
constexpr int kDlSingle = 101, kDlAll = 102, kDlSpecific = 103, kDlAddAll = 105, kDlRemove = 106, kDlRemoveAll = 107,
              kDlCaller = 108, kDlSelectedLabel = 109, kDlGroup = 110, kDlSelected = 111, kDlCallerLabel = 112;
// These are the ids the common file dialog itself uses for its name, file, type, folder and drive
// controls. It finds the controls by them, so the page's template must keep these numbers.
constexpr int kDlName = 1152, kDlFiles = 1120, kDlTypes = 1136, kDlFolder = 1088, kDlDrives = 1137;
// The controls that only the specific mode enables.
constexpr int kDlFileControls[] = {kDlGroup, 1090, kDlName, kDlFiles, 1089, kDlTypes, 1092, kDlFolder, 1121, 1091,
                                   kDlDrives, 1038, 1040, kDlSelectedLabel, kDlSelected, IDOK, kDlAddAll, kDlRemove,
                                   kDlRemoveAll};
// With OFN_ENABLEHOOK but no OFN_EXPLORER the system shows the old-style dialog, whose hook gets
// the dialog's own window; DllPageHook relies on that when it looks up controls directly.
// OFN_FILEMUSTEXIST is absent, and DlAdd checks that the file exists.
constexpr DWORD kDlFlags = OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;

// Serves both forms of the page; GnFromSettings fills just the fields of the current form. Numbers
// stay as typed text, so an entry is kept as it is until the query or the store reads it.
struct GeneralRec {
  bool flip = false, loadSymbols = false, startup = false, autoSwitch = false, autoCheck = false, showLocal = false,
       classDisplay = false, altClass = false;
  std::string animate, searchPath, workDir;
  bool tips = false, remote = false;
  std::string tipDelay, host, password;
};

// The three entry fields are kept beside the list, so a half-typed entry is still there when the
// page is shown again. A position in lines must equal the position in the list box, since the
// selection is used as an index into it.
struct ExceptionsRec {
  std::string number, name;
  int action = 0;
  std::vector<std::string> lines;
};

// Neither flag set means the single-program mode. Files are lower case here and upper case in
// DbgLive, with DlFromSettings and DlEnd converting at the border.
struct DllRec {
  bool specific = false, all = false;
  std::vector<std::string> files;  // as the list shows them (lower case)
  std::string caller;
};

// True from just before the modal call in Run until it returns.
bool g_sdOpen = false;
bool g_sdJava = false;
// Read once in Run for the whole opening; when false, SdOk takes the Cancel path.
bool g_sdWritable = true;
// Survives between openings and is shared by both forms, so DialogProc checks it against the
// number of tabs.
int g_sdLastTab = 0;
std::string g_sdCaption;
std::string g_sdDllDir;  // the file dialog's folder, for the next opening
HWND g_sdFrame = nullptr;
// Its pageData owns the DllRec from the page's first showing until DlEnd or Run deletes it; zero
// means that no record exists.
CDSTATE g_sdCd;
// Static, so the filter text stays valid for as long as the file-dialog page may use it.
// BuildFilter keeps two characters back, which leaves 1023 for the text.
char g_sdFilter[1025];

std::string SdText(HWND dlg, int id) { return TabFrame::WindowText(GetDlgItem(dlg, id)); }

void SdCheck(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
// A control that is not on the page's template yields `keep`, so saving a page does not clear an
// option which that page cannot show.
bool SdChecked(HWND dlg, int id, bool keep) {
  if (!GetDlgItem(dlg, id)) return keep;
  return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}
void SdEnable(HWND dlg, int id, bool on) {
  if (HWND w = GetDlgItem(dlg, id)) EnableWindow(w, on ? TRUE : FALSE);
}

void SdMessage(const char* text) {
  MessageBoxA(ChildWin::MainWindow(), text, g_sdCaption.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// Converts in place by length with the system's ANSI case rules. Paths in the list are compared
// byte by byte, so each path must pass through here before it is compared or added.
std::string SdLower(std::string s) {
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}
std::string SdUpper(std::string s) {
  CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// For these project types the caller field is enabled and its text is stored as the program name
// on OK; for others the field is disabled and DlEnd leaves the program name alone.
bool SdIsCallerType(int type) { return type == 1 || type == 3 || type == 17 || type == 21; }

// ---- General page ----

GeneralRec* GnFromSettings() {
  // A failed allocation gives null instead of an exception, which must not cross the window
  // procedure; the page then answers WM_INITDIALOG with FALSE.
  auto* r = new (std::nothrow) GeneralRec;
  if (!r) return nullptr;
  const Options::LiveSettings& o = Options::Live();
  const DbgLive::Settings& d = DbgLive::Get();
  r->autoSwitch = (o.flagBits & kBitAutoSwitch) != 0;
  r->autoCheck = (o.flagBits & kBitAutoCheck) != 0;
  r->searchPath = PilvoGetSearchPath();
  if (g_sdJava) {
    r->tips = PilvoGetShowDataTip() != 0;
    r->tipDelay = std::to_string(PilvoGetDataTipDelay());
    r->remote = d.javaRemote != 0;
    r->host = d.host;
    r->password = d.password;
  } else {
    r->flip = o.flipScreen != 0;
    r->animate = std::to_string(d.animateDelay);
    r->loadSymbols = d.loadSymbols != 0;
    r->startup = d.debugStartup != 0;
    r->showLocal = (o.flagBits & kBitShowLocal) != 0;
    r->classDisplay = o.classDisplay != 0;
    r->altClass = o.altClassDisplay != 0;
    const char* dir = GETEXECUTABLEPATH();
    r->workDir = dir ? dir : "";
  }
  return r;
}

// Works from the check boxes, not from the record, so it can run straight after a click, before
// anything is saved. On the native page these boxes are looked up as absent and count as off.
void GnEnable(HWND page) {
  const bool tips = SdChecked(page, kGnTips, false);
  SdEnable(page, kGnTipDelay, tips);
  SdEnable(page, kGnTipDelayLabel, tips);
  const bool remote = SdChecked(page, kGnRemote, false);
  for (int id : {kGnHost, kGnHostLabel, kGnPassword, kGnPasswordLabel}) SdEnable(page, id, remote);
}

// Expects a record built for the same form, as the other form's fields hold just their defaults.
// The Java branch ends with GnEnable because the dependent fields follow the boxes set before it.
void GnFill(HWND page, const GeneralRec& r) {
  SdCheck(page, kGnAutoSwitch, r.autoSwitch);
  SdCheck(page, kGnAutoCheck, r.autoCheck);
  SetDlgItemTextA(page, kGnSearchPath, r.searchPath.c_str());
  if (g_sdJava) {
    SdCheck(page, kGnTips, r.tips);
    SendDlgItemMessageA(page, kGnTipDelay, EM_LIMITTEXT, 63, 0);
    SetDlgItemTextA(page, kGnTipDelay, r.tipDelay.c_str());
    SdCheck(page, kGnRemote, r.remote);
    // 33 less 1 allows 32 typed characters, which with the terminator exactly fill the host and
    // password arrays.
    SendDlgItemMessageA(page, kGnHost, EM_LIMITTEXT, DbgLive::kAgentField - 1, 0);
    SendDlgItemMessageA(page, kGnPassword, EM_LIMITTEXT, DbgLive::kAgentField - 1, 0);
    SetDlgItemTextA(page, kGnHost, r.host.c_str());
    SetDlgItemTextA(page, kGnPassword, r.password.c_str());
    GnEnable(page);
    return;
  }
  SdCheck(page, kGnFlip, r.flip);
  SendDlgItemMessageA(page, kGnAnimate, EM_LIMITTEXT, 63, 0);
  SetDlgItemTextA(page, kGnAnimate, r.animate.c_str());
  SdCheck(page, kGnLoadSymbols, r.loadSymbols);
  SdCheck(page, kGnStartup, r.startup);
  SdCheck(page, kGnShowLocal, r.showLocal);
  SdCheck(page, kGnClass, r.classDisplay);
  SdCheck(page, kGnAltClass, r.altClass);
  SendDlgItemMessageA(page, kGnWorkDir, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetDlgItemTextA(page, kGnWorkDir, r.workDir.c_str());
}

// Reads the controls, so the page window must still exist. Passing each old value as the fallback
// leaves it unchanged if its control is missing.
void GnSave(HWND page, GeneralRec& r) {
  r.autoSwitch = SdChecked(page, kGnAutoSwitch, r.autoSwitch);
  r.autoCheck = SdChecked(page, kGnAutoCheck, r.autoCheck);
  r.searchPath = SdText(page, kGnSearchPath);
  if (g_sdJava) {
    r.tips = SdChecked(page, kGnTips, r.tips);
    r.tipDelay = SdText(page, kGnTipDelay);
    r.remote = SdChecked(page, kGnRemote, r.remote);
    r.host = SdText(page, kGnHost);
    r.password = SdText(page, kGnPassword);
    return;
  }
  r.flip = SdChecked(page, kGnFlip, r.flip);
  r.animate = SdText(page, kGnAnimate);
  r.loadSymbols = SdChecked(page, kGnLoadSymbols, r.loadSymbols);
  r.startup = SdChecked(page, kGnStartup, r.startup);
  r.showLocal = SdChecked(page, kGnShowLocal, r.showLocal);
  r.classDisplay = SdChecked(page, kGnClass, r.classDisplay);
  r.altClass = SdChecked(page, kGnAltClass, r.altClass);
  r.workDir = SdText(page, kGnWorkDir);
}

// The Java page's query: refuses with its message (and the corrected delay) when OK must wait.
bool GnQuery(GeneralRec& r) {
  // The native page has nothing to refuse: GnStore brings the animate delay into range itself.
  if (!g_sdJava) return true;
  DbgSettingsRules::JavaGeneral j;
  j.valueTips = r.tips;
  j.tipDelay = r.tipDelay;
  j.remote = r.remote;
  j.host = r.host;
  j.password = r.password;
  std::string message;
  const bool agreed = DbgSettingsRules::QueryJavaGeneral(&j, &message);
  // Copied back on refusal too, so the page shows the corrected delay when it comes up again.
  r.tipDelay = j.tipDelay;
  if (!agreed) SdMessage(message.c_str());
  return agreed;
}

// `out` must have room for kAgentField bytes. Longer text is cut to 32 characters, and the result
// is terminated in either case.
void SdCopyField(char* out, const std::string& text) {
  std::snprintf(out, DbgLive::kAgentField, "%s", text.c_str());
}

// Writes an agreed record into the live settings. The result is a bit for SdOk: 1 for the native
// form, whose settings belong partly to the project's record, and 0 for the Java form, whose
// settings do not.
INT_PTR GnStore(const GeneralRec& r) {
  Options::LiveSettings& o = Options::Live();
  DbgLive::Settings& d = DbgLive::Get();
  PilvoSetSearchPath(r.searchPath.c_str());
  // Only the two bits common to both forms are cleared first; the other flag bits pass through.
  // The show-local bit is handled further down for the native form alone, so a Java OK leaves it
  // as it was.
  uint8_t bits = static_cast<uint8_t>(o.flagBits & ~(kBitAutoSwitch | kBitAutoCheck));
  if (r.autoSwitch) bits |= kBitAutoSwitch;
  if (r.autoCheck) bits |= kBitAutoCheck;
  if (g_sdJava) {
    o.flagBits = bits;
    PilvoSetShowDataTip(r.tips ? 1 : 0);
    // With tips off the delay field is disabled, so the delay set before is left standing.
    if (r.tips) PilvoSetDataTipDelay(static_cast<WORD>(std::strtoul(r.tipDelay.c_str(), nullptr, 10)));
    d.javaRemote = r.remote ? 1 : 0;
    SdCopyField(d.host, r.host);
    SdCopyField(d.password, r.password);
    return 0;
  }
  o.flipScreen = r.flip ? 1 : 0;
  // An empty field keeps the old delay. Otherwise the value is held to 1 to 65535: "0" or "abc"
  // gives 1, and "70000" gives 65535 where a plain cast to 16 bits would give 4464.
  if (!r.animate.empty()) {
    unsigned long v = std::strtoul(r.animate.c_str(), nullptr, 10);
    if (v > 0xFFFF) v = 0xFFFF;
    d.animateDelay = static_cast<uint16_t>(v == 0 ? 1 : v);
  }
  d.loadSymbols = r.loadSymbols ? 1 : 0;
  d.debugStartup = r.startup ? 1 : 0;
  o.classDisplay = r.classDisplay ? 1 : 0;
  o.altClassDisplay = r.altClass ? 1 : 0;
  bits = static_cast<uint8_t>(bits & ~kBitShowLocal);
  if (r.showLocal) bits |= kBitShowLocal;
  o.flagBits = bits;
  SETEXECUTABLEPATH(r.workDir.c_str());
  return 1;
}

// Handles messages for the open page and, with a null `page`, the end-of-dialog queries for a page
// that has been closed.
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  auto* rec = TabFrame::PageRecord<GeneralRec>(page);
  switch (msg) {
    case WM_INITDIALOG:
      rec = TabFrame::BeginPage(page, lp, GnFromSettings);
      if (!rec) return FALSE;
      GnFill(page, *rec);
      return TRUE;
    case WM_COMMAND:
      if ((LOWORD(wp) == kGnTips || LOWORD(wp) == kGnRemote) && HIWORD(wp) == BN_CLICKED) GnEnable(page);
      return FALSE;
    // The child controls still exist during the parent's WM_DESTROY, so this is the last point at
    // which their contents can be read into the record.
    case WM_DESTROY:
      if (rec) GnSave(page, *rec);
      return FALSE;
    // SdOk closes the shown page before it asks, so the query can come with no window and the
    // record in `lp`. With neither there is nothing to check, and the page agrees.
    case WM_TD_QUERYEND: {
      auto* r = page ? rec : reinterpret_cast<GeneralRec*>(lp);
      if (!r) return TRUE;
      if (page) GnSave(page, *r);
      const bool agreed = GnQuery(*r);
      // An open page must also show the corrected delay, and as a dialog procedure it gives its
      // answer through DWLP_MSGRESULT.
      if (page) {
        SetDlgItemTextA(page, kGnTipDelay, r->tipDelay.c_str());
        SetWindowLongPtrA(page, DWLP_MSGRESULT, agreed ? 1 : 0);
      }
      return agreed ? TRUE : FALSE;
    }
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    case WM_TD_END:
      return TabFrame::EndPage(page, rec, wp, lp, GnStore);
    default:
      return FALSE;
  }
}

// ---- Exceptions page ----

ExceptionsRec* ExFromSettings() {
  // Takes a copy of the selected exception list as display lines; the list itself stays untouched
  // until the page's store runs.
  auto* r = new (std::nothrow) ExceptionsRec;
  if (!r) return nullptr;
  for (const ExcList::ExceptionEntry& e : ExcList::Get()) r->lines.push_back(DbgSettingsRules::FormatLine(e));
  // The list shows its lines sorted, as a sorting list box does.
  std::sort(r->lines.begin(), r->lines.end());
  return r;
}

// Redrawing is off while the lines are replaced, to avoid flicker, and needs the InvalidateRect
// afterwards to show the result. A `select` of -1 clears the selection. LB_SETCURSEL sends no
// LBN_SELCHANGE, so the entry fields keep their text and the caller must refresh the buttons.
void ExFillList(HWND page, const ExceptionsRec& r, int select) {
  HWND list = GetDlgItem(page, kExList);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& l : r.lines) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Add and Replace depend on the typed number and the present lines, Remove on a selection. Call it
// after each change to any of these.
void ExButtons(HWND page, const ExceptionsRec& r) {
  const DbgSettingsRules::ButtonStates b = DbgSettingsRules::Buttons(SdText(page, kExNumber), r.lines);
  SdEnable(page, kExAdd, b.add);
  SdEnable(page, kExReplace, b.replace);
  SdEnable(page, kExRemove, SendDlgItemMessageA(page, kExList, LB_GETCURSEL, 0, 0) >= 0);
}

void ExSaveFields(HWND page, ExceptionsRec& r) {
  r.number = SdText(page, kExNumber);
  r.name = SdText(page, kExName);
  const LRESULT a = SendDlgItemMessageA(page, kExAction, CB_GETCURSEL, 0, 0);
  // No selection (CB_ERR, -1) and the first entry both give 0; the second entry gives 1.
  r.action = a > 0 ? 1 : 0;
}

// Parses the line back into an entry, so the fields show the values that FormatLine wrote. Code 5
// appears as "00000005". Setting the number and name sends EN_CHANGE, which refreshes the buttons
// as well.
void ExSelected(HWND page, ExceptionsRec& r) {
  const LRESULT sel = SendDlgItemMessageA(page, kExList, LB_GETCURSEL, 0, 0);
  if (sel < 0 || sel >= static_cast<LRESULT>(r.lines.size())) return;
  const std::vector<ExcList::ExceptionEntry> one = DbgSettingsRules::FromLines({r.lines[static_cast<size_t>(sel)]});
  char code[16];
  std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(one[0].code));
  SetDlgItemTextA(page, kExNumber, code);
  SetDlgItemTextA(page, kExName, one[0].name.c_str());
  SendDlgItemMessageA(page, kExAction, CB_SETCURSEL, one[0].action ? 1 : 0, 0);
}

// Takes the fields as they stand now. A number that does not parse leaves the list unchanged;
// otherwise the returned position selects the new or replaced line.
void ExAddOrReplace(HWND page, ExceptionsRec& r) {
  ExSaveFields(page, r);
  uint32_t code = 0;
  if (!DbgSettingsRules::ParseCode(r.number, &code)) return;
  ExcList::ExceptionEntry e;
  e.code = code;
  e.name = r.name;
  e.action = static_cast<uint32_t>(r.action);
  const int at = DbgSettingsRules::AddOrReplace(r.lines, DbgSettingsRules::FormatLine(e));
  ExFillList(page, r, at);
}

// Takes the selected line out of the list.
void ExRemoveSelected(HWND page, ExceptionsRec& r) {
  const LRESULT sel = SendDlgItemMessageA(page, kExList, LB_GETCURSEL, 0, 0);
  if (sel < 0 || sel >= static_cast<LRESULT>(r.lines.size())) return;
  // Erasing by the list box's index works only while both hold the lines in the same order. The
  // refill selects nothing, so a second Remove needs a new choice.
  r.lines.erase(r.lines.begin() + sel);
  ExFillList(page, r, -1);
}

INT_PTR CALLBACK ExceptionsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  auto* rec = TabFrame::PageRecord<ExceptionsRec>(page);
  switch (msg) {
    case WM_INITDIALOG: {
      rec = TabFrame::BeginPage(page, lp, ExFromSettings);
      if (!rec) return FALSE;
      // Added in this order, the box's index is the action value itself, as ExSaveFields and
      // ExSelected assume.
      for (uint32_t a : {0u, 1u})
        SendDlgItemMessageA(page, kExAction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DbgSettingsRules::ActionText(a)));
      INT stops[2] = {45, 190};
      SendDlgItemMessageA(page, kExList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      SendDlgItemMessageA(page, kExNumber, EM_LIMITTEXT, 63, 0);
      SendDlgItemMessageA(page, kExName, EM_LIMITTEXT, 63, 0);
      ExFillList(page, *rec, -1);
      SetDlgItemTextA(page, kExNumber, rec->number.c_str());
      SetDlgItemTextA(page, kExName, rec->name.c_str());
      SendDlgItemMessageA(page, kExAction, CB_SETCURSEL, static_cast<WPARAM>(rec->action), 0);
      ExButtons(page, *rec);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!rec) return FALSE;
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case kExNumber:
        case kExName:
          if (code == EN_CHANGE) ExButtons(page, *rec);
          return TRUE;
        case kExList:
          if (code == LBN_SELCHANGE) {
            ExSelected(page, *rec);
          } else if (code == LBN_DBLCLK) {
            ExRemoveSelected(page, *rec);
          }
          ExButtons(page, *rec);
          return TRUE;
        case kExAdd:
        case kExReplace:
          ExAddOrReplace(page, *rec);
          ExButtons(page, *rec);
          return TRUE;
        case kExRemove:
          ExRemoveSelected(page, *rec);
          ExButtons(page, *rec);
          return TRUE;
        case kExReset:
          // Resets only the page's copy, for the list Run selected; Cancel still drops the change.
          DbgSettingsRules::Reset(rec->lines, ExcList::Selected());
          ExFillList(page, *rec, -1);
          ExButtons(page, *rec);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_DESTROY:
      if (rec) ExSaveFields(page, *rec);
      return FALSE;
    // No entry can be refused here: Add and Replace have already turned away numbers that do not
    // parse.
    case WM_TD_QUERYEND:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    case WM_TD_END:
      // Replaces the whole selected list with the page's lines and then sorts it. The 8 is the bit
      // by which SdOk sees that this page stored something.
      return TabFrame::EndPage(page, rec, wp, lp, [](const ExceptionsRec& r) {
        ExcList::Set(DbgSettingsRules::FromLines(r.lines));
        ExcList::Sort();
        return INT_PTR{8};
      });
    default:
      return FALSE;
  }
}

// ---- EXE/DLL page ----

DllRec* DlFromSettings() {
  auto* r = new (std::nothrow) DllRec;
  if (!r) return nullptr;
  // Reads the project again, replacing the live start-up, symbol, mode and file settings. It does
  // so while the page is opened, before OK has stored any page, so no accepted change is lost.
  DbgLive::LoadFromProject();
  const DbgLive::Settings& d = DbgLive::Get();
  r->specific = (d.modeBits & DbgLive::kModeSpecific) != 0;
  r->all = (d.modeBits & DbgLive::kModeAll) != 0;
  for (const std::string& f : d.files) r->files.push_back(SdLower(f));
  char caller[MAX_PATH] = {};
  GETPROGRAMNAME(caller);
  r->caller = caller;
  return r;
}

bool DlExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> DlListed(HWND dlg) { return TabFrame::ListBoxTexts(GetDlgItem(dlg, kDlSelected)); }

// Paints the message in the main window's status area and also sends it to the debug output; the
// callers here use colour 1 for a duplicate and 2 for a failure.
void DlStatus(const char* text, int colour) {
  TitleBar::PaintStatus(ChildWin::MainWindow(), text, 79, colour, ViewPaint::NewLook());
  OutputDebugStringA(("status " + std::to_string(colour) + " " + text + "\n").c_str());
}

// Adds a full path to the list, or says why not.
void DlAdd(HWND dlg, const std::string& path) {
  // The duplicate test comes before the disk test, so a listed file that has since vanished is
  // reported as already listed.
  const std::string lower = SdLower(path);
  const std::vector<std::string> listed = DlListed(dlg);
  if (std::find(listed.begin(), listed.end(), lower) != listed.end()) {
    DlStatus("Filename is already in the list.", 1);
    return;
  }
  if (!DlExists(lower)) {
    DlStatus("Specified filename does not exist.", 2);
    return;
  }
  SendDlgItemMessageA(dlg, kDlSelected, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lower.c_str()));
}

// Makes a prefix to which a file name can be added: "c:\bin" becomes "c:\bin\", while "c:\" and an
// empty folder stay as they are.
std::string DlFolder(HWND dlg) {
  std::string folder = SdText(dlg, kDlFolder);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Enter has to go to the right button. In the specific mode it is the page's own IDOK, which adds
// a file; otherwise that button is disabled and the frame's OK becomes the default.
void DlModeControls(HWND dlg, bool specific) {
  for (int id : kDlFileControls) SdEnable(dlg, id, specific);
  if (specific) {
    SendMessageA(dlg, DM_SETDEFID, IDOK, 0);
  } else {
    SetDlgItemTextA(dlg, kDlName, "");
    if (g_sdFrame) SendMessageA(g_sdFrame, DM_SETDEFID, IDOK, 0);
  }
}

// The list box is the source for the files, so a name that was not put into it at opening is gone
// from the record after this.
void DlSave(HWND dlg, DllRec& r) {
  r.files = DlListed(dlg);
  r.caller = SdText(dlg, kDlCaller);
  r.all = IsDlgButtonChecked(dlg, kDlAll) == BST_CHECKED;
  r.specific = IsDlgButtonChecked(dlg, kDlSpecific) == BST_CHECKED;
}

// Ends the page for good, stored or not: the record is deleted on both paths and pageData cleared
// so that Run does not delete it again. A page never shown has no record, stores nothing and
// answers 0.
INT_PTR DlEnd(CDSTATE* cd, WPARAM code) {
  auto* r = reinterpret_cast<DllRec*>(cd->pageData);
  INT_PTR answer = 0;
  if (r && code == 1) {
    const int type = GETPROJECTTYPE();
    if (SdIsCallerType(type)) SETPROGRAMNAME(SdUpper(r->caller).c_str());
    // A DLL project with a caller but no chosen file would leave nothing to debug, so the
    // project's own DLL becomes the single entry and the mode becomes specific.
    if (roster::ProjectOpen() && (type == 1 || type == 3) && !r->all && r->files.empty() && !r->caller.empty()) {
      char dll[MAX_PATH] = {};
      GETDLLNAME(dll);
      r->specific = true;
      r->files = {dll};
    }
    g_sdDllDir = cd->curDir;
    DbgLive::Settings& d = DbgLive::Get();
    // Specific alone gives 1, all alone gives 2 and the single mode 0.
    d.modeBits = (r->specific ? DbgLive::kModeSpecific : 0) | (r->all ? DbgLive::kModeAll : 0);
    d.files.clear();
    for (const std::string& f : r->files) d.files.push_back(SdUpper(f));
    answer = 4;
  }
  delete r;
  cd->pageData = 0;
  return answer;
}

// Serves as the file dialog's hook and, with a null `dlg`, as the page's end handler. In that
// second use `lp` is the CDSTATE, and messages other than WM_TD_END are answered with 1, which
// agrees to a query.
UINT_PTR CALLBACK DllPageHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  static const UINT fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
  if (!dlg) {
    auto* cd = reinterpret_cast<CDSTATE*>(lp);
    if (msg == WM_TD_END && cd) return static_cast<UINT_PTR>(DlEnd(cd, wp));
    return 1;
  }
  auto* rec = reinterpret_cast<DllRec*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    auto* of = reinterpret_cast<OPENFILENAMEA*>(lp);
    auto* cd = reinterpret_cast<CDSTATE*>(of->lCustData);
    TabFrame::AttachCommonDialog(cd, dlg);
    // No record yet means the first showing; otherwise the user has come back to the tab, and the
    // record saved at WM_DESTROY is used again instead of the project's settings.
    if (!cd->pageData) {
      SubDialogCDBegin(cd, dlg);
      rec = DlFromSettings();
      if (!rec) {
        EndDialog(dlg, FALSE);
        return TRUE;
      }
      cd->pageData = reinterpret_cast<LONG_PTR>(rec);
    } else {
      rec = reinterpret_cast<DllRec*>(cd->pageData);
      SubDialogCDResume(cd, dlg);
    }
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(rec));
    // Files no longer on disk are not listed, and DlSave later drops them from the record.
    for (const std::string& f : rec->files)
      if (DlExists(f)) SendDlgItemMessageA(dlg, kDlSelected, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    // The specific mode needs at least one listed file: a stored mode of 1 whose files are all
    // missing comes up as single. The all mode wins over any listed files.
    const bool specific = !rec->all && SendDlgItemMessageA(dlg, kDlSelected, LB_GETCOUNT, 0, 0) > 0;
    CheckRadioButton(dlg, kDlSingle, kDlSpecific, rec->all ? kDlAll : specific ? kDlSpecific : kDlSingle);
    DlModeControls(dlg, specific);
    SendDlgItemMessageA(dlg, kDlCaller, EM_LIMITTEXT, MAX_PATH - 1, 0);
    SetDlgItemTextA(dlg, kDlCaller, rec->caller.c_str());
    const bool caller = SdIsCallerType(GETPROJECTTYPE());
    SdEnable(dlg, kDlCaller, caller);
    SdEnable(dlg, kDlCallerLabel, caller);
    return TRUE;
  }
  if (!rec) return FALSE;
  if (msg == fileOk) {
    // The file dialog made the typed name a full path; the page keeps the dialog open.
    auto* of = reinterpret_cast<OPENFILENAMEA*>(lp);
    DlAdd(dlg, of->lpstrFile);
    SetDlgItemTextA(dlg, kDlName, "");
    // For a file-name check a nonzero answer rejects the name, which keeps the file dialog open
    // for the next one.
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1);
    return 1;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      if (TitleBar::RepaintPending()) TitleBar::Refresh(false);
      return FALSE;
    case WM_DESTROY:
      DlSave(dlg, *rec);
      return FALSE;
    case WM_COMMAND: {
      if (TitleBar::RepaintPending()) TitleBar::Refresh(false);
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        // The page's IDOK adds a file and does not end the settings. Returning FALSE lets the file
        // dialog resolve the name, after which the path arrives through the fileOk message.
        case IDOK: {
          HWND focus = GetFocus();
          if (focus == GetDlgItem(dlg, kDlTypes) || focus == GetDlgItem(dlg, kDlDrives)) {
            // Enter in the type or drive box is the file dialog's; no name is added by it.
            SetDlgItemTextA(dlg, kDlName, "");
            return FALSE;
          }
          // With the add button pressed and no name typed, the file selected in the list is put in
          // the name field, so the file dialog treats it as typed.
          if (focus == GetDlgItem(dlg, IDOK) && SdText(dlg, kDlName).empty()) {
            const LRESULT sel = SendDlgItemMessageA(dlg, kDlFiles, LB_GETCURSEL, 0, 0);
            if (sel >= 0) {
              char name[MAX_PATH] = {};
              SendDlgItemMessageA(dlg, kDlFiles, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
              SetDlgItemTextA(dlg, kDlName, SdLower(name).c_str());
            }
          }
          // The file dialog applies a pattern or a folder itself and hands a file's full path back.
          return FALSE;
        }
        // Posted, not sent, because the frame's handler closes this very dialog, which is still
        // busy with the message. TRUE keeps the file dialog from acting on it as well.
        case IDCANCEL:
          // Escape belongs to the whole dialog.
          if (g_sdFrame) PostMessageA(g_sdFrame, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
        case kDlSingle:
        case kDlAll:
        case kDlSpecific:
          if (code == BN_CLICKED) DlModeControls(dlg, id == kDlSpecific);
          return TRUE;
        // Each name goes through DlAdd, so files already listed are reported and skipped while the
        // rest are still added.
        case kDlAddAll: {
          const std::string folder = DlFolder(dlg);
          const int n = static_cast<int>(SendDlgItemMessageA(dlg, kDlFiles, LB_GETCOUNT, 0, 0));
          for (int i = 0; i < n; ++i) {
            char name[MAX_PATH] = {};
            SendDlgItemMessageA(dlg, kDlFiles, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
            DlAdd(dlg, folder + name);
          }
          return TRUE;
        }
        case kDlRemove: {
          HWND list = GetDlgItem(dlg, kDlSelected);
          const std::string typed = SdText(dlg, kDlName);
          LRESULT at = LB_ERR;
          // A typed name goes before the selection. With a drive colon or a leading "\\" it counts
          // as a full path; otherwise "a.dll" in "c:\bin" is sought as "c:\bin\a.dll". A name not
          // listed gives LB_ERR and removes nothing.
          if (!typed.empty()) {
            std::string full = typed.find(':') != std::string::npos || typed.rfind("\\\\", 0) == 0 ? typed : DlFolder(dlg) + typed;
            at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(SdLower(full).c_str()));
            SetDlgItemTextA(dlg, kDlName, "");
          } else {
            at = SendMessageA(list, LB_GETCURSEL, 0, 0);
          }
          if (at >= 0) {
            SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
            const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
            if (n > 0) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at < n ? at : n - 1), 0);
          }
          return TRUE;
        }
        case kDlRemoveAll:
          SendDlgItemMessageA(dlg, kDlSelected, LB_RESETCONTENT, 0, 0);
          return TRUE;
        case kDlSelected:
          if (code == LBN_DBLCLK) {
            const LRESULT sel = SendDlgItemMessageA(dlg, kDlSelected, LB_GETCURSEL, 0, 0);
            if (sel >= 0) SendDlgItemMessageA(dlg, kDlSelected, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
          }
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// ---- Frame ----

// Notes the page shown and closes it. False while the file dialog's run must come back first:
// `command` then comes back to the frame once it has.
bool SdLeavePage(TABDLG* tabs, WPARAM command) {
  // A negative curSel means no page is shown, and the remembered tab is then left alone.
  if (tabs->curSel >= 0) g_sdLastTab = tabs->curSel;
  // Must be asked before the switch, which is what tells the file dialog to close.
  const bool waits = TabFrame::CommonDialogRunning(tabs);
  SubDialogSwitch(tabs, -1, GetModuleHandleA(nullptr));
  if (!waits) return true;
  // Leaves the same command to be sent to the frame once the file dialog's loop has returned; SdOk
  // or SdCancel then starts again from the top.
  tabs->pendingMsg = WM_COMMAND;
  tabs->pendingWParam = command;
  tabs->pendingLParam = 0;
  return false;
}

void SdCancel(HWND dlg, TABDLG* tabs) {
  if (!SdLeavePage(tabs, IDCANCEL)) return;
  TabFrame::EndPages(tabs, 2);
  TabFrame::End(dlg, 1);
}

void SdOk(HWND dlg, TABDLG* tabs) {
  // Nothing may be stored, so OK becomes Cancel before any page is queried or ended.
  if (!g_sdWritable) {
    SdCancel(dlg, tabs);
    if (!IsWindow(dlg)) DlStatus("The options are read-only: nothing was saved", 2);
    return;
  }
  if (!SdLeavePage(tabs, IDOK)) return;
  // Every record is up to date here, since the shown page saved itself on closing. The first
  // refusal stops OK before anything is stored, and that page is shown again.
  const int refused = SubDialogQueryEndAll(tabs);
  if (refused >= 0) {
    TabFrame::Show(dlg, tabs, refused);
    return;
  }
  const LRESULT answers = TabFrame::EndPages(tabs, 1);
  // Only these answers concern the project's options. A Java General page answers 0, so by itself
  // it does not cause the project to be written.
  if (answers & (1 | 4 | 8)) {
    DbgLive::SaveToProject();
    const DbgLive::Settings& d = DbgLive::Get();
    char line[120];
    std::snprintf(line, sizeof line, "settings written: debugging options (pages %d, mode %u, %zu files)\n",
                  static_cast<int>(answers), static_cast<unsigned>(d.modeBits), d.files.size());
    OutputDebugStringA(line);
  }
  TabFrame::End(dlg, 0);
  // Must follow EndPages, as it reads the Java exception list that the Exceptions page has just
  // stored.
  if (g_sdJava) DbgLive::ApplyJavaOptions();
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TABDLG* tabs = TabFrame::Record(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      HINSTANCE instance = GetModuleHandleA(nullptr);
      tabs = TabFrame::Begin(dlg, 3);
      if (!tabs) return FALSE;
      g_sdFrame = dlg;
      SubDialogCreateTab(tabs, "General", g_sdJava ? "#851" : "#724", GeneralPageProc, 0);
      SubDialogCreateTab(tabs, "Exceptions", "#727", ExceptionsPageProc, 0);
      // The Java form has no EXE/DLL page, so its file-dialog state is not set up.
      if (!g_sdJava) {
        static const int kFilterIds[] = {47, 42, 0};
        CommonDlg::BuildFilter(kFilterIds, g_sdFilter, sizeof g_sdFilter);
        SubDialogCDStateInit(instance, tabs, "DEBODLL", DllPageHook, g_sdFilter[0] ? g_sdFilter : nullptr, nullptr,
                             kDlFlags, nullptr, &g_sdCd);
        // The file dialog starts in the folder it was left in last time, else in the current one.
        if (!g_sdDllDir.empty() && !g_sdCd.curDir[0])
          lstrcpynA(g_sdCd.curDir, g_sdDllDir.c_str(), sizeof g_sdCd.curDir);
        SubDialogCreateCDTab(tabs, "Multiple EXE/DLL", &g_sdCd);
      }
      // The native form can leave 2 as the last tab; with the Java form's two tabs, 2 < 2 fails
      // and the first tab is shown.
      const int tab = g_sdLastTab < tabs->numTabs ? g_sdLastTab : 0;
      // A file-dialog page runs its own loop: the first page is shown once the frame's loop runs.
      PostMessageA(dlg, TabFrame::kMsgShowTab, static_cast<WPARAM>(tab), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          SdOk(dlg, tabs);
          return TRUE;
        case IDCANCEL:
          SdCancel(dlg, tabs);
          return TRUE;
        default:
          return TabFrame::Common(dlg, tabs, msg, wp, lp) ? TRUE : FALSE;
      }
    case WM_DESTROY:
      // Runs for both forms; Run clears the state's initialized mark before each opening, so
      // nothing set up for an earlier dialog is taken for this one's.
      SubDialogCDDone(&g_sdCd);
      TabFrame::Destroy(dlg);
      g_sdFrame = nullptr;
      return FALSE;
    default:
      return TabFrame::Common(dlg, tabs, msg, wp, lp) ? TRUE : FALSE;
  }
}

}  // namespace

void Run(HWND owner, bool java, const char* caption) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Leaves before any state changes. From here on there is no early return, so TabCtrlUninit at
  // the end matches this call.
  if (TabCtrlInit(instance) <= 0) return;
  g_sdJava = java;
  g_sdCaption = caption ? caption : "";
  // Must come before the dialog opens, because the Exceptions page reads, resets and stores
  // whichever list is selected. The native list is selected again at the end, as the normal state
  // outside the dialog.
  ExcList::Select(java ? ExcList::kJava : ExcList::kNative);
  // Refreshes the start-up and symbol settings before the General page copies them.
  if (!java) DbgLive::LoadFromProject();
  g_sdWritable = ISWRITABLEOPTIONS(nullptr) != 0;
  g_sdCd.initialized = 0;
  g_sdOpen = true;
  if (MultiDialogBox(instance, MAKEINTRESOURCEA(848), owner, DialogProc) == TD_DISPLAYFAILED)
    SubDialogErrMessage(owner, TD_DISPLAYFAILED);
  g_sdOpen = false;
  // The file-dialog page's record when the page got no end (the dialog went without its buttons).
  if (g_sdCd.pageData) delete reinterpret_cast<DllRec*>(g_sdCd.pageData);
  // A pointer left here would make the next opening take the resume path with a deleted record.
  g_sdCd.pageData = 0;
  TabCtrlUninit(instance);
  ExcList::Select(ExcList::kNative);
}

bool IsOpen() { return g_sdOpen; }

// Gives host, a slash and the password, or an empty string while the remote agent is off. The text
// contains the session's password, so callers must hold to the rule that it is neither logged nor
// written to the project.
std::string RemoteAgentText() {
  const DbgLive::Settings& d = DbgLive::Get();
  if (!d.javaRemote) return {};
  return std::string(d.host) + "/" + d.password;
}

}  // namespace atrium::SetDebug
