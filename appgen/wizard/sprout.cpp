// sprout, the application generator's wizard ("Seedwright"): a fixed-size frame that shows one
// of six pages at a time (application type and platform, target directory, copyright and project
// values, class names, file names, help files), keeps the user's choices in the template
// description, and on Finish generates the project inside a progress dialog and hands it to the
// running environment.
#include <windows.h>

#include <appfw/app.h>
#include <appfw/dataexchange.h>
#include <appfw/dialog.h>
#include <appfw/frame.h>

#include <ctl3d.h>
#include <pf/com.h>
#include <pf/crt.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resource.h"
#include "sprout/filespec.h"
#include "sprout/generator.h"
#include "sprout/iniscan.h"
#include "sprout/startup.h"

namespace {

constexpr char kTitle[] = "Seedwright";
constexpr int kPageCount = 6;
// Both private messages are posted, not sent, so the message being handled finishes first. The
// receiving dialog's own WindowProc picks them out before the framework sees them.
constexpr UINT kMsgGenerate = WM_USER + 100;
constexpr UINT kMsgFocus = WM_USER + 101;

// The application types: the nine buttons of page 1, then SDI and MDI with an OLE option.
struct AppType {
  // The first nine rows carry the id of a button on page 1. The rows 191 to 196 have no type
  // button of their own and are reached through TypeRow. The directory names the folder under
  // "template" that holds the type's tokens.ini and preview programs, and the kind is handed to
  // the generator.
  int id;
  const char* directory;
  int kind;
};
// Lookup is by id, so the order is free except for the first row, which TypeRow answers when no id
// matches.
const AppType kTypes[] = {
    {200, "CONSOLE", 1},  {201, "DLGAPP", 2},   {202, "FORMAPP", 2},  {203, "SDIAPP", 2},   {204, "MDIAPP", 2},
    {212, "OCX", 3},      {213, "APPLET", 6},   {214, "JAVASDI", 5},  {215, "JAVACONS", 5}, {191, "MDIO2SVR", 2},
    {192, "MDIO2CLI", 2}, {193, "SDIO2SVR", 2}, {194, "SDIO2CLI", 2}, {195, "SDICLSVR", 2}, {196, "MDICLSVR", 2},
};
// The order is that of the places on page 1: CForm1::InitialUpdate fills the first places with the
// buttons its edition shows. Ids up to 212 belong to the C++ edition, the higher ones to the Java
// edition.
const int kTypeButtons[] = {200, 201, 202, 203, 204, 212, 213, 214, 215};
// The index here, in kPageTemplates and in the application's pages must agree, because the
// selected step is used directly as the page number.
const char* const kSteps[] = {"Application Type", "Select Directory", "Miscellaneous", "Names", "File Names",
                              "Help Options"};
const UINT kPageTemplates[] = {IDD_PAGE1, IDD_PAGE2, IDD_PAGE3, IDD_PAGE4, IDD_PAGE5, IDD_PAGE6};

// The second argument is 0 or the control id of the chosen OLE button, and it counts only for
// buttons 203 and 204. Button 203 with 242 becomes id 194, the row "SDIO2CLI". A nonzero value
// other than 241 and 242 selects the combined row, 195 or 196.
const AppType& TypeRow(int button, int ole) {
  int id = button;
  if (button == 203 && ole) id = ole == 241 ? 193 : ole == 242 ? 194 : 195;
  if (button == 204 && ole) id = ole == 241 ? 191 : ole == 242 ? 192 : 196;
  for (const AppType& t : kTypes)
    if (t.id == id) return t;
  return kTypes[0];
}

// Asks the library "crest" through a function exported by ordinal. Without the library or the
// export the answer is true, so both editions then count as present and page 1 shows all nine type
// buttons.
bool EditionAnswer(WORD ordinal) {
  using AnswerProc = int (*)();
  // The static makes the load happen once, even when it fails. The library is not released, so the
  // function looked up in it stays callable on later calls.
  static HMODULE crest = LoadLibraryA("crest");
  auto answer = crest ? reinterpret_cast<AnswerProc>(GetProcAddress(crest, MAKEINTRESOURCEA(ordinal))) : nullptr;
  return answer ? answer() != 0 : true;
}
bool IsJavaEdition() { return EditionAnswer(2); }
bool IsCppEdition() { return EditionAnswer(3); }

// The buffer has one character more than the reported length for the terminating null. The
// reported length may exceed the real one, so the string is cut to the count that was actually
// copied.
std::string WindowText(HWND h) {
  int n = GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  s.resize(static_cast<size_t>(GetWindowTextA(h, s.data(), n + 1)));
  return s;
}

// The call returns 0 on failure and the size it needs when the buffer is too small. Both cases
// become an empty string, which callers treat as an unusable name. The path need not exist.
std::string FullPath(const std::string& path) {
  char out[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(path.c_str(), sizeof out, out, nullptr);
  return n && n < sizeof out ? std::string(out, n) : std::string();
}

// The comparison with INVALID_FILE_ATTRIBUTES is needed: that value has every bit set, so a
// missing path would otherwise pass the directory test.
bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string CurrentDirectory() {
  char dir[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  return std::string(dir, n);
}

class CAppForm;
class CMainFrame;

// ---- The application ----------------------------------------------------------------------------

class CGeneratorApp : public CWinApp, public sprout::EngineHost {
 public:
  CGeneratorApp() : CWinApp(kTitle), generator(*this, environment) {}

  BOOL InitInstance() override;
  int ExitInstance() override;

  // EngineHost
  int ShowMessage(std::string_view text, std::string_view title, unsigned style) override {
    // The views need not end in a null character, which MessageBoxA requires, so they are copied
    // into strings first.
    return Box(std::string(text), std::string(title), style);
  }
  int CurrentPlatform() const override { return platform; }
  std::string ProgramDirectory() const override { return sprout::ModuleDirectory(); }
  std::optional<int> LocalYear() const override { return sprout::LocalYearNow(); }

  int Box(const std::string& text, const std::string& title, UINT type);
  void ReadCompilerIni();
  void ParseCommandLine();
  bool LoadTemplate(const std::string& tokensPath);
  bool LoadSelectedTemplate();
  std::string TypeDirectory() const;
  void SwitchToPage(int index);
  bool ValidateActivePage();
  bool GenerateCommand();
  void Cancel();
  void ShowAbout();
  bool CheckHelpAvailable();
  void ContextHelp();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  CAppForm* Page(int i) { return pages[static_cast<size_t>(i)].get(); }

  // Only ParseCommandLine sets commandLineProject, and only when the whole directive was accepted.
  // Empty means no name was given. LoadTemplate puts it into every template it reads successfully.
  std::string targetDirectory, templateDirectory, commandLineProject, helpFile;
  bool helpAvailable = false;
  int kind = 1, platform = sprout::kWinNT;
  // Once cancelling is set, by Cancel or after a successful generation, the frame closes without
  // validating the page. Until initialised is set at the end of InitInstance, the frame's size is
  // not locked and the keyboard shortcuts do nothing.
  bool includeHelp = true, cancelling = false, initialised = false;
  // typeButton is one of the ids in kTypeButtons. oleOption is 0 for no OLE support, otherwise the
  // id of the chosen OLE button, and SelectType resets it for types without that choice.
  int typeButton = 200, oleOption = 0;
  // Each template load replaces this object, so token pointers taken from it are good only until
  // the next load. Names entered on the pages live in its tokens and go with it.
  std::unique_ptr<sprout::CIniScan> scan;
  // The index is the step number, counted from 0. InitInstance fills the list and ExitInstance
  // empties it.
  std::vector<std::unique_ptr<CAppForm>> pages;
  int current = 0;
  CMainFrame* frame = nullptr;
  // Must stay declared before generator, whose constructor receives it: members are constructed in
  // the order of their declaration.
  sprout::CEnvironmentLink environment{sprout::EnvironmentProgramBesideModule()};
  sprout::CProjectGenerator generator;
};

CGeneratorApp theApp;

// ---- The frame ----------------------------------------------------------------------------------

class CMainFrame : public CFrameWnd {
 public:
  // The frame's window rectangle, taken at the end of InitInstance after the frame was fitted to
  // the page. It stays empty until then.
  CRect fixed;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    // Equal minimum and maximum sizes keep the user from resizing the frame. The two conditions
    // let InitInstance create the frame small and enlarge it to the page, since no fixed size is
    // known before that.
    if (msg == WM_GETMINMAXINFO && theApp.initialised && !fixed.IsRectEmpty()) {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize = {fixed.Width(), fixed.Height()};
      info->ptMaxTrackSize = {fixed.Width(), fixed.Height()};
      return 0;
    }
    // The frame paints its own background, and the result 1 tells Windows that nothing is left to
    // erase.
    if (msg == WM_ERASEBKGND) {
      CRect r;
      ::GetClientRect(m_hWnd, &r);
      HBRUSH silver = CreateSolidBrush(RGB(192, 192, 192));
      FillRect(reinterpret_cast<HDC>(wp), &r, silver);
      DeleteObject(silver);
      return 1;
    }
    // Closing counts as leaving the page, so a page that refuses its values keeps the window open:
    // returning here keeps the message from the default handling that would destroy it. Cancel
    // sets the flag first and can therefore leave with invalid fields.
    if (msg == WM_CLOSE && !theApp.cancelling && !theApp.ValidateActivePage()) return 0;
    // The ids ID_STEP1 to ID_STEP6 must be consecutive, because their distance from the first one
    // is used as the page index.
    if (msg == WM_COMMAND && LOWORD(wp) >= ID_STEP1 && LOWORD(wp) <= ID_STEP6) {
      theApp.SwitchToPage(LOWORD(wp) - ID_STEP1);
      return 0;
    }
    return CFrameWnd::WindowProc(msg, wp, lp);
  }
};

// ---- The pages ----------------------------------------------------------------------------------

class CAppForm : public CDialog {
 public:
  CAppForm(int index) : m_index(index) {}
  // These hooks have fixed moments. InitialUpdate runs once, during startup, when the windows of
  // all pages exist. OnEnterPage runs whenever the page becomes the shown one. ValidatePage and
  // then SavePage run before a switch, a generation or a close by the user, and a false result
  // from either stops that action.
  virtual void OnEnterPage() {}
  virtual bool ValidatePage() { return true; }
  virtual bool SavePage() { return true; }
  virtual void InitialUpdate() {}
  int Index() const { return m_index; }

  // Each page has its own copy of the step list, so a click in it moves the selection away from
  // the page's own step until this puts it back. LB_SETCURSEL sends no LBN_SELCHANGE, so this does
  // not start another switch.
  void SelectOwnStep() { ::SendDlgItemMessageA(m_hWnd, IDC_STEPS, LB_SETCURSEL, m_index, 0); }
  void EnableFinish() { ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FINISH), TRUE); }
  int Box(const std::string& text, const std::string& title = kTitle, UINT type = MB_OK) {
    return theApp.Box(text, title, type);
  }
  // Posted: a field that refuses its text while it loses the focus takes it back after the move.
  void Focus(int id) { ::PostMessageA(m_hWnd, kMsgFocus, static_cast<WPARAM>(id), 0); }
  std::string Text(int id) { return WindowText(::GetDlgItem(m_hWnd, id)); }
  void SetText(int id, const std::string& s) { ::SetDlgItemTextA(m_hWnd, id, s.c_str()); }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND steps = ::GetDlgItem(m_hWnd, IDC_STEPS);
    // The list box must stay unsorted: the position of a name is the number of its page.
    for (const char* s : kSteps) ::SendMessageA(steps, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SelectOwnStep();
    Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
    return TRUE;
  }

