// pfsample: a small program of the platform layer with a menu, an edit area, a dialog of its own,
// the common file dialogs, message boxes, the clipboard, help, printing and programs it starts. Scripted sessions use it
// to show what a transcript records.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <thread>

#include "pfsample.h"

namespace {

// Runs one window whose edit control fills the client area. main registers the class, and MainProc
// creates the control in WM_CREATE, passes menu and accelerator ids to Command, and keeps
// g_modified in step with edits. Work runs a message loop of its own inside a command, while Relay
// hands its waiting to a thread that reports back with a posted message. MayDiscard stands before
// New, Open and closing, so code that replaces the text on the user's behalf should ask it first.
HINSTANCE g_instance;
// g_text is set before g_main: WM_CREATE arrives while CreateWindowExA is still running, and
// g_main gets its value when that call returns.
HWND g_main, g_text;
bool g_modified = false;
std::string g_file;  // the file the text was read from or written to
// Kept between openings of the name dialog, which starts with it and replaces it at OK.
std::string g_name;

const char kClass[] = "PfSample";
// Pairs of label and pattern, each ended by a NUL. The list needs an empty string as its end,
// which the literal's own final NUL supplies.
const char kFilter[] = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";

// The length leaves out the terminator, so the buffer gets one character more and is cut back
// afterwards: for "abc" n is 3, four bytes are filled, and the result has size 3.
std::string Text() {
  int n = GetWindowTextLengthA(g_text);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(g_text, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Shows the last component of g_file, so g_file must be set or cleared before the call. The colon
// counts as a separator too: both "C:\docs\a.txt" and "C:a.txt" give "Sample - a.txt".
void UpdateTitle() {
  std::string title = "Sample - ";
  if (g_file.empty()) {
    title += "Untitled";
  } else {
    size_t slash = g_file.find_last_of("\\/:");
    title += slash == std::string::npos ? g_file : g_file.substr(slash + 1);
  }
  SetWindowTextA(g_main, title.c_str());
}

// Answers false when the dialog is dismissed or the file cannot be created; g_file, g_modified and
// the title then stay as they were, and MayDiscard passes the false on as a cancel.
bool SaveAs() {
  // The buffer goes both ways: the dialog shows this name at first and leaves the chosen path in
  // it.
  char file[MAX_PATH] = "untitled.txt";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_main;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "txt";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetSaveFileNameA(&ofn)) return false;
  // CREATE_ALWAYS empties an existing file; the dialog has already asked about that through
  // OFN_OVERWRITEPROMPT.
  HANDLE f = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    MessageBoxA(g_main, (std::string("Cannot write ") + file + ".").c_str(), "Sample", MB_OK | MB_ICONHAND);
    return false;
  }
  std::string t = Text();
  DWORD done = 0;
  WriteFile(f, t.data(), static_cast<DWORD>(t.size()), &done, nullptr);
  CloseHandle(f);
  g_file = file;
  g_modified = false;
  UpdateTitle();
  return true;
}

// Replaces the text without asking, so the caller must have had a yes from MayDiscard.
void Open() {
  char file[MAX_PATH] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_main;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&ofn)) return;
  HANDLE f = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    MessageBoxA(g_main, (std::string("Cannot read ") + file + ".").c_str(), "Sample", MB_OK | MB_ICONHAND);
    return;
  }
  std::string t;
  char buf[4096];
  // At the end of a file ReadFile succeeds with a count of 0, so the loop tests both the result
  // and n. A file of 5000 bytes comes as 4096, then 904, then 0.
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) t.append(buf, n);
  CloseHandle(f);
  SetWindowTextA(g_text, t.c_str());
  g_file = file;
  // Cleared after the text is set, so that a change notice sent during SetWindowTextA does not
  // leave the fresh text marked as edited.
  g_modified = false;
  UpdateTitle();
}

