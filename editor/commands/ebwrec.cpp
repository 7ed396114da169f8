// The macro recorder: what the user does while recording becomes macro text (see ebwrec.h).
#include "ebwrec.h"

#include <cstring>

#include "browapp.h"
#include "dbgutil.h"
#include "ebwscrpt.h"
#include "edpane.h"
#include "macroman.h"
#include "verbexec.h"

namespace ebwrec_local {

constexpr char kRecModule[] = "ebwrec";
// The first recorder constructed registers itself here, and a second one leaves it alone; null
// means there is nothing to record with.
cMacroRecorder* g_recorder = nullptr;
// Carries the choice made in ToggleRecording over to FinishRecording, which may run later, when
// the posted message arrives.
bool g_forDefault = false;

// Falls back to a plain message box without owner or title while there is no application object.
int Box(const char* text, UINT type) {
  if (cBrowserApp* app = TheBrowserApp()) return app->DoMessageBox(text, type, 0);
  return MessageBoxA(nullptr, text, "", type);
}

}  // namespace ebwrec_local

cMacroRecorder* TheMacroRecorder() { return ebwrec_local::g_recorder; }

UINT RecordingDoneMessage() {
  static UINT message = RegisterWindowMessageA("PILVO_RECDONE");
  return message;
}

cMacroRecorder::cMacroRecorder() : tQuillComponent("keystroke recorder", kIidMacroRecorder) {
  RecordingDoneMessage();
  if (!ebwrec_local::g_recorder) {
    ebwrec_local::g_recorder = this;
    // The text panes hand over what is typed into them.
    cEditPane::SetTypedKeyRecorder([](char c) {
      if (cMacroRecorder* recorder = TheMacroRecorder()) recorder->RecordKey(c);
    });
  }
}

cMacroRecorder::~cMacroRecorder() {
  // A recorder that never registered must not unhook the one that did.
  if (ebwrec_local::g_recorder == this) {
    ebwrec_local::g_recorder = nullptr;
    cEditPane::SetTypedKeyRecorder(nullptr);
  }
}

bool cMacroRecorder::Start() {
  // Refusing here keeps a second Start from wiping the text gathered so far.
  if (m_mode == kRecorderRecording) return false;
  if (m_mode != kRecorderIdle) AssertionFailed("Recorder Error: Unsupported mode", ebwrec_local::kRecModule, 60);
  m_text.clear();
  m_mode = kRecorderRecording;
  return true;
}

bool cMacroRecorder::Pause() {
  if (m_mode == kRecorderIdle) return false;
  m_mode = kRecorderPaused;
  return true;
}

bool cMacroRecorder::Resume() {
  if (m_mode == kRecorderIdle) return false;
  m_mode = kRecorderRecording;
  return true;
}

// Adds one line: a tab, the name, a space and the arguments joined by commas. A verb called with 1
// and 2 gives "name 1, 2"; without arguments the space after the name stays. Nothing is added
// while paused.
bool cMacroRecorder::RecordVerb(const cArgs* args, const char* macroName) {
  if (m_mode != kRecorderRecording || !macroName) return false;
  m_text += "\t";
  m_text += macroName;
  m_text += " ";
  if (args && args->GetCount() > 0) {
    cStr joined;
    args->FormatRange(joined, 0, args->GetCount() - 1, ", ", 1);
    m_text += static_cast<const char*>(joined);
  }
  m_text += "\r\n";
  return true;
}

bool cMacroRecorder::RecordKey(char ch) {
  if (m_mode != kRecorderRecording) return false;
  std::string escaped;
  // Characters special to SendKeys go in braces, so + becomes {+}. The test of ch is needed
  // because strchr also finds the terminating zero of its list. A quote is doubled instead, as the
  // text stands inside a quoted string.
  if (strchr("+^~%()[]{}", ch) && ch)
    escaped = std::string("{") + ch + "}";
  else if (ch == '"')
    escaped = "\"\"";
  else
    escaped = std::string(1, ch);
  m_text += "\tSendKeys \"" + escaped + "\"\r\n";
  return true;
}

// Unlike RecordVerb and RecordKey, this also adds lines while the recorder is paused.
int cMacroRecorder::RecordLine(const char* text) {
  if (!text || m_mode == kRecorderIdle) return 1;
  m_text += "\t";
  m_text += text;
  m_text += "\r\n";
  return 0;
}

cMacroScript* cMacroRecorder::Stop() {
  if (m_mode == kRecorderIdle) return nullptr;
  // Back to idle before the script is built; m_text itself stays readable through Text() until the
  // next Start clears it.
  m_mode = kRecorderIdle;
  auto* script = new cMacroScript;
  script->SetSource(m_text.c_str(), true);
  return script;
}

void ToggleRecording(HWND mainWindow) {
  cMacroRecorder* recorder = TheMacroRecorder();
  if (!recorder) return;
  // A paused recorder is not idle, so toggling it ends the recording as well.
  if (recorder->GetMode() == kRecorderIdle) {
    cMacroManager* macros = TheMacroManager();
    if (macros && macros->GetDefaultMacro() &&
        ebwrec_local::Box("Record over existing default macro?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return;
    ebwrec_local::g_forDefault = true;
    recorder->Start();
    return;
  }
  // Posting returns at once and leaves the recorder in its mode until the message is handled;
  // without a window the recording ends right here.
  if (mainWindow)
    PostMessageA(mainWindow, RecordingDoneMessage(), 0, 0);
  else
    FinishRecording();
}

void FinishRecording() {
  cMacroRecorder* recorder = TheMacroRecorder();
  // Stop hands over ownership, so each path below must pass the script on or delete it.
  cMacroScript* script = recorder ? recorder->Stop() : nullptr;
  if (!script) {
    AssertionFailed("No recording", ebwrec_local::kRecModule, 200);
    return;
  }
  cMacroManager* macros = TheMacroManager();
  if (!macros) {
    delete script;
    return;
  }
  if (ebwrec_local::g_forDefault) {
    macros->SetDefaultMacro(script, true);
    return;
  }
  const uint16_t id = macros->AddShownMacro(script, true);
  // An id of zero means the macro was not added, so the script is still ours to delete.
  if (!id) {
    delete script;
    return;
  }
  macros->OpenOrganizer(id);
}

bool CanPlayDefaultMacro() {
  cMacroManager* macros = TheMacroManager();
  cMacroScript* script = macros ? macros->GetDefaultMacro() : nullptr;
  cMacroRecorder* recorder = TheMacroRecorder();
  // The empty default macro made at start-up (nothing recorded yet) has nothing to play.
  return script && script->IsRunnable() && !script->IsEmptyMain() && !IsMacroRunning() &&
         (!recorder || recorder->GetMode() == kRecorderIdle);
}

// Repeats few of the checks of CanPlayDefaultMacro, since Run itself refuses a macro without an
// image or while another one runs.
bool PlayDefaultMacro() {
  cMacroManager* macros = TheMacroManager();
  cMacroScript* script = macros ? macros->GetDefaultMacro() : nullptr;
  return script && script->Run(TheVerbExecutor());
}
