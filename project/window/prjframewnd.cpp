// The project window frame (prjframewnd.h).
#include "prjframewnd.h"

#include <cstring>
#include <unordered_map>

#include "atrium/hostrec.h"
#include "filemenu.h"
#include "prjwinapp.h"
#include "subproject.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"

namespace prjwin {

namespace {
std::unordered_map<HWND, WNDPROC>& PfPrevious() {
  static std::unordered_map<HWND, WNDPROC> map;
  return map;
}

HWND PfMainWindow() {
  static HWND main = nullptr;
  if (!main || !IsWindow(main)) main = FindWindowA("Peerline Dbgr Class", nullptr);
  return main;
}

void PfSubclass(HWND hwnd) {
  auto& map = PfPrevious();
  if (!hwnd || map.count(hwnd)) return;
  auto prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
  if (prev == NullWndProc) return;
  map[hwnd] = prev;
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NullWndProc));
}

atrium::PROJECTHOSTINFO* g_pfHost = nullptr;
int g_pfHelpSuspended = 0;

// An export of the environment services by name, or null while they are not loaded.
FARPROC PfServices(const char* name) {
  HMODULE services = GetModuleHandleA("concierge");
  return services ? GetProcAddress(services, name) : nullptr;
}

intptr_t PfHostCall(atrium::HostProc proc, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  return proc ? proc(a, b, c, d, 0) : 0;
}

// Help through the host's context-help service (code 5: window, 1, context).
void PfHelp(HWND hwnd, DWORD context) {
  if (g_pfHost) roster::HelpCommand(hwnd, 1, static_cast<intptr_t>(context));
}

DWORD PfOptionWord(int offset) {
  const auto* options = static_cast<const unsigned char*>(GETPROJECTALLOPTIONS());
  DWORD word = 0;
  if (options) std::memcpy(&word, options + offset, sizeof word);
  return word;
}

// The frame the window belongs to (the frame of a pane, or the frame itself).
ProjectFrame* PfFrameOf(HWND hwnd);

constexpr char kPfClass[] = "Peerline Project View Class";
constexpr DWORD kPfStyle = 0x800C0000;  // pop-up, system menu, sizing border

// The painting library's registration style: the newer look from Windows 95 on.
DWORD PfLookStyle() {
  DWORD v = GetVersion();
  return (LOBYTE(LOWORD(v)) >= 4 || LOWORD(v) >= 0x5F03) ? 0xFC002070u : 0x3C040470u;
}
// The window system maximizes a top-level window onto the screen; a maximized frame then takes
// the place its WM_GETMINMAXINFO answer names (the host's free rectangle).
void PfFitMaximized(HWND hwnd) {
  MINMAXINFO mm{};
  mm.ptMaxSize = POINT{0, 0};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  if (IsZoomed(hwnd) && mm.ptMaxSize.x > 0 && mm.ptMaxSize.y > 0)
    SetWindowPos(hwnd, nullptr, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

const CaptionButtonPictures kCaptionButtonPictures[4] = {
    {0x800, 126, 124, 130, 123},  // close
    {0x20, 127, 104, 131, 107},   // minimize
    {0x40, 128, 105, 132, 108},   // maximize
    {0x80, 129, 106, 133, 109},   // restore
};

void SetFrameHost(atrium::PROJECTHOSTINFO* host) {
  g_pfHost = host;
  // Help goes through the project manager's relay, over the same host record.
  if (host && !roster::HostRecord()) roster::SetHostRecord(host);
}
atrium::PROJECTHOSTINFO* FrameHost() { return g_pfHost; }
void SuspendContextHelp() { ++g_pfHelpSuspended; }
void ResumeContextHelp() { --g_pfHelpSuspended; }

bool ContextHelpFilter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd || g_pfHelpSuspended >= 1 || !g_pfHost) return false;
  if (!roster::HelpModeOn()) return false;
  switch (msg) {
    case WM_SETCURSOR: {
      static HCURSOR help = [] {
        HCURSOR own = LoadCursorA(pf::ThisModule(), MAKEINTRESOURCEA(kHelpCursorId));
        return own ? own : LoadCursorA(nullptr, IDC_HELP);
      }();
      SetCursor(help);
      return true;
    }
    case WM_KEYDOWN:
      if (wp != VK_ESCAPE) return false;
      {
        HWND focus = GetFocus();
        roster::HelpForWindow(focus ? focus : g_pfHost->hwndMain);
      }
      return true;
    case WM_COMMAND: {
      ProjectFrame* frame = PfFrameOf(hwnd);
      if (frame && frame->Window() == hwnd)
        roster::HelpCommand(nullptr, 1, static_cast<intptr_t>(0x80010000u | LOWORD(wp)));
      return true;
    }
    case WM_MOUSEMOVE:
      return true;
    case WM_NCLBUTTONDOWN: {
      DWORD context = 0;
      if (!prjframe::HelpContextForHit(static_cast<int>(wp), context)) return false;
      PfHelp(hwnd, context);
      return true;
    }
    case WM_LBUTTONDOWN: {
      // The top pixel row of the frame's client area is the painted menu band's edge.
      ProjectFrame* frame = PfFrameOf(hwnd);
      if (frame && frame->Window() == hwnd && HIWORD(lp) == 0 && frame->Look() &&
          static_cast<LONG>(frame->Look()->GetMetric(4)) > 0)
        return false;
      PfHelp(hwnd, 0x35);
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK NullWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (ContextHelpFilter(hwnd, msg, wp, lp)) return 1;
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) {
    if (HWND main = PfMainWindow()) return SendMessageA(main, WM_SYSCOMMAND, 0x4321, lp) == 0 ? 1 : 0;
  }
  auto& map = PfPrevious();
  auto it = map.find(hwnd);
  if (it == map.end()) return 0;
  WNDPROC prev = it->second;
  if (msg == WM_NCDESTROY) map.erase(it);
  return CallWindowProcA(prev, hwnd, msg, wp, lp);
}

void SubclassWindowTree(HWND first) {
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    PfSubclass(w);
    if (HWND child = GetWindow(w, GW_CHILD)) SubclassWindowTree(child);
  }
}

