// The error list view.
#include "errorpv.h"

#include <algorithm>

#include "apphost.h"
#include "dbgutil.h"
#include "quilltrace.h"
#include "errorman.h"
#include "pvaccy.h"
#include "relay.h"

namespace errorpv_local {

// Shows the application's message list in a list box, one row per entry with equal indexes, and
// opens an entry's place on double click or Enter. CreateNormal builds a host window with the list
// box inside and runs a full Reload, which fetches the message list once and fills the rows. Later
// changes arrive through OnListChanged, which patches the rows or reloads them. WindowProc turns
// user input into GotoCurrent and OpenRow. Most methods return early while the list box or the
// message list is absent.
constexpr char kClass[] = "Pilvo Error List";
constexpr char kSource[] = "errorpv";
// The list's least horizontal extent and the width of its one column.
constexpr int kMinExtent = 150;

cPlugViewDescOf g_errorsDesc("Errors", 6014, 13, 0, nullptr, 238, []() -> PlugView* { return new ErrorPV; });

}  // namespace errorpv_local

using namespace errorpv_local;

void LinkErrorView() { (void)&g_errorsDesc; }

// The null pair ends the table; the map below links it to the base view's map.
const sAgentMapEntry ErrorPV::entries[] = {
    {&cListChangedMsg::classRecord, static_cast<tAgentHandler>(&ErrorPV::OnListChanged)},
    {nullptr, nullptr},
};
const sAgentMessageMap ErrorPV::map = {&PlugView::map, ErrorPV::entries};

ErrorPV::~ErrorPV() {
  if (m_messages) m_messages->Release();
}

int32_t ErrorPV::QueryInterface(uint16_t id, void** out) {
  if (id == kIidErrorView) {
    *out = this;
    // The pointer handed out counts as a reference, which the receiver must release.
    AddRef();
    return kQuillOk;
  }
  return PlugView::QueryInterface(id, out);
}

