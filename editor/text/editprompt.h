// How the edit buffers talk to the user: messages with an icon, yes/no questions and beeps. The
// editor's default shows them with the system's message boxes; a host or a test may put its own
// in place (a recording one answers from a script).
#pragma once

#include <windows.h>

#include <string>

struct iEditPrompts {
  // A message with MB_ICONSTOP, MB_ICONEXCLAMATION or MB_ICONINFORMATION.
  virtual void Message(const std::string& text, UINT icon) = 0;
  // A Yes/No question with the question icon; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void Beep(UINT type) = 0;
  // A short text in the current edit pane's message field.
  virtual void PaneMessage(const std::string& text) = 0;

 protected:
  ~iEditPrompts() = default;
};

// The prompts in use: the installed ones, or the message-box ones.
iEditPrompts* GetEditPrompts();
// Installs prompts (null: back to the message boxes); answers the previous ones.
iEditPrompts* SetEditPrompts(iEditPrompts* prompts);