namespace {
ProjectFrame* PfFrameOf(HWND hwnd) {
  for (HWND w = hwnd; w; w = GetParent(w)) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::strcmp(name, kPfClass) == 0) return reinterpret_cast<ProjectFrame*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  }
  return nullptr;
}

// The frame painter keeps the menu of a window it paints; without it the window has its own.
using PfSetMenuProc = BOOL(WINAPI*)(HWND, HMENU);
using PfGetMenuProc = HMENU(WINAPI*)(HWND);
HMODULE PfPainter() {
  static HMODULE lib = LoadLibraryA("bevel");
  return lib;
}
}  // namespace

ProjectFrame::~ProjectFrame() {
  if (hwnd_) DestroyWindow(hwnd_);
  delete look_;
  if (menu_) DestroyMenu(menu_);
}

HMENU ProjectFrame::Menu() const {
  if (!hwnd_) return nullptr;
  static auto get = PfPainter() ? reinterpret_cast<PfGetMenuProc>(GetProcAddress(PfPainter(), "cpNCGetMenu")) : nullptr;
  if (get)
    if (HMENU m = get(hwnd_)) return m;
  return GetMenu(hwnd_);
}

void ProjectFrame::SetListFont(HFONT font) {
  if (!font) return;
  tree_.SetListFont(font);
  files_.SetListFont(font);
  if (tree_.Window()) InvalidateRect(tree_.Window(), nullptr, TRUE);
  if (files_.Window()) InvalidateRect(files_.Window(), nullptr, TRUE);
}

prjframe::FrameState ProjectFrame::CurrentState() const {
  prjframe::FrameState st;
  st.debugging = g_pfHost && g_pfHost->pbDebugActive && *g_pfHost->pbDebugActive;
  const CProjectmDoc* doc = roster::ProjectDocument();  // the current one: a closed project's is gone
  st.rootHasChild = doc && doc->root && doc->root->firstChild;
  st.projectOpen = roster::ProjectOpen();
  static auto building = reinterpret_cast<int (*)()>(PfServices("IsBuildInProgress"));
  st.buildRunning = building && building() != 0;
  st.kelmMode = static_cast<unsigned>(roster::KelmMode());
  st.cppEdition = roster::IsCppEdition();
  st.limitedEdition = roster::IsLimitedEdition();
  static auto vcsName = reinterpret_cast<const char* (*)()>(PfServices("getVCSConfigFileName"));
  const char* vcs = vcsName ? vcsName() : nullptr;
  st.vcsConfigNamed = vcs && *vcs;
  st.optionWord1732 = PfOptionWord(1732);
  st.optionWord1708 = PfOptionWord(1708);
  return st;
}

