// Custom-control libraries: the loader, the library's style dialog and the type chooser.
#include "customctl.h"

#include <pf/module.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "editor.h"
#include "paneler/model.h"

namespace pm = paneler;

namespace {

// Brings DLLs that implement custom controls into the dialog editor. LoadCustomControls reads
// their paths from the application's profile, and Load turns a DLL that has the three entries and
// a valid record into a template installed in the model, with a row in Libraries() under that
// template's address. RunCustomStyleDialog follows an item's template back to its row and calls
// the DLL's own dialog, while ChooseCustomType and TrackCustomTypeMenu need just the template's
// record. LoadCustomControls has to run first, since nothing else here adds rows.
typedef HGLOBAL(WINAPI* InfoProc)();
typedef DWORD(CALLBACK* StrToIdProc)(LPSTR);
typedef WORD(CALLBACK* IdToStrProc)(WORD, LPSTR, WORD);
typedef BOOL(WINAPI* StyleProc)(HWND, HGLOBAL, StrToIdProc, IdToStrProc);
typedef WORD(WINAPI* FlagsProc)(WORD, LPSTR, WORD);

constexpr UINT kMsgInstallFailed = 757, kMsgInvalidLibrary = 763;
constexpr int kTitleStatic = 12122, kTypeList = 12123;
constexpr UINT kCustomPaletteImage = 330;

// A loaded library, for as long as the process runs (its template is shared by every document).
struct Library {
  // Has to stay loaded while the row exists, because style and flags point into its code.
  HMODULE module = nullptr;
  StyleProc style = nullptr;
  FlagsProc flags = nullptr;
  HGLOBAL info = nullptr;
};

// The key is the address of a template handed over to the model, so a row is good for as long as
// that template lives. A template that came from no library has no row, which is how
// RunCustomStyleDialog tells the two apart.
std::map<const pm::CControlTemplate*, Library>& Libraries() {
  static std::map<const pm::CControlTemplate*, Library> libraries;
  return libraries;
}

// Every path tried, loaded or not: a library that failed is reported once.
std::set<std::string>& Tried() {
  static std::set<std::string> tried;
  return tried;
}

void Report(UINT id, const std::string& path) {
  CString text;
  AfxFormatString1(text, id, path.c_str());
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// "C:\CTL\gauge.dll" gives "GAUGE", so Load looks for "GAUGEInfo". The colon counts as a separator
// for paths such as "C:gauge.dll", and just the last extension goes: "my.ctl.dll" gives "MY.CTL".
std::string EntryBase(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // The cast to unsigned char matters: toupper is undefined for the negative values that a signed
  // char gives for letters beyond ASCII.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The library of one path as a template, or a report of why not.
void Load(const std::string& path) {
  // (The layer shows no critical-error box for a file that cannot be opened.)
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (!module) return Report(kMsgInstallFailed, path);
  const std::string base = EntryBase(path);
  auto info = reinterpret_cast<InfoProc>(::GetProcAddress(module, (base + "Info").c_str()));
  auto style = reinterpret_cast<StyleProc>(::GetProcAddress(module, (base + "Style").c_str()));
  auto flags = reinterpret_cast<FlagsProc>(::GetProcAddress(module, (base + "Flags").c_str()));
  // All three entries are checked before any is called, so a DLL that merely shares the folder or
  // the extension is released without running its Info entry.
  if (!info || !style || !flags) {
    ::FreeLibrary(module);
    return Report(kMsgInstallFailed, path);
  }
  HGLOBAL block = info();
  const auto* bytes = block ? static_cast<const uint8_t*>(::GlobalLock(block)) : nullptr;
  pm::CustomControlInfo record;
  // A missing block, a failed lock and a malformed record share one way out. The block is unlocked
  // and freed before its DLL is released.
  if (!bytes || !pm::ReadCustomControlInfo(bytes, ::GlobalSize(block), record)) {
    if (bytes) ::GlobalUnlock(block);
    if (block) ::GlobalFree(block);
    ::FreeLibrary(module);
    return Report(kMsgInvalidLibrary, path);
  }
  auto t = std::make_unique<pm::CControlTemplate>(record);
  // Taken before the move below, which leaves t null. The address stays the same when ownership
  // passes to the model.
  const pm::CControlTemplate* key = t.get();
  if (!pm::InstallCustomTemplate(std::move(t))) {
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    ::FreeLibrary(module);
    return Report(kMsgInstallFailed, path);
  }
  Libraries()[key] = Library{module, style, flags, block};
}

// The library's callbacks: any text is taken as an ID, and an ID is named by the property sheet.
DWORD CALLBACK StringToId(LPSTR) { return TRUE; }

// Returns the characters copied, without the terminator. A buffer of 10 receives "Use prope" and a
// zero, and the result is 9; length 0 is turned away first because length - 1u would wrap round.
WORD CALLBACK IdToString(WORD, LPSTR buffer, WORD length) {
  static const char kText[] = "Use property sheet to change the ID";
  if (!buffer || length == 0) return 0;
  const size_t n = std::min<size_t>(std::strlen(kText), length - 1u);
  std::memcpy(buffer, kText, n);
  buffer[n] = '\0';
  return static_cast<WORD>(n);
}

// "Custom control style" (dialog 331).
class CCustomStyleChooser : public CDialog {
 public:
  // Keeps a reference to info, so the record must outlive the dialog; ChooseCustomType passes the
  // one inside the template.
  CCustomStyleChooser(CWnd* parent, const pm::CustomControlInfo& info, int current)
      : CDialog(331, parent), m_nType(current), m_info(info) {}
  int m_nType;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(kTitleStatic, m_info.title.c_str());
    for (size_t i = 0; i < m_info.types.size(); ++i) {
      int row = static_cast<int>(SendDlgItemMessage(kTypeList, LB_ADDSTRING, 0,
                                                    reinterpret_cast<LPARAM>(m_info.types[i].description.c_str())));
      // The row can differ from i when the list box sorts its strings, so each row carries its
      // type's number and OnCommand reads that instead of the row.
      SendDlgItemMessage(kTypeList, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
    }
    SendDlgItemMessage(kTypeList, LB_SETCURSEL, 0, 0);
    m_nType = 0;
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kTypeList) {
      const int row = static_cast<int>(SendDlgItemMessage(kTypeList, LB_GETCURSEL, 0, 0));
      // LB_GETCURSEL gives -1 when nothing is selected; m_nType then keeps its value.
      if (HIWORD(wParam) == LBN_SELCHANGE && row >= 0)
        m_nType = static_cast<int>(SendDlgItemMessage(kTypeList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
      if (HIWORD(wParam) == LBN_DBLCLK) OnOK();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  const pm::CustomControlInfo& m_info;
};

}  // namespace

void LoadCustomControls() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // Without a "Count" setting the default of -1 keeps the loop from running at all.
  const int count = static_cast<int>(app->GetProfileInt("Custom Controls", "Count", -1));
  for (int i = 1; i <= count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Control %d", i);
    std::string path = static_cast<const char*>(app->GetProfileString("Custom Controls", key, ""));
    // The path is recorded before Load runs, so a later call skips it whether it loaded or failed,
    // and brings in just the paths added since.
    if (path.empty() || !Tried().insert(path).second) continue;
    Load(path);
  }
}

BOOL ChooseCustomType(CWnd* parent, pm::CControlTemplate* t) {
  if (!t || !t->customInfo()) return FALSE;
  CCustomStyleChooser chooser(parent, *t->customInfo(), t->currentType());
  if (chooser.DoModal() != IDOK) return FALSE;
  // The choice is stored in the template, not in an item, so it holds for everything that uses
  // this template.
  return t->SelectType(chooser.m_nType) ? TRUE : FALSE;
}

BOOL RunCustomStyleDialog(CDialogEditorDoc* doc, CWnd* page, pm::CDialogItem* item) {
  const pm::CControlTemplate* t = item ? item->GetTemplate() : nullptr;
  auto library = t ? Libraries().find(t) : Libraries().end();
  if (library == Libraries().end()) return FALSE;
  const pm::DlgRect was = item->GetRect();
  pm::CustomControlStyle before;
  before.x = static_cast<uint32_t>(was.left) & 0xFFFF;
  before.y = static_cast<uint32_t>(was.top) & 0xFFFF;
  before.cx = static_cast<uint32_t>(was.width()) & 0xFFFF;
  before.cy = static_cast<uint32_t>(was.height()) & 0xFFFF;
  before.style = item->GetStyle();
  before.className = t->customInfo()->className;
  before.title = item->GetText();
  const std::vector<uint8_t> bytes = pm::WriteCustomControlStyle(before);
  // The library gets a handle, not a pointer, and edits the block in place; the same block is read
  // back after the call.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, pm::kCtlStyleSize);
  if (!block) return FALSE;
  if (void* p = ::GlobalLock(block)) {
    std::memcpy(p, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
  }
  CWnd* main = AfxGetMainWnd();
  // Keeps the main window from taking input while the library's dialog is open. It must be enabled
  // again on the way out, whatever the dialog returned.
  if (main) main->EnableWindow(FALSE);
  const BOOL changed = library->second.style(page ? page->GetSafeHwnd() : nullptr, block, StringToId, IdToString);
  if (main) main->EnableWindow(TRUE);
  pm::CustomControlStyle after;
  const auto* back = static_cast<const uint8_t*>(::GlobalLock(block));
  const bool read = back && pm::ReadCustomControlStyle(back, ::GlobalSize(block), after);
  if (back) ::GlobalUnlock(block);
  ::GlobalFree(block);
  // Checked after the block has been freed, so a cancelled dialog and an unreadable result leave
  // the document alone and leak nothing.
  if (!changed || !read) return FALSE;
  if (after.style != before.style) doc->SetItemStyleBits(item, after.style);
  const pm::DlgRect now{static_cast<int>(after.x & 0xFFFF), static_cast<int>(after.y & 0xFFFF),
                        static_cast<int>((after.x + after.cx) & 0xFFFF), static_cast<int>((after.y + after.cy) & 0xFFFF)};
  if (!(now == was)) doc->MoveControls({{item, now}}, "Move");
  if (after.title != before.title) doc->SetItemText(item, after.title);
  // Runs once, after the separate changes, so the property window shows them together. The result
  // is TRUE even if the library reported a change but no field differs.
  doc->UpdateProperties();
  return TRUE;
}

BOOL LoadCustomPaletteImage(CBitmap& bitmap) { return bitmap.LoadBitmap(kCustomPaletteImage); }

BOOL TrackCustomTypeMenu(CWnd* parent, const pm::CControlTemplate* t, int x, int y, UINT firstCommand) {
  if (!parent || !parent->m_hWnd || !t || !t->customInfo()) return FALSE;
  const pm::CustomControlInfo& info = *t->customInfo();
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return FALSE;
  // The title names the library; it is not a command.
  ::AppendMenuA(menu, MF_STRING | MF_DISABLED, 0, info.title.c_str());
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < info.types.size(); ++i) {
    // Type i has command firstCommand + i, so with firstCommand 500 the third type sends 502, and
    // the receiver subtracts firstCommand to get the number for SelectType.
    const UINT checked = static_cast<int>(i) == t->currentType() ? MF_CHECKED : MF_UNCHECKED;
    ::AppendMenuA(menu, MF_STRING | checked, firstCommand + static_cast<UINT>(i), info.types[i].description.c_str());
  }
  // Without TPM_RETURNCMD the result tells whether the menu came up, not which type was chosen.
  const BOOL shown = ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, parent->m_hWnd, nullptr);
  ::DestroyMenu(menu);
  return shown;
}
