// The test driver's side of the modal loops: ChooseMenu, popup answers and snapshots.
#include <deque>
#include <mutex>

#include "pfi/menu.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"

namespace pf::uidriver {

namespace {

using pf::user::MenuItemView;
using pf::user::ModalKind;
using pf::user::OpenMenu;

// Works menu loops from the inside: when a modal loop runs out of input it calls Handler, which
// injects the next click and answers true, or answers false to have the loop cancelled.
// BeginChooseMenu stores a path and clicks the bar item, ChooseStep clicks one further item per
// idle call, and EndChooseMenu checks that the path was finished. Popup answers wait in a queue,
// first in first out, and so must be queued before their menu goes idle. All of this shares the
// one State object.
struct Answer {
  UINT id = 0;
  PopupWorker worker;
};

struct State {
  std::deque<Answer> answers;
  bool serving = false;  // an answer works the popup loop that has `servingWindow` open
  HWND servingWindow = nullptr;
  // Kept after leaving the queue, because one popup loop can go idle several times, for example
  // once per submenu level.
  Answer current;
  // ChooseMenu's progress
  bool choosing = false;
  std::vector<std::string> path;
  // Index of the next path entry to click. It is 1 once the bar item is clicked, and equals
  // path.size() when the whole path has been clicked.
  size_t step = 0;
  bool failed = false;
  bool installed = false;
};

// Allocated once and not freed, so it stays usable while other static objects are being destroyed.
State& S() {
  static auto* s = new State;
  return *s;
}

// Cuts the shortcut after the tab and drops the '&' marks: "E&xit\tAlt+F4" becomes "Exit". A
// doubled "&&" leaves one '&', and a lone '&' at the end stays.
std::string Plain(const std::string& text) {
  std::string t = text.substr(0, text.find('\t')), out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '&' && i + 1 < t.size()) ++i;
    out += t[i];
  }
  return out;
}

bool Names(const MenuItemView& v, const std::string& name) {
  if (v.type & MFT_SEPARATOR) return false;
  return v.text.substr(0, v.text.find('\t')) == name || Plain(v.text) == Plain(name);
}

// Answers the position of the first match, or -1. Callers use it as an index into the same menu,
// so it holds just as long as the menu is unchanged.
int FindItem(HMENU menu, const std::string& name) {
  std::vector<MenuItemView> items = pf::user::MenuItems(menu);
  for (size_t i = 0; i < items.size(); ++i)
    if (Names(items[i], name)) return static_cast<int>(i);
  return -1;
}

// i must be a valid position, as FindItem gives it. Either flag counts as greyed.
bool Greyed(HMENU menu, int i) { return pf::user::MenuItems(menu)[static_cast<size_t>(i)].state & (MF_GRAYED | MF_DISABLED); }

void ClickAt(POINT p) {
  MouseMove(p);
  MouseDown(p);
  MouseUp(p);
}

std::string Describe(const std::vector<OpenMenu>& open) {
  std::string s;
  for (const OpenMenu& o : open) {
    s += o.window ? "[popup:" : "[bar:";
    for (const MenuItemView& v : pf::user::MenuItems(o.menu)) s += " \"" + Plain(v.text) + "\"";
    s += "]";
  }
  return s;
}

// ChooseMenu's next click, in the innermost popup.
bool ChooseStep(const std::vector<OpenMenu>& open) {
  State& s = S();
  size_t popups = 0;
  // The menu bar has no window of its own, so it is not counted as a popup.
  for (const OpenMenu& o : open)
    if (o.window) ++popups;
  // After step clicks there should be at least step popups open. For {"File", "Open"}, step 1
  // needs the File popup; after the click on Open step is 2, and a further idle call means the
  // loop did not close.
  if (s.step >= s.path.size() || popups < s.step) {
    Failure() << "the menu loop is still open after choosing \"" << s.path[s.step - 1] << "\": " << Describe(open);
    s.failed = true;
    return false;
  }
  const OpenMenu& inner = open.back();
  int i = FindItem(inner.menu, s.path[s.step]);
  if (i < 0) {
    Failure() << "no menu item \"" << s.path[s.step] << "\" in " << Describe({inner});
    s.failed = true;
    return false;
  }
  if (Greyed(inner.menu, i)) {
    Failure() << "the menu item \"" << s.path[s.step] << "\" is greyed";
    s.failed = true;
    return false;
  }
  ++s.step;
  ClickAt(Centre(inner.items[static_cast<size_t>(i)]));
  return true;
}

// Whether `menu` holds command `id`, directly or in a submenu.
bool Holds(HMENU menu, UINT id, int depth = 0) {
  // Bounds the recursion, so a menu that contains itself cannot loop for ever.
  if (depth > 16) return false;
  for (const MenuItemView& v : pf::user::MenuItems(menu)) {
    if (v.subMenu ? Holds(v.subMenu, id, depth + 1) : v.id == id && !(v.type & MFT_SEPARATOR)) return true;
  }
  return false;
}

// Makes one click per idle call: on the command itself if it is in an open menu, otherwise on the
// submenu item that leads to it. The next idle call sees the newly opened menu and goes on from
// there.
bool AnswerStep(const std::vector<OpenMenu>& open, UINT id) {
  if (id == 0) return false;  // cancelled
  // Searches the innermost menu first, so a command already on view is chosen before another
  // submenu is opened.
  for (size_t k = open.size(); k-- > 0;) {
    std::vector<MenuItemView> items = pf::user::MenuItems(open[k].menu);
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItemView& v = items[i];
      bool here = !v.subMenu && v.id == id && !(v.type & MFT_SEPARATOR);
      if (!here && !(v.subMenu && Holds(v.subMenu, id))) continue;
      if (here && (v.state & (MF_GRAYED | MF_DISABLED))) {
        Failure() << "the popup menu item " << id << " is greyed";
        return false;
      }
      if (!here && k + 1 < open.size() && open[k].selected == static_cast<int>(i)) continue;  // already open
      ClickAt(Centre(open[k].items[i]));
      return true;
    }
  }
  Failure() << "no popup menu item " << id << " in " << Describe(open);
  return false;
}