  void Repaint() { ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
  // The page and its controls are drawn again in their turn: after the frame, whose area the page
  // it replaced uncovered, so that the frame's background does not cover them.
  void Invalidate() { ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }

 protected:
  // A command of the page's own controls; true when handled.
  virtual bool PageCommand(int /*id*/, int /*code*/) { return false; }

  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    // Selecting from 0 to -1 marks the whole text, so that typing replaces the refused value.
    if (msg == kMsgFocus) {
      HWND field = ::GetDlgItem(m_hWnd, static_cast<int>(wp));
      ::SetFocus(field);
      ::SendMessageA(field, EM_SETSEL, 0, -1);
      return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
  }

  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    const int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
      case IDC_NEXT:
        // On the last page the result equals the current index, which SwitchToPage ignores, so
        // Next does nothing there. Previous is held at 0 in the same way.
        theApp.SwitchToPage(std::min(theApp.current + 1, kPageCount - 1));
        return TRUE;
      case IDC_PREVIOUS:
        theApp.SwitchToPage(std::max(theApp.current - 1, 0));
        return TRUE;
      case IDC_FINISH:
      case IDOK:
        // BN_CLICKED is 0, the same code an IDOK command from the Enter key carries, so Enter
        // works like the Finish button. Finish is virtual, and several pages use it to take
        // pending input first.
        if (code == BN_CLICKED) Finish();
        return TRUE;
      case IDC_CANCELWIZ:
      case IDCANCEL:
        theApp.Cancel();
        return TRUE;
      case IDC_ABOUTCMD:
        theApp.ShowAbout();
        return TRUE;
      case IDC_STEPS:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
          int step = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_STEPS, LB_GETCURSEL, 0, 0));
          if (step >= 0) theApp.SwitchToPage(step);
          // The switch may have been refused, so the current page is looked up again instead of
          // assumed. Its list and the list of this page are both set back to their own steps,
          // whichever page is now shown.
          if (theApp.Page(theApp.current)) theApp.Page(theApp.current)->SelectOwnStep();
          SelectOwnStep();
        }
        return TRUE;
      default:
        if (PageCommand(id, code)) return TRUE;
        return CDialog::OnCommand(wp, lp);
    }
  }
  virtual void Finish() { theApp.GenerateCommand(); }
  void OnOK() override {}
  void OnCancel() override { theApp.Cancel(); }

  int m_index;
};

// Page 1: the application type, the OLE option and the platform.
class CForm1 : public CAppForm {
 public:
  CForm1() : CAppForm(0) {}

