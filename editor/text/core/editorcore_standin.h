// Stand-in for the source editor's core inside the editor library, until the source editor is
// built: it answers interfaces 32 (buffer commands), 54 (editor state), 56 (the core), 57 and 63
// through its own lookup, records each call in the trace and opens nothing.
#pragma once

#include "quillcomp.h"

class cEditorCoreStandin final : public tQuillComponent<iEditorCore> {
 public:
  explicit cEditorCoreStandin(iUnknown* app);
  ~cEditorCoreStandin() override;
  int32_t Initialize() override;
  int32_t Shutdown() override;
  void BeginSettings() override;
  void EndSettings() override;
  void RegisterOptions() override;
  void* Lookup(uint16_t id) override;

 private:
  class cBuffers;
  class cState;
  cBuffers* m_buffers;
  cState* m_state;
  cQuillPlaceholder m_sub57;
  cQuillPlaceholder m_sub63;
};
