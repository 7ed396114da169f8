// Placeholders for components of the editor library still to be built (the help services of both
// modes): each answers its id and records what start-up and shut-down ask of it.
#pragma once

#include "quillcomp.h"

class cHelpServicesPlaceholder final : public tQuillComponent<iHelpServices> {
 public:
  cHelpServicesPlaceholder(bool hosted)
      : tQuillComponent(hosted ? "hosted help services" : "help services", kIidHelpServices) {}
  const char* GetHelpFile() override { return "C:\\QUILL\\HELP\\QOV32.HLP"; }
  void SetEditorText(const char* text) override { QuillTrace("help: editor text %s", text ? text : "(none)"); }
  BOOL FilterMessage(MSG*, BOOL) override { return FALSE; }
};
