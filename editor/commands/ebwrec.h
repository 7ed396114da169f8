// The macro recorder (application interface 22): what the user does while recording becomes the
// lines of a macro, one per executed verb and one per typed character; stopping hands the text
// to a new script object wrapped in "sub main()" ... "end sub".
#pragma once

#include <string>

#include "args.h"
#include "quillcomp.h"

class cMacroScript;

constexpr int32_t kRecorderIdle = 0;
constexpr int32_t kRecorderRecording = 2;
constexpr int32_t kRecorderPaused = 3;

class cMacroRecorder final : public tQuillComponent<iUnknown> {
 public:
  cMacroRecorder();
  ~cMacroRecorder() override;

  bool Start();
  bool Pause();
  bool Resume();
  // A verb by its macro name, with the arguments of the call (may be null).
  bool RecordVerb(const cArgs* args, const char* macroName);
  bool RecordKey(char ch);
  // The recording as a new script object (owned by the caller), or null when idle.
  cMacroScript* Stop();
  int32_t GetMode() const { return m_mode; }
  // 0 when the line was added, 1 otherwise.
  int RecordLine(const char* text);
  const std::string& Text() const { return m_text; }

 private:
  int32_t m_mode = kRecorderIdle;
  std::string m_text;
};

// The recorder of the running application, or null.
cMacroRecorder* TheMacroRecorder();
// The registered message that tells the main window a recording has ended.
UINT RecordingDoneMessage();

// The application's handling of the recording commands: "RecorderToggle" starts a recording for
// the default macro (asking before recording over one) or posts the end of the recording to
// `mainWindow`; the end installs the recording as the default macro (or adds it as a new macro).
void ToggleRecording(HWND mainWindow);
void FinishRecording();
// "PlayDefault": runs the default macro; its state (enabled when it can run).
bool PlayDefaultMacro();
bool CanPlayDefaultMacro();