  void InitialUpdate() override {
    const bool cpp = IsCppEdition(), java = IsJavaEdition();
    theApp.includeHelp = true;
    CheckDlgButton(IDC_INCLUDEHELP, BST_CHECKED);
    // The buttons of the edition move up into the places of the first ones.
    std::vector<CRect> places;
    // All places are recorded before any button moves, because a later button may take the place
    // of an earlier hidden one. With only the Java edition, buttons 213, 214 and 215 move to the
    // places of 200, 201 and 202.
    for (int id : kTypeButtons) {
      // The left/top and right/bottom pairs lie in memory like two POINT structures, which lets
      // ScreenToClient convert each corner in place.
      CRect r;
      ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
      ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
      ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
      places.push_back(r);
    }
    size_t next = 0;
    // Starts at the top of the first place, so that the group box below still gets a defined
    // height if no button is shown.
    int lastBottom = places[0].top;
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
      const int id = kTypeButtons[i];
      const bool shown = id <= 212 ? cpp : java;
      HWND b = ::GetDlgItem(m_hWnd, id);
      if (!shown) {
        ::EnableWindow(b, FALSE);
        ::ShowWindow(b, SW_HIDE);
        continue;
      }
      const CRect& r = places[next++];
      ::MoveWindow(b, r.left, r.top, r.Width(), r.Height(), TRUE);
      lastBottom = r.bottom;
    }
    // The group box keeps its top and ends 14 pixels below the last shown button. With the group's
    // top at 20 and that button's bottom at 130, the height is 130 + 14 - 20 = 124.
    CRect group;
    HWND g = ::GetDlgItem(m_hWnd, IDC_APPGROUP);
    ::GetWindowRect(g, &group);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&group.left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&group.right));
    ::MoveWindow(g, group.left, group.top, group.Width(), lastBottom + 14 - group.top, TRUE);
    // Without the C++ edition, the OLE, platform, help and preview controls have nothing to act
    // on, so they are disabled as well as hidden, which also keeps the keyboard from reaching
    // them.
    if (!cpp) {
      for (int id : {IDC_INCLUDEHELP, IDC_32BIT, IDC_WINNT, IDC_WIN95, IDC_PREVIEW, IDC_OLE_NONE, IDC_OLE_SERVER,
                     IDC_OLE_CONTAINER, IDC_OLE_BOTH, IDC_OLEGROUP, IDC_OPTGROUP}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
      }
    }
    // The platform comes before the first template, so that its platform files are kept.
    CheckDlgButton(IDC_32BIT, BST_CHECKED);
    const bool major4 = LOBYTE(LOWORD(GetVersion())) == 4;
    theApp.platform = major4 ? sprout::kWin95 : sprout::kWinNT;
    CheckDlgButton(major4 ? IDC_WIN95 : IDC_WINNT, BST_CHECKED);
    SelectType(cpp ? 200 : 213);
    Focus(theApp.typeButton);
  }

  void OnEnterPage() override {
    EnableFinish();
    if (!IsCppEdition()) return;
    const bool is32 = theApp.platform != sprout::kWin16;
    CheckDlgButton(IDC_32BIT, is32 ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WINNT), is32);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WIN95), is32);
  }

  // Assigning the flags, instead of adding to them, removes every other flag from the help tokens.
  // Changing the help check box reads the template again, which replaces these altered tokens.
  bool SavePage() override {
    if (!theApp.includeHelp && theApp.scan)
      if (sprout::CIniSection* help = theApp.scan->FindSection("HelpNames"))
        for (auto& t : help->tokens) t->flags = sprout::kTokToken;
    return true;
  }

  // Makes the checked buttons, the OLE choice, the kind and the loaded template agree. Loading
  // replaces the scan, so names entered on later pages are lost even when the same type is
  // selected again; only the project name from the command line is put back.
  void SelectType(int id) {
    for (int b : kTypeButtons) CheckDlgButton(b, b == id ? BST_CHECKED : BST_UNCHECKED);
    theApp.typeButton = id;
    const bool withOle = id == 203 || id == 204;
    if (!withOle) theApp.oleOption = 0;
    for (int o : {IDC_OLE_NONE, IDC_OLE_SERVER, IDC_OLE_CONTAINER, IDC_OLE_BOTH}) {
      ::EnableWindow(::GetDlgItem(m_hWnd, o), withOle);
      // An option of 0 is shown as the "none" button, so one OLE button is checked whenever the
      // choice is open, and none is when the type has no OLE variants.
      int checked = withOle && (o == (theApp.oleOption ? theApp.oleOption : IDC_OLE_NONE));
      CheckDlgButton(o, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    theApp.kind = TypeRow(id, theApp.oleOption).kind;
    theApp.LoadSelectedTemplate();
  }

 protected:
  bool PageCommand(int id, int code) override {
    if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return false;
    for (int b : kTypeButtons) {
      if (id != b) continue;
      if (code == BN_DOUBLECLICKED) {
        Preview(id);
      } else {
        SelectType(id);
      }
      return true;
    }
    switch (id) {
      case IDC_OLE_NONE:
      case IDC_OLE_SERVER:
      case IDC_OLE_CONTAINER:
      case IDC_OLE_BOTH:
        // None is stored as 0 because TypeRow tests only for nonzero. Selecting the same type once
        // more then loads the template of the new variant, which lies in another directory.
        theApp.oleOption = id == IDC_OLE_NONE ? 0 : id;
        SelectType(theApp.typeButton);
        return true;
      case IDC_32BIT: {
        const bool on = IsDlgButtonChecked(IDC_32BIT) == BST_CHECKED;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WINNT), on);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WIN95), on);
        // Disabling the two platform buttons does not clear their check marks, so switching 32-bit
        // off and on again returns to the 32-bit platform chosen before.
        SetPlatform(on ? (IsDlgButtonChecked(IDC_WINNT) == BST_CHECKED ? sprout::kWinNT : sprout::kWin95)
                       : sprout::kWin16);
        return true;
      }
      case IDC_WINNT:
        SetPlatform(sprout::kWinNT);
        return true;
      case IDC_WIN95:
        SetPlatform(sprout::kWin95);
        return true;
      case IDC_INCLUDEHELP:
        theApp.includeHelp = IsDlgButtonChecked(IDC_INCLUDEHELP) == BST_CHECKED;
        theApp.LoadSelectedTemplate();
        return true;
      case IDC_PREVIEW:
        Preview(theApp.typeButton);
        return true;
    }
    return false;
  }

  // The platform's file tokens are chosen when the template is read: a new platform reads it again.
  void SetPlatform(int p) {
    // Reading the template again discards the names entered so far, so choosing the platform
    // already in force must leave it alone.
    if (p == theApp.platform) return;
    theApp.platform = p;
    theApp.LoadSelectedTemplate();
  }

  // Ids from 213 up, the Java types, have no preview, and an OCX cannot run by itself. For the
  // others the program lies in the type's template directory: CONSOLE on a 32-bit platform gives
  // template\CONSOLE\prev32.exe.
  void Preview(int id) {
    if (id >= 213) return;
    if (id == 212) {
      Box("OCX controls require a container.  You need to build this example before it can be used.");
      return;
    }
    const std::string program = theApp.ProgramDirectory() + "\\template\\" + TypeRow(id, theApp.oleOption).directory +
                                (theApp.platform == sprout::kWin16 ? "\\prev16.exe" : "\\prev32.exe");
    BeginWaitCursor();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The path is quoted because the program's directory may contain blanks, and it is kept in a
    // string of its own because CreateProcess takes a writable command line.
    std::string line = "\"" + program + "\"";
    const bool started = GetFileAttributesA(program.c_str()) != INVALID_FILE_ATTRIBUTES &&
                         CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    EndWaitCursor();
    if (!started) {
      Box("Sorry, that sample is not ready yet.");
      return;
    }
    // The wizard does not wait for the preview. Closing the handles only gives up its references,
    // and the program runs on.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
};

// Page 2: the target directory.
class CForm2 : public CAppForm {
 public:
  CForm2() : CAppForm(1) {}
  // GenerateCommand reads directory as the target even when the user never opened this page, so it
  // has to be filled by InitialUpdate.
  std::string drive, directory;

  void InitialUpdate() override {
    // ParseCommandLine has already set the current directory, so the page starts in the folder of
    // a project named on the command line, or in the root of drive C when there was none.
    directory = CurrentDirectory();
    drive = directory.substr(0, 2);
    // DlgDirList may write to the path it is given, so the pattern is a local array and not a
    // literal.
    char spec[8] = "*.*";
    DlgDirListA(m_hWnd, spec, IDC_DRIVELIST, 0, DDL_DRIVES | DDL_EXCLUSIVE);
    SelectDrive();
    FillDirectories(directory);
  }
  void OnEnterPage() override {
    EnableFinish();
    SelectOwnStep();
  }

