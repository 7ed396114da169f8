// The field-table dialogs (dbg/tmpldlg.h).
#include "dbg/tmpldlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dbg/bstr.h"
#include "dbg/numformat.h"
#include "dbg/utilwin.h"

namespace TemplateDlg {

// Runs modal dialogs whose contents come from a caller's table of fields. SetRequest stores the
// table, then Show opens the template for its kind and returns when the dialog has ended. TdProc
// fills the controls from the fields as the dialog opens, and TdCommand carries edits back into
// them. All of this works on the one td state, so a single request is in force at a time and the
// caller's field array must stay alive until Show returns. ResultStatus then tells how the dialog
// ended.
RequestProc requestProc;
std::function<void()> companionProc;

namespace {
struct TdState {
  Host host;
  DlgRequest request;
  // 2 after a dialog ended with IDOK, 3 after another result, 0 before the first one ends. Show
  // does not reset it.
  uint8_t status = 0;
};
TdState td;

constexpr int kTextMax = 80;
constexpr UINT kDirAttributes = 0x4011;  // files, folders and drives
// The file box's controls.
constexpr int kFbList = 12070, kFbFolder = 12071, kFbCaption = 12072, kFbName = 12073, kFbOk = 12074, kFbCancel = 12075;

std::string TdItemText(HWND dlg, int id) {
  char text[kTextMax + 2] = {};
  GetDlgItemTextA(dlg, id, text, kTextMax + 1);
  return text;
}

// EM_LIMITTEXT bounds what the user types, not text the program sets.
void TdLimit(HWND dlg, int id, int characters) { SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, WPARAM(characters), 0); }

void TdShowText(HWND dlg, int id) {
  const DlgField* f = Lookup(uint16_t(id));
  SetDlgItemTextA(dlg, id, f && f->text ? f->text->c_str() : "");
}

void TdReadText(HWND dlg, int id) {
  DlgField* f = Lookup(uint16_t(id));
  if (f && f->text) *f->text = TdItemText(dlg, id);
}

// A number field in decimal or hexadecimal; 0 shows nothing.
void TdShowNumber(HWND dlg, int id, uint8_t base) {
  const DlgField* f = Lookup(uint16_t(id));
  char text[8] = {};
  if (f && f->number) Util::CardToText(1, base, false, f->number, sizeof text - 1, text);
  SetDlgItemTextA(dlg, id, text);
}

void TdReadNumber(HWND dlg, int id, uint8_t base) {
  DlgField* f = Lookup(uint16_t(id));
  if (!f) return;
  // A box of blanks alone becomes an empty string: find_first_not_of gives npos, and erase then
  // removes everything.
  std::string text = TdItemText(dlg, id);
  // Leading blanks are no digits; hexadecimal digits count in either case.
  text.erase(0, text.find_first_not_of(' '));
  // The cast keeps toupper defined for characters above 127, which are negative where char is
  // signed.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  uint16_t value = 0;
  Util::TextToCard(uint16_t(kTextMax), text.c_str(), base, &value);
  f->number = value;
}

void TdShowAddress(HWND dlg, int id) {
  const DlgField* f = Lookup(uint16_t(id));
  char text[24] = {};
  if (f) NumFormat::AddrToText(false, f->address, sizeof text - 1, text);
  SetDlgItemTextA(dlg, id, text);
}

void TdShowCheck(HWND dlg, int id) {
  const DlgField* f = Lookup(uint16_t(id));
  CheckDlgButton(dlg, id, f && f->check ? BST_CHECKED : BST_UNCHECKED);
}

void TdReadCheck(HWND dlg, int id) {
  if (DlgField* f = Lookup(uint16_t(id))) f->check = IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0;
}

// ---- the file box ----

std::string TdPattern() {
  const DlgField* f = Lookup(kFbName);
  return f && f->text && !f->text->empty() ? *f->text : std::string("*.*");
}

void TdSetPattern(const std::string& pattern) {
  DlgField* f = Lookup(kFbName);
  if (f && f->text) *f->text = pattern;
}

// Lists a folder or pattern; the text's pattern part becomes the field's pattern. False when the
// folder does not exist.
bool TdList(HWND dlg, const std::string& spec) {
  char buffer[MAX_PATH + 1] = {};
  std::snprintf(buffer, sizeof buffer, "%s", spec.c_str());
  // DlgDirListA changes the current directory and strips the folder from the buffer: sub\*.C moves
  // to sub and leaves *.C. That is why it gets a writable copy, and why TdFileBoxOk can rely on
  // the current directory.
  if (!DlgDirListA(dlg, buffer, kFbList, kFbFolder, kDirAttributes)) return false;
  TdSetPattern(buffer);
  SetDlgItemTextA(dlg, kFbName, buffer);
  return true;
}

bool TdHasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool TdNamesFolder(const std::string& s) {
  if (s.empty()) return false;
  // These endings count as a folder without asking the disk, so a missing one still reaches
  // TdList, which fails and beeps, and is not taken for a file name.
  if (s.back() == '\\' || s.back() == ':') return true;
  const DWORD a = GetFileAttributesA(s.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Text that is neither a pattern nor a folder is the answer. The file need not exist, so a new
// name can be typed.
void TdFileBoxOk(HWND dlg) {
  const std::string typed = TdItemText(dlg, kFbName);
  if (TdHasWildcards(typed) || TdNamesFolder(typed)) {
    // A folder or pattern is listed and the box stays open; a folder that is not there beeps.
    if (!TdList(dlg, typed)) MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  std::string name = typed;
  // A name with a colon or backslash stays as typed. A bare one gets the current directory: with
  // C:\work\sub listed, NAME.EXE becomes C:\work\sub\NAME.EXE.
  if (name.find_first_of(":\\") == std::string::npos) {
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    // When the buffer is too small the call returns the size needed, not a length; the prefix then
    // stays empty.
    std::string prefix(folder, n < sizeof folder ? n : 0);
    if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    name = prefix + name;
  }
  TdSetPattern(name);
  End(dlg, IDOK);
}

void TdFileBoxList(HWND dlg, WORD code) {
  char chosen[MAX_PATH + 1] = {};
  // Nonzero means a folder or drive, with the brackets already removed: [sub] gives sub\, ready
  // for the pattern to be appended.
  const bool folder = DlgDirSelectExA(dlg, chosen, sizeof chosen, kFbList) != FALSE;
  if (!chosen[0]) return;
  // The pattern without any folder part the field may hold.
  std::string pattern = TdPattern();
  const size_t cut = pattern.find_last_of("\\:");
  if (cut != std::string::npos) pattern = pattern.substr(cut + 1);
  if (code == LBN_SELCHANGE) {
    // The temporary string lives until the call returns, so its c_str stays valid here.
    SetDlgItemTextA(dlg, kFbName, folder ? (std::string(chosen) + pattern).c_str() : chosen);
  } else if (code == LBN_DBLCLK) {
    if (folder) {
      TdList(dlg, std::string(chosen) + pattern);
    } else {
      // The name goes into the box first because TdFileBoxOk reads it from there; the double click
      // then takes the same path as the OK button.
      SetDlgItemTextA(dlg, kFbName, chosen);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kFbOk, BN_CLICKED), LPARAM(GetDlgItem(dlg, kFbOk)));
    }
  }
}

// ---- opening and the buttons ----

void TdOpen(HWND dlg) {
  const int kind = td.request.DialogKind();
  switch (kind) {
    case kExpression:
      for (int id = 12103; id <= 12105; ++id) {
        const DlgField* f = Lookup(uint16_t(id));
        // The id is compared because Lookup may answer with another control's field. The first set
        // button wins.
        if (f && f->id == id && f->check) {
          CheckRadioButton(dlg, 12103, 12105, id);
          break;
        }
      }
      TdLimit(dlg, 12101, kTextMax);
      TdShowText(dlg, 12101);
      break;
    case kCodeBreakpoint:
    case kPortBreakpoint:
    case kIntBreakpoint:
      TdLimit(dlg, 12501, 5);
      TdShowNumber(dlg, 12501, 10);
      for (int id : {12502, 12507, 12508}) {
        TdLimit(dlg, id, kTextMax);
        TdShowText(dlg, id);
      }
      for (int id : {12504, 12505, 12506}) TdShowCheck(dlg, id);
      if (kind == kCodeBreakpoint) {
        TdShowText(dlg, 12524);
        TdLimit(dlg, 12521, 5);
        TdShowNumber(dlg, 12521, 10);
        TdShowNumber(dlg, 12522, 10);
        TdShowAddress(dlg, 12523);
      } else if (kind == kPortBreakpoint) {
        TdShowCheck(dlg, 12741);
        TdShowCheck(dlg, 12841);
        TdLimit(dlg, 12541, 3);
        TdShowNumber(dlg, 12541, 16);
      } else {
        TdLimit(dlg, 12561, 2);
        TdShowNumber(dlg, 12561, 16);
      }
      break;
    case kWatchpoint:
      TdShowNumber(dlg, 12204, 10);
      TdShowAddress(dlg, 12202);
      TdShowCheck(dlg, 12206);
      TdShowCheck(dlg, 12207);
      break;
    case kFileBox: {
      const DlgField* caption = Lookup(kFbCaption);
      if (caption && caption->id == kFbCaption && caption->text) SetWindowTextA(dlg, caption->text->c_str());
      TdLimit(dlg, kFbName, kTextMax);
      // When the listing fails the pattern is still shown, so the user can correct it.
      if (!TdList(dlg, TdPattern())) SetDlgItemTextA(dlg, kFbName, TdPattern().c_str());
      break;
    }
    default:
      break;
  }
}

// The dialog manager sends IDCANCEL for Esc and the close box. The other ids end the dialog the
// same way, with no control read.
bool TdIsCancel(int id) { return id == IDCANCEL || id == 12075 || id == 12208 || id == 12511 || id == 12107; }

void TdCommand(HWND dlg, int id, WORD code) {
  const int kind = td.request.DialogKind();
  if (TdIsCancel(id)) {
    End(dlg, IDCANCEL);
    return;
  }
  switch (kind) {
    case kExpression:
      // The choice enters the table at the click, so Cancel does not undo it; the text waits for
      // the accepting button.
      if (id >= 12103 && id <= 12105 && code == BN_CLICKED) {
        // The clicked button's field is the one set (the buttons are one group).
        for (int other = 12103; other <= 12105; ++other) {
          DlgField* f = Lookup(uint16_t(other));
          if (f && f->id == other) f->check = other == id ? 1 : 0;
        }
        DlgField* f = Lookup(uint16_t(id));
        if (f && f->id == id && f->onClick) f->onClick(td.request.context);
      } else if (id == 12106) {
        TdReadText(dlg, 12101);
        End(dlg, IDOK);
      }
      break;
    case kCodeBreakpoint:
    case kPortBreakpoint:
    case kIntBreakpoint:
      if (id != 12510) break;
      if (kind == kPortBreakpoint) {
        TdReadNumber(dlg, 12541, 16);
        TdReadCheck(dlg, 12741);
        TdReadCheck(dlg, 12841);
      } else if (kind == kIntBreakpoint) {
        TdReadNumber(dlg, 12561, 16);
      }
      TdReadNumber(dlg, 12501, 10);
      TdReadText(dlg, 12502);
      for (int c : {12504, 12505, 12506}) TdReadCheck(dlg, c);
      TdReadText(dlg, 12507);
      TdReadText(dlg, 12508);
      End(dlg, IDOK);
      break;
    case kWatchpoint:
      if (id != 12209) break;
      // Just the two check boxes are read back; the number and address were for display.
      TdReadCheck(dlg, 12206);
      TdReadCheck(dlg, 12207);
      End(dlg, IDOK);
      break;
    case kFileBox:
      if (id == kFbOk) TdFileBoxOk(dlg);
      if (id == kFbList) TdFileBoxList(dlg, code);
      break;
    default:
      break;
  }
}

INT_PTR CALLBACK TdProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (td.host.beginModal) td.host.beginModal(dlg);
      Util::CenterWindow(dlg);
      TdOpen(dlg);
      return TRUE;
    case WM_COMMAND:
      TdCommand(dlg, LOWORD(wp), HIWORD(wp));
      return TRUE;
    default:
      return FALSE;
  }
}
}  // namespace

