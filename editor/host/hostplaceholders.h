// Placeholders for components of the editor library that other work builds (the windows of the
// editor: window manager, window sets, help services, colours and font styles, file-open path,
// application requests, project services, application agents, main frame, document object,
// launcher; the message manager's window side): each answers its id and records what start-up
// and shut-down ask of it.
#pragma once

#include "agent.h"
#include "quillcomp.h"

class cHelpServicesPlaceholder final : public tQuillComponent<iHelpServices> {
 public:
  cHelpServicesPlaceholder(bool hosted)
      : tQuillComponent(hosted ? "hosted help services" : "help services", kIidHelpServices) {}
  const char* GetHelpFile() override { return "C:\\QUILL\\HELP\\QOV32.HLP"; }
  void SetEditorText(const char* text) override { QuillTrace("help: editor text %s", text ? text : "(none)"); }
  BOOL FilterMessage(MSG*, BOOL) override { return FALSE; }
};

// An agent of the application's graph that another piece of work fills in (the application's
// agent, the application frame agent): it answers its id and takes part in the graph.
class cAgentPlaceholder final : public cAgent {
 public:
  explicit cAgentPlaceholder(const char* name) : m_name(name) { QuillTrace("create %s (3)", name); }
  ~cAgentPlaceholder() override { QuillTrace("destroy %s", m_name); }

 private:
  const char* m_name;
};
