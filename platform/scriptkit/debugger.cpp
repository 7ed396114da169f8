// "zadize21.dll": the kit's debugger window. A modal dialog over the caller's record: the source in
// an editing field; Compile shows the first error and puts the caret on its line; Run runs the
// start entry with the caller's executor attached to the thread; OK keeps a changed source once it
// compiles (answer 1), OK without changes and Cancel answer 2. F1 in the source asks the owner for
// help on the word under the caret ("ZIRA21_DebugHelp", kind 46, else 49); Help asks for kind 50.
#include <string>

#include "debugger_ids.h"
#include "pf/module.h"
#include "pf/scriptkit.h"

namespace {

// Holds the registered message number that dbgHelp sends. It is filled when the library attaches,
// or by ebDebugger if it is still zero then.
UINT g_dbgHelpMessage = 0;

// State of one open dialog. It lives on ebDebugger's stack for the whole modal run; dbgProc and
// dbgEditProc both reach it through the dialog's DWLP_USER slot.
struct DbgState {
  ebDEBUGGER* record = nullptr;
  std::string original;  // the source as the field first showed it
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;
  // the first error of the last compile
  std::string errorText;
  // Counted from 1; 0 means that no error has been captured yet.
  int errorLine = 0;
};

void WINAPI dbgCaptureError(ebHANDLE, const char* message, WORD, WORD line, WORD);
// The error callback carries no pointer of the caller's, so the state to fill is passed here. It
// is set only around the ebCompile call in dbgCompile.
DbgState* g_dbgCapturing = nullptr;

void WINAPI dbgCaptureError(ebHANDLE, const char* message, WORD, WORD line, WORD) {
  if (g_dbgCapturing && g_dbgCapturing->errorLine == 0) {
    g_dbgCapturing->errorText = message ? message : "";
    g_dbgCapturing->errorLine = line ? line : 1;
  }
}

// An edit control breaks lines only at CR LF, so a lone LF gains a CR: "a\nb" becomes "a\r\nb",
// while "a\r\nb" stays as it is. Null gives an empty text.
std::string dbgWithCrLf(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
    out += *p;
  }
  return out;
}

// The buffer has one byte more than the text for the terminator GetWindowTextA writes; the last
// resize cuts it off again.
std::string dbgText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void dbgStatus(HWND dlg, const std::string& text) { SetDlgItemTextA(dlg, IDC_KIT_STATUS, text.c_str()); }

// Compiles the field's text with the caller's instance; errors are caught here (the first one is
// shown), not passed to the instance's own error callback.
bool dbgCompile(HWND dlg, DbgState& st, const std::string& text, ebSCRIPTIMAGE& image) {
  ebHINSTANCE inst = st.record->instance;
  // Read before the replacement below, so that the instance gets its own callback back after the
  // compile.
  auto previous = reinterpret_cast<ebERRORCALLBACK>(ebSendMessage(inst, ebMSG_GETERRORCALLBACK, 0, 0));
  st.errorText.clear();
  st.errorLine = 0;
  g_dbgCapturing = &st;
  ebSendMessage(inst, ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(&dbgCaptureError));
  ebCOMPILE c{};
  c.version = 1;
  c.options = 1;
  c.source = text.c_str();
  c.instance = inst;
  c.image.kind = ebIMAGE_KIND;
  LONG r = ebCompile(&c);
  // Restored on success and failure alike, and before any message box runs a message loop.
  ebSendMessage(inst, ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(previous));
  g_dbgCapturing = nullptr;
  if (r == 0) {
    // The blocks now belong to the caller, who must free them or hand them on. On failure the
    // caller's image stays untouched.
    image = c.image;
    dbgStatus(dlg, "Compiled without errors");
    return true;
  }
  // ebCompile can also fail without calling the callback, for instance with a bad handle or when a
  // block can't be allocated. This gives such failures a text and a valid line.
  if (st.errorLine == 0) {
    st.errorText = "The macro could not be compiled";
    st.errorLine = 1;
  }
  std::string msg = st.errorText + " Line " + std::to_string(st.errorLine);
  dbgStatus(dlg, msg);
  // the caret goes to the start of the error's line
  LRESULT at = SendMessageA(st.edit, EM_LINEINDEX, static_cast<WPARAM>(st.errorLine - 1), 0);
  // EM_LINEINDEX answers -1 for a line beyond the text; the caret then goes to the start.
  if (at < 0) at = 0;
  SendMessageA(st.edit, EM_SETSEL, static_cast<WPARAM>(at), at);
  SendMessageA(st.edit, EM_SCROLLCARET, 0, 0);
  MessageBoxA(dlg, msg.c_str(), "Macro Debugger", MB_OK | MB_ICONEXCLAMATION);
  SetFocus(st.edit);
  return false;
}

