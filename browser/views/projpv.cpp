// The project view: the database's source files, one row per file (see projpv.h).
#include "projpv.h"

#include <windows.h>

#include <string>

#include "apphost.h"
#include "dbgutil.h"
#include "brlist.h"
#include "filespec.h"
#include "plugview.h"
#include "quilltrace.h"
#include "relay.h"
#include "resblock.h"
#include "srcindex.h"
#include "srcloc.h"
#include "winman.h"

QUILL_DEFINE_MSG_CLASS(cFileRowMsg)

namespace projpv_local {

constexpr int kParsedBitmap = 100;
constexpr int kUnparsedBitmap = 101;
constexpr int kPictureWidth = 16;
// Passed to DeleteRows as a row count from row 0, so the list is emptied without first asking how
// many rows it has.
constexpr int kAllRows = 32767;

cPlugViewDescOf g_projectDesc("Project", 0, 14, 0, nullptr, 0, []() -> PlugView* { return new ProjPV; });

// The file list of the document's source index, with one reference for the caller.
iEntityList* FilesOf(iUnknown* subject) {
  // Goes from the document to its source index, then to the file set, then to the list. Each
  // interface on the way is released again, and a failing step gives null.
  if (!subject) return nullptr;
  void* out = nullptr;
  if (subject->QueryInterface(kIidSourceIndex, &out) != kQuillOk || !out) return nullptr;
  auto* index = static_cast<iSourceIndex*>(out);
  iSrcFileList* set = nullptr;
  iEntityList* files = nullptr;
  if (index->GetFileSet(&set) == 0 && set) {
    if (set->GetFiles(&files) != 0) files = nullptr;
    set->Release();
  }
  index->Release();
  return files;
}

// A bitmap of the library's resources whose grey (0xC0C0C0) shows the window's background.
HBITMAP LoadPicture(int id) {
  return LoadBitmapA(CommtoolModule(), MAKEINTRESOURCEA(id));
}

// Copies pixel by pixel so that the grey ones can be left out and what is already drawn there
// stays. A 16 by 16 picture takes 256 reads each time its row is drawn.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y) {
  if (!picture) return;
  BITMAP info{};
  GetObjectA(picture, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  const COLORREF grey = RGB(0xC0, 0xC0, 0xC0);
  for (int row = 0; row < info.bmHeight; ++row)
    for (int column = 0; column < info.bmWidth; ++column) {
      const COLORREF c = GetPixel(memory, column, row);
      if (c != grey) SetPixelV(dc, x + column, y + row, c);
    }
  // The picture must leave the memory context before that goes: a bitmap fits into one context at
  // a time and cannot be deleted while selected, and the view uses it again for the next row.
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace projpv_local

void LinkProjectView() { (void)&projpv_local::g_projectDesc; }

const sAgentMapEntry ProjPV::entries[] = {
    {&cCollectFilesMsg::classRecord, static_cast<tAgentHandler>(&ProjPV::OnCollectFiles)},
    {nullptr, nullptr},
};
const sAgentMessageMap ProjPV::map = {&PlugView::map, ProjPV::entries};

// The two pictures are loaded once per view and shared by its rows. If one fails to load, its
// handle is null and DrawPicture draws nothing.
ProjPV::ProjPV() {
  SetOption(16);
  m_parsed = projpv_local::LoadPicture(projpv_local::kParsedBitmap);
  m_unparsed = projpv_local::LoadPicture(projpv_local::kUnparsedBitmap);
}

ProjPV::~ProjPV() {
  // The list lets go of the view's level before the level goes (it is destroyed first), also when
  // the list's window went with its frame.
  ReleaseOutline();
  if (m_parsed) DeleteObject(m_parsed);
  if (m_unparsed) DeleteObject(m_unparsed);
  ClearFiles();
}

int ProjPV::CreateNormal(HWND parent) {
  if (const int failed = OutlinePV::CreateNormal(parent)) return failed;
  Initialize();
  return 0;
}

void ProjPV::ClearFiles() {
  if (m_files) m_files->Release();
  m_files = nullptr;
}

// Rebuilds the rows from the document's present file list. m_restoreRow chooses the selection: 0
// selects the first row, 1 (set by OnChangeBegin) returns to the caret's row. Either way the flag
// is cleared, and a list that isn't empty reports row 0 to the frame.
void ProjPV::Reload(int full) {
  if (!GetWindow()) return;
  if (full) SetOutline(this);
  // The rows go before the list they take their text from is released.
  DeleteRows(projpv_local::kAllRows, 0);
  ClearFiles();
  m_files = projpv_local::FilesOf(GetSubject());
  const long count = m_files ? m_files->GetCount() : 0;
  if (count <= 0) {
    m_restoreRow = 0;
    return;
  }
  InsertRows(static_cast<int>(count), 0);
  if (!m_restoreRow) {
    sOutlineRowPos first{0, 0};
    SelectRow(&first, FALSE, 0);
  } else {
    // The caret goes back to the file it was on, which is selected again.
    RefreshFromLevel();
    // A selection that survived the refresh is left alone; the caret's row is used only when
    // nothing is selected.
    if (cOutlinePaneListBox* list = GetOutlineWnd(); list && list->GetSelCount() == 0) {
      sOutlineRowPos caret{list->GetCaretIndex(), 0};
      if (caret.row >= 0) list->SelectRow(&caret, FALSE, 0);
    }
  }
  m_restoreRow = 0;
  SendRow(0, 2);
}

// Only negative rows are refused here; a row past the end is left to GetAt. The caller must
// release a non-null answer.
iProjectEntry* ProjPV::ItemAt(int row) {
  iUnknown* element = nullptr;
  if (!m_files || row < 0 || !m_files->GetAt(row, &element) || !element) return nullptr;
  return static_cast<iProjectEntry*>(element);
}

void ProjPV::RowText(int row, cStr* text) {
  iProjectEntry* item = ItemAt(row);
  if (!item) {
    *text = "?invalid row";
    return;
  }
  cFileSpec spec;
  if (item->GetFileSpec(&spec))
    spec.GetName(*text, 2);
  else
    *text = "<unnamed>";
  item->Release();
}

int ProjPV::RowBitmapId(int row) {
  iProjectEntry* item = ItemAt(row);
  if (!item) return projpv_local::kUnparsedBitmap;
  // A file whose state can't be read counts as not parsed.
  int32_t state = 1;
  if (item->GetState(&state, 0) != 0) state = 1;
  item->Release();
  return state == 0 ? projpv_local::kParsedBitmap : projpv_local::kUnparsedBitmap;
}

void ProjPV::GetDisplayText(const sOutlineRowPos* pos, int, cStr* text) { RowText(pos->row, text); }

void ProjPV::GetRowText(const sOutlineRowPos* pos, cStr* text, int) { RowText(pos->row, text); }

void ProjPV::DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) {
  // The picture first, the name after it.
  RECT rest = *rect;
  // The name starts 18 pixels in: 16 for the picture and 2 for the gaps, as the picture itself is
  // drawn one pixel from the left edge.
  rest.left += projpv_local::kPictureWidth + 2;
  HDC hdc = dc->GetSafeHdc();
  RECT picture{rect->left, rect->top, rest.left, rect->bottom};
  // An empty text with ETO_OPAQUE just fills the strip with the background colour. The base class
  // is given only the narrowed rectangle, so it isn't asked to paint here.
  ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &picture, "", 0, nullptr);
  cOutlinePVLevel::DrawRow(dc, pos, &rest, flags);
  const int height = rect->bottom - rect->top;
  // Centres the picture in taller rows: a height of 20 puts it 2 pixels down, while 16 or less
  // puts it at the top.
  projpv_local::DrawPicture(hdc, RowBitmapId(pos->row) == projpv_local::kParsedBitmap ? m_parsed : m_unparsed,
                            rect->left + 1, rect->top + (height > 16 ? (height - 16) / 2 : 0));
}

