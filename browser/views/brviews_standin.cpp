#include "brviews_standin.h"

#include "apphost.h"
#include "classpv.h"
#include "editpv.h"

namespace brviews_standin_local {

constexpr char kStandinClass[] = "Pilvo Browser View";

// The descriptors of the browser views (name, menu, icon, tool bar, key context, help context).
cPlugViewDescOf g_boxesDesc("Boxes", 6002, 11, 6002, "Class", 242,
                            []() -> PlugView* { return new cBrowserViewStandin; });

}  // namespace brviews_standin_local

void LinkBrowserViewStandins() {
  // The class frame's panes: the class and member lists and the source-text view.
  LinkClassViews();
  LinkEditPV();
}

LRESULT CALLBACK cBrowserViewStandin::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cBrowserViewStandin*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (self && self->m_list) MoveWindow(self->m_list, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_list) SetFocus(self->m_list);
      return 0;
    case WM_COMMAND:
      if (self && self->m_list && reinterpret_cast<HWND>(lp) == self->m_list && HIWORD(wp) == LBN_DBLCLK) {
        LRESULT row = SendMessageA(self->m_list, LB_GETCURSEL, 0, 0);
        if (row != LB_ERR) self->Choose(static_cast<int>(row));
        return 0;
      }
      break;
    case WM_NCDESTROY:
      if (self) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->m_own = self->m_list = nullptr;
        // The window is gone: the view no longer has one (a floating view's frame detaches it
        // itself).
        if (self->GetFirstWindow() == hwnd || self->GetWindow() == hwnd) self->DetachWindow();
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int cBrowserViewStandin::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, brviews_standin_local::kStandinClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = brviews_standin_local::kStandinClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  m_own = CreateWindowExA(0, brviews_standin_local::kStandinClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10,
                          parent, nullptr, nullptr, nullptr);
  if (!m_own) return 1;
  SetWindowLongPtrA(m_own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 0, 10, 10,
                           m_own, nullptr, nullptr, nullptr);
  AttachWindow(m_own);
  // A view inside a pane shows with its pane; a floating one is shown by its frame.
  if (Record().floating == 0) ShowWindow(m_own, SW_SHOWNA);
  Refresh(1);
  return 0;
}

void cBrowserViewStandin::Refresh(int) {
  if (!m_list) return;
  SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : Rows()) SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}