// Clearing each pointer makes a second call do nothing, as ebFreePtr ignores null.
void dbgFreeImage(ebSCRIPTIMAGE& image) {
  for (void*& b : image.blocks) {
    ebFreePtr(b);
    b = nullptr;
  }
}

// Compiles the field's current text, then builds script and thread, runs, and takes them down in
// reverse order. Nothing is written to the record, so a run doesn't count as accepting the source.
void dbgRun(HWND dlg, DbgState& st) {
  ebSCRIPTIMAGE image{};
  if (!dbgCompile(dlg, st, dbgText(st.edit), image)) return;
  ebHINSTANCE inst = st.record->instance;
  ebHSCRIPT script = 0;
  LONG code = ebCreateScript(inst, &image, &script);
  if (code == 0) {
    const char* entryName = st.record->startEntry && *st.record->startEntry ? st.record->startEntry : "main";
    ebENTRY entry{entryName, 0, nullptr};
    ebHTHREAD th = 0;
    code = ebCreateThread(script, &entry, 4, &th);
    if (code == 0) {
      ebSendMessage(th, ebMSG_CLEARERROR, 0, 0);
      // Must precede the start: code called by the macro can read the executor back from the
      // thread with message 4.
      ebSendMessage(th, ebMSG_SETPOINTER, 0, reinterpret_cast<LPARAM>(st.record->executor));
      ebSendMessage(th, ebMSG_PUMPMESSAGES, 0, 0);
      code = ebStartThread(th);
      ebDestroyThread(th);
    } else if (code == ebERR_NOENTRY) {
      // Returns early after its own cleanup, since the status line at the end would overwrite this
      // text.
      dbgStatus(dlg, std::string("The macro has no ") + entryName);
      ebDestroyScript(script);
      dbgFreeImage(image);
      return;
    }
    ebDestroyScript(script);
  }
  dbgFreeImage(image);
  dbgStatus(dlg, code == 0 ? "Run ended" : "Run ended with error " + std::to_string(code));
}

// The word around the caret, or empty.
std::string dbgWordAtCaret(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::string text = dbgText(edit);
  auto isWord = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  // Works from the start of the selection, clamped to the text. In "x = Foo1 + 2" with the caret
  // at 6, b moves back to 4 and e on to 8, giving "Foo1". A caret right behind a word still finds
  // it.
  size_t b = start > text.size() ? text.size() : start, e = b;
  while (b > 0 && isWord(text[b - 1])) --b;
  while (e < text.size() && isWord(text[e])) ++e;
  return text.substr(b, e - b);
}

// Help requests go to the owner only when it is a window of this process: the keyword kind passes
// a pointer to the text.
void dbgHelp(DbgState& st, WPARAM kind, const std::string& word) {
  HWND owner = st.record->owner;
  if (!owner || !IsWindow(owner)) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(owner, &pid);
  bool local = pid == GetCurrentProcessId();
  // A pointer means nothing in another process, so such an owner gets the context kind instead, as
  // does a request without a word.
  if (kind == ebHELP_KEYWORD && (!local || word.empty())) kind = ebHELP_CONTEXT;
  if (!local && kind != ebHELP_CONTEXT && kind != ebHELP_CONTENTS) return;
  // SendMessageA returns only after the owner has handled the message, so the word's storage
  // outlives its use there.
  SendMessageA(owner, g_dbgHelpMessage, kind, kind == ebHELP_KEYWORD ? reinterpret_cast<LPARAM>(word.c_str()) : 0);
}

// Replaces the source field's window procedure to catch F1, which it consumes; the rest goes on to
// the procedure saved in editProc.
LRESULT CALLBACK dbgEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  HWND dlg = GetParent(w);
  auto* st = reinterpret_cast<DbgState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (!st) return DefWindowProcA(w, msg, wp, lp);
  if (msg == WM_KEYDOWN && wp == VK_F1) {
    std::string word = dbgWordAtCaret(w);
    dbgHelp(*st, ebHELP_KEYWORD, word);
    return 0;
  }
  return CallWindowProcA(st->editProc, w, msg, wp, lp);
}