LRESULT CALLBACK ErrorPV::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null while CreateWindowExA is still running, as the pointer is stored after it returns, and
  // again after WM_NCDESTROY; hence the tests of self below.
  auto* self = reinterpret_cast<ErrorPV*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (self && self->m_list) MoveWindow(self->m_list, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_list) SetFocus(self->m_list);
      return 0;
    case WM_COMMAND:
      if (self && reinterpret_cast<HWND>(lp) == self->m_list && HIWORD(wp) == LBN_DBLCLK) {
        self->GotoCurrent();
        return 0;
      }
      break;
    case WM_VKEYTOITEM:
      if (self && LOWORD(wp) == VK_RETURN) {
        self->GotoCurrent();
        // -2 tells the list box that the key is fully handled; the -1 below leaves other keys,
        // such as the arrows, to its default action.
        return -2;
      }
      return -1;
    case WM_NCDESTROY:
      if (self) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        // The child list goes down with its parent, so both handles are cleared here and later
        // calls on the view find no list instead of a dead window.
        self->m_own = self->m_list = nullptr;
        if (self->GetFirstWindow() == hwnd || self->GetWindow() == hwnd) self->DetachWindow();
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int ErrorPV::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, kClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  m_own = CreateWindowExA(0, kClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  if (!m_own) return 1;
  SetWindowLongPtrA(m_own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // LBS_NOTIFY brings the double click and LBS_WANTKEYBOARDINPUT brings WM_VKEYTOITEM. LBS_SORT
  // must stay out: sorted rows would no longer match the message list's indexes.
  m_list = CreateWindowExA(0, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                               LBS_WANTKEYBOARDINPUT,
                           0, 0, 10, 10, m_own, nullptr, nullptr, nullptr);
  SendMessageA(m_list, LB_SETHORIZONTALEXTENT, kMinExtent, 0);
  AttachWindow(m_own);
  // The window is created hidden; a docked one is shown here without being activated.
  if (Record().floating == 0) ShowWindow(m_own, SW_SHOWNA);
  Reload(true);
  return 0;
}

void ErrorPV::OnFirstConnect() {
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return;
  // The message list's agent sends its list-changed notices down to the view.
  AppendSource(static_cast<cMessageManager*>(messages)->Agent(), 0);
  messages->Release();
}

void ErrorPV::SetStatusAccessory(cStatusAccessory* accessory) {
  if (accessory) {
    // The defaults stand in when no device context is available or measuring fails.
    int32_t widths[3] = {40, 23, 0};
    if (HDC dc = GetDC(nullptr)) {
      SIZE size{};
      if (GetTextExtentPoint32A(dc, "Line 00000", 10, &size)) widths[0] = size.cx;
      if (GetTextExtentPoint32A(dc, "Cancelling", 10, &size)) widths[1] = size.cx;
      ReleaseDC(nullptr, dc);
    }
    accessory->SetFields(widths);
  }
  PlugView::SetStatusAccessory(accessory);
  // The message list may have been connected before the accessory came, so its current texts are
  // copied again.
  if (m_messages) CopyStatusTexts();
}

// Status 0 goes to the main text, 1 and 2 to fields 0 and 1; a null text clears its place.
void ErrorPV::CopyStatusTexts() {
  if (!m_messages) return;
  for (int i = 0; i < 3; ++i) {
    const char* text = m_messages->GetStatus(i);
    if (i == 0)
      SetStatusText(text ? text : "");
    else
      SetStatusField(text ? text : "", i - 1);
  }
}

int ErrorPV::RowCount() const {
  if (!m_list) return 0;
  LRESULT n = SendMessageA(m_list, LB_GETCOUNT, 0, 0);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

// Needs m_messages set; AppendRows is reached only after that has been checked.
std::string ErrorPV::RowText(uint32_t row) {
  cStr text;
  m_messages->FormatEntry(row, &text);
  return text.GetText() ? text.GetText() : "";
}

void ErrorPV::AppendRows(uint32_t from, uint32_t to) {
  HDC dc = GetDC(m_list);
  // A fresh device context has the default font, so the list's own is selected to measure the
  // widths the rows really take.
  HGDIOBJ old = dc ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(m_list, WM_GETFONT, 0, 0))) : nullptr;
  for (uint32_t row = from; row < to; ++row) {
    std::string text = RowText(row);
    SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE size{};
    if (dc && GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size))
      m_maxWidth = static_cast<uint16_t>(std::min<long>(std::max<long>(m_maxWidth, size.cx), 0xFFFF));
  }
  if (dc) {
    if (old) SelectObject(dc, old);
    ReleaseDC(m_list, dc);
  }
  // The widest row gets 5 pixels of air: 400 gives 405, while 100 stays at the minimum of 150. The
  // width only grows here; Reload starts it over.
  SendMessageA(m_list, LB_SETHORIZONTALEXTENT, std::max(m_maxWidth + 5, kMinExtent), 0);
}

