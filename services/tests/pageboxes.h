// The message box a settings page shows while it does something, for the services' tests.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "pfi/uidriver.h"

namespace pagetest {

// Runs the action and answers the message box it shows with the button; answers the box's text.
// Without an expected box none may come (the driver reports one that does).
inline std::string BoxShownBy(bool expected, const std::function<void()>& action, int button = IDOK) {
  pf::uidriver::Session boxes;
  std::string shown;
  if (expected)
    pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
      shown = text;
      return button;
    });
  action();
  return shown;
}

}  // namespace pagetest
