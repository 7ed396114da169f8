// The bookmark manager and the Bookmarks dialog.
#include "edbkmark.h"

#include <cstdio>

#include "dbgutil.h"
#include "edbuffer.h"
#include "ededit.h"
#include "editprompt.h"
#include "edbufspec.h"
#include "edpane.h"
#include "linesrv.h"
#include "pf/module.h"
#include "winutil.h"

namespace edbkmark_local {

constexpr int kBookmarksTemplate = 20009;
constexpr int kList = 624;
constexpr int kClear = 621;
constexpr int kDrop = 623;
// The dialog's end for Drop: no jump follows.
constexpr INT_PTR kEndNoJump = -1;

cBookmarkManager::ViewOpener g_opener;
// The entry selected when the dialog was last left with Goto (kept while the editor runs).
int g_rememberedIndex = 0;

std::string FullName(const cFileSpec& spec) {
  cStr name;
  spec.GetName(name, 0);
  return name.GetText() ? name.GetText() : "";
}

// A bookmark's marker keeps its column as its identifier.
uint16_t Column(iLineMarker* mark) { return static_cast<uint16_t>(mark->GetId()); }

cFileSpec SpecOf(iLineMarker* mark) {
  cFileSpec spec;
  mark->GetSpec(spec);
  return spec;
}

bool LivePane(cEditPane* pane) { return pane && pane->Window() && IsWindow(pane->Window()) && pane->Buffer(); }

}  // namespace edbkmark_local

using namespace edbkmark_local;

cBookmarkManager& Bookmarks() {
  static cBookmarkManager manager;
  return manager;
}

void cBookmarkManager::SetViewOpener(ViewOpener opener) { g_opener = std::move(opener); }

// The registry outlives the manager: it is made first.
cBookmarkManager::cBookmarkManager() { edbufspec::Markers(); }

cBookmarkManager::~cBookmarkManager() {
  for (int i = 0; i < kCount; ++i) Free(i, true);
}

void cBookmarkManager::Free(int slot, bool release) {
  std::unique_ptr<sBookmark>& b = m_slots[slot];
  if (!b) return;
  if (b->mark) {
    // With release 0 the mark outlives the bookmark for a caller that still holds it.
    if (!release) b->mark->AddRef();
    b->mark->Release();
  }
  b.reset();
}

bool cBookmarkManager::IsBookmarkValid(int slot, bool mustBeOpen) const {
  if (slot < 0 || slot >= kCount || !m_slots[slot]) return false;
  return IsMarkValid(m_slots[slot]->mark, mustBeOpen);
}

bool cBookmarkManager::IsMarkValid(iLineMarker* mark, bool mustBeOpen) {
  if (!mark || !mark->HasFile()) return false;
  cFileSpec spec;
  mark->GetSpec(spec);
  if (mustBeOpen && !edbufspec::FindOpenBuffer(spec)) return false;
  switch (spec.GetKind()) {
    case cFileSpec::kUntitled:
    case cFileSpec::kNamed: return true;
    case cFileSpec::kFile: return spec.Exists();
    default: return false;
  }
}

