// Tests of window activation and focus, and of owned windows' order.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pfi/window.h"

namespace {

// Records the activation and focus messages of the windows it knows by name.
class Log {
 public:
  Log() {
    id_ = pf::user::AddMessageObserver([this](HWND h, UINT m, WPARAM wp, LPARAM lp) { Add(h, m, wp, lp); });
  }
  ~Log() { pf::user::RemoveMessageObserver(id_); }
  void Name(HWND h, const std::string& n) { names_[h] = n; }
  std::vector<std::string> Take() {
    auto r = lines_;
    lines_.clear();
    return r;
  }
  std::set<UINT> shown{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS,
                       WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW, WM_ENABLE, WM_CANCELMODE};
  std::map<UINT, LPARAM> lastLp;

 private:
  void Add(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    auto it = names_.find(h);
    if (it == names_.end() || !shown.count(m)) return;
    lastLp[m] = lp;
    std::string s = it->second + ":";
    switch (m) {
      case WM_ACTIVATEAPP: s += "ACTIVATEAPP " + std::to_string(wp != 0); break;
      case WM_NCACTIVATE: s += "NCACTIVATE " + std::to_string(wp != 0); break;
      case WM_ACTIVATE: s += "ACTIVATE " + std::to_string(LOWORD(wp)); break;
      case WM_SETFOCUS: s += "SETFOCUS"; break;
      case WM_KILLFOCUS: s += "KILLFOCUS"; break;
      case WM_WINDOWPOSCHANGING: s += "POSCHANGING"; break;
      case WM_WINDOWPOSCHANGED: s += "POSCHANGED"; break;
      case WM_SHOWWINDOW: s += "SHOWWINDOW " + std::to_string(wp != 0); break;
      case WM_ENABLE: s += "ENABLE " + std::to_string(wp != 0); break;
      case WM_CANCELMODE: s += "CANCELMODE"; break;
    }
    lines_.push_back(s);
  }
  int id_;
  std::map<HWND, std::string> names_;
  std::vector<std::string> lines_;
};

using Lines = std::vector<std::string>;

class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ActTest";
    ASSERT_NE(0, RegisterClassA(&wc));
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    UnregisterClassA("ActTest", nullptr);
  }
  HWND Make(const char* name, DWORD style, HWND parent = nullptr) {
    HWND h = CreateWindowExA(0, "ActTest", name, style, 10, 10, 200, 150, parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    log.Name(h, name);
    return h;
  }
  Log log;
  std::vector<HWND> made;
};

TEST_F(Activation, ShowingTwoWindowsAndFocusingAChildFollowTheActivationOrder) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, a);
  HWND b = Make("B", WS_OVERLAPPEDWINDOW);
  log.Take();

  ShowWindow(a, SW_SHOW);
  // B, made later, is above A: activation brings A to the top inside the show.
  EXPECT_EQ(log.Take(), (Lines{"A:SHOWWINDOW 1", "A:POSCHANGING", "A:POSCHANGING", "A:POSCHANGED", "A:ACTIVATEAPP 1", "B:ACTIVATEAPP 1",
                               "A:NCACTIVATE 1", "A:ACTIVATE 1", "A:SETFOCUS", "A:POSCHANGED"}));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(GetFocus(), a);

  ShowWindow(b, SW_SHOWNORMAL);
  EXPECT_EQ(log.Take(), (Lines{"B:SHOWWINDOW 1", "B:POSCHANGING", "A:NCACTIVATE 0", "A:ACTIVATE 0", "B:POSCHANGING",
                               "B:POSCHANGED", "B:NCACTIVATE 1",
                               "B:ACTIVATE 1", "A:KILLFOCUS", "B:SETFOCUS", "B:POSCHANGED"}));
  EXPECT_EQ(log.lastLp[WM_ACTIVATE], reinterpret_cast<LPARAM>(a)) << "the new window hears which one lost";

  // Focus to a child of the inactive window activates its top-level window first.
  log.shown.erase(WM_WINDOWPOSCHANGING);
  log.shown.erase(WM_WINDOWPOSCHANGED);
  EXPECT_EQ(SetFocus(c), b);
  EXPECT_EQ(log.Take(), (Lines{"B:NCACTIVATE 0", "B:ACTIVATE 0", "A:NCACTIVATE 1", "A:ACTIVATE 1", "B:KILLFOCUS",
                               "A:SETFOCUS", "A:KILLFOCUS", "C:SETFOCUS"}));
  EXPECT_EQ(GetTopWindow(nullptr), a) << "activation brings the window to the top";
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(SetFocus(c), c) << "no messages for the same window";
  EXPECT_TRUE(log.Take().empty());

  EXPECT_EQ(SetActiveWindow(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(SetFocus(nullptr), b);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), b) << "the window stays active without the focus";
}