bool ProjectFrame::TreeHasFocus() const {
  HWND focus = GetFocus();
  return focus && tree_.Window() && (focus == tree_.Window() || IsChild(tree_.Window(), focus));
}

int ProjectFrame::Enabled(UINT id, const prjframe::FrameState& st) const {
  // The project list's own rules come first while it has the focus.
  if (TreeHasFocus()) {
    const int own = prjframe::ProjectListCommandEnabled(id, st);
    if (own >= 0) return own;
  }
  return prjframe::CommandEnabled(id, st);
}

void ProjectFrame::UpdateMenu(HMENU popup) {
  UpdateFileListMenu(files_, popup);
  const prjframe::FrameState st = CurrentState();
  const int n = GetMenuItemCount(popup);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    int on = Enabled(id, st);
    if (on >= 0) EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
}

void ProjectFrame::Command(UINT id) {
  HWND main = g_pfHost && g_pfHost->hwndMain ? g_pfHost->hwndMain : roster::MainWindow();
  // A command its update handler disables is not carried out (an accelerator reaches here too).
  const int enabled = Enabled(id, CurrentState());
  if (enabled == 0) return;
  if (FileListCommand(files_, id, main, HeldAppCommands())) return;
  if (id >= kCmdFont1 && id < kCmdFont1 + 5) {
    if (g_pfHost && g_pfHost->pViewFonts) SetListFont(g_pfHost->pViewFonts[id - kCmdFont1].font);
    return;
  }
  static auto make = reinterpret_cast<int (*)(const char*)>(PfServices("makeUp"));
  switch (id) {
    case kCmdWindowList: {
      static HWND listOwner = nullptr;
      if (!listOwner || !IsWindow(listOwner)) listOwner = FindWindowA("Peerline Dbgr Class", nullptr);
      if (listOwner) PostMessageA(listOwner, WM_COMMAND, kCmdWindowList, 0);
      return;
    }
    case kCmdBuild:
    case kCmdRebuildAll:
      if (make && make(id == kCmdBuild ? "all" : "buildall") == 2) UPDATEPROJECT();
      return;
    case kCmdLink:
      if (make && PfOptionWord(1592) == 0) make("link");
      return;
    case kCmdSettings:
      if (main) PostMessageA(main, WM_COMMAND, 7065, 0);
      return;
    case kCmdEditProject:
      if (main) SendMessageA(main, 0x812, 0, 0);
      return;
    case kCmdCreateSubProject:
      if (CreateSubProject(hwnd_, main)) {
        tree_.Fill(roster::ProjectDocument());
        tree_.ShowCurrentGroup();
        REFRESHDISPLAY();
      }
      return;
    case kCmdUpdateAll:
      if (HeldAppCommands()) POSTUPDATEPILVOPROJECT(0, 0);
      return;
    case kCmdParseAll:
    case kCmdStopParse: {
      roster::ParserLink* link = HeldAppCommands() ? roster::CurrentParserLink() : nullptr;
      roster::ParserProject* parser = link ? link->AcquireProject() : nullptr;
      if (!parser) return;
      if (id == kCmdStopParse) {
        parser->StopParsing();
      } else {
        // One refresh of the file list at the end, not one per parsed file.
        files_.SetAutoRefresh(false);
        parser->StartParsing();
        cleanProjectOfBrowserDeps();
        // A parse the user stopped stays stopped: the update would parse the rest again at once.
        if (!parser->LastParseStopped()) POSTUPDATEPILVOPROJECT(0, 0);
        files_.SetAutoRefresh(true);
      }
      parser->Release();
      return;
    }
    default:
      break;
  }
  if (id >= kCmdVcsFirst && id <= kCmdVcsLast && main) {
    static const UINT kVcs[] = {7575, 7500, 7550, 7525, 7580, 7350};
    SendMessageA(main, WM_COMMAND, kVcs[id - kCmdVcsFirst], 0);
  }
}