void ErrorPV::Reload(bool full) {
  // Only a full reload connects; the reference is kept until the destructor, so a repeated one
  // does not fetch it again.
  if (full && !m_messages) {
    m_messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
    if (m_messages) CopyStatusTexts();
  }
  if (!m_messages) {
    AssertionFailed("No message list for the error list", kSource, __LINE__);
    return;
  }
  if (!m_list) return;
  m_maxWidth = 0;
  SendMessageA(m_list, LB_SETHORIZONTALEXTENT, kMinExtent, 0);
  // Redrawing is off while the rows are replaced, so it must be turned on again and the list
  // invalidated at the end.
  SendMessageA(m_list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
  m_messages->TakeDroppedCount();  // a full reload shows whatever the list holds now
  const uint32_t count = m_messages->GetCount();
  if (count) {
    AppendRows(0, count);
    // Selecting the newest row also scrolls it into view, which makes later updates follow the
    // end.
    SendMessageA(m_list, LB_SETCURSEL, count - 1, 0);
  }
  SendMessageA(m_list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_list, nullptr, TRUE);
}

// Code 3 moves the selection, code 2 patches the rows and any other code rebuilds them.
int ErrorPV::OnListChanged(cAgentMessage* msg) {
  if (!m_list || !IsWindow(m_list) || !m_messages) return 0;
  const auto* changed = static_cast<cListChangedMsg*>(msg);
  const uint32_t code = changed->code;
  if (code == 3) {
    // The walk through the errors stands on this row now.
    if (changed->row >= 0 && changed->row < RowCount()) SendMessageA(m_list, LB_SETCURSEL, changed->row, 0);
    return 0;
  }
  if (code != 2) {
    Reload(false);
    return 0;
  }
  // Whether the last row shows: the list then follows the newest entry.
  RECT client{};
  GetClientRect(m_list, &client);
  LRESULT itemHeight = SendMessageA(m_list, LB_GETITEMHEIGHT, 0, 0);
  const int visible = itemHeight > 0 ? static_cast<int>((client.bottom - client.top) / itemHeight) : 1;
  const int top = static_cast<int>(SendMessageA(m_list, LB_GETTOPINDEX, 0, 0));
  // Must be worked out before rows change. With 10 visible rows and top row 5, a list of 15 is at
  // its end (5 + 10 >= 15), one of 16 is not.
  const bool atEnd = top + std::max(visible, 1) >= RowCount();
  // Entries the list dropped from its front go from the top in the same update.
  uint32_t dropped = m_messages->TakeDroppedCount();
  for (uint32_t i = 0; i < dropped && RowCount() > 0; ++i) SendMessageA(m_list, LB_DELETESTRING, 0, 0);
  // Counted after the front rows are gone: 100 rows less 3 dropped leave 97, so a message list of
  // 99 means 2 new entries.
  const long added = static_cast<long>(m_messages->GetCount()) - RowCount();
  if (added < 0) {
    AssertionFailed("Invalid change in row count", kSource, __LINE__);
    return 0;
  }
  // The row count is also the index of the first entry not yet shown.
  if (added) AppendRows(static_cast<uint32_t>(RowCount()), m_messages->GetCount());
  if (atEnd) {
    const int last = RowCount() - 1;
    if (last >= 0) SendMessageA(m_list, LB_SETCURSEL, last, 0);  // selected and scrolled into view
  } else if (dropped == 0) {
    SendMessageA(m_list, LB_SETTOPINDEX, top, 0);
  } else {
    // Keeps the same entries in view: top row 20 with 3 dropped becomes 17, and top row 2 stops at
    // 0.
    SendMessageA(m_list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<long>(0, top - static_cast<long>(dropped))), 0);
  }
  if (static_cast<uint32_t>(RowCount()) != m_messages->GetCount())
    AssertionFailed("Error list rows differ from the message list", kSource, __LINE__);
  return 0;
}

void ErrorPV::GotoCurrent() {
  QuillTrace("error list: open the current row");
  if (!m_list) return;
  LRESULT row = SendMessageA(m_list, LB_GETCURSEL, 0, 0);
  // LB_ERR means that no row is selected.
  if (row != LB_ERR) OpenRow(static_cast<int>(row));
}

void ErrorPV::OpenRow(int row) {
  if (!m_messages || row < 0) return;
  sMessageEntry entry;
  // The entry is fetched first, so a row that cannot be read leaves the current error unchanged.
  if (m_messages->GetEntry(static_cast<uint32_t>(row), &entry, 0) != kQuillOk) return;
  // Next and Previous Error go on from the row the user chose.
  static_cast<cMessageManager*>(m_messages)->SetCurrent(static_cast<uint32_t>(row));
  cMessageLocationRequestMsg request;
  // The request points at the local entry, which ends with this call; a receiver must not keep the
  // pointer.
  request.entry = &entry;
  request.code = 1;
  // The frame relays the row down to its views, where the window set hands it to the text view of
  // the entry's file (found or opened); where no frame takes it, the message list shows the entry
  // in that view itself.
  if (!SendToSourcesFirst(&request)) static_cast<cMessageManager*>(m_messages)->ShowEntryMessage(entry);
}