TEST_F(Activation, WhatDoesNotActivate) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetActiveWindow(), a);
  struct Case {
    const char* what;
    void (*act)(HWND);
  } cases[] = {
      {"SW_SHOWNA", [](HWND h) { ShowWindow(h, SW_SHOWNA); }},
      {"SW_SHOWNOACTIVATE", [](HWND h) { ShowWindow(h, SW_SHOWNOACTIVATE); }},
      {"SW_SHOWMINNOACTIVE", [](HWND h) { ShowWindow(h, SW_SHOWMINNOACTIVE); }},
      {"SWP_NOACTIVATE", [](HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE); }},
      {"MoveWindow", [](HWND h) { MoveWindow(h, 5, 5, 50, 50, TRUE); }},
      {"hidden SetWindowPos", [](HWND h) { SetWindowPos(h, HWND_TOP, 1, 1, 0, 0, SWP_NOSIZE); }},
  };
  for (const Case& c : cases) {
    HWND b = Make("B", WS_POPUP | WS_CAPTION);
    c.act(b);
    EXPECT_EQ(GetActiveWindow(), a) << c.what;
    DestroyWindow(b);
  }
  HWND b = Make("B", WS_POPUP | WS_CAPTION);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_EQ(GetActiveWindow(), b) << "SetWindowPos activates a window it shows";
  HWND kid = Make("K", WS_CHILD, b);
  ShowWindow(kid, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b) << "child windows are never active";
}