HWND ProjectFrame::Create(HWND owner, prjframe::ViewPlacementRec* rec, CProjectmDoc* doc, const std::string& iniPath,
                          HMENU menu) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.cbWndExtra = 10;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPfClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered || !rec) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  rec_ = rec;
  doc_ = doc;
  hwnd_ = CreateWindowExA(0, kPfClass, "Project", kPfStyle, rec->left, rec->top, rec->width, rec->height, owner, nullptr,
                          GetModuleHandleA(nullptr), this);
  if (!hwnd_) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  look_ = new CFrameLook(hwnd_, PfLookStyle());
  look_->SetMetric(1, 4);
  look_->SetMetric(3, 12);
  look_->SetMetric(4, 15);
  // The caption's and the menu bar's fonts (the look keeps copies).
  auto font = [](const char* face, int height, int width, int weight) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = 0x22;
    lstrcpynA(lf.lfFaceName, face, sizeof lf.lfFaceName);
    return CreateFontIndirectA(&lf);
  };
  HFONT caption = font("Small Fonts", 11, 7, 700);
  HFONT menuFont = font("MS Sans Serif", 13, 5, 100);
  look_->SetFont(LookKey{8, 0, 0, 0, 3}, caption);
  look_->SetFont(LookKey{0x100, 1, 0, 0, 0}, menuFont);
  DeleteObject(caption);
  DeleteObject(menuFont);
  // The caption buttons' pictures from this library's resources, up (state 1) and pressed
  // (state 2), in the look the registration style chose; the look takes them.
  const bool newer = PfLookStyle() == 0xFC002070u;
  for (const CaptionButtonPictures& b : kCaptionButtonPictures) {
    for (int state = 1; state <= 2; ++state) {
      const WORD id = state == 1 ? (newer ? b.upNew : b.upOld) : (newer ? b.downNew : b.downOld);
      if (HBITMAP picture = LoadBitmapA(pf::ThisModule(), MAKEINTRESOURCEA(id)))
        look_->TakeBitmap(LookKey{b.element, 0, 0, 0, static_cast<uint16_t>(state)}, picture);
    }
  }
  look_->Register();
  if (menu) {
    static auto set = PfPainter() ? reinterpret_cast<PfSetMenuProc>(GetProcAddress(PfPainter(), "cpNCSetMenu")) : nullptr;
    if (!(set && set(hwnd_, menu))) SetMenu(hwnd_, menu);
    menu_ = menu;
  }
  // The system menu: Close names its key; the task-list item is where the window list goes.
  if (HMENU sys = GetSystemMenu(hwnd_, FALSE)) {
    ModifyMenuA(sys, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, "&Close\tCtrl+F4");
    if (!ModifyMenuA(sys, SC_TASKLIST, MF_BYCOMMAND | MF_STRING, SC_TASKLIST, "S&witch To...")) {
      AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(sys, MF_STRING, SC_TASKLIST, "S&witch To...");
    }
  }
  // The static splitter of one row and two columns: the tree in (0,0), the file view in (0,1),
  // each made 120 x 50 and laid out by the splitter.
  RECT client;
  GetClientRect(hwnd_, &client);
  if (!splitter_.Create(hwnd_, client)) {
    DestroyWindow(hwnd_);
    return nullptr;
  }
  const RECT initial{0, 0, kTreeWidth, 50};
  tree_.Create(splitter_.Window(), initial);
  if (initialList_) {
    tree_.SetListFont(initialList_);
    files_.SetFonts(initialList_, initialSort_);
  }
  files_.Create(splitter_.Window(), initial, iniPath);
  if (!tree_.Window() || !files_.Window()) {
    DestroyWindow(hwnd_);
    return nullptr;
  }
  splitter_.SetColumnWidth(kTreeWidth);
  splitter_.SetPane(0, tree_.Window());
  splitter_.SetPane(1, files_.Window());
  tree_.Fill(doc);
  files_.Attach(doc);
  // When the document goes (the project is closed), the tree's rows go with it.
  if (doc)
    docViewId_ = doc->AddView([this](const char* what) {
      if (!what || std::strcmp(what, "gone") != 0) return;
      doc_ = nullptr;
      docViewId_ = 0;
      tree_.Fill(nullptr);
    });
  // Every window of the splitter, the splitter, then the frame itself.
  SubclassWindowTree(GetWindow(splitter_.Window(), GW_CHILD));
  PfSubclass(splitter_.Window());
  PfSubclass(hwnd_);
  // A record kept maximized (a restored workspace) makes the window maximized again, over the
  // host's free rectangle as a maximize command does.
  if (!rec->hidden) {
    ShowWindow(hwnd_, rec->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNA);
    if (rec->maximized) PfFitMaximized(hwnd_);
  }
  return hwnd_;
}

void ProjectFrame::Layout(int w, int h) {
  if (splitter_.Window()) MoveWindow(splitter_.Window(), 0, 0, w, h, TRUE);
}