// The message carries a plain pointer, so the reference from ItemAt is held until the sources and
// the fallback below are done with the file.
void ProjPV::SendRow(int row, int32_t mode) {
  iProjectEntry* item = ItemAt(row);
  if (!item) return;
  cFileRowMsg msg;
  msg.item = item;
  msg.mode = mode;
  const int taken = SendToSourcesFirst(&msg);
  if (!taken && mode == 1) {
    // No frame took the chosen file: it opens in a text window at its first line.
    cFileSpec spec;
    if (item->GetFileSpec(&spec) && spec.GetKind() == cFileSpec::kFile) {
      if (auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet))) {
        cShowSourceMsg show;
        show.file = &spec;
        const bool shown = set->ShowSource(&show) == kQuillOk;
        set->Release();
        if (shown && show.answer) {
          cSrcLocation location;
          location.SetFile(spec);
          location.SetLine(1);
          cGotoLocationMsg go;
          go.location = &location;
          // The message points at a location on this stack frame, so it is handled by a direct
          // call while that still exists.
          static_cast<cAgent*>(show.answer)->HandleMessage(&go);
        }
      }
    }
  }
  item->Release();
}

void ProjPV::RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) {
  cOutlinePVLevel::RowClicked(pos, keyFlags, point);
  SendRow(pos->row, 0);
}

void ProjPV::RowDoubleClicked(const sOutlineRowPos* pos, WORD, POINT*) { SendRow(pos->row, 1); }

// With several rows selected only the first one is opened. The array from GetSelection is deleted
// here on every path; deleting null does nothing.
void ProjPV::OnEnterKey() {
  iOutlineOwner* list = GetListBox();
  sOutlineRowPos* selected = nullptr;
  if (list && list->GetSelection(&selected) > 0) SendRow(selected[0].row, 1);
  delete[] selected;
}

// Lets go of the rows and the file list before the database changes under them. The 1 in
// m_restoreRow is a flag, not a row number: it makes OnChangeEnd reload and Reload go back to the
// caret.
int32_t ProjPV::OnChangeBegin(iUnknown* subject, int32_t phase) {
  if (subject && phase == 1) {
    BeginRowAction();
    DeleteRows(projpv_local::kAllRows, 0);
    ClearFiles();
    m_restoreRow = 1;
  }
  return 0;
}

int32_t ProjPV::OnChangeEnd() {
  // Without a matching phase 1 nothing was emptied, so nothing is reloaded. The 0 keeps the list's
  // present root.
  if (m_restoreRow) Reload(0);
  return 0;
}

// Serves two rounds. A message without a collector only asks who has files, and the view offers
// itself if rows are selected; a message with a collector receives the selected files in the order
// GetSelection gives them, and 1 is returned.
int ProjPV::OnCollectFiles(cAgentMessage* msg) {
  auto* collect = static_cast<cCollectFilesMsg*>(msg);
  iOutlineOwner* list = GetListBox();
  if (!list || !m_files) return 0;
  sOutlineRowPos* selected = nullptr;
  const int count = list->GetSelection(&selected);
  if (count <= 0) {
    delete[] selected;
    return 0;
  }
  if (!collect->collector) {
    delete[] selected;
    collect->Offer(this, 1);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    iProjectEntry* item = ItemAt(selected[i].row);
    if (!item) {
      AssertionFailed("A selected file row without its file", "projpv", __LINE__);
      // One bad row doesn't keep the remaining files from being collected.
      continue;
    }
    collect->collector->AddFile(item);
    item->Release();
  }
  delete[] selected;
  return 1;
}