TEST_F(Activation, HidingDestroyingAndMinimisingPassActivationOn) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Make("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned = Make("O", WS_POPUP | WS_CAPTION, a);
  HWND kid = Make("K", WS_CHILD | WS_VISIBLE, b);
  ASSERT_EQ(GetActiveWindow(), b);
  SetFocus(kid);
  log.shown = {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
  log.Take();

  // A focused child that is hidden gives the focus to its parent.
  ShowWindow(kid, SW_HIDE);
  EXPECT_EQ(log.Take(), (Lines{"K:KILLFOCUS", "B:SETFOCUS"}));

  // The active window destroyed: the next window of the thread in z-order takes over, before
  // the destroyed one hears WM_DESTROY.
  DestroyWindow(b);
  EXPECT_EQ(log.Take(), (Lines{"B:NCACTIVATE 0", "B:ACTIVATE 0", "A:NCACTIVATE 1", "A:ACTIVATE 1", "B:KILLFOCUS",
                               "A:SETFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), a);

  // An owned window hands activation back to its owner.
  ShowWindow(owned, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), owned);
  ShowWindow(owned, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  log.Take();

  // Minimising the last window leaves nothing active and tells the thread it lost activation
  // (its windows in z-order: the owned one lies above its owner).
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_EQ(log.Take(), (Lines{"A:NCACTIVATE 0", "A:ACTIVATE 0", "O:ACTIVATEAPP 0", "A:ACTIVATEAPP 0", "A:KILLFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // A minimised window activated by SW_SHOWMINIMIZED is active without the focus.
  ShowWindow(a, SW_RESTORE);
  ShowWindow(a, SW_SHOWMINIMIZED);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Activation, DisablingTakesTheFocusButNotActivation) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND kid = Make("K", WS_CHILD | WS_VISIBLE, a);
  SetFocus(kid);
  log.Take();
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_EQ(log.Take(), (Lines{"A:CANCELMODE", "K:KILLFOCUS", "A:ENABLE 0"}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_TRUE(EnableWindow(a, TRUE));
  EXPECT_EQ(log.Take(), (Lines{"A:ENABLE 1"}));
}

TEST_F(Activation, OtherThreadsSeeNoActiveWindowOrFocusOfTheirOwn) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetFocus(), a);
  HWND active = a, focus = a, fore = nullptr;
  HWND setFocus = a;
  std::thread t([&] {
    active = GetActiveWindow();
    focus = GetFocus();
    fore = GetForegroundWindow();
    setFocus = SetFocus(a);
  });
  t.join();
  EXPECT_EQ(active, nullptr);
  EXPECT_EQ(focus, nullptr);
  EXPECT_EQ(fore, a);
  EXPECT_EQ(setFocus, nullptr) << "a window of another thread cannot take the focus from here";
  EXPECT_EQ(GetFocus(), a);
  SetLastError(0);
  EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x12345678)), nullptr);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

}  // namespace

// Owned windows stay above their owner in every change of the z-order, and a modal dialog owned
// by the main window that is activated lies above the main window's other owned windows (its
// toolboxes), before and after the main window is activated again.
TEST(OwnedWindows, StayAboveTheirOwnerAndTheActivatedDialogAboveTheToolboxes) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "OwnTest";
  ASSERT_NE(0, RegisterClassA(&wc));
  std::map<HWND, std::string> names;
  auto make = [&](const char* name, DWORD style, HWND owner, DWORD ex = 0) {
    HWND h = CreateWindowExA(ex, "OwnTest", name, style, 10, 10, 100, 80, owner, nullptr, nullptr, nullptr);
    names[h] = name;
    return h;
  };
  // The order of our windows from the top.
  auto order = [&] {
    std::string out;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (names.count(h)) out += names[h] + " ";
    return out;
  };
  HWND main = make("M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  HWND t1 = make("T1", WS_POPUP | WS_CAPTION, main, WS_EX_TOOLWINDOW);
  HWND t2 = make("T2", WS_POPUP | WS_CAPTION, main, WS_EX_TOOLWINDOW);
  ShowWindow(t1, SW_SHOWNA);
  ShowWindow(t2, SW_SHOWNA);
  HWND other = make("U", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(order(), "U T2 T1 M ");
  // The main window to the top: its toolboxes come along, above it, in their order.
  SetActiveWindow(main);
  EXPECT_EQ(order(), "T2 T1 M U ");
  // A toolbox sent to the bottom stays just above its owner.
  SetWindowPos(t2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), "T1 T2 M U ");
  // An owned window's own owned window lies above both.
  HWND palette = make("P", WS_POPUP | WS_CAPTION, t2, WS_EX_TOOLWINDOW);
  ShowWindow(palette, SW_SHOWNA);
  SetWindowPos(t2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), "P T2 T1 M U ");
  // A modal dialog of the main window: activated, it lies above the toolboxes, and stays there
  // when the main window is activated.
  HWND dialog = make("D", WS_POPUP | WS_CAPTION | WS_VISIBLE, main);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(order(), "D P T2 T1 M U ");
  EnableWindow(main, FALSE);
  SetActiveWindow(other);
  EXPECT_EQ(order(), "U D P T2 T1 M ");
  SetActiveWindow(dialog);
  EXPECT_EQ(order(), "D P T2 T1 M U ");
  EnableWindow(main, TRUE);
  SetActiveWindow(main);
  EXPECT_EQ(order(), "D P T2 T1 M U ");
  EXPECT_EQ(GetActiveWindow(), main);
  for (HWND h : {palette, dialog, t2, t1, main, other}) DestroyWindow(h);
  UnregisterClassA("OwnTest", nullptr);
}

namespace {

// A set of top-level windows known by name, for the stacking rules below.
class Stack {
 public:
  Stack() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "StackTest";
    RegisterClassA(&wc);
  }
  ~Stack() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    UnregisterClassA("StackTest", nullptr);
  }
  // A popup window owned by `owner` (a name, or "" for none), made hidden and then shown with
  // `show` (0 leaves it hidden).
  HWND Make(const std::string& name, const std::string& owner, int show = SW_SHOWNA, DWORD ex = 0) {
    HWND o = owner.empty() ? nullptr : (*this)[owner];
    HWND h = CreateWindowExA(ex, "StackTest", name.c_str(), WS_POPUP | WS_CAPTION, 10, 10, 100, 80, o, nullptr,
                             nullptr, nullptr);
    made_.push_back(h);
    names_[h] = name;
    if (show) ShowWindow(h, show);
    return h;
  }
  HWND operator[](const std::string& name) const {
    for (const auto& [h, n] : names_)
      if (n == name) return h;
    return nullptr;
  }
  // Our windows from the top; '^' marks a topmost one.
  std::string Order() const {
    std::string out;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
      auto it = names_.find(h);
      if (it == names_.end()) continue;
      if (!out.empty()) out += ' ';
      out += it->second;
      if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) out += '^';
    }
    return out;
  }
  // What in the order breaks a stacking rule, or "".
  std::string Faults() const {
    std::vector<HWND> order;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    std::string out;
    for (size_t i = 0; i < order.size(); ++i) {
      bool topmost = (GetWindowLongA(order[i], GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      for (size_t j = 0; j < i; ++j) {
        if (topmost && !(GetWindowLongA(order[j], GWL_EXSTYLE) & WS_EX_TOPMOST))
          out += Name(order[i]) + " (topmost) under " + Name(order[j]) + "; ";
        for (HWND o = GetWindow(order[i], GW_OWNER); o; o = GetWindow(o, GW_OWNER))
          if (o == order[j]) out += Name(order[i]) + " under its owner " + Name(order[j]) + "; ";
      }
    }
    return out;
  }

 private:
  std::string Name(HWND h) const {
    auto it = names_.find(h);
    return it == names_.end() ? "another window" : it->second;
  }
  std::vector<HWND> made_;
  std::map<HWND, std::string> names_;
};

void Raise(HWND h, HWND after = HWND_TOP, UINT more = SWP_NOACTIVATE) {
  SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | more);
}

}  // namespace