LRESULT CALLBACK ProjectFrame::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    if (auto* f = static_cast<ProjectFrame*>(cs->lpCreateParams)) f->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<ProjectFrame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->active_ = 0;
    delete self->look_;
    self->look_ = nullptr;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return self->On(msg, wp, lp);
}

LRESULT ProjectFrame::On(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  RECT wr;
  switch (msg) {
    case 0x0FF0:
      if (look_) look_->ApplyMetrics();
      return 0;
    case 0x0FF2:
      if (look_) look_->ApplyElement(reinterpret_cast<HWND>(wp), reinterpret_cast<const LookKey*>(lp));
      return 0;
    case WM_CLOSE:
      prjframe::OnClose(*rec_);
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        if (g_pfHost) PfHostCall(g_pfHost->pfnActivateWindowView, reinterpret_cast<intptr_t>(hwnd));
        active_ = 1;
      } else {
        active_ = 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      // Maximized, the frame fills the main window's client area that docked toolboxes leave free.
      RECT free{};
      if (g_pfHost && g_pfHost->pfnGetWorkArea && PfHostCall(g_pfHost->pfnGetWorkArea, reinterpret_cast<intptr_t>(&free)) &&
          !IsRectEmpty(&free)) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMaxSize = POINT{free.right - free.left, free.bottom - free.top};
        mm->ptMaxPosition = POINT{free.left, free.top};
        return 0;
      }
      break;
    }
    case WM_DROPFILES: {
      // Nothing joins the project while a parse or a build runs.
      HDROP drop = reinterpret_cast<HDROP>(wp);
      const prjframe::FrameState st = CurrentState();
      if ((st.kelmMode & (1 | 4)) || st.buildRunning) {
        DragFinish(drop);
        return 0;
      }
      tree_.DropFiles(drop);
      if (files_.Window()) InvalidateRect(files_.Window(), nullptr, TRUE);
      return 0;
    }
    case WM_DESTROY:
      if (doc_ && docViewId_ && roster::ProjectDocument() == doc_) doc_->RemoveView(docViewId_);
      docViewId_ = 0;
      // Help ends with the project window.
      WinHelpA(hwnd, "", HELP_QUIT, 0);
      break;
    case WM_SETFOCUS:
      // The keyboard goes to the project list.
      if (tree_.List()) SetFocus(tree_.List());
      return 0;
    case WM_INITMENUPOPUP:
      UpdateMenu(reinterpret_cast<HMENU>(wp));
      break;
    case WM_MENUSELECT:
      if (g_pfHost) roster::HelpForMenu(hwnd, static_cast<intptr_t>(wp), lp);
      break;
    case WM_ENTERIDLE:
      if (g_pfHost) roster::HelpForDialog(hwnd, static_cast<intptr_t>(wp), lp);
      break;
    case WM_COMMAND:
      Command(LOWORD(wp));
      return 0;
    case WM_SYSCOMMAND: {
      if (wp == kCmdWindowList) {
        Command(kCmdWindowList);
        return 0;
      }
      prjframe::PlacementStep step = prjframe::OnSysCommand(*rec_, static_cast<UINT>(wp));
      if (step.hide) ShowWindow(hwnd, SW_HIDE);
      if (!step.passOn) return 0;
      if ((wp & 0xFFF0) == SC_MAXIMIZE) {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        PfFitMaximized(hwnd);
        return r;
      }
      break;
    }
    case WM_SIZE: {
      GetWindowRect(hwnd, &wr);
      prjframe::PlacementStep step = prjframe::OnSize(*rec_, static_cast<UINT>(wp), wr);
      Layout(LOWORD(lp), HIWORD(lp));
      if (step.hide) ShowWindow(hwnd, SW_HIDE);
      return 0;
    }
    case WM_MOVE: {
      GetWindowRect(hwnd, &wr);
      if (prjframe::OnMove(*rec_, wr).hide) ShowWindow(hwnd, SW_HIDE);
      return 0;
    }
    case WM_SHOWWINDOW:
      prjframe::OnShowWindow(*rec_, wp != 0);
      break;
    case WM_QUERYOPEN:
      prjframe::OnQueryOpen(*rec_);
      break;
    case WM_ENDSESSION:
      if (prjframe::OnEndSession(*rec_, wp != 0).hide) ShowWindow(hwnd, SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace prjwin
