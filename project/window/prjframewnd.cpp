// The project window frame (prjframewnd.h).
#include "prjframewnd.h"

#include <unordered_map>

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

constexpr char kPfClass[] = "Peerline Project View Class";
constexpr DWORD kPfStyle = 0x800C0000;  // pop-up, system menu, sizing border

// The painting library's registration style: the newer look from Windows 95 on.
DWORD PfLookStyle() {
  DWORD v = GetVersion();
  return (LOBYTE(LOWORD(v)) >= 4 || LOWORD(v) >= 0x5F03) ? 0xFC002070u : 0x3C040470u;
}
}  // namespace

LRESULT CALLBACK NullWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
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

ProjectFrame::~ProjectFrame() {
  if (hwnd_) DestroyWindow(hwnd_);
  delete look_;
}

HWND ProjectFrame::Create(HWND owner, prjframe::ViewPlacementRec* rec, CProjectmDoc* doc, const std::string& iniPath) {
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
  if (!registered || !rec) return nullptr;
  rec_ = rec;
  hwnd_ = CreateWindowExA(0, kPfClass, "Project", kPfStyle, rec->left, rec->top, rec->width, rec->height, owner, nullptr,
                          GetModuleHandleA(nullptr), this);
  if (!hwnd_) return nullptr;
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
  HFONT menu = font("MS Sans Serif", 13, 5, 100);
  look_->SetFont(LookKey{8, 0, 0, 0, 3}, caption);
  look_->SetFont(LookKey{0x100, 1, 0, 0, 0}, menu);
  DeleteObject(caption);
  DeleteObject(menu);
  look_->Register();
  RECT client;
  GetClientRect(hwnd_, &client);
  tree_.Create(hwnd_, RECT{0, 0, kTreeWidth, client.bottom});
  files_.Create(hwnd_, RECT{kTreeWidth + 3, 0, client.right, client.bottom}, iniPath);
  tree_.Fill(doc);
  files_.Attach(doc);
  // Every window of the project window, then the frame itself.
  SubclassWindowTree(GetWindow(hwnd_, GW_CHILD));
  PfSubclass(hwnd_);
  if (!rec->hidden) ShowWindow(hwnd_, SW_SHOWNA);
  return hwnd_;
}

void ProjectFrame::Layout(int w, int h) {
  if (tree_.Window()) MoveWindow(tree_.Window(), 0, 0, kTreeWidth, h, TRUE);
  if (files_.Window()) MoveWindow(files_.Window(), kTreeWidth + 3, 0, w - kTreeWidth - 3, h, TRUE);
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
    case WM_SYSCOMMAND: {
      prjframe::PlacementStep step = prjframe::OnSysCommand(*rec_, static_cast<UINT>(wp));
      if (step.hide) ShowWindow(hwnd, SW_HIDE);
      if (!step.passOn) return 0;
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