// Asks whether to keep changes; answers false when the user cancels.
bool MayDiscard() {
  if (!g_modified) return true;
  int r = MessageBoxA(g_main, "Save changes to the text?", "Sample", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (r == IDCANCEL) return false;
  // With Yes the answer hangs on the save: a dismissed file dialog or a file that cannot be
  // created keeps the text in place.
  if (r == IDYES) return SaveAs();
  return true;
}

void Print() {
  HDC dc = CreateDCA("pfprint", "Page Printer", nullptr, nullptr);
  if (!dc) {
    MessageBoxA(g_main, "The printer is not available.", "Sample", MB_OK | MB_ICONHAND);
    return;
  }
  DOCINFOA di{sizeof di, "Sample", nullptr, nullptr, 0};
  // StartDocA gives a job number above 0 on success, and page calls are made just in that case;
  // the device context is deleted either way.
  if (StartDocA(dc, &di) > 0) {
    StartPage(dc);
    std::string t = Text();
    TextOutA(dc, 0, 0, t.data(), static_cast<int>(t.size()));
    EndPage(dc);
    EndDoc(dc);
  }
  DeleteDC(dc);
}

void Copy() {
  std::string t = Text();
  if (!OpenClipboard(g_main)) return;
  EmptyClipboard();
  // CF_TEXT wants movable global memory holding a text with its terminator, hence the extra byte.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
  if (h) {
    memcpy(GlobalLock(h), t.c_str(), t.size() + 1);
    GlobalUnlock(h);
    // Once the clipboard has taken the block the system owns it, so it is not freed here.
    SetClipboardData(CF_TEXT, h);
  }
  CloseClipboard();
}

// Runs the layer's system information program (found beside this one) and says how it ended.
void SystemInformation() {
  char line[] = "pfsysinfo";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    MessageBoxA(g_main, "System Information could not be started.", "Sample", MB_OK | MB_ICONHAND);
    return;
  }
  // Stays 1 when the program has not ended within 30 seconds, and the message then shows that
  // value.
  DWORD code = 1;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  MessageBoxA(g_main, ("System Information ended with code " + std::to_string(code) + ".").c_str(), "Sample",
              MB_OK | MB_ICONASTERISK);
}

// Run / Relay: a second copy of the program, started on a thread of its own, says "ready" on its
// output and then waits until its input is closed; once it said so the text reads "relayed" and
// its input is closed, so it ends.
constexpr UINT kMsgRelayed = WM_APP + 1;
void Relay() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0)) return;
  // From here on each way out must close the handles made so far; a failure of the second pipe
  // gives back both ends of the first.
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = outWrite;
  PROCESS_INFORMATION pi{};
  char line[] = "pfsample --relay";
  const BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(inRead);
  // This copy of the write end has to go: while it is open, the thread's ReadFile would see no end
  // of output if the child ended without a newline.
  CloseHandle(outWrite);
  if (!started) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    MessageBoxA(g_main, "The relay could not be started.", "Sample", MB_OK | MB_ICONHAND);
    return;
  }
  HWND main = g_main;
  // The waiting happens off the window's thread, so the window stays responsive. The handles are
  // captured by value, and from here the thread has to close them.
  std::thread([=] {
    std::string said;
    char buf[64];
    DWORD got = 0;
    while (said.find('\n') == std::string::npos && ReadFile(outRead, buf, sizeof buf, &got, nullptr) && got)
      said.append(buf, got);
    // Posted, so the text is changed on the window's own thread. wParam is 1 if the output starts
    // with "ready" and 0 if it was empty or something else.
    PostMessageA(main, kMsgRelayed, said.rfind("ready", 0) == 0, 0);
    CloseHandle(inWrite);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(outRead);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }).detach();
}

// The relay's side: "ready", then its input read to the end.
int RelayChild() {
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &done, nullptr);
  char buf[64];
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &done, nullptr) && done) {
  }
  return 0;
}

// TRUE marks a message as handled; FALSE leaves it to the dialog manager. The id given to
// EndDialog becomes DialogBoxParamA's result, by which Command decides whether to greet.
INT_PTR CALLBACK NameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dlg, IDC_NAME, g_name.c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        // Holds 63 characters and the terminator; a longer name is cut.
        char name[64] = "";
        GetDlgItemTextA(dlg, IDC_NAME, name, sizeof name);
        if (!name[0]) {
          MessageBeep(MB_ICONEXCLAMATION);  // a name is needed; the dialog stays
          return TRUE;
        }
        g_name = name;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Works until Run / Stop Work is chosen: between rounds of work the messages are served without