  // Makes `dir` current and lists its subdirectories, "[..]" for a directory that is no root.
  void FillDirectories(const std::string& dir) {
    // When the directory cannot be entered, the list, the paths and the target all keep their
    // former values.
    if (!SetCurrentDirectoryA(dir.c_str())) return;
    // Read back from the system rather than copied from the argument, so that the target is an
    // absolute path whatever form was passed in.
    directory = CurrentDirectory();
    if (directory.size() >= 2 && directory[1] == ':') directory[0] = char(std::toupper(directory[0]));
    drive = directory.substr(0, 2);
    SetText(IDC_CURDIR, directory);
    HWND list = ::GetDlgItem(m_hWnd, IDC_DIRLIST);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // Filled in step with the list box, so that item i of the list is paths[i]. The list must
    // therefore not sort its items; the names are sorted here before they are added.
    paths.clear();
    WIN32_FIND_DATAA fd{};
    // A root such as "C:\" already ends in a backslash, other directories do not. The search
    // pattern and the stored paths both need exactly one.
    const std::string base = directory.back() == '\\' ? directory : directory + "\\";
    std::vector<std::string> names;
    HANDLE h = FindFirstFileA((base + "*.*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != ".." &&
            !(fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
          names.push_back(name);
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    // A drive's root has 3 characters, as in "C:\", while the shortest directory below it has 4,
    // as in "C:\A".
    const bool root = directory.size() <= 3;
    if (!root) {
      ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
      paths.emplace_back();
    }
    for (const std::string& n : names) {
      std::string shown = "[" + n + "]";
      ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
      paths.push_back(base + n);
    }
  }

 protected:
  std::vector<std::string> paths;  // the directory of each list item; empty for "[..]"

  void SelectDrive() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_DRIVELIST);
    // DlgDirList shows drives in the form "[-c-]", so the item to select has to be spelled the
    // same way.
    std::string item = "[-" + std::string(1, char(std::tolower(drive[0]))) + "-]";
    ::SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  }

  void OpenSelected() {
    int i = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_DIRLIST, LB_GETCURSEL, 0, 0));
    if (i < 0 || i >= static_cast<int>(paths.size())) return;
    // An empty path is the "[..]" item. FullPath resolves the parent, so that "C:\work\app\.."
    // becomes "C:\work".
    FillDirectories(paths[static_cast<size_t>(i)].empty() ? FullPath(directory + "\\..")
                                                          : paths[static_cast<size_t>(i)]);
  }

  // Enter is delivered as Finish. While the directory list has the focus it opens the selected
  // directory and does not start the generation.
  void Finish() override {
    if (::GetFocus() == ::GetDlgItem(m_hWnd, IDC_DIRLIST)) {
      OpenSelected();
      return;
    }
    theApp.GenerateCommand();
  }

  bool PageCommand(int id, int code) override {
    if (id == IDC_DIRLIST && code == LBN_DBLCLK) {
      OpenSelected();
      return true;
    }
    if (id == IDC_DIRLIST && code == LBN_SELCHANGE) {
      EnableFinish();
      return true;
    }
    if (id == IDC_DRIVELIST && code == LBN_DBLCLK) {
      char chosen[16] = {};
      // For a drive item the call removes the brackets and hyphens, so the first character left is
      // the drive letter.
      if (!DlgDirSelectExA(m_hWnd, chosen, sizeof chosen, IDC_DRIVELIST)) {
        Box("Error selecting drive.");
        return true;
      }
      const std::string previous = directory;
      // _chdrive counts drives from 1 for A, so 'C' gives 3. If the change fails, the former
      // directory is entered again and its drive is selected in the list, so the page keeps
      // showing the true target.
      if (_chdrive(std::toupper(chosen[0]) - 'A' + 1) != 0) {
        Box("Cannot select drive.", "Error");
        FillDirectories(previous);
        SelectDrive();
        return true;
      }
      // Windows remembers a current directory for each drive, so the list opens where that drive
      // was last used and not necessarily in its root.
      FillDirectories(CurrentDirectory());
      return true;
    }
    if (id == IDC_CREATEDIR && code == BN_CLICKED) {
      CreateDirectoryDialog();
      return true;
    }
    return false;
  }

  void CreateDirectoryDialog();
};

// The "Directory Name" dialog of page 2.
class CNewDirDlg : public CDialog {
 public:
  CNewDirDlg(const std::string& current, const std::string& proposal)
      : CDialog(IDD_NEWDIR), m_current(current), m_name(proposal) {}
  // The full path of the new directory. It is set just before the dialog ends with IDOK and stays
  // empty when the user cancels.
  std::string created;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, IDC_CURDIR, m_current.c_str());
    ::SendDlgItemMessageA(m_hWnd, IDC_NEWNAME, EM_LIMITTEXT, 511, 0);
    ::SetDlgItemTextA(m_hWnd, IDC_NEWNAME, m_name.c_str());
    return TRUE;
  }

 protected:
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    if (LOWORD(wp) == IDC_CREATEDIR && HIWORD(wp) == BN_CLICKED) {
      Create();
      return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
  }
  void OnOK() override { Create(); }

  void Create() {
    std::string name = WindowText(::GetDlgItem(m_hWnd, IDC_NEWNAME));
    std::string path = FullPath(name);
    // A file with this name is refused as well as a directory, since the test asks only whether
    // anything exists there. The dialog stays open for another name.
    if (path.empty() || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      theApp.Box(path.empty() ? "Cannot create the specified directory" : "Directory already exists. Please change the directory name.",
                 "Error", MB_OK);
      ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEWNAME));
      return;
    }
    // Every missing level of the path, from the top down.
    bool ok = true;
    // The search starts at index 3, behind "C:\", so the root itself is not created. For "C:\a\b"
    // the first backslash found is at 4 and gives "C:\a"; the next search finds none, so the whole
    // path is made and the loop ends. A level that cannot be created stops it at once.
    for (size_t at = path.find('\\', 3); ok; at = path.find('\\', at + 1)) {
      std::string prefix = at == std::string::npos ? path : path.substr(0, at);
      if (!IsDirectory(prefix) && !CreateDirectoryA(prefix.c_str(), nullptr)) ok = false;
      if (at == std::string::npos) break;
    }
    if (!ok || !IsDirectory(path)) {
      theApp.Box("Cannot create the specified directory", "Error", MB_OK);
      return;
    }
    created = path;
    EndDialog(IDOK);
  }

  std::string m_current, m_name;
};

void CForm2::CreateDirectoryDialog() {
  // The type's template directory, such as "SDIAPP", is proposed as the name. A relative name is
  // resolved against the process's current directory, which FillDirectories keeps equal to the
  // directory shown on the page.
  CNewDirDlg dlg(directory, TypeRow(theApp.typeButton, theApp.oleOption).directory);
  if (dlg.DoModal() != IDOK) return;
  FillDirectories(dlg.created);
  SelectDrive();
  EnableFinish();
  Focus(IDC_FINISH);
}

// Page 3: copyright and project values.
class CForm3 : public CAppForm {
 public:
  CForm3() : CAppForm(2) {}

  void OnEnterPage() override {
    EnableFinish();
    // The values are fetched by description on every entry, because page 1 may have loaded another
    // template since. A missing token gives an empty string, and the numeric fields then become 0.
    auto value = [](const char* section, const char* description) {
      const sprout::CIniToken* t = theApp.scan ? theApp.scan->FindToken(section, description, sprout::kMatchDescription) : nullptr;
      return t ? t->replacement : std::string();
    };
    m_company = value("CopyrightInfo", "CompanyName").c_str();
    m_suffix = value("CopyrightInfo", "CompanyInc").c_str();
    m_year = static_cast<UINT>(std::atoi(value("CopyrightInfo", "CopyrightYear").c_str()));
    m_project = value("ModuleInfo", "ProgramName").c_str();
    m_stack = std::atoi(value("ModuleInfo", "StackSize").c_str());
    m_heap = std::atoi(value("ModuleInfo", "HeapSize").c_str());
    UpdateData(FALSE);
    SelectOwnStep();
  }

