// How the edit buffers talk to the user: messages, questions and beeps (see editprompt.h).
#include "editprompt.h"

#include "edpane.h"

namespace editprompt_local {

class cBoxPrompts final : public iEditPrompts {
 public:
  void Message(const std::string& text, UINT icon) override {
    MessageBoxA(GetActiveWindow(), text.c_str(), "Editor", MB_OK | icon);
  }
  bool AskYesNo(const std::string& text) override {
    return MessageBoxA(GetActiveWindow(), text.c_str(), "Editor", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void Beep(UINT type) override { MessageBeep(type); }
  // The current edit pane shows it in its view's message field.
  void PaneMessage(const std::string& text) override {
    if (cEditPane* pane = cEditPane::Current()) pane->ShowStatusMessage(text);
  }
};

cBoxPrompts g_boxes;
iEditPrompts* g_prompts = nullptr;

}  // namespace editprompt_local

iEditPrompts* GetEditPrompts() {
  return editprompt_local::g_prompts ? editprompt_local::g_prompts : &editprompt_local::g_boxes;
}

iEditPrompts* SetEditPrompts(iEditPrompts* prompts) {
  iEditPrompts* old = editprompt_local::g_prompts;
  editprompt_local::g_prompts = prompts;
  return old;
}