// ever waiting for one, so the menu stays usable; the text says how the work ended.
bool g_working = false;
void Work() {
  // The loop below dispatches menu commands, so this function can be entered again from inside
  // itself; the second call must leave at once.
  if (g_working) return;
  g_working = true;
  SetWindowTextA(g_text, "working");
  g_modified = false;
  unsigned long long rounds = 0;
  while (g_working && IsWindow(g_main)) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // This inner loop has taken WM_QUIT off the queue, so it posts it again with the same
        // code; otherwise main's loop would go on waiting.
        PostQuitMessage(static_cast<int>(m.wParam));
        g_working = false;
        break;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    for (int i = 0; i < 1000; ++i) rounds += static_cast<unsigned>(i) ^ rounds;
  }
  // The loop also ends when the window is destroyed, and then there is no edit control left to
  // write to.
  if (IsWindow(g_text)) SetWindowTextA(g_text, "stopped");
  g_modified = false;
}

void Command(int id) {
  switch (id) {
    case CM_NEW:
      if (!MayDiscard()) return;
      SetWindowTextA(g_text, "");
      g_file.clear();
      g_modified = false;
      UpdateTitle();
      break;
    case CM_OPEN:
      if (MayDiscard()) Open();
      break;
    case CM_SAVEAS: SaveAs(); break;
    case CM_PRINT: Print(); break;
    // Goes through WM_CLOSE, so leaving by the menu asks about changes just as the close box does.
    case CM_EXIT: SendMessageA(g_main, WM_CLOSE, 0, 0); break;
    case CM_COPY: Copy(); break;
    case CM_NAME:
      if (DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_NAME), g_main, NameProc, 0) == IDOK)
        MessageBoxA(g_main, ("Hello, " + g_name + "!").c_str(), "Sample", MB_OK | MB_ICONINFORMATION);
      break;
    case CM_WORK: Work(); break;
    // Reached from the dispatch inside Work, whose loop sees the flag at its next test.
    case CM_STOPWORK: g_working = false; break;
    case CM_RELAY: Relay(); break;
    case CM_HELP: WinHelpA(g_main, "SAMPLE.HLP", HELP_CONTENTS, 0); break;
    case CM_SYSINFO: SystemInformation(); break;
    case CM_ABOUT:
      MessageBoxA(g_main, "Sample 1.0\nA program of the platform layer.", "About Sample", MB_OK | MB_ICONASTERISK);
      break;
  }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // Created with no size; the WM_SIZE that follows stretches it over the client area.
      g_text = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                               0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(IDC_TEXT), g_instance, nullptr);
      return 0;
    case WM_SIZE:
      MoveWindow(g_text, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(g_text);
      return 0;
    case WM_COMMAND:
      // Notices from the edit control arrive as WM_COMMAND as well; its id, 10, lies apart from
      // the command ids, which start at 100.
      if (LOWORD(wp) == IDC_TEXT) {
        if (HIWORD(wp) == EN_CHANGE) g_modified = true;
        return 0;
      }
      Command(LOWORD(wp));
      return 0;
    case WM_INITMENUPOPUP:
      // Stop Work only while the work runs.
      EnableMenuItem(reinterpret_cast<HMENU>(wp), CM_STOPWORK, MF_BYCOMMAND | (g_working ? MF_ENABLED : MF_GRAYED));
      EnableMenuItem(reinterpret_cast<HMENU>(wp), CM_WORK, MF_BYCOMMAND | (g_working ? MF_GRAYED : MF_ENABLED));
      return 0;
    case kMsgRelayed:
      SetWindowTextA(g_text, wp ? "relayed" : "the relay said nothing");
      g_modified = false;
      return 0;
    case WM_CLOSE:
      // Returning 0 without destroying keeps the window open; the default handling of WM_CLOSE
      // would destroy it.
      if (MayDiscard()) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before a class or window exists, so the relay copy works with its standard handles
  // alone.
  if (argc > 1 && std::string(argv[1]) == "--relay") return RelayChild();
  g_instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc)) return 1;
  HMENU menu = LoadMenuA(g_instance, MAKEINTRESOURCEA(IDM_SAMPLE));
  g_main = CreateWindowExA(0, kClass, "Sample - Untitled", WS_OVERLAPPEDWINDOW, 40, 30, 480, 320, nullptr, menu,
                           g_instance, nullptr);
  if (!g_main) return 1;
  HACCEL accel = LoadAcceleratorsA(g_instance, MAKEINTRESOURCEA(IDA_SAMPLE));
  ShowWindow(g_main, SW_SHOWNORMAL);
  UpdateWindow(g_main);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // A translated accelerator has already been sent as WM_COMMAND, so the key must not be
    // dispatched as well.
    if (TranslateAcceleratorA(g_main, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}
