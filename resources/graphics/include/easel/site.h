// What the graphics documents need of their host: message boxes and Yes/No questions (the
// editors' document base answers with the resource editor framework's boxes).
#pragma once

#include <windows.h>

#include <string>

class GE_IEditorSite {
 public:
  virtual ~GE_IEditorSite() = default;
  virtual void ShowMessage(UINT id, const std::string& text) = 0;
  virtual bool AskYesNo(UINT id, const std::string& text) = 0;
};