  bool ValidatePage() override {
    // Leaving by Cancel must not be held up by a field that fails its check.
    if (theApp.cancelling) return true;
    // The page's own checks of the size fields come first; the data exchange then refuses
    // what is not a number.
    for (auto [id, message] : {std::pair{IDC_STACK, "Invalid stack size. Please correct it first."},
                               std::pair{IDC_HEAP, "Invalid heap size. Please correct it first."}}) {
      std::string text = Text(id);
      if (text.empty() || text.find_first_of(" \t") != std::string::npos) {
        Box(message);
        Focus(id);
        return false;
      }
    }
    if (!UpdateData(TRUE)) return false;
    // Comes after the data exchange, which copies the field as typed. This drops a ".prj" ending
    // and sets m_project to the shortened name that is checked below.
    TakeProjectName();
    std::string tokenName;
    if (!theApp.scan || !sprout::FindProjectFileTokenName(*theApp.scan, theApp.platform, &tokenName)) {
      Box("Could not find project name template");
      return false;
    }
    // Kinds 5 and 6, the Java types, also refuse a blank anywhere and a digit at the start. For
    // them "2Go" is turned down here, while the digit does not matter for the other kinds.
    std::string project(static_cast<LPCSTR>(m_project));
    if (project.empty() || !sprout::IsPlainFileName(project) ||
        project.find_first_of("*?\"<>|") != std::string::npos ||
        ((theApp.kind == 5 || theApp.kind == 6) &&
         (project.find(' ') != std::string::npos || std::isdigit(static_cast<unsigned char>(project[0]))))) {
      Box("Invalid Project Name. Please correct it first.");
      Focus(IDC_PROJECTNAME);
      return false;
    }
    return true;
  }

  // The project name is not stored here, because TakeProjectName has already put it into its token
  // during validation. The numbers are written back as plain decimal text.
  bool SavePage() override {
    auto store = [](const char* section, const char* description, const std::string& v) {
      if (sprout::CIniToken* t = theApp.scan ? theApp.scan->FindToken(section, description, sprout::kMatchDescription) : nullptr)
        t->replacement = v;
    };
    store("CopyrightInfo", "CompanyName", static_cast<LPCSTR>(m_company));
    store("CopyrightInfo", "CompanyInc", static_cast<LPCSTR>(m_suffix));
    store("CopyrightInfo", "CopyrightYear", std::to_string(m_year));
    store("ModuleInfo", "StackSize", std::to_string(m_stack));
    store("ModuleInfo", "HeapSize", std::to_string(m_heap));
    return true;
  }

  // The project name field: ".prj" dropped; a new name derives the default names again.
  void TakeProjectName() {
    std::string name = Text(IDC_PROJECTNAME);
    // The length must exceed 4, so a field holding only ".prj" is not cut down to nothing. Case
    // does not matter: "Hello.PRJ" becomes "Hello".
    if (name.size() > 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".prj") == 0) {
      name.resize(name.size() - 4);
      SetText(IDC_PROJECTNAME, name);
    }
    m_project = name.c_str();
    sprout::CIniToken* t = theApp.scan ? theApp.scan->FindToken("ModuleInfo", "ProgramName", sprout::kMatchDescription) : nullptr;
    // Only a changed name derives the defaults again. Leaving the field or validating the page
    // with the same name therefore keeps class and file names the user has edited.
    if (t && t->replacement != name) {
      t->replacement = name;
      theApp.scan->ComputeDefaultNames();
    }
  }

 protected:
  // Each DDV check follows the exchange of its own field, since a failing check returns the user
  // to the control exchanged last.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_COMPANY, m_company);
    DDV_MaxChars(pDX, m_company, 32);
    DDX_Text(pDX, IDC_SUFFIX, m_suffix);
    DDV_MaxChars(pDX, m_suffix, 32);
    DDX_Text(pDX, IDC_YEAR, m_year);
    DDV_MinMaxUInt(pDX, m_year, 1970, 2200);
    DDX_Text(pDX, IDC_PROJECTNAME, m_project);
    DDV_MaxChars(pDX, m_project, 512);
    DDX_Text(pDX, IDC_STACK, m_stack);
    DDX_Text(pDX, IDC_HEAP, m_heap);
  }
  bool PageCommand(int id, int code) override {
    if (id == IDC_PROJECTNAME && code == EN_KILLFOCUS) {
      TakeProjectName();
      return true;
    }
    return false;
  }
  void Finish() override {
    // Enter can reach Finish while the name field still has the focus, before any EN_KILLFOCUS has
    // taken the name.
    TakeProjectName();
    theApp.GenerateCommand();
  }

  CString m_company, m_suffix, m_project;
  UINT m_year = 1995;
  int m_stack = 0, m_heap = 0;
};

// Page 4: class names and their files.
class CForm4 : public CAppForm {
 public:
  CForm4() : CAppForm(3) {}

  void OnEnterPage() override {
    EnableFinish();
    // The class shown before is selected again by name. If the name is gone after a new template
    // or new defaults, the selection stays on the first item, which FillClasses has chosen.
    std::string keep = Text(IDC_EDITNAME);
    FillClasses();
    if (!keep.empty()) SelectClass(keep);
    ShowClass();
    SelectOwnStep();
  }