// Owned windows lie above their owner, however the owner or they come up (raised, activated,
// shown without activation, made or unmade topmost), and topmost windows above all others. Each
// case starts from the main window M and another window U above it, U active.
TEST(OwnedWindows, StackingRules) {
  struct Case {
    const char* what;
    std::function<void(Stack&)> steps;
    const char* order;  // from the top, '^' a topmost window
  } cases[] = {
      {"the owner raised without activation brings its owned window along",
       [](Stack& s) {
         s.Make("O", "M");
         Raise(s["U"]);
         Raise(s["M"]);
       },
       "O M U"},
      {"the owner activated brings its owned window along",
       [](Stack& s) {
         s.Make("O", "M");
         SetActiveWindow(s["U"]);
         SetActiveWindow(s["M"]);
       },
       "O M U"},
      {"an owned window of an owned window comes along too",
       [](Stack& s) {
         s.Make("A", "M");
         s.Make("P", "A");
         Raise(s["U"]);
         SetForegroundWindow(s["M"]);
       },
       "P A M U"},
      {"an owned window sent to the bottom stays above its owner",
       [](Stack& s) {
         s.Make("O", "M");
         Raise(s["O"], HWND_BOTTOM);
       },
       "U O M"},
      {"an owned window made while its owner lies low and shown without activation",
       [](Stack& s) {
         s.Make("O", "M", 0);
         Raise(s["U"]);
         ShowWindow(s["O"], SW_SHOWNA);
       },
       "U O M"},
      {"a window owned by a topmost window shown without activation goes above it",
       [](Stack& s) {
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         s.Make("D", "T", SW_SHOWNA);
       },
       "D^ T^ U M"},
      {"a window owned by a topmost window shown with SWP_NOACTIVATE goes above it",
       [](Stack& s) {
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         s.Make("D", "T", 0);
         Raise(s["D"], HWND_TOP, SWP_NOACTIVATE | SWP_SHOWWINDOW);
       },
       "D^ T^ M U"},
      {"the topmost band stays above an activated window",
       [](Stack& s) {
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         s.Make("D", "T", SW_SHOWNA);
         SetActiveWindow(s["M"]);
         Raise(s["U"]);
         SetActiveWindow(s["U"]);
       },
       "D^ T^ U M"},
      {"a window made topmost takes the windows it owns into the band",
       [](Stack& s) {
         s.Make("W", "M");
         s.Make("A", "W");
         Raise(s["U"]);
         Raise(s["W"], HWND_TOPMOST);
       },
       "A^ W^ M U"},
      {"a window made non-topmost leaves the windows it owns in the band, above it",
       [](Stack& s) {
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         s.Make("D", "T", SW_SHOWNA);
         Raise(s["T"], HWND_NOTOPMOST);
       },
       "D^ T M U"},
      {"an owned window made non-topmost under a topmost owner takes the owner out too",
       [](Stack& s) {
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         s.Make("D", "T", SW_SHOWNA);
         Raise(s["D"], HWND_NOTOPMOST);
       },
       "D T M U"},
      {"a modal state over floating toolboxes: the nested dialog shown without activation after "
       "the toolboxes are topmost again, the owner re-enabled and activated",
       [](Stack& s) {
         HWND m = s["M"];
         SetActiveWindow(m);
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         // The wizard W runs modal over the toolboxes.
         EnableWindow(m, FALSE);
         HWND w = s.Make("W", "M", 0);
         Raise(w, HWND_TOPMOST);
         ShowWindow(w, SW_SHOWNORMAL);
         // A dialog of the wizard's: the toolboxes and the wizard leave the band while it runs.
         Raise(s["T"], HWND_NOTOPMOST, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
         Raise(w, HWND_NOTOPMOST, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
         EnableWindow(w, FALSE);
         HWND a = s.Make("A", "W", SW_SHOWNORMAL);
         // Its own dialog, then the state ends: the toolboxes and the wizard are topmost again
         // before the nested dialog is shown (without activation) and activated.
         HWND p = s.Make("P", "A", 0);
         Raise(s["T"], HWND_TOPMOST, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
         Raise(w, HWND_TOPMOST, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
         EnableWindow(w, TRUE);
         SetActiveWindow(w);
         EnableWindow(a, FALSE);
         ShowWindow(p, SW_SHOWNA);
         SetActiveWindow(p);
       },
       "P^ A^ W^ T^ M U"},
      {"the owner re-enabled after a modal loop and activated keeps its dialog above it",
       [](Stack& s) {
         HWND m = s["M"];
         s.Make("T", "M", SW_SHOWNA, WS_EX_TOPMOST);
         HWND d = s.Make("D", "M", 0);
         EnableWindow(m, FALSE);
         ShowWindow(d, SW_SHOWNORMAL);
         HWND e = s.Make("E", "D", 0);
         EnableWindow(d, FALSE);
         ShowWindow(e, SW_SHOWNA);
         EnableWindow(m, TRUE);
         EnableWindow(d, TRUE);
         SetActiveWindow(m);
         SetActiveWindow(d);
       },
       "T^ E D M U"},
  };
  for (const Case& c : cases) {
    Stack s;
    s.Make("M", "", SW_SHOWNORMAL);
    s.Make("U", "", SW_SHOWNORMAL);
    ASSERT_EQ(GetActiveWindow(), s["U"]);
    c.steps(s);
    EXPECT_EQ(s.Order(), c.order) << c.what;
    EXPECT_EQ(s.Faults(), "") << c.what;
  }
}

// SWP_NOOWNERZORDER moves a window alone: without it the windows it owns come along above it
// (and an owned window brings its owner), with it they stay where they were. Each case starts
// from the main window M, a window O it owns and another window U, U on top.
TEST(OwnedWindows, NoOwnerZOrderMovesTheWindowAlone) {
  struct Case {
    const char* what;
    std::function<void(Stack&)> steps;
    const char* order;  // from the top
  } cases[] = {
      {"the owner raised brings its owned window along", [](Stack& s) { Raise(s["M"]); }, "O M U"},
      {"the owner raised with SWP_NOOWNERZORDER leaves it", [](Stack& s) { Raise(s["M"], HWND_TOP, SWP_NOACTIVATE | SWP_NOOWNERZORDER); },
       "M U O"},
      {"the owner placed after U with SWP_NOOWNERZORDER leaves it",
       [](Stack& s) {
         Raise(s["M"]);
         Raise(s["M"], s["U"], SWP_NOACTIVATE | SWP_NOOWNERZORDER);
       },
       "O U M"},
      {"the owned window raised brings its owner along", [](Stack& s) { Raise(s["O"]); }, "O M U"},
      {"the owned window raised with SWP_NOOWNERZORDER leaves its owner",
       [](Stack& s) { Raise(s["O"], HWND_TOP, SWP_NOACTIVATE | SWP_NOOWNERZORDER); }, "O U M"},
      {"the owned window sent to the bottom stays above its owner", [](Stack& s) { Raise(s["O"], HWND_BOTTOM); },
       "U O M"},
      {"the owned window sent to the bottom with SWP_NOOWNERZORDER goes there",
       [](Stack& s) { Raise(s["O"], HWND_BOTTOM, SWP_NOACTIVATE | SWP_NOOWNERZORDER); }, "U M O"},
      {"a later move without the flag brings the owned window above its owner again",
       [](Stack& s) {
         Raise(s["M"], HWND_TOP, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
         Raise(s["M"]);
       },
       "O M U"},
  };
  for (const Case& c : cases) {
    Stack s;
    s.Make("M", "", SW_SHOWNORMAL);
    s.Make("O", "M");
    s.Make("U", "", SW_SHOWNORMAL);
    ASSERT_EQ(s.Order(), "U O M") << c.what;
    c.steps(s);
    EXPECT_EQ(s.Order(), c.order) << c.what;
  }
}