INT_PTR CALLBACK dbgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<DbgState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<DbgState*>(lp);
      // Stored before the field is subclassed, because dbgEditProc looks the state up here.
      SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(st));
      st->edit = GetDlgItem(dlg, IDC_KIT_SOURCE);
      // Keeps the text with its line ends already converted, so that OK doesn't take the
      // conversion for a change by the user.
      st->original = dbgWithCrLf(st->record->source);
      SetWindowTextA(st->edit, st->original.c_str());
      std::string caption = "Macro Debugger";
      if (st->record->macroName && *st->record->macroName) caption += std::string(" - ") + st->record->macroName;
      SetWindowTextA(dlg, caption.c_str());
      st->editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(st->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&dbgEditProc)));
      SetFocus(st->edit);
      SendMessageA(st->edit, EM_SETSEL, 0, 0);
      // FALSE tells the dialog manager to leave the focus where it was just set.
      return FALSE;
    }
    case WM_COMMAND:
      // Commands can arrive before WM_INITDIALOG has stored the state.
      if (!st) return FALSE;
      switch (LOWORD(wp)) {
        case IDC_KIT_COMPILE: {
          ebSCRIPTIMAGE image{};
          if (dbgCompile(dlg, *st, dbgText(st->edit), image)) dbgFreeImage(image);
          return TRUE;
        }
        case IDC_KIT_RUN:
          dbgRun(dlg, *st);
          return TRUE;
        case IDC_KIT_HELP:
          dbgHelp(*st, ebHELP_CONTENTS, std::string());
          return TRUE;
        case IDOK: {
          std::string text = dbgText(st->edit);
          if (text == st->original) {
            EndDialog(dlg, 2);
            return TRUE;
          }
          ebSCRIPTIMAGE image{};
          // A failed compile has already shown its error; the dialog stays open for correction.
          if (!dbgCompile(dlg, *st, text, image)) return TRUE;
          // The local text dies with this block, so the record gets the address of the copy the
          // instance keeps.
          st->record->source = reinterpret_cast<const char*>(
              ebSendMessage(st->record->instance, ebMSG_KEEPTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
          // Overwrites the old block pointers without freeing them; a caller who still has to free
          // those must hold its own copy.
          st->record->image = image;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, 2);
          return TRUE;
      }
      return FALSE;
    case WM_HELP:
      if (st) dbgHelp(*st, ebHELP_KEYWORD, dbgWordAtCaret(st->edit));
      return TRUE;
    case WM_DESTROY:
      // Puts the field's own procedure back before the field is destroyed, while the state still
      // exists.
      if (st && st->edit && st->editProc)
        SetWindowLongPtrA(st->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st->editProc));
      return FALSE;
  }
  return FALSE;
}

BOOL WINAPI dbgEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_dbgHelpMessage = RegisterWindowMessageA(ebDEBUGHELP_MESSAGE);
  return TRUE;
}

}  // namespace

extern "C" LONG WINAPI ebDebugger(ebDEBUGGER* record) {
  if (!record || record->size != sizeof(ebDEBUGGER) || !record->source) return -1;
  if (!g_dbgHelpMessage) g_dbgHelpMessage = RegisterWindowMessageA(ebDEBUGHELP_MESSAGE);
  DbgState st;
  st.record = record;
  // An owner handle that is no longer a window is dropped, and the dialog opens without an owner.
  HWND owner = record->owner && IsWindow(record->owner) ? record->owner : nullptr;
  INT_PTR r = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(IDD_KIT_DEBUGGER), owner, &dbgProc,
                              reinterpret_cast<LPARAM>(&st));
  // DialogBoxParamA answers 0 or -1 when the dialog can't be created; both come out as -1.
  if (r == 1 || r == 2) return static_cast<LONG>(r);
  return -1;
}

PF_DLL_ENTRY(dbgEntry)

PF_EXPORTS_BEGIN
PF_EXPORT(ebORD_Debugger, "ebDebugger", ebDebugger)
PF_EXPORTS_END