 protected:
  void FillClasses() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_CLASSLIST);
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    const sprout::CIniSection* s = theApp.scan ? theApp.scan->FindSection("ClassNames") : nullptr;
    bool any = false;
    if (s)
      for (auto& t : s->tokens)
        if (t->flags & sprout::kTokClass) {
          ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t->replacement.c_str()));
          any = true;
        }
    // The placeholder gives the combo box an item to select when the template has no classes or
    // could not be loaded.
    if (!any) ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No Classes"));
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
  }
  void SelectClass(const std::string& name) {
    ::SendDlgItemMessageA(m_hWnd, IDC_CLASSLIST, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(name.c_str()));
  }
  std::string SelectedClass() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_CLASSLIST);
    int i = static_cast<int>(::SendMessageA(list, CB_GETCURSEL, 0, 0));
    if (i < 0) return {};
    char text[600] = {};
    ::SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The selected class's fields into the controls.
  void ShowClass() {
    // m_class is the name as last taken over and serves to detect an edit when the field loses the
    // focus. m_description identifies the class for renaming, because the name itself is what
    // changes.
    m_class = SelectedClass();
    m_description.clear();
    std::string source, header;
    if (!theApp.scan || !theApp.scan->GetClassDescription(m_class, &m_description))
      m_description = "No Class Description Available";
    if (theApp.scan) theApp.scan->GetClassFiles(m_class, &source, &header);
    SetText(IDC_EDITNAME, m_class);
    SetText(IDC_DESCRIPTION, m_description);
    SetText(IDC_SOURCEFILE, source);
    SetText(IDC_HEADERFILE, header);
    // Class names and source files cannot be edited for the Java types, which show no header
    // field. The about dialog's class hides its header field too; it is recognized by its
    // description, so that text must match the one in the template.
    const bool java = theApp.kind == 5 || theApp.kind == 6;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITNAME), !java);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SOURCEFILE), !java);
    const bool noHeader = java || m_description == "About Dialog Class Name";
    for (int id : {IDC_HEADERFILE, IDC_HEADERLABEL}) {
      ::EnableWindow(::GetDlgItem(m_hWnd, id), !noHeader);
      ::ShowWindow(::GetDlgItem(m_hWnd, id), noHeader ? SW_HIDE : SW_SHOW);
    }
  }

  bool PageCommand(int id, int code) override {
    if (id == IDC_CLASSLIST && code == CBN_SELCHANGE) {
      ShowClass();
      return true;
    }
    if (code == EN_SETFOCUS && (id == IDC_EDITNAME || id == IDC_SOURCEFILE || id == IDC_HEADERFILE)) {
      ::SendDlgItemMessageA(m_hWnd, id, EM_SETSEL, 0, -1);
      return true;
    }
    if (code == EN_KILLFOCUS && id == IDC_EDITNAME) {
      std::string name = Text(IDC_EDITNAME);
      // An unchanged name must not go through the rename, whose refusal would be reported to the
      // user as a duplicate.
      if (name == "QuickConsole" || !theApp.scan || name == m_class) return true;
      // When the rename is refused, m_class keeps the old name, so the new text still counts as a
      // change and is tried again the next time the field is left.
      if (!theApp.scan->RenameClass(name, m_description)) {
        Box("Duplicate Class Name\rPlease enter an unique Class Name");
        Focus(IDC_EDITNAME);
        return true;
      }
      // The combo box holds copies of the names, so it is filled again, and the renamed class is
      // then selected in place of the first item.
      FillClasses();
      SelectClass(name);
      m_class = name;
      return true;
    }
    if (code == EN_KILLFOCUS && (id == IDC_SOURCEFILE || id == IDC_HEADERFILE)) {
      if (Text(IDC_EDITNAME) == "QuickConsole" || !theApp.scan) return true;
      std::string file = Text(id);
      if (!theApp.scan->RenameClassFile(file, m_description, id == IDC_SOURCEFILE ? "SourceFile" : "HeaderFile")) {
        Box("Filenames need to be unique\rPlease enter a new Source FileName");
        Focus(id);
      }
      return true;
    }
    if (id == IDC_DEFAULTNAMES && code == BN_CLICKED) {
      // Derives the names from the project name again, so the list and the fields have to be
      // reloaded to show the tokens' new values.
      if (theApp.scan) theApp.scan->ComputeDefaultNames();
      FillClasses();
      ShowClass();
      Focus(IDC_CLASSLIST);
      return true;
    }
    return false;
  }

  std::string m_class, m_description;
};

// Pages 5 and 6: the file names and the help files, a row per token with its purpose and name;
// the name of the selected row is edited below the list.
class CGridForm : public CAppForm {
 public:
  // The section text is kept as a pointer and must outlive the page; string literals are passed.
  // The place is the id of a control in the template whose rectangle the list takes over.
  CGridForm(int index, const char* section, int placeId) : CAppForm(index), m_section(section), m_place(placeId) {}

  void InitialUpdate() override {
    CRect r;
    HWND place = ::GetDlgItem(m_hWnd, m_place);
    ::GetWindowRect(place, &r);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
    // LBS_USETABSTOPS lets a tab character split a row into two columns, and LBS_NOTIFY is what
    // makes the list report a changed selection. The list is finally put behind the Cancel button
    // in the window order, which is also the order of the Tab key.
    m_list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                                 LBS_USETABSTOPS,
                               r.left, r.top, r.Width(), r.Height(), m_hWnd, reinterpret_cast<HMENU>(IDC_GRIDLIST),
                               nullptr, nullptr);
    ::SendMessageA(m_list, WM_SETFONT, ::SendMessageA(m_hWnd, WM_GETFONT, 0, 0), TRUE);
    int stop = 110;  // dialog units: the second column begins half way
    ::SendMessageA(m_list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    ::SetWindowPos(m_list, ::GetDlgItem(m_hWnd, IDC_CANCELWIZ), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }

  void OnEnterPage() override {
    EnableFinish();
    // The token pointers must be collected anew on each entry, because loading a template on page
    // 1 destroys the tokens they pointed to.
    m_tokens.clear();
    ::SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
    ::SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Purpose :\tName :"));
    sprout::CIniSection* s = Section();
    if (s)
      for (auto& t : s->tokens)
        if (!(t->flags & sprout::kTokIgnore)) m_tokens.push_back(t.get());
    for (sprout::CIniToken* t : m_tokens) {
      std::string row = t->description + "\t" + t->replacement;
      ::SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    if (m_tokens.empty()) ::SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No choices\tNo choices."));
    // Edits go into these copies, and the tokens take them over only in SavePage. m_names[i]
    // belongs to m_tokens[i], which is list item i + 1 because item 0 holds the column headings.
    m_names.clear();
    for (sprout::CIniToken* t : m_tokens) m_names.push_back(t->replacement);
    ::SendMessageA(m_list, LB_SETCURSEL, m_tokens.empty() ? 0 : 1, 0);
    ShowRow();
    SelectOwnStep();
  }

  bool SavePage() override {
    TakeEdit();
    for (size_t i = 0; i < m_tokens.size() && i < m_names.size(); ++i) m_tokens[i]->replacement = m_names[i];
    return true;
  }

 protected:
  sprout::CIniSection* Section() {
    if (!theApp.scan) return nullptr;
    // With help switched off the last page behaves as if its section did not exist and shows the
    // row "No choices".
    if (m_index == 5 && !theApp.includeHelp) return nullptr;
    return theApp.scan->FindSection(m_section);
  }
  // The headings take item 0, so the first token is row 0. Selecting the headings gives -1 and
  // having no selection gives -2; ShowRow turns both into "nothing to edit".
  int Row() { return static_cast<int>(::SendMessageA(m_list, LB_GETCURSEL, 0, 0)) - 1; }
  void ShowRow() {
    int row = Row();
    m_editing = row >= 0 && row < static_cast<int>(m_names.size()) ? row : -1;
    SetText(IDC_GRIDEDIT, m_editing >= 0 ? m_names[static_cast<size_t>(m_editing)] : std::string());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GRIDEDIT), m_editing >= 0);
  }
  // May be called at any time and any number of times: without an edited row or a changed name it
  // does nothing. Losing the focus, a new selection, Finish and SavePage all rely on this.
  void TakeEdit() {
    if (m_editing < 0 || m_editing >= static_cast<int>(m_names.size())) return;
    std::string name = Text(IDC_GRIDEDIT);
    if (name == m_names[static_cast<size_t>(m_editing)]) return;
    m_names[static_cast<size_t>(m_editing)] = name;
    std::string row = m_tokens[static_cast<size_t>(m_editing)]->description + "\t" + name;
    // A list box cannot change the text of an item in place, so the row is deleted, inserted again
    // at the same position and selected again.
    int at = m_editing + 1;
    ::SendMessageA(m_list, LB_DELETESTRING, at, 0);
    ::SendMessageA(m_list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(row.c_str()));
    ::SendMessageA(m_list, LB_SETCURSEL, at, 0);
  }
  bool PageCommand(int id, int code) override {
    if (id == IDC_GRIDLIST && code == LBN_SELCHANGE) {
      TakeEdit();
      ShowRow();
      return true;
    }
    if (id == IDC_GRIDEDIT && code == EN_KILLFOCUS) {
      TakeEdit();
      return true;
    }
    return false;
  }
  void Finish() override {
    TakeEdit();
    theApp.GenerateCommand();
  }

  const char* m_section;
  int m_place;
  HWND m_list = nullptr;
  int m_editing = -1;
  std::vector<sprout::CIniToken*> m_tokens;
  std::vector<std::string> m_names;
};