bool cBookmarkManager::GotoMark(iLineMarker* mark, bool keepBlock) {
  if (!mark) return false;
  cFileSpec spec;
  mark->GetSpec(spec);
  if (spec.GetKind() == cFileSpec::kNone) return false;
  // The buffer, loaded when it is a disk file not open yet (one reference held here meanwhile).
  cEditBuffer* buffer = nullptr;
  bool ownReference = false;
  buffer = edbufspec::FindOpenBuffer(spec);
  if (!buffer && spec.GetKind() == cFileSpec::kFile) {
    buffer = linesrv::OpenBuffer(spec.GetPathPtr() ? spec.GetPathPtr() : "");
    ownReference = buffer != nullptr;
  }
  if (!buffer) return false;
  struct sRelease {
    cEditBuffer* buffer;
    bool own;
    ~sRelease() {
      if (own) linesrv::ReleaseBuffer(buffer);
    }
  } hold{buffer, ownReference};
  if (!mark->HasFile()) {
    GetEditPrompts()->Message("This Bookmark no longer points to a valid location.", 0);
    return false;
  }
  cEditPane* pane = cEditPane::FirstPaneOf(buffer);
  if (!pane) {
    if (spec.GetKind() != cFileSpec::kFile) {
      AssertionFailed("Failed to locate or create bookmark buffer", "editbook", 136);
      return false;
    }
    pane = g_opener ? g_opener(buffer) : nullptr;
    if (!pane) {
      AssertionFailed(nullptr, "editbook", 140);
      return false;
    }
    if (pane->Window()) SetFocus(pane->Window());
  }
  cLineList& lines = buffer->Lines();
  if (lines.Count() == 0) return false;
  long wanted = mark->GetPos(1);
  uint32_t index = wanted < 0 ? 0 : static_cast<uint32_t>(wanted);
  if (index >= lines.Count()) index = lines.Count() - 1;
  sLineRec* line = lines.LineAt(index);
  if (!line) return false;
  uint16_t column = Column(mark) > line->used ? line->used : Column(mark);
  if (pane == cEditPane::Current()) ededit::RecordUndo(*buffer, &pane->State(), kUndoCursorMoved);
  if (!keepBlock) pane->UnmarkBlock(true);
  if (HWND frame = pane->Window() ? GetParent(pane->Window()) : nullptr; frame && IsIconic(frame)) {
    ShowWindow(frame, SW_RESTORE);
    SetActiveWindow(frame);
  }
  if (pane->Window()) SetFocus(pane->Window());
  pane->State().displayStale = true;
  pane->MoveCursorTo(index, column);
  pane->State().cursorDisplayCol = pane->CursorColumn();
  pane->State().displayStale = false;
  return true;
}

void cBookmarkManager::SetBookmark(int slot, iLineMarker* mark, bool release) {
  if (slot < 0 || slot >= kCount) return;
  Free(slot, release);
  if (!mark) return;
  cFileSpec spec;
  mark->GetSpec(spec);
  iMarkedFile* set = edbufspec::Markers()->GetFile(spec);
  if (!set) return;
  auto b = std::make_unique<sBookmark>();
  b->mark = set->CreateMarker(mark->GetPos(1), Column(mark), kBookmarkTag);
  b->needsOpenBuffer = spec.GetKind() == cFileSpec::kUntitled || spec.GetKind() == cFileSpec::kNamed;
  m_slots[slot] = std::move(b);
  set->Release();
}

bool cBookmarkManager::CanDrop() const {
  cEditPane* pane = cEditPane::Current();
  return LivePane(pane) && edbufspec::SpecOf(*pane->Buffer()).GetKind() != cFileSpec::kNone;
}

void cBookmarkManager::DropBookmark(int slot, bool release) {
  cEditPane* pane = cEditPane::Current();
  if (!LivePane(pane) || slot < 0 || slot >= kCount) return;
  cFileSpec spec = edbufspec::SpecOf(*pane->Buffer());
  if (spec.GetKind() == cFileSpec::kNone) return;
  if (m_slots[slot]) {
    if (!GetEditPrompts()->AskYesNo("Overwrite existing bookmark?")) return;
    Free(slot, release);
  }
  iMarkedFile* set = edbufspec::Markers()->GetFile(spec);
  if (!set) return;
  auto b = std::make_unique<sBookmark>();
  b->mark = set->CreateMarker(static_cast<int32_t>(pane->State().cursorLine), pane->State().cursorCol, kBookmarkTag);
  b->needsOpenBuffer = spec.GetKind() == cFileSpec::kUntitled || spec.GetKind() == cFileSpec::kNamed;
  m_slots[slot] = std::move(b);
  set->Release();
  pane->ShowStatusMessage("Bookmark dropped");
}

