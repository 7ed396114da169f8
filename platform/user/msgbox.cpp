// Message boxes: recorded, answered from the driver's queue, shown as a window on a display (the
// dialog manager's presenter), else answered by the unanswered handler or the default button.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "pfi/config.h"
#include "pfi/display.h"
#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"
#include "pfi/scripthook.h"

namespace {

struct Answer {
  std::string caption;  // empty: any
  std::string text;     // a part of the text; empty: any
  int id;
  pf::user::MessageBoxWorker worker;  // answers instead of `id` when set
};

std::mutex g_boxLock;
std::deque<Answer>& Answers() {
  static auto* q = new std::deque<Answer>;
  return *q;
}
pf::user::MessageBoxPresenter& Presenter() {
  static auto* p = new pf::user::MessageBoxPresenter;
  return *p;
}

bool ShowsWindows() {
  std::string want = pf::Setting("PF_MSGBOX");
  if (want == "window") return true;
  if (want == "headless") return false;
  return pf::user::CurrentDisplay() != nullptr;
}

pf::user::MessageBoxWorker& Unanswered() {
  static auto* h = new pf::user::MessageBoxWorker;
  return *h;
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
  std::lock_guard<std::mutex> g(g_boxLock);
  Answers().push_back(Answer{"", "", id, nullptr});
}

void QueueMessageBoxAnswer(const std::string& caption, const std::string& text, int id) {
  std::lock_guard<std::mutex> g(g_boxLock);
  Answers().push_back(Answer{caption, text, id, nullptr});
}

void QueueMessageBoxWorker(const std::string& caption, const std::string& text, MessageBoxWorker worker) {
  std::lock_guard<std::mutex> g(g_boxLock);
  Answers().push_back(Answer{caption, text, 0, std::move(worker)});
}

void ClearMessageBoxAnswers() {
  std::lock_guard<std::mutex> g(g_boxLock);
  Answers().clear();
}

int PendingMessageBoxAnswers() {
  std::lock_guard<std::mutex> g(g_boxLock);
  return static_cast<int>(Answers().size());
}

void SetUnansweredMessageBoxHandler(MessageBoxWorker handler) {
  std::lock_guard<std::mutex> g(g_boxLock);
  Unanswered() = std::move(handler);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> g(g_boxLock);
  Presenter() = std::move(presenter);
}

}  // namespace pf::user

PF_BEGIN_C

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  pf::user::StartScript();  // a script answers boxes shown before the program first waits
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
  pf::user::MessageBoxWorker worker;
  pf::user::MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> g(g_boxLock);
    auto& q = Answers();
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (!it->caption.empty() && it->caption != c) continue;
      if (!it->text.empty() && t.find(it->text) == std::string::npos) continue;
      Answer a = *it;
      q.erase(it);
      if (!a.worker) return a.id;
      worker = a.worker;
      break;
    }
    if (!worker) {
      presenter = Presenter();
      worker = Unanswered();
    }
  }
  // Workers and the window run without the lock: they may show boxes of their own.
  if (presenter && ShowsWindows()) return presenter(owner, c, t, type);
  if (worker) return worker(c, t, type);
  return DefaultAnswer(type);
}

PF_END_C