void SetHost(Host host) { td.host = std::move(host); }

// requestProc has no target until this runs, so call it before making the first request through
// that variable.
void Init() {
  requestProc = SetRequest;
  companionProc = [] {};
}

void SetRequest(void* context, const uint16_t words[6], uint32_t kindWord, uint16_t count, DlgField* fields,
                uint16_t last) {
  td.request.context = context;
  for (int i = 0; i < 6; ++i) td.request.words[i] = words ? words[i] : 0;
  td.request.kindWord = kindWord;
  // Without a table the count is forced to 0, which makes Lookup answer null.
  td.request.count = fields ? count : 0;
  td.request.fields = fields;
  td.request.last = last;
}

const DlgRequest& Request() { return td.request; }

// Finds a field by control id. An id the table lacks answers the first field, and null comes back
// just for an empty table, so a caller that needs the control's own field must compare the id as
// well.
DlgField* Lookup(uint16_t id) {
  if (!td.request.fields || td.request.count == 0) return nullptr;
  for (uint16_t i = 0; i < td.request.count; ++i)
    if (td.request.fields[i].id == id) return &td.request.fields[i];
  return &td.request.fields[0];
}

// The names are in the order of the dialog kinds. A kind outside 0 to 5 gives an empty name, on
// which Show returns without opening anything.
const char* TemplateName(int kind) {
  static const char* const names[] = {"EXPDLG", "BPTDLGCODE", "BPTDLGIO", "BPTDLGINT", "WPTDLG", "FILEBOX"};
  return kind >= 0 && kind < 6 ? names[kind] : "";
}

void Show() {
  const char* name = TemplateName(td.request.DialogKind());
  if (!*name) return;
  // The window active before need not be the owner, so it is remembered and reactivated, unless it
  // was destroyed meanwhile.
  HWND previous = GetActiveWindow();
  DialogBoxParamA(td.host.resources ? td.host.resources : GetModuleHandleA(nullptr), name, td.host.mainWindow, TdProc, 0);
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
}

void End(HWND dialog, INT_PTR result) {
  // Pairs with beginModal in WM_INITDIALOG. A dialog closed by EndDialog alone would leave the
  // host's modal state begun and the status stale.
  if (td.host.endModal) td.host.endModal();
  td.status = result == IDOK ? 2 : 3;
  EndDialog(dialog, result);
}

uint8_t ResultStatus() { return td.status; }

}  // namespace TemplateDlg
