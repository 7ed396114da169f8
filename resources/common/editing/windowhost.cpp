// rehost's window session. The editor's document is made by class ID through the plug-in's OLE
// server, handed a site that answers for the resource file and loaded with the resource's bytes;
// the verb Open shows it in the framework's own frame window with the editor's view. The action
// script then works that window through the window system's real input path (hit testing,
// capture, key state and the editor's accelerators take part) and prints what the editor gives
// back: its script, its saved bytes and pictures of its view.
//
// Points of the script: "#N" is the middle of the N-th control's live window (in the dialog's
// order), "X,Y" a point in pixels of the dialog's client area (outside it too: the editing view
// around the dialog), "@K" the middle of the K-th button of the editor's palette.
#include "windowhost.h"

#include <appfw/appfw.h>
#include <appfw/oledoc.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>

#include "groundwork/interfaces.h"
#include "tagbook/propwnd.h"
#include "pfi/hostkit.h"
#include "pfi/msgbox_driver.h"
#include "pfi/scripthook.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pfi/uidriver_report.h"

namespace {

using pf::hostkit::Call;
using pf::hostkit::Verb;
using pf::hostkit::kAnyWords;

char* TaskText(const std::string& text) {
  char* out = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The shell's side of the one resource: the file's platform and the resource's texts.
class WindowSite : public RE_IResourceItemSite {
 public:
  explicit WindowSite(const WindowSessionOptions& o) : o_(o), platform_(o.platform) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_RE_IResourceItemSite)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE NotifyChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND, const CLSID*, RE_IResourceID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetComboResource(HWND, RE_IResourceID** selected) override {
    if (selected) *selected = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char*, char** name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }
  BOOL STDMETHODCALLTYPE IsFileNameUsed(const char*) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE UsesExternalFiles() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE MakeExportFileName(const char*, char** name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetResourceFilePath(char** path) override {
    if (path) *path = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID*, const CLSID*, RE_IResourceEditorDoc** doc) override {
    if (doc) *doc = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD, char** text) override {
    if (!text) return E_POINTER;
    *text = TaskText(o_.memflags);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResourceTypeText(char** text) override {
    if (!text) return E_POINTER;
    *text = TaskText(o_.type);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ActivateItem() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Is32Bit() override { return platform_ != "16" ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE IsExtendedFormat() override { return platform_ == "ext" ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE RequireExtendedFormat() override {
    if (platform_ != "ext") std::cout << "  extended format required\n";
    platform_ = "ext";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResourceDirectory(char** directory) override {
    if (directory) *directory = nullptr;
    return E_NOTIMPL;
  }
  HWND STDMETHODCALLTYPE GetViewWindow() override { return nullptr; }

 private:
  const WindowSessionOptions& o_;
  std::string platform_;
};

// The property window: what it was last told to show, printed by `props`. It keeps the object
// shown referenced, not the pages (their editor keeps them).
class WindowProperties : public RE_IPropertyWindow {
 public:
  ~WindowProperties() { Drop(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_RE_IPropertyWindow)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE ShowAndActivate() override {
    shown_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TypeChar(UINT ch) override {
    typed_ += static_cast<char>(ch);
    return S_OK;
  }
  BOOL STDMETHODCALLTYPE IsVisible() override { return shown_; }
  HRESULT STDMETHODCALLTYPE Show(BOOL show) override {
    shown_ = show;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRedraw(BOOL) override { return S_OK; }
  DWORD STDMETHODCALLTYPE SetIDFieldFlags(DWORD flags) override {
    DWORD old = flags_;
    flags_ = flags;
    return old;
  }
  RE_IResourceEditorDoc* STDMETHODCALLTYPE GetDocument() override { return doc_; }
  RE_IPropertyObject* STDMETHODCALLTYPE GetPropertyObject() override { return object_; }
  HRESULT STDMETHODCALLTYPE SetNoSelection() override {
    Drop();
    state_ = "no selection";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMultipleSelection() override {
    Drop();
    state_ = "multiple selection";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT, UINT,
                                      DWORD flags) override {
    Drop();
    doc_ = doc;
    object_ = object;
    if (object_) object_->AddRef();
    flags_ = flags;
    state_.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateObject(RE_IResourceEditorDoc*, RE_IPropertyObject*, UINT, UINT, DWORD flags) override {
    // The same object changed: the page shown is filled again.
    flags_ = flags;
    if (RE_IPropertyPage* page = GetCurrentPage(); page && page->GetHwnd()) page->UpdateControls();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HasPage(RE_IPropertyPage* page) override {
    for (RE_IPropertyPage* p : pages_)
      if (p == page) return S_OK;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE AddPage(RE_IPropertyPage* page) override {
    pages_.push_back(page);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Lock() override { return locked_ ? S_FALSE : (locked_ = true, S_OK); }
  HRESULT STDMETHODCALLTYPE Unlock() override {
    locked_ = false;
    return S_OK;
  }
  RE_IPropertyPage* STDMETHODCALLTYPE GetCurrentPage() override {
    return current_ < pages_.size() ? pages_[current_] : nullptr;
  }
  HRESULT STDMETHODCALLTYPE SelectPageByCaption(const char* caption) override {
    for (size_t i = 0; i < pages_.size(); ++i)
      if (Caption(pages_[i]) == caption) current_ = i;
    return S_OK;
  }

  void Print() {
    if (!object_) {
      std::cout << "  properties: " << (state_.empty() ? "no selection" : state_) << "\n";
      return;
    }
    char* caption = nullptr;
    object_->GetCaption(&caption);
    std::cout << "  properties: " << (caption ? caption : "") << (shown_ ? " (shown)" : "") << "\n";
    CoTaskMemFree(caption);
    for (size_t i = 0; i < pages_.size(); ++i)
      std::cout << (i == current_ ? "    * " : "      ") << Caption(pages_[i]) << "\n";
    if (!typed_.empty()) std::cout << "    typed \"" << pf::hostkit::Escape(typed_) << "\"\n";
    typed_.clear();
  }
  // The current page's window, made (hidden, under the application's main window) and filled
  // from the element the first time; null when no page is shown.
  HWND PageWindow() {
    RE_IPropertyPage* page = GetCurrentPage();
    if (!page) return nullptr;
    HWND h = page->GetHwnd();
    if (!h && (h = page->Create()) != nullptr) page->UpdateControls();
    return h;
  }
  // The page's data taken (as the window does when the page is applied): false when refused.
  bool ApplyPage() {
    RE_IPropertyPage* page = GetCurrentPage();
    return page && page->SaveControls() == S_OK;
  }
  void SelectPage(size_t n) {
    if (n < pages_.size()) current_ = n;
  }

  void Drop() {
    for (RE_IPropertyPage* p : pages_)
      if (p->GetHwnd()) p->Destroy();
    if (object_) object_->Release();
    object_ = nullptr;
    doc_ = nullptr;
    pages_.clear();
    current_ = 0;
  }

 private:
  static std::string Caption(RE_IPropertyPage* page) {
    char text[129] = "";
    page->GetCaption(text, sizeof text);
    return text;
  }
  RE_IResourceEditorDoc* doc_ = nullptr;
  RE_IPropertyObject* object_ = nullptr;
  std::vector<RE_IPropertyPage*> pages_;
  size_t current_ = 0;
  std::string state_ = "no selection", typed_;
  DWORD flags_ = 0;
  bool shown_ = false, locked_ = false;
};

class RehostApp : public CWinApp {
 public:
  RehostApp() : CWinApp("rehost") {}
};

HWND FindDescendant(HWND root, const char* cls) {
  struct Look {
    const char* cls;
    HWND found = nullptr;
  } look{cls};
  EnumChildWindows(
      root,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* l = reinterpret_cast<Look*>(lp);
        char name[64] = "";
        GetClassNameA(h, name, sizeof name);
        if (std::strcmp(name, l->cls) != 0) return TRUE;
        l->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

// Dispatches what waits as the class library's own loop does: each message through the
// pre-translation of the window it is for and its parents (the editor's accelerators) first.
void Pump() {
  MSG msg;
  for (int n = 0; n < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      // Kept for the session's end: the frame's close asks the program to end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    CWinApp* app = AfxGetApp();
    if (app && app->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The pieces of a drag still to give. Each goes in when the thread has taken the last and looks
// for more (its own loop, a capture loop, the OLE drag loop), as a user's hand gives them.
std::deque<std::function<void()>> g_pieces;

bool FeedPiece() {
  if (g_pieces.empty()) return false;
  std::function<void()> piece = std::move(g_pieces.front());
  g_pieces.pop_front();
  piece();
  return true;
}
DWORD IdleFeed(DWORD millis) { return FeedPiece() ? 0 : millis; }
bool LookFeed() { return FeedPiece(); }
const pf::user::ScriptHooks kFeedHooks = {IdleFeed, nullptr, LookFeed};
// Keys were queued ahead for the next line of the script.
bool g_aheadFor = false;

// A key of the scripts: Tab, Delete, Escape, Return, the arrows, Home, End or one character; 0
// for none.
BYTE KeyNamed(const std::string& name) {
  static const std::pair<const char*, BYTE> named[] = {
      {"Tab", VK_TAB},     {"Delete", VK_DELETE}, {"Escape", VK_ESCAPE}, {"Return", VK_RETURN}, {"Left", VK_LEFT},
      {"Right", VK_RIGHT}, {"Up", VK_UP},         {"Down", VK_DOWN},     {"Home", VK_HOME},     {"End", VK_END}};
  for (const auto& [n, v] : named)
    if (name == n) return v;
  return name.size() == 1 ? static_cast<BYTE>(VkKeyScanA(name[0]) & 0xFF) : 0;
}

// The active window's caption, the focus and its controls (class, ID, text; a combo box's entry
// count; the hidden ones marked).
void PrintActiveWindow() {
  HWND active = GetActiveWindow();
  char text[128] = "";
  GetWindowTextA(active, text, sizeof text);
  HWND focus = GetFocus();
  char focusClass[64] = "";
  GetClassNameA(focus, focusClass, sizeof focusClass);
  std::cout << "  active \"" << pf::hostkit::Escape(text) << "\", focus " << focusClass << " " << GetDlgCtrlID(focus)
            << (focus && GetParent(focus) != active ? " in " + std::to_string(GetDlgCtrlID(GetParent(focus))) : "") << "\n";
  for (HWND h = active ? GetWindow(active, GW_CHILD) : nullptr; h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    std::printf("    %s %d \"%s\"", cls, GetDlgCtrlID(h), pf::hostkit::Escape(text).c_str());
    if (std::strcmp(cls, "ComboBox") == 0) std::printf(" (%d entries)", static_cast<int>(SendMessageA(h, CB_GETCOUNT, 0, 0)));
    std::printf("%s\n", IsWindowVisible(h) ? "" : " hidden");
  }
  std::fflush(stdout);
}

class Session {
 public:
  explicit Session(const WindowSessionOptions& o) : o_(o), site_(o) {}
  ~Session() { Close(); }

  // Opens the resource's bytes in a frame of its own, below those opened before; it becomes the
  // current window.
  bool Open(const std::vector<uint8_t>& bytes, std::string& why) {
    CLSID clsid;
    std::memcpy(&clsid, o_.clsid, sizeof clsid);
    IUnknown* unk = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (FAILED(hr) || !unk) return why = "the editor's server made no document", false;
    Opened w;
    unk->QueryInterface(IID_RE_IResourceEditorDoc, reinterpret_cast<void**>(&w.doc));
    unk->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&w.object));
    unk->Release();
    opened_.push_back(w);
    if (!w.doc || !w.object) return why = "the document lacks the editor's interfaces", false;
    w.doc->SetSite(&site_, &properties_);
    IStream* stream = Stream(bytes);
    hr = w.doc->LoadResourceData(stream, static_cast<ULONG>(bytes.size()), nullptr);
    stream->Release();
    if (FAILED(hr)) return why = "the resource did not load", false;
    if (FAILED(w.object->DoVerb(OLEIVERB_OPEN, nullptr, nullptr, 0, nullptr, nullptr)))
      return why = "the editor's window did not open", false;
    Pump();
    // The new frame: the one with a dialog that no earlier window has.
    struct Look {
      Session* self;
      HWND found = nullptr;
    } look{this};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto* l = reinterpret_cast<Look*>(lp);
          if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId() || !FindDescendant(h, "PanelerDialogFrame"))
            return TRUE;
          for (const Opened& o : l->self->opened_)
            if (o.frame == h) return TRUE;
          l->found = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    if (!look.found) return why = "no dialog window in the editor's view", false;
    opened_.back().frame = look.found;
    const int n = static_cast<int>(opened_.size()) - 1;
    MoveWindow(look.found, 0, n * 330, 640, n ? 320 : 330, TRUE);
    ShowWindow(look.found, SW_SHOW);
    Select(n);
    // The property pages are made under the application's main window.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = CWnd::FromHandle(frame_);
    SetForegroundWindow(frame_);
    SetFocus(view_);
    Pump();
    return true;
  }

  // Window n (from 0) is the current one: the commands, dumps and points without a window go to it.
  bool Select(int n) {
    if (n < 0 || n >= static_cast<int>(opened_.size())) return false;
    current_ = n;
    doc_ = opened_[n].doc;
    frame_ = opened_[n].frame;
    dialog_ = Dialog(n);
    view_ = dialog_ ? GetParent(dialog_) : nullptr;
    return true;
  }

  void Close() {
    properties_.Drop();
    for (Opened& w : opened_) {
      if (w.object) {
        w.object->Close(OLECLOSE_NOSAVE);
        w.object->Release();
      }
      if (w.doc) w.doc->Release();
    }
    opened_.clear();
    doc_ = nullptr;
    Pump();
  }

  // The dialog window of window n; the editor makes it anew when it rebuilds its controls.
  HWND Dialog(int n) const {
    return n >= 0 && n < static_cast<int>(opened_.size()) && opened_[n].frame
               ? FindDescendant(opened_[n].frame, "PanelerDialogFrame")
               : nullptr;
  }

  // The dialog's live windows, in its order.
  std::vector<HWND> Controls(int n) {
    HWND dialog = Dialog(n);
    std::vector<HWND> out;
    if (!dialog) return out;
    // The controls' windows lie in the order they were made; the tab-order labels are the
    // editor's drawing, not controls.
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char cls[64] = "";
      GetClassNameA(h, cls, sizeof cls);
      if (std::strcmp(cls, "PanelerTabLabel") != 0) out.push_back(h);
    }
    return out;
  }

  // "#N", "X,Y", "@K", each optionally after "W:" for window W (from 1) instead of the current one.
  bool Point(const std::string& text, POINT& at) {
    std::string word = text;
    int n = current_;
    if (size_t colon = word.find(':'); colon != std::string::npos) {
      n = std::atoi(word.substr(0, colon).c_str()) - 1;
      word = word.substr(colon + 1);
    }
    if (!word.empty() && word[0] == '@') {
      // The middle of the palette's k-th button (from 1), the palette shown beside its window.
      HWND palette = Palette(n);
      size_t k = std::strtoul(word.c_str() + 1, nullptr, 10);
      RECT r;
      if (!palette || k == 0 || !GetWindowRect(palette, &r)) return false;
      const int columns = std::max(1, static_cast<int>((r.right - r.left - kPaletteMargins) / (kPaletteButton - 1)));
      const int i = static_cast<int>(k) - 1;
      at = POINT{r.left + kPaletteLeft + (i % columns) * (kPaletteButton - 1) + kPaletteButton / 2,
                 r.top + kPaletteTop + (i / columns) * (kPaletteButtonHeight - 1) + kPaletteButtonHeight / 2};
      return true;
    }
    if (!word.empty() && word[0] == '#') {
      std::vector<HWND> live = Controls(n);
      size_t k = std::strtoul(word.c_str() + 1, nullptr, 10);
      if (k == 0 || k > live.size()) return false;
      RECT r;
      GetWindowRect(live[k - 1], &r);
      at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      return true;
    }
    int x = 0, y = 0;
    if (std::sscanf(word.c_str(), "%d,%d", &x, &y) != 2) return false;
    HWND dialog = Dialog(n);
    if (!dialog) return false;
    at = pf::uidriver::ClientPoint(dialog, x, y);
    return true;
  }

  std::vector<Verb> Verbs();

 private:
  // The palette bar's layout: margins left and right (and its one-pixel edge), a caption strip on
  // top, buttons that share their borders.
  static constexpr int kPaletteLeft = 3, kPaletteMargins = 7, kPaletteTop = 11, kPaletteButton = 23,
                       kPaletteButtonHeight = 22;
  // The palette of window n (a popup its frame owns), shown to the right of the frames.
  HWND Palette(int n) const {
    if (n < 0 || n >= static_cast<int>(opened_.size())) return nullptr;
    struct Look {
      HWND owner, found = nullptr;
    } look{opened_[n].frame};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto* l = reinterpret_cast<Look*>(lp);
          char cls[64] = "";
          GetClassNameA(h, cls, sizeof cls);
          if (std::strcmp(cls, "RE_PaletteBar") != 0 || GetWindow(h, GW_OWNER) != l->owner) return TRUE;
          l->found = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    if (look.found && !IsWindowVisible(look.found)) {
      SetWindowPos(look.found, nullptr, 660, n * 330, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(look.found, SW_SHOWNOACTIVATE);
      Pump();
    }
    return look.found;
  }

  static IStream* Stream(const std::vector<uint8_t>& bytes) {
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
  }
  static std::vector<uint8_t> Bytes(IStream* s) {
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<uint8_t> out(static_cast<size_t>(st.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!out.empty()) s->Read(out.data(), static_cast<ULONG>(out.size()), &got);
    out.resize(got);
    return out;
  }

  void Command(UINT id) {
    Select(current_);
    SendMessageA(view_, WM_COMMAND, id, 0);
    Pump();
  }
  static UINT Mods(Call& c, bool& ok) {
    UINT mods = pf::uidriver::kNone;
    std::string word;
    while (c.in >> word) {
      if (word == "shift") mods |= pf::uidriver::kShift;
      else if (word == "ctrl") mods |= pf::uidriver::kCtrl;
      else if (word == "alt") mods |= pf::uidriver::kAlt;
      else ok = false;
    }
    return mods;
  }
  static void Hold(UINT mods, bool down) {
    const BYTE keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i)
      if (mods & (1u << i)) down ? pf::uidriver::KeyDown(keys[i]) : pf::uidriver::KeyUp(keys[i]);
  }

  const WindowSessionOptions& o_;
  WindowSite site_;
  WindowProperties properties_;
  struct Opened {
    RE_IResourceEditorDoc* doc = nullptr;
    IOleObject* object = nullptr;
    HWND frame = nullptr;
  };
  std::vector<Opened> opened_;
  int current_ = 0;
  RE_IResourceEditorDoc* doc_ = nullptr;
  HWND frame_ = nullptr, view_ = nullptr, dialog_ = nullptr;
};

std::vector<Verb> Session::Verbs() {
  auto click = [this](Call& c) {
    std::string where;
    c.in >> where;
    POINT at;
    bool ok = Point(where, at);
    UINT mods = Mods(c, ok);
    if (!ok) return c.Fail("no such point or key");
    const auto button = c.verb() == "rclick" ? pf::uidriver::kRight : pf::uidriver::kLeft;
    pf::uidriver::MouseMove(at);
    if (c.verb() == "dblclick") {
      pf::uidriver::DoubleClick(at);
    } else {
      Hold(mods, true);
      pf::uidriver::Click(at, button);
      Hold(mods, false);
    }
    Pump();
  };
  auto drag = [this](Call& c) {
    // drag FROM (to POINT | by DX,DY)... [shift] [ctrl] [alt]: the legs one after the other.
    std::string from, word;
    c.in >> from;
    POINT a;
    bool ok = Point(from, a);
    std::vector<POINT> legs;
    UINT mods = pf::uidriver::kNone;
    while (ok && c.in >> word) {
      if (word == "shift" || word == "ctrl" || word == "alt") {
        mods |= word == "shift" ? pf::uidriver::kShift : word == "ctrl" ? pf::uidriver::kCtrl : pf::uidriver::kAlt;
        continue;
      }
      std::string where;
      c.in >> where;
      POINT last = legs.empty() ? a : legs.back(), b;
      int dx = 0, dy = 0;
      if (word == "to") ok = Point(where, b);
      else if (word == "by" && std::sscanf(where.c_str(), "%d,%d", &dx, &dy) == 2) b = POINT{last.x + dx, last.y + dy};
      else ok = false;
      if (ok) legs.push_back(b);
    }
    if (!ok || legs.empty()) return c.Fail("drag FROM, then legs to POINT or by DX,DY, then shift, ctrl or alt");
    g_pieces.clear();
    g_pieces.push_back([mods] { Hold(mods, true); });
    g_pieces.push_back([a] { pf::uidriver::MouseMove(a); });
    g_pieces.push_back([a] { pf::uidriver::MouseDown(a); });
    // Each leg in moves of about 8 pixels (2 to 40 of them).
    POINT p = a;
    for (POINT b : legs) {
      const int steps = static_cast<int>(std::max(2L, std::min(40L, std::max(std::labs(b.x - p.x), std::labs(b.y - p.y)) / 8)));
      for (int i = 1; i <= steps; ++i) {
        POINT at{p.x + (b.x - p.x) * i / steps, p.y + (b.y - p.y) * i / steps};
        g_pieces.push_back([at] { pf::uidriver::MouseMove(at); });
      }
      p = b;
    }
    g_pieces.push_back([p] { pf::uidriver::MouseUp(p); });
    g_pieces.push_back([mods] { Hold(mods, false); });
    pf::user::SetScriptHooks(&kFeedHooks);
    while (FeedPiece()) Pump();
    Pump();
    pf::user::SetScriptHooks(nullptr);
  };
  auto key = [this](Call& c) {
    std::string name;
    c.in >> name;
    BYTE vk = KeyNamed(name);
    bool ok = vk != 0;
    UINT mods = Mods(c, ok);
    if (!ok) return c.Fail("no such key");
    pf::uidriver::Key(vk, mods);
    Pump();
  };
  auto ahead = [](Call& c) {
    // Keys for a window the next line opens (a modal dialog): each goes in when the program looks
    // for input; `look` prints the active window's caption and its visible controls there.
    std::string word;
    while (c.in >> word) {
      if (word == "look") {
        g_pieces.push_back([] { PrintActiveWindow(); });
        continue;
      }
      // Shift+, Ctrl+ and Alt+ before the key hold those keys around it.
      UINT mods = pf::uidriver::kNone;
      std::string name = word;
      for (size_t plus; name.size() > 1 && (plus = name.find('+')) != std::string::npos && plus + 1 < name.size();) {
        const std::string mod = name.substr(0, plus);
        if (mod == "Shift") mods |= pf::uidriver::kShift;
        else if (mod == "Ctrl") mods |= pf::uidriver::kCtrl;
        else if (mod == "Alt") mods |= pf::uidriver::kAlt;
        else return c.Fail("no such key: " + word);
        name = name.substr(plus + 1);
      }
      BYTE vk = KeyNamed(name);
      if (!vk) return c.Fail("no such key: " + word);
      g_pieces.push_back([vk, mods] { pf::uidriver::Key(vk, mods); });
    }
    pf::user::SetScriptHooks(&kFeedHooks);
    g_aheadFor = true;
  };
  auto command = [this](UINT id) { return [this, id](Call&) { Command(id); }; };
  return {
      {"click", "click POINT [shift] [ctrl]", 1, 3, click},
      {"rclick", "rclick POINT", 1, 1, click},
      {"dblclick", "dblclick POINT", 1, 1, click},
      {"drag", "drag POINT (to POINT|by DX,DY)... [shift] [ctrl] [alt]", 3, kAnyWords, drag},
      {"key", "key NAME [shift] [ctrl] [alt]", 1, 4, key},
      {"ahead", "ahead (NAME|look)...", 1, kAnyWords, ahead},
      {"cmd", "cmd ID", 1, 1,
       [this](Call& c) {
         uint32_t id = 0;
         std::string word;
         c.in >> word;
         if (!pf::hostkit::ScriptNumber(word, &id) || id > 0xFFFF) return c.Fail("no such command");
         Command(id);
       }},
      {"tool", "tool ID", 1, 1,
       [this](Call& c) {
         uint32_t id = 0;
         std::string word;
         c.in >> word;
         if (!pf::hostkit::ScriptNumber(word, &id) || id < 13001 || id > 13021) return c.Fail("no such tool");
         Command(id);
       }},
      {"undo", "undo", 0, 0, command(ID_EDIT_UNDO)},
      {"redo", "redo", 0, 0, command(ID_EDIT_REDO)},
      {"cut", "cut", 0, 0, command(ID_EDIT_CUT)},
      {"copy", "copy", 0, 0, command(ID_EDIT_COPY)},
      {"paste", "paste", 0, 0, command(ID_EDIT_PASTE)},
      {"delete", "delete", 0, 0, command(ID_EDIT_CLEAR)},
      {"selectall", "selectall", 0, 0, command(ID_EDIT_SELECT_ALL)},
      {"props", "props", 0, 0, [this](Call&) { properties_.Print(); }},
      {"open", "open FILE", 1, 1,
       [this](Call& c) {
         // Another dialog's bytes in a window of its own, below the others; it becomes current.
         std::string path, why;
         c.in >> path;
         std::ifstream f(path, std::ios::binary);
         if (!f) return c.Fail("cannot read " + path);
         std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
         if (!Open(bytes, why)) return c.Fail(why);
       }},
      {"window", "window N", 1, 1,
       [this](Call& c) {
         int n = 0;
         c.in >> n;
         if (!Select(n - 1)) return c.Fail("no such window");
       }},
      {"pause", "pause MS", 1, 1,
       [](Call& c) {
         // Time passes on the test clock (PF_CLOCK=virtual): two presses this far apart are no
         // double click.
         unsigned long ms = 0;
         c.in >> ms;
         pf::uidriver::Advance(ms);
       }},
      {"page", "page N", 1, 1,
       [this](Call& c) {
         // The property window's page N (from 1) is the current one.
         size_t n = 0;
         c.in >> n;
         if (n == 0) return c.Fail("no such page");
         properties_.SelectPage(n - 1);
       }},
      {"pageclick", "pageclick CTRLID", 1, 1,
       [this](Call& c) {
         // A click on a box, option or button of the current page.
         int id = 0;
         c.in >> id;
         HWND page = properties_.PageWindow();
         HWND control = page ? GetDlgItem(page, id) : nullptr;
         if (!control) return c.Fail("no such control on the page");
         SendMessageA(control, BM_CLICK, 0, 0);
         Pump();
       }},
      {"pageset", "pageset CTRLID TEXT", 2, kAnyWords,
       [this](Call& c) {
         // Text typed into a field of the current page, then the page applied (Enter).
         int id = 0;
         c.in >> id;
         std::string text = pf::hostkit::Unescape(c.Rest());
         if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
         HWND page = properties_.PageWindow();
         HWND control = page ? GetDlgItem(page, id) : nullptr;
         if (!control) return c.Fail("no such control on the page");
         SetWindowTextA(control, text.c_str());
         SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(control));
         Pump();
         if (!properties_.ApplyPage()) std::cout << "  page refused\n";
         Pump();
       }},
      {"windows", "windows", 0, 0,
       [this](Call&) {
         // The live windows: class, text and place in pixels of the dialog's client area.
         int n = 0;
         Select(current_);
         for (HWND h : Controls(current_)) {
           char cls[64] = "", text[128] = "";
           GetClassNameA(h, cls, sizeof cls);
           GetWindowTextA(h, text, sizeof text);
           RECT r;
           GetWindowRect(h, &r);
           MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
           std::printf("  #%d %s \"%s\" %d,%d %dx%d\n", ++n, cls, pf::hostkit::Escape(text).c_str(), r.left, r.top,
                       r.right - r.left, r.bottom - r.top);
         }
       }},
      {"items", "items", 0, 0,
       [this](Call& c) {
         // The dialog as the editor writes its script (line ends as they are read).
         IStream* s = Stream({});
         HRESULT hr = doc_->WriteScript(s);
         std::vector<uint8_t> text = Bytes(s);
         s->Release();
         if (FAILED(hr)) return c.Fail("the editor wrote no script");
         std::string line;
         for (uint8_t b : text) {
           if (b == '\r') continue;
           if (b == '\n') {
             std::cout << "  | " << line << "\n";
             line.clear();
           } else {
             line += static_cast<char>(b);
           }
         }
         if (!line.empty()) std::cout << "  | " << line << "\n";
       }},
      {"save", "save FILE", 1, 1,
       [this](Call& c) {
         std::string path;
         c.in >> path;
         IStream* s = Stream({});
         HRESULT hr = doc_->SaveResourceData(s);
         std::vector<uint8_t> bytes = Bytes(s);
         s->Release();
         if (FAILED(hr)) return c.Fail("the save failed");
         std::ofstream f(path, std::ios::binary | std::ios::trunc);
         f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
         if (!f) return c.Fail("cannot write " + path);
       }},
      {"png", "png FILE [dialog]", 1, 2,
       [this](Call& c) {
         // A picture of the editing view, or of the dialog's window alone.
         std::string path, what;
         c.in >> path >> what;
         if (!what.empty() && what != "dialog") return c.Fail("png FILE or png FILE dialog");
         Pump();
         Select(current_);
         if (!pf::uidriver::SnapshotWindow(what.empty() ? view_ : dialog_, path)) return c.Fail("no picture of the view");
       }},
  };
}

}  // namespace

bool PrepareWindowSession() {
  static RehostApp* app = new RehostApp;
  (void)app;
  return AfxOleInit();
}

int RunWindowSession(const WindowSessionOptions& options) {
  std::ifstream script(options.script);
  if (!script) return std::cerr << "rehost: cannot read " << options.script << "\n", 1;
  // Message boxes print and are answered OK; a failure of the driver ends the line.
  pf::user::SetUnansweredMessageBoxHandler([](const std::string& caption, const std::string& text, UINT) {
    std::cout << "  box " << caption << ": " << pf::hostkit::Escape(text) << "\n";
    return IDOK;
  });
  std::string failure;
  pf::uidriver::SetFailureReporter([&failure](const std::string& m) { failure = m; });
  Session session(options);
  std::string why;
  if (!session.Open(options.bytes, why)) return std::cout << "window failed: " << why << "\n", 1;
  pf::hostkit::VerbTable verbs(session.Verbs());
  pf::hostkit::ScriptSteps steps;
  steps.before = [](const pf::hostkit::ScriptLine& line) {
    // Keys queued ahead are for the line that follows; what its windows did not take is dropped.
    if (g_aheadFor) {
      g_aheadFor = false;
    } else {
      if (!g_pieces.empty()) std::cout << "  " << g_pieces.size() << " keys not taken\n";
      g_pieces.clear();
      pf::user::SetScriptHooks(nullptr);
    }
    std::cout << "> " << line.text << "\n";
  };
  pf::Status status = pf::hostkit::RunScript(script, options.script, verbs, steps);
  // Keys queued ahead for the last line that no window took go before the windows close.
  g_pieces.clear();
  pf::user::SetScriptHooks(nullptr);
  std::cout.flush();
  if (!status.ok()) return std::cout << "failed: " << status.error().message << "\n", 1;
  if (!failure.empty()) return std::cout << "failed: " << failure << "\n", 1;
  return 0;
}