bool cBookmarkManager::GotoBookmark(int slot) {
  if (slot < 0 || slot >= kCount || !m_slots[slot]) return false;
  sBookmark& b = *m_slots[slot];
  if (!IsMarkValid(b.mark, b.needsOpenBuffer)) {
    // The path is an argument of the text, never a format of its own.
    std::string text = "Bookmark in \"" + FullName(SpecOf(b.mark)) + "\" no longer valid. Clear?";
    if (GetEditPrompts()->AskYesNo(text)) Free(slot, true);
    return false;
  }
  return GotoMark(b.mark, false);
}

bool cBookmarkManager::ClearBookmark(int slot, bool release) {
  if (slot < 0 || slot >= kCount || !m_slots[slot]) return false;
  Free(slot, release);
  return true;
}

iLineMarker* cBookmarkManager::GetMark(int slot) const {
  if (slot < 0 || slot >= kCount || !m_slots[slot] || !m_slots[slot]->mark) return nullptr;
  m_slots[slot]->mark->AddRef();
  return m_slots[slot]->mark;
}

std::string cBookmarkManager::RowText(int slot) {
  char head[16];
  snprintf(head, sizeof head, "%d:", slot + 1);
  if (slot < 0 || slot >= kCount || !m_slots[slot]) return head;
  iLineMarker* mark = m_slots[slot]->mark;
  if (!IsMarkValid(mark, false)) {
    ClearBookmark(slot, true);
    return head;
  }
  char tail[64];
  snprintf(tail, sizeof tail, " -- Line %ld, Col %d", static_cast<long>(mark->GetPos(0)) + 1, Column(mark) + 1);
  return std::string(head) + " " + FullName(SpecOf(mark)) + tail;
}

// ---- the Bookmarks dialog ----

namespace edbkmark_local {

struct sDialog {
  cBookmarkManager* manager;
  bool dropAllowed;
  int selected = -1;
};

void Fill(HWND dlg, sDialog* d, bool empty) {
  HWND list = GetDlgItem(dlg, kList);
  if (empty) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int slot = 0; slot < cBookmarkManager::kCount; ++slot) {
    std::string row = d->manager->RowText(slot);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
}

int Selection(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
  return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      d = reinterpret_cast<sDialog*>(lp);
      // The dialog belongs to the desktop and opens in the middle of the screen.
      CenterWindowOver(dlg, GetDesktopWindow());
      if (!d->dropAllowed) EnableWindow(GetDlgItem(dlg, kDrop), FALSE);
      Fill(dlg, d, false);
      SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(g_rememberedIndex), 0);
      SetFocus(GetDlgItem(dlg, kList));
      return FALSE;
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDOK || (id == kList && code == LBN_DBLCLK)) {
        d->selected = Selection(dlg);
        if (d->selected >= 0) g_rememberedIndex = d->selected;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == kClear && code == BN_CLICKED) {
        int sel = Selection(dlg);
        if (sel >= 0) {
          g_rememberedIndex = sel;
          if (d->manager->ClearBookmark(sel, true)) {
            Fill(dlg, d, true);
            SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
          }
        }
        return TRUE;
      }
      if (id == kDrop && code == BN_CLICKED) {
        if (!d->dropAllowed || !cEditPane::Current()) return TRUE;
        int sel = Selection(dlg);
        if (sel >= 0) {
          g_rememberedIndex = sel;
          d->manager->DropBookmark(sel, true);
          EndDialog(dlg, kEndNoJump);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace edbkmark_local

bool cBookmarkManager::ShowBookmarksDialog() {
  cEditPane* pane = cEditPane::Current();
  sDialog d{this, LivePane(pane) && GetFocus() == pane->Window()};
  INT_PTR result = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(kBookmarksTemplate), GetDesktopWindow(), &Proc,
                                   reinterpret_cast<LPARAM>(&d));
  if (result != IDOK) return false;
  if (d.selected >= 0) {
    pane = cEditPane::Current();
    if (LivePane(pane) && GetFocus() != pane->Window()) SetFocus(pane->Window());
    GotoBookmark(d.selected);
  }
  return true;
}