// An answer of false cancels the loop. A path being chosen goes before queued popup answers, so
// those stay untouched while ChooseMenu is at work.
bool Handler(ModalKind kind, HWND) {
  State& s = S();
  if (kind == ModalKind::MoveSize) {
    Failure() << "a move, size or caption-button loop went idle with the button held and no input left";
    return false;
  }
  std::vector<OpenMenu> open = pf::user::OpenMenus();
  if (s.choosing) return ChooseStep(open);
  // A loop started from the menu bar has the bar in front, without a window; a popup loop starts
  // with a real window.
  bool popupLoop = !open.empty() && open.front().window;
  if (popupLoop) {
    // Another outermost window means another popup loop, which takes the next answer; the same
    // window goes on with the current one.
    if (!s.serving || s.servingWindow != open.front().window) {
      if (s.answers.empty()) {
        Failure() << "a popup menu nobody answered: " << Describe(open);
        s.serving = false;
        return false;
      }
      s.current = s.answers.front();
      s.answers.pop_front();
      s.serving = true;
      s.servingWindow = open.front().window;
    }
    if (s.current.worker) return s.current.worker(open);
    return AnswerStep(open, s.current.id);
  }
  Failure() << "a menu loop went idle with nothing left to do: " << Describe(open);
  return false;
}

// Does its work once, until a ModalSession ends and resets the flag.
void Install() {
  State& s = S();
  if (s.installed) return;
  s.installed = true;
  // A handler someone else installed (a scripted session's, which calls WorkModalLoop) stays.
  if (pf::user::ModalIdleHandler other = pf::user::SetModalIdleHandler(Handler))
    pf::user::SetModalIdleHandler(std::move(other));
}

}  // namespace

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool BeginChooseMenu(HWND hwnd, const std::vector<std::string>& path) {
  if (path.empty()) {
    Failure() << "ChooseMenu needs a path";
    return false;
  }
  HMENU bar = GetMenu(hwnd);
  if (!bar) {
    Failure() << "the window has no menu bar";
    return false;
  }
  int i = FindItem(bar, path[0]);
  if (i < 0) {
    Failure() << "no menu bar item \"" << path[0] << "\"";
    return false;
  }
  if (Greyed(bar, i)) {
    Failure() << "the menu bar item \"" << path[0] << "\" is greyed";
    return false;
  }
  RECT r;
  if (!GetMenuItemRect(hwnd, bar, static_cast<UINT>(i), &r)) {
    Failure() << "the menu bar item \"" << path[0] << "\" has no place on the screen";
    return false;
  }
  Install();
  State& s = S();
  s.choosing = true;
  s.path = path;
  // Entry 0 is the bar item clicked below. The state is set before that click so that it is ready
  // when the loop first goes idle.
  s.step = 1;
  s.failed = false;
  ClickAt(Centre(r));
  return true;
}

bool ChoosingMenu() { return S().choosing; }

bool EndChooseMenu() {
  State& s = S();
  if (!s.choosing) return true;
  s.choosing = false;
  // Without an earlier failure, a step short of the end means the loop closed too soon. The check
  // on failed avoids reporting the same path twice.
  if (!s.failed && s.step != s.path.size()) {
    Failure() << "the menu loop ended before \"" << s.path[s.step] << "\" was reached";
    s.failed = true;
  }
  return !s.failed;
}

bool ChooseMenu(HWND hwnd, const std::vector<std::string>& path) {
  if (!BeginChooseMenu(hwnd, path)) return false;
  // The menu loop runs inside a dispatch made by Pump, so it has ended by the time Pump returns.
  Pump();
  return EndChooseMenu();
}

bool WorkModalLoop(pf::user::ModalKind kind, HWND owner) { return Handler(kind, owner); }

void PopupMenuAnswer(UINT id) {
  Install();
  S().answers.push_back(Answer{id, nullptr});
}

void PopupMenuAnswer(PopupWorker worker) {
  Install();
  S().answers.push_back(Answer{0, std::move(worker)});
}

int PendingPopupMenuAnswers() { return static_cast<int>(S().answers.size()); }

ModalSession::ModalSession() {
  State& s = S();
  // Answers left from before the session must not serve its first popup.
  s.answers.clear();
  s.serving = false;
  previous_ = pf::user::SetModalIdleHandler(Handler);
  s.installed = true;
}

ModalSession::~ModalSession() {
  State& s = S();
  if (!s.answers.empty()) Failure() << s.answers.size() << " popup menu answer(s) no menu used";
  s.answers.clear();
  s.serving = false;
  // Puts back the handler found at the start, so sessions must end in the reverse order of their
  // creation.
  pf::user::SetModalIdleHandler(previous_);
  // With no earlier handler the flag becomes false, and the next Install sets the driver's own
  // again.
  s.installed = static_cast<bool>(previous_);
}

bool SnapshotScreen(const std::string& hostPath) {
  bool ok = pf::user::SnapshotScreen(hostPath);
  if (!ok) Failure() << "no screen snapshot written to " << hostPath;
  return ok;
}

bool SnapshotWindow(HWND hwnd, const std::string& hostPath) {
  bool ok = pf::user::SnapshotWindow(hwnd, hostPath);
  if (!ok) Failure() << "no window snapshot written to " << hostPath;
  return ok;
}

}  // namespace pf::uidriver
