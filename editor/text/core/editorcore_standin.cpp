#include "editorcore_standin.h"

class cEditorCoreStandin::cBuffers final : public tQuillComponent<iBufferCommands> {
 public:
  cBuffers() : tQuillComponent("editor buffer commands", kIidBufferCommands) {}
  int32_t Reserved3() override { return kQuillNotAvailable; }
  int32_t OpenFile(const char* path, uint32_t flags, int32_t line, HWND window) override {
    QuillTrace("editor: open \"%s\" flags=0x%x line=%d window=%s", path ? path : "", flags, line,
               window ? "given" : "none");
    return kQuillOk;
  }
};

class cEditorCoreStandin::cState final : public tQuillComponent<iEditorState> {
 public:
  cState() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return "EditorHelp"; }
};

cEditorCoreStandin::cEditorCoreStandin(iUnknown*)
    : tQuillComponent("editor core", kIidEditorCore),
      m_buffers(new cBuffers),
      m_state(new cState),
      m_sub57("editor core part 57", kIidEditorCoreSub57),
      m_sub63("editor core part 63", kIidEditorCoreSub63) {}

cEditorCoreStandin::~cEditorCoreStandin() {
  delete m_state;
  delete m_buffers;
}

int32_t cEditorCoreStandin::Initialize() {
  QuillTrace("editor: initialise");
  return kQuillOk;
}
int32_t cEditorCoreStandin::Shutdown() {
  QuillTrace("editor: shut down");
  return kQuillOk;
}
void cEditorCoreStandin::BeginSettings() { QuillTrace("editor: settings begin"); }
void cEditorCoreStandin::EndSettings() { QuillTrace("editor: settings end"); }
void cEditorCoreStandin::RegisterOptions() { QuillTrace("editor: register options"); }

void* cEditorCoreStandin::Lookup(uint16_t id) {
  switch (id) {
    case kIidBufferCommands: return static_cast<iUnknown*>(m_buffers);
    case kIidEditorState: return static_cast<iUnknown*>(m_state);
    case kIidEditorCore: return static_cast<iUnknown*>(this);
    case kIidEditorCoreSub57: return static_cast<iUnknown*>(&m_sub57);
    case kIidEditorCoreSub63: return static_cast<iUnknown*>(&m_sub63);
    default: return nullptr;
  }
}