// The generating dialog: the generation runs once the dialog shows, its status line naming each
// file written.
class CGenerateDlg : public CDialog {
 public:
  CGenerateDlg() : CDialog(IDD_GENERATE) {}
  bool succeeded = false;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CenterWindow();
    ::PostMessageA(m_hWnd, kMsgGenerate, 0, 0);
    return TRUE;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == kMsgGenerate) {
      HWND status = ::GetDlgItem(m_hWnd, IDC_STATUS);
      sprout::GenerationChoices choices{theApp.kind, theApp.includeHelp};
      // Generate runs only when Prepare succeeded. The scan is not tested here because
      // GenerateCommand has done so before opening the dialog. No paint messages are handled while
      // this runs, so the status line is repainted directly after each change.
      succeeded = theApp.generator.Prepare(theApp.targetDirectory, theApp.templateDirectory, *theApp.scan, choices) &&
                  theApp.generator.Generate([status](std::string_view path) {
                    ::SetWindowTextA(status, std::string(path).c_str());
                    ::UpdateWindow(status);
                  });
      EndDialog(succeeded ? IDOK : IDCANCEL);
      return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
  }
  // Empty, so that Escape cannot close the dialog; it ends when the generation returns.
  void OnCancel() override {}
};

// ---- The application's operations ---------------------------------------------------------------

int CGeneratorApp::Box(const std::string& text, const std::string& title, UINT type) {
  // Before the frame is created, and when its creation failed, the message box has no owner
  // window.
  HWND owner = frame ? frame->GetSafeHwnd() : nullptr;
  return ::MessageBoxA(owner, text.c_str(), title.c_str(), type);
}

void CGeneratorApp::ReadCompilerIni() {
  const std::string dir = ProgramDirectory();
  HANDLE h = CreateFileA((dir + "\\QN.INI").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // The settings file is optional; without it the environment stays as it was.
  if (h == INVALID_HANDLE_VALUE) return;
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(h);
  // A variable that is unset, or too long for the 2048-byte buffer, counts as empty.
  auto lookup = [](const std::string& name) {
    char value[2048] = {};
    DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    return n && n < sizeof value ? std::string(value, n) : std::string();
  };
  for (const auto& [name, value] : sprout::ReadCompilerIniEnvironment(bytes, dir, lookup))
    SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void CGeneratorApp::ParseCommandLine() {
  _chdrive(3);
  SetCurrentDirectoryA("C:\\");
  std::string line = m_lpCmdLine ? m_lpCmdLine : "";
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, 13, "/PROJECTNAME:") != 0) return;
  // Everything behind the 13 characters of "/PROJECTNAME:" is the path, blanks included. With
  // C:\my work\Hello the directory is "C:\my work" and the project name "Hello".
  std::string path = FullPath(line.substr(at + 13));
  const UINT info = MB_OK | MB_ICONINFORMATION;
  if (path.empty()) {
    ::MessageBoxA(nullptr, "Incorrect project name in command line.", kTitle, info);
    return;
  }
  size_t slash = path.find_last_of('\\');
  // For C:\Hello the last backslash is at index 2, and 3 characters are kept: "C:\" is the root,
  // while "C:" alone would mean the drive's current directory.
  std::string dir = path.substr(0, slash == 2 ? 3 : slash);
  if (!IsDirectory(dir)) {
    ::MessageBoxA(nullptr, "Directory in command line does not exist. Command line directive ignored.", kTitle, info);
    return;
  }
  if (_chdrive(std::toupper(dir[0]) - 'A' + 1) != 0 || !SetCurrentDirectoryA(dir.c_str())) {
    ::MessageBoxA(nullptr, "Failed to set current path to project path", kTitle, info);
    return;
  }
  commandLineProject = path.substr(slash + 1);
}

std::string CGeneratorApp::TypeDirectory() const {
  return ProgramDirectory() + "\\template\\" + TypeRow(typeButton, oleOption).directory;
}

// Replaces the scan before reading, so the former template is gone even when the new one cannot be
// read. A project name from the command line is then entered again and the default names are
// derived from it.
bool CGeneratorApp::LoadTemplate(const std::string& tokensPath) {
  scan = std::make_unique<sprout::CIniScan>(*this);
  scan->SetFileName(tokensPath);
  if (!scan->Read()) return false;
  if (!commandLineProject.empty()) {
    if (sprout::CIniToken* t = scan->FindToken("ModuleInfo", "ProgramName", sprout::kMatchDescription)) {
      t->replacement = commandLineProject;
      scan->ComputeDefaultNames();
    }
  }
  return true;
}

bool CGeneratorApp::LoadSelectedTemplate() { return LoadTemplate(TypeDirectory() + "\\tokens.ini"); }

// SavePage runs only after validation has passed, so a refused page leaves its tokens as they
// were, apart from the project name, which page 3 stores while validating. Without a page there is
// nothing to refuse and the answer is true.
bool CGeneratorApp::ValidateActivePage() {
  CAppForm* page = Page(current);
  if (!page) return true;
  return page->ValidatePage() && page->ValidatePage() && page->SavePage();
}

// The old page is validated and saved before the new one loads its fields in OnEnterPage, so the
// new page sees what was just entered. On refusal the step list goes back to the page still shown.
// An index out of range or equal to the current one is ignored.
void CGeneratorApp::SwitchToPage(int index) {
  if (index == current || index < 0 || index >= kPageCount || !Page(current)) return;
  if (!ValidateActivePage()) {
    Page(current)->SelectOwnStep();
    return;
  }
  CAppForm* from = Page(current);
  CAppForm* to = Page(index);
  to->ShowWindow(SW_SHOW);
  from->ShowWindow(SW_HIDE);
  current = index;
  to->SelectOwnStep();
  to->OnEnterPage();
  to->Invalidate();
  ::SetFocus(::GetDlgItem(to->GetSafeHwnd(), IDC_NEXT));
}

