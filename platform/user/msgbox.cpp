// Headless message boxes: recorded, answered from the driver's queue or by the default button.
// FIXME: the window system will give boxes a real dialog window with its buttons and keyboard
// handling; until then nothing is drawn.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "pfi/config.h"
#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"

namespace {

std::mutex g_lock;
std::deque<int>& Answers() {
  static auto* q = new std::deque<int>;
  return *q;
}

int DefaultAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},            // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},           // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_RETRYCANCEL) kind = MB_OK;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

}  // namespace

namespace pf::user {

void QueueMessageBoxAnswer(int id) {
  std::lock_guard<std::mutex> g(g_lock);
  Answers().push_back(id);
}

void ClearMessageBoxAnswers() {
  std::lock_guard<std::mutex> g(g_lock);
  Answers().clear();
}

}  // namespace pf::user

PF_BEGIN_C

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  char hex[16];
  snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(type));
  pf::Journal("msgbox", c + "|" + t + "|" + hex);
  std::string log = pf::Setting("PF_MSGBOX_LOG");
  if (!log.empty()) {
    std::string line = c + "|";
    for (char ch : t) line += ch == '\n' ? std::string("\\n") : ch == '\r' ? std::string() : std::string(1, ch);
    line += "|" + std::string(hex) + "\n";
    if (FILE* f = fopen(log.c_str(), "a")) {
      fputs(line.c_str(), f);
      fclose(f);
    }
  }
  std::lock_guard<std::mutex> g(g_lock);
  if (!Answers().empty()) {
    int id = Answers().front();
    Answers().pop_front();
    return id;
  }
  return DefaultAnswer(type);
}

PF_END_C