bool CGeneratorApp::GenerateCommand() {
  if (!ValidateActivePage()) return false;
  templateDirectory = TypeDirectory();
  // The cast relies on InitInstance putting the directory page at index 1.
  auto* page2 = static_cast<CForm2*>(Page(1));
  targetDirectory = page2->directory;
  while (targetDirectory.size() > 3 && targetDirectory.back() == '\\') targetDirectory.pop_back();
  const UINT info = MB_OK | MB_ICONINFORMATION;
  if (!environment.FindEnvironmentWindow()) {
    Box("The Kelm must be running in order to generate a project.", kTitle, info);
    return false;
  }
  if (typeButton == 212 &&
      Box("Note:  you will need the OCX Control Development Kit to build this application.  Continue?", kTitle,
          MB_YESNO) != IDYES)
    return false;
  if (!scan) return false;
  // This token is looked up by its name, whereas the pages find theirs by description. A template
  // without it is accepted.
  if (sprout::CIniToken* t = scan->FindToken("ModuleInfo", "_TARGETPATH_", sprout::kMatchName)) t->replacement = targetDirectory;
  WIN32_FIND_DATAA fd{};
  const std::string base = targetDirectory.back() == '\\' ? targetDirectory : targetDirectory + "\\";
  HANDLE h = FindFirstFileA((base + "*.prj").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    std::string existing;
    do {
      // A directory whose name ends in ".prj" is no project, so the search goes on. The first real
      // file is enough for the question.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        existing = fd.cFileName;
        break;
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    if (!existing.empty() &&
        Box("Directory " + targetDirectory + " already contains a project file " + existing +
                ". Do you still want to generate?",
            kTitle, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
      return false;
  }
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  const char letter = char(std::toupper(static_cast<unsigned char>(targetDirectory[0])));
  // A target that does not begin with a drive letter, such as a network path, skips the check of
  // free space, and so does a drive whose figures cannot be read.
  if (letter >= 'A' && letter <= 'Z') {
    const std::string root = std::string(1, letter) + ":\\";
    // The first factor is widened to 64 bits because the product of three 32-bit values can
    // overflow: 2,000,000 clusters of 8 sectors with 512 bytes are 8,192,000,000 bytes. With
    // clusters of that size, 3 free ones make 12 KB and are refused, 4 make 16 KB and are enough.
    if (GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &clusters) &&
        static_cast<unsigned long long>(freeClusters) * sectors * bytes / 1024 < 15) {
      Box("Error : Insufficient disk space. Please choose another target drive or free up space on this drive and try "
          "again.",
          kTitle, info);
      return false;
    }
  }
  CGenerateDlg dlg;
  dlg.DoModal();
  if (dlg.succeeded) {
    if (!environment.FindEnvironmentWindow()) Box("Project generated successfully.", kTitle, info);
    // Set before the close message is posted, so that the frame closes without validating the page
    // again.
    cancelling = true;
    frame->PostMessage(WM_CLOSE);
    return true;
  }
  Box("Project could not be generated.", kTitle, MB_OK | MB_ICONERROR);
  return false;
}

void CGeneratorApp::Cancel() {
  cancelling = true;
  if (frame) frame->PostMessage(WM_CLOSE);
}

void CGeneratorApp::ShowAbout() {
  CDialog about(IDD_ABOUT);
  about.DoModal();
}

// The help file by edition and platform, as named (the current directory), else in a folder of
// the HELP setting.
bool CGeneratorApp::CheckHelpAvailable() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  const bool win95 = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  const bool nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMinorVersion > 50;
  helpFile = IsJavaEdition() ? "Tesk.HLP" : (win95 || nt) ? "QOV32.HLP" : "QOV.HLP";
  auto exists = [](const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; };
  // Tested without a folder first, which means the current directory at startup: InitInstance
  // calls this before ParseCommandLine changes it.
  helpAvailable = exists(helpFile);
  if (!helpAvailable) {
    char list[2048] = {};
    DWORD n = GetEnvironmentVariableA("HELP", list, sizeof list);
    std::string dirs(list, n < sizeof list ? n : 0), dir;
    // The loop runs one step past the end, so the last folder is tried without a closing
    // semicolon. Quotation marks are dropped and empty entries skipped: "C:\h";;D:\x tries C:\h
    // and then D:\x, and the first folder holding the file ends the search.
    for (size_t i = 0; i <= dirs.size() && !helpAvailable; ++i) {
      if (i == dirs.size() || dirs[i] == ';') {
        if (!dir.empty()) {
          std::string path = dir + (dir.back() == '\\' ? "" : "\\") + helpFile;
          if (exists(path)) {
            helpFile = path;
            helpAvailable = true;
          }
        }
        dir.clear();
      } else if (dirs[i] != '"') {
        dir += dirs[i];
      }
    }
  }
  return helpAvailable;
}

// The help contexts are numbered like the pages, from 9901 for the first to 9906 for the sixth.
void CGeneratorApp::ContextHelp() {
  if (!helpAvailable) {
    Box("Unable to find " + helpFile, kTitle, MB_OK);
    return;
  }
  ::WinHelpA(frame ? frame->GetSafeHwnd() : nullptr, helpFile.c_str(), HELP_CONTEXT, static_cast<DWORD_PTR>(9901 + current));
}

// F1 (or Shift+F1) asks for the page's help; Ctrl+1 to Ctrl+6 switch to a step.
BOOL CGeneratorApp::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && frame && initialised) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (pMsg->wParam == VK_F1) {
      ContextHelp();
      return TRUE;
    }
    // The key codes of the digit row equal the characters '0' to '9', so Ctrl+3 gives index 2.
    // Returning TRUE keeps the key from the control that has the focus.
    if (ctrl && pMsg->wParam >= '1' && pMsg->wParam <= '6') {
      SwitchToPage(static_cast<int>(pMsg->wParam - '1'));
      return TRUE;
    }
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CGeneratorApp::InitInstance() {
  // Must come before the search for the help file, which reads the HELP variable that these
  // settings may define.
  ReadCompilerIni();
  CheckHelpAvailable();
  Ctl3dRegister(m_hInstance);
  Ctl3dAutoSubclass(m_hInstance);
  if (FAILED(CoInitialize(nullptr))) {
    ::MessageBoxA(nullptr, "Failed to initialize OLE libraries.", kTitle, MB_OK | MB_ICONINFORMATION);
    return FALSE;
  }
  SetDialogBkColor();
  ParseCommandLine();

  frame = new CMainFrame;
  if (!frame->Create(nullptr, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_DLGFRAME,
                     CRect(0, 0, 100, 100))) {
    delete frame;
    frame = nullptr;
    return FALSE;
  }
  m_pMainWnd = frame;
  pages.push_back(std::make_unique<CForm1>());
  pages.push_back(std::make_unique<CForm2>());
  pages.push_back(std::make_unique<CForm3>());
  pages.push_back(std::make_unique<CForm4>());
  pages.push_back(std::make_unique<CGridForm>(4, "FileNames", IDC_FILEGRID));
  pages.push_back(std::make_unique<CGridForm>(5, "HelpNames", IDC_HELPGRID));
  for (size_t i = 0; i < pages.size(); ++i) {
    // The index picks the dialog template, so the order in which the pages were added above has to
    // match kPageTemplates.
    if (!pages[i]->Create(kPageTemplates[i], frame)) return FALSE;
    ::SetWindowLongA(pages[i]->GetSafeHwnd(), GWL_ID, static_cast<LONG>(59648 + i));
  }
  // Page 2 first, so that page 1's template choice finds the current directory set.
  Page(1)->InitialUpdate();
  Page(0)->InitialUpdate();
  for (int i = 2; i < kPageCount; ++i) Page(i)->InitialUpdate();
  CRect page;
  ::GetWindowRect(Page(0)->GetSafeHwnd(), &page);
  // The frame's client area is the page.
  CRect outer, inner;
  ::GetWindowRect(frame->GetSafeHwnd(), &outer);
  ::GetClientRect(frame->GetSafeHwnd(), &inner);
  // The difference between the frame's outer and client size is its border and caption, which is
  // added to the page's size. With a page of 400 x 300, an outer size of 100 x 100 and a client
  // area of 94 x 75, the frame becomes 406 x 325.
  frame->SetWindowPos(nullptr, 0, 0, page.Width() + outer.Width() - inner.Width(),
                      page.Height() + outer.Height() - inner.Height(), SWP_NOMOVE | SWP_NOZORDER);
  for (auto& p : pages) {
    // All pages lie at the same spot in the frame, so just one of them may be visible at a time;
    // SwitchToPage keeps to that.
    p->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    p->ShowWindow(SW_HIDE);
  }
  frame->CenterWindow();
  Page(0)->ShowWindow(SW_SHOW);
  Page(0)->OnEnterPage();
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  Page(0)->Repaint();
  ::GetWindowRect(frame->GetSafeHwnd(), &frame->fixed);
  // Comes last, when the fixed size has been recorded, since it turns on the size lock and the
  // keyboard shortcuts.
  initialised = true;
  return TRUE;
}

int CGeneratorApp::ExitInstance() {
  // The pages go before the scan because the grid pages hold plain pointers to its tokens.
  pages.clear();
  Ctl3dUnregister(m_hInstance);
  scan.reset();
  CoUninitialize();
  return CWinApp::ExitInstance();
}

}  // namespace

// The arguments after the program's name are the command line the wizard reads.
int main(int argc, char** argv) {
  std::string line;
  // The arguments are joined with single blanks and without quotation marks, so a project path
  // containing a blank reaches ParseCommandLine in one piece.
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  // The string outlives the whole run of the application, which may keep a pointer to it.
  return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}
