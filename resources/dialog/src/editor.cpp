// The dialog editor on the resource editor framework: the document the shell embeds (the model's
// document behind a bridge from the framework's item site), the editing view with the dialog and
// its controls as live windows, the palette's tools, the undoable edits and the test run.
#include "editor.h"

#include <oleglue/oleglue.h>
#include <pf/module.h>
#include <sundries/dialogfont.h>

#include "customctl.h"
#include "pages.h"
#include "preview.h"
#include "paneler/descriptor.h"
#include "paneler/transfer.h"

#include <cstdio>
#include <cstring>
#include <cstring>
#include <algorithm>
#include <map>

namespace pm = paneler;

namespace {

constexpr UINT kToolSelect = 13001, kToolLast = 13021, kToolLastCustom = 13121, kToolFirstCommon = 13013, kToolLastCommon = 13020;
constexpr UINT kCmdUndo = 57643, kCmdRedo = 57644, kCmdDelete = 57632, kCmdCopy = 57634, kCmdCut = 57635,
               kCmdPaste = 57637, kCmdSelectAll = 57642;
constexpr UINT kCmdGrid = 32775, kCmdTabStops = 32776, kCmdTest = 32788, kCmdCheckDuplicates = 32789,
               kCmdConnect = 32790, kCmdGridOptions = 32791;
constexpr UINT kGridDialog = 311;
constexpr UINT kAccelerators = 302, kContextMenu = 304;
constexpr UINT kPlaceholderIcon = 309;
// The picture page's type "Icon".
constexpr int kPictureIcon = 12084;
constexpr LPARAM kHintRebuild = 1;
// The dialog's place in the view, in pixels.
constexpr int kMargin = 10;
// The side of a sizing handle, in pixels.
constexpr int kHandle = 5;

const char kFrameClass[] = "PanelerDialogFrame";
const char kTabLabelClass[] = "PanelerTabLabel";

// A control's place in the tab order, a number on yellow over the control's top-left corner,
// transparent to the mouse like the controls.
LRESULT CALLBACK TabLabelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      RECT r;
      ::GetClientRect(h, &r);
      HBRUSH yellow = ::CreateSolidBrush(RGB(255, 255, 0));
      ::FillRect(dc, &r, yellow);
      ::DeleteObject(yellow);
      ::FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      char text[16] = "";
      ::GetWindowTextA(h, text, sizeof text);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(h, WM_GETFONT, 0, 0)));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(0, 0, 0));
      ::DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (old) ::SelectObject(dc, old);
      ::EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFONT:
      ::SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(wp));
      return 0;
    case WM_GETFONT:
      return ::GetWindowLongPtrA(h, GWLP_USERDATA);
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// The controls' original window procedures, by handle (the editing surface's handle map).
std::map<HWND, WNDPROC>& OriginalProcs() {
  static std::map<HWND, WNDPROC> procs;
  return procs;
}

// Every live control lets the mouse through to the dialog's frame below it, so a click on a
// control reaches the editor and never the control.
LRESULT CALLBACK ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = OriginalProcs().find(h);
  WNDPROC original = it != OriginalProcs().end() ? it->second : DefWindowProcA;
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    OriginalProcs().erase(h);
  }
  const LRESULT answer = CallWindowProcA(original, h, msg, wp, lp);
  if (msg == WM_PAINT) {
    // The controls draw over their siblings as in the running dialog (a group box shows the
    // controls inside it); the tab labels over this one are drawn again on top.
    RECT mine;
    ::GetWindowRect(h, &mine);
    for (HWND s = ::GetWindow(::GetParent(h), GW_CHILD); s; s = ::GetWindow(s, GW_HWNDNEXT)) {
      char cls[32] = "";
      RECT r, common;
      if (!::GetClassNameA(s, cls, sizeof cls) || std::strcmp(cls, kTabLabelClass) != 0) continue;
      ::GetWindowRect(s, &r);
      if (::IntersectRect(&common, &mine, &r)) ::RedrawWindow(s, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
  }
  return answer;
}

}  // namespace

// ---- The bridge to the model's host interface ----

bool CModelSite::Is32Bit() { return doc_->Is32Bit() != FALSE; }
bool CModelSite::IsExtendedFormat() { return doc_->IsExtendedFormat() != FALSE; }
void CModelSite::RequireExtendedFormat() { doc_->RequireExtendedFormat(); }

std::string CModelSite::GetMemoryFlagsText() {
  CString text;
  doc_->GetMemoryFlagsText(text);
  return static_cast<const char*>(text);
}

std::string CModelSite::GetResourceName() {
  RE_IResourceID* id = doc_->GetResourceIDObject();
  if (!id) return "100";
  if (id->GetKind() == 2) return std::to_string(id->GetValue());
  char* name = nullptr;
  std::string out;
  if (id->GetName(&name) == S_OK && name) out = name;
  RE_TaskFree(name);
  return out.empty() ? std::to_string(id->GetValue()) : out;
}

std::string CModelSite::GetResourceTypeText() {
  ::RE_IResourceItemSite* site = doc_->GetSite();
  char* text = nullptr;
  std::string out = "DIALOG";
  if (site && site->GetResourceTypeText(&text) == S_OK && text) out = text;
  RE_TaskFree(text);
  return out;
}

void CModelSite::ShowMessage(unsigned id, const std::string& text) {
  (void)id;
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

int CModelSite::GetProfileValue(const char* section, const char* key, int defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? static_cast<int>(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
}

void CModelSite::WriteProfileValue(const char* section, const char* key, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(section, key, value);
}

// ---- Undoable edits ----

namespace {

// The whole of a state stream, read from its start.
bool ReadStream(IStream* stream, std::vector<uint8_t>& bytes) {
  LARGE_INTEGER zero{};
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  bytes.assign(static_cast<size_t>(stat.cbSize.QuadPart), 0);
  ULONG read = 0;
  return bytes.empty() || (SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) && read == bytes.size());
}

// A state stream written afresh from its start.
bool WriteStream(IStream* stream, const std::vector<uint8_t>& bytes) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER none{};
  ULONG written = 0;
  return SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) && SUCCEEDED(stream->SetSize(none)) &&
         (bytes.empty() || (SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
                            written == bytes.size()));
}

// The selection record: u32 count, then each selected control's 1-based position in list order.
std::vector<uint8_t> SelectionRecord(const pm::CDialogDoc& model) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  std::vector<pm::CDialogItem*> selected;
  for (pm::CDialogItem* c : model.items().Controls())
    if (c->selected) selected.push_back(c);
  out.U32(static_cast<uint32_t>(selected.size()));
  for (pm::CDialogItem* c : selected) out.U32(static_cast<uint32_t>(model.PositionOf(c)));
  return bytes;
}

bool ReadSelectionRecord(pf::ByteReader& in, std::vector<int>& positions) {
  const uint32_t count = in.U32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) positions.push_back(static_cast<int>(in.U32()));
  return in.ok();
}

// Removes the controls at the positions (taken before any is removed); the dialog becomes the
// selection.
void RemoveAt(pm::CDialogDoc& model, const std::vector<int>& positions) {
  std::vector<pm::CDialogItem*> doomed;
  for (int p : positions)
    if (pm::CDialogItem* c = model.ControlAt(p)) doomed.push_back(c);
  for (pm::CDialogItem* c : doomed) model.items().RemoveItem(c);
  model.items().RenumberTabOrder();
  for (const auto& item : model.items().items()) item->selected = false;
  if (pm::CDialogItem* dialog = model.items().GetDialogItem()) dialog->selected = true;
}

}  // namespace

// A move or resize of controls: the undo stream holds their rectangles before, the redo stream
// after, each {u32 count, then per control u32 position (1-based), i32 left, top, right, bottom}.
class CMoveAction : public UR_CAction {
 public:
  struct Entry {
    int position;
    pm::DlgRect before, after;
  };
  CMoveAction(CDialogEditorDoc* doc, std::vector<Entry> entries, const char* caption)
      : UR_CAction(&doc->m_undo), doc_(doc), entries_(std::move(entries)), caption_(caption) {}

  void GetDescription(CString& out) override { out = caption_.c_str(); }
  BOOL OnDo() override {
    if (!OpenStateStorage()) return FALSE;
    if (!Write(m_pUndoStream, true) || !Write(m_pRedoStream, false)) return FALSE;
    return Apply(m_pRedoStream);
  }
  BOOL OnUndo() override { return Apply(m_pUndoStream); }
  BOOL OnRedo() override { return Apply(m_pRedoStream); }


 private:
  BOOL Write(IStream* stream, bool before) {
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(static_cast<uint32_t>(entries_.size()));
    for (const Entry& e : entries_) {
      const pm::DlgRect& r = before ? e.before : e.after;
      out.U32(static_cast<uint32_t>(e.position));
      out.U32(static_cast<uint32_t>(r.left));
      out.U32(static_cast<uint32_t>(r.top));
      out.U32(static_cast<uint32_t>(r.right));
      out.U32(static_cast<uint32_t>(r.bottom));
    }
    return WriteStream(stream, bytes);
  }
  BOOL Apply(IStream* stream) {
    std::vector<uint8_t> bytes;
    if (!ReadStream(stream, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t count = in.U32();
    if (!in.ok()) return FALSE;
    pm::CDialogDoc& model = doc_->Model();
    for (const auto& item : model.items().items()) item->selected = false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t position = in.U32();
      const int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32();
      // Position 0 is the dialog itself.
      pm::CDialogItem* item = !in.ok() ? nullptr
                              : position == 0 ? model.items().GetDialogItem()
                                              : model.ControlAt(static_cast<int>(position));
      if (!item) return FALSE;
      item->SetRect({l, t, r, b});
      item->selected = true;
    }
    doc_->Changed();
    return TRUE;
  }
  CDialogEditorDoc* doc_;
  std::vector<Entry> entries_;
  std::string caption_;
};

// Removes the controls a selection record in `stream` names; the dialog becomes the selection.
BOOL RemoveRecorded(CDialogEditorDoc* doc, IStream* stream) {
  std::vector<uint8_t> bytes;
  std::vector<int> positions;
  if (!ReadStream(stream, bytes)) return FALSE;
  pf::ByteReader in(bytes.data(), bytes.size());
  if (!ReadSelectionRecord(in, positions)) return FALSE;
  RemoveAt(doc->Model(), positions);
  doc->Changed();
  return TRUE;
}

// Makes the controls of a clipboard form again, the selection: appended, or each put back at its
// position (increasing, so that each lands at its old place).
BOOL Recreate(CDialogEditorDoc* doc, const std::vector<uint8_t>& controls, const std::vector<int>* positions) {
  pm::CDialogDoc& model = doc->Model();
  for (const auto& item : model.items().items()) item->selected = false;
  std::vector<pm::CDialogItem*> added;
  bool ok = model.PasteControls(controls, &added) && (!positions || added.size() == positions->size());
  for (size_t i = 0; i < added.size(); ++i) {
    if (positions && i < positions->size()) model.items().MoveItem(added[i], static_cast<size_t>((*positions)[i]));
    added[i]->selected = true;
  }
  model.items().RenumberTabOrder();
  doc->Changed();
  return ok;
}

// Controls that came into being (placed from the palette, pasted): recorded after the change.
// The Undo stream holds the controls' clipboard form, the Redo stream the selection record that
// names them; undo removes them, redo appends them again (where they were, at the end).
class CCreateAction : public UR_CAction {
 public:
  CCreateAction(CDialogEditorDoc* doc, const char* caption) : UR_CAction(&doc->m_undo), doc_(doc), caption_(caption) {}
  void GetDescription(CString& out) override { out = caption_.c_str(); }
  BOOL OnDo() override {
    if (!OpenStateStorage()) return FALSE;
    pm::CDialogDoc& model = doc_->Model();
    std::vector<uint8_t> controls = model.SerializeControls(model.SelectedControls(), 0, 0);
    return !controls.empty() && WriteStream(m_pUndoStream, controls) && WriteStream(m_pRedoStream, SelectionRecord(model));
  }
  BOOL OnUndo() override { return RemoveRecorded(doc_, m_pRedoStream); }
  BOOL OnRedo() override {
    std::vector<uint8_t> controls;
    return ReadStream(m_pUndoStream, controls) && Recreate(doc_, controls, nullptr);
  }

 private:
  CDialogEditorDoc* doc_;
  std::string caption_;
};

// Controls about to go (deleted, cut): recorded before the change. The Undo stream holds the cut
// record {u32 count, the positions, the controls' clipboard form}, the Redo stream the selection
// record; undo puts each control back at its position, redo removes them again.
class CCutAction : public UR_CAction {
 public:
  CCutAction(CDialogEditorDoc* doc, const char* caption) : UR_CAction(&doc->m_undo), doc_(doc), caption_(caption) {}
  void GetDescription(CString& out) override { out = caption_.c_str(); }
  BOOL OnDo() override {
    if (!OpenStateStorage()) return FALSE;
    pm::CDialogDoc& model = doc_->Model();
    std::vector<const pm::CDialogItem*> selected = model.SelectedControls();
    if (selected.empty()) return FALSE;
    std::vector<uint8_t> record = SelectionRecord(model);
    std::vector<uint8_t> controls = model.SerializeControls(selected, 0, 0);
    if (controls.empty()) return FALSE;
    std::vector<uint8_t> cut = record;
    cut.insert(cut.end(), controls.begin(), controls.end());
    return WriteStream(m_pUndoStream, cut) && WriteStream(m_pRedoStream, record);
  }
  BOOL OnUndo() override {
    std::vector<uint8_t> bytes;
    std::vector<int> positions;
    if (!ReadStream(m_pUndoStream, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    if (!ReadSelectionRecord(in, positions)) return FALSE;
    std::vector<uint8_t> controls(bytes.begin() + static_cast<std::ptrdiff_t>(in.position()), bytes.end());
    return Recreate(doc_, controls, &positions);
  }
  BOOL OnRedo() override { return RemoveRecorded(doc_, m_pRedoStream); }

 private:
  CDialogEditorDoc* doc_;
  std::string caption_;
};

// A style change of one element from the property pages: each stream holds {u32 1, u32 the
// element's position (0 the dialog), u32 style, u32 extended style}, the Undo stream the styles
// before the change, the Redo stream those after it.
class CStyleBitsAction : public UR_CAction {
 public:
  CStyleBitsAction(CDialogEditorDoc* doc, pm::CDialogItem* item) : UR_CAction(&doc->m_undo), doc_(doc), item_(item) {}
  void GetDescription(CString& out) override { out = "Style bits"; }
  BOOL OnDo() override {
    return OpenStateStorage() && Write(m_pUndoStream, doc_->ElementPosition(item_), item_->GetStyle(), item_->GetExStyle());
  }
  BOOL OnUndo() override { return Swap(m_pUndoStream, m_pRedoStream); }
  BOOL OnRedo() override { return Swap(m_pRedoStream, m_pUndoStream); }

 private:
  static BOOL Write(IStream* stream, int position, uint32_t style, uint32_t exStyle) {
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(1);
    out.U32(static_cast<uint32_t>(position));
    out.U32(style);
    out.U32(exStyle);
    return WriteStream(stream, bytes);
  }
  // The styles of `from` brought back, the present ones kept in `keep`.
  BOOL Swap(IStream* from, IStream* keep) {
    std::vector<uint8_t> bytes;
    if (!ReadStream(from, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t count = in.U32(), position = in.U32(), style = in.U32(), exStyle = in.U32();
    pm::CDialogItem* item = in.ok() && count == 1 ? doc_->ElementAt(static_cast<int>(position)) : nullptr;
    if (!item || !Write(keep, static_cast<int>(position), item->GetStyle(), item->GetExStyle())) return FALSE;
    for (const auto& other : doc_->Model().items().items()) other->selected = other.get() == item;
    doc_->SetCurrentControl(item->IsDialog() ? nullptr : item);
    doc_->SetItemStyles(item, style, exStyle);
    doc_->UpdateProperties();
    return TRUE;
  }
  CDialogEditorDoc* doc_;
  pm::CDialogItem* item_;  // only while the action is done
};

// A control given another ID from the property window's ID field: each stream holds {u32 the
// control's 1-based position, the 72-byte ID record}, the Undo stream the ID before, the Redo
// stream the ID after.
class CItemIDAction : public UR_CAction {
 public:
  CItemIDAction(CDialogEditorDoc* doc, pm::CDialogItem* item, pm::ResourceId next)
      : UR_CAction(&doc->m_undo), doc_(doc), item_(item), next_(std::move(next)) {}
  void GetDescription(CString& out) override { out = "Change ID"; }
  BOOL OnDo() override {
    const int position = doc_->ElementPosition(item_);
    const pm::ResourceId before = item_->GetID() ? *item_->GetID() : pm::ResourceId{};
    return OpenStateStorage() && Write(m_pUndoStream, position, before) && Write(m_pRedoStream, position, next_);
  }
  BOOL OnUndo() override { return Give(m_pUndoStream); }
  BOOL OnRedo() override { return Give(m_pRedoStream); }

 private:
  static BOOL Write(IStream* stream, int position, const pm::ResourceId& id) {
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(static_cast<uint32_t>(position));
    id.WriteInfo(out);
    return WriteStream(stream, bytes);
  }
  BOOL Give(IStream* stream) {
    std::vector<uint8_t> bytes;
    if (!ReadStream(stream, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t position = in.U32();
    pm::ResourceId id;
    pm::CDialogItem* item = in.ok() && pm::ResourceId::ReadInfo(in, id) ? doc_->ElementAt(static_cast<int>(position)) : nullptr;
    if (!item || item->IsDialog()) return FALSE;
    item->SetIDObject(id);
    for (const auto& other : doc_->Model().items().items()) other->selected = other.get() == item;
    doc_->SetCurrentControl(item);
    doc_->Changed();
    return TRUE;
  }
  CDialogEditorDoc* doc_;
  pm::CDialogItem* item_;  // only while the action is done
  pm::ResourceId next_;
};

// The dialog's window class name: the Undo stream holds the other name {u32 length, the bytes};
// undo and redo both swap it with the present one.
class CSetClassNameAction : public UR_CAction {
 public:
  explicit CSetClassNameAction(CDialogEditorDoc* doc) : UR_CAction(&doc->m_undo), doc_(doc) {}
  void GetDescription(CString& out) override { out = "Class name"; }
  BOOL OnDo() override { return OpenStateStorage() && Write(doc_->Model().dialogClass); }
  BOOL OnUndo() override { return Swap(); }
  BOOL OnRedo() override { return Swap(); }

 private:
  BOOL Write(const std::string& name) {
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(static_cast<uint32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return WriteStream(m_pUndoStream, bytes);
  }
  BOOL Swap() {
    std::vector<uint8_t> bytes;
    if (!ReadStream(m_pUndoStream, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t length = in.U32();
    if (!in.ok() || !in.Has(length)) return FALSE;
    const std::string stored(reinterpret_cast<const char*>(in.current()), length);
    if (!Write(doc_->Model().dialogClass)) return FALSE;
    doc_->SetDialogClassName(stored, FALSE);
    return TRUE;
  }
  CDialogEditorDoc* doc_;
};

// The dialog's position: the other position kept in the action; undo and redo both swap it with
// the present one.
class CDialogPosAction : public UR_CAction {
 public:
  explicit CDialogPosAction(CDialogEditorDoc* doc)
      : UR_CAction(&doc->m_undo), doc_(doc), x_(doc->Model().dialogX), y_(doc->Model().dialogY) {}
  void GetDescription(CString& out) override { out = "Dlg position"; }
  BOOL OnDo() override { return TRUE; }
  BOOL OnUndo() override { return Swap(); }
  BOOL OnRedo() override { return Swap(); }

 private:
  BOOL Swap() {
    const int x = doc_->Model().dialogX, y = doc_->Model().dialogY;
    doc_->SetDialogPos(x_, y_, FALSE);
    x_ = x;
    y_ = y;
    return TRUE;
  }
  CDialogEditorDoc* doc_;
  int x_, y_;
};

// The dialog's font: each stream holds a font record {u32 point size (0 the system font), u32 face
// length, the face's characters, u32 weight, u32 italic}, the Undo stream the font before the
// change, the Redo stream the one after it.
class CSetFontAction : public UR_CAction {
 public:
  explicit CSetFontAction(CDialogEditorDoc* doc) : UR_CAction(&doc->m_undo), doc_(doc) {}
  void GetDescription(CString& out) override { out = "Set font"; }
  BOOL OnDo() override { return OpenStateStorage() && Write(m_pUndoStream); }
  BOOL OnUndo() override { return Write(m_pRedoStream) && Apply(m_pUndoStream); }
  BOOL OnRedo() override { return Write(m_pUndoStream) && Apply(m_pRedoStream); }

 private:
  BOOL Write(IStream* stream) {
    const pm::CDialogDoc& m = doc_->Model();
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(m.pointSize);
    out.U32(static_cast<uint32_t>(m.face.size()));
    bytes.insert(bytes.end(), m.face.begin(), m.face.end());
    out.U32(m.weight);
    out.U32(m.italic ? 1 : 0);
    return WriteStream(stream, bytes);
  }
  BOOL Apply(IStream* stream) {
    std::vector<uint8_t> bytes;
    if (!ReadStream(stream, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t points = in.U32(), length = in.U32();
    if (!in.ok() || points > 0xFFFF || !in.Has(length)) return FALSE;
    const std::string face(reinterpret_cast<const char*>(in.current()), length);
    in.Skip(length);
    const uint32_t weight = in.U32(), italic = in.U32();
    if (!in.ok() || weight > 0xFFFF) return FALSE;
    doc_->SetDialogFont(static_cast<int>(points), face, static_cast<int>(weight), italic != 0, FALSE);
    return TRUE;
  }
  CDialogEditorDoc* doc_;
};

// A value of one control kept as bytes: each stream holds {u32 the control's 1-based position,
// u32 size, the value's bytes}, the Undo stream the value before the change, the Redo stream the
// one after it. Undo and redo select the control and give it the stored value.
class CItemValueAction : public UR_CAction {
 public:
  CItemValueAction(CDialogEditorDoc* doc, pm::CDialogItem* item) : UR_CAction(&doc->m_undo), doc_(doc), item_(item) {}
  BOOL OnDo() override { return OpenStateStorage() && Write(m_pUndoStream, item_); }
  BOOL OnUndo() override { return Swap(m_pUndoStream, m_pRedoStream); }
  BOOL OnRedo() override { return Swap(m_pRedoStream, m_pUndoStream); }

 protected:
  virtual std::vector<uint8_t> Value(pm::CDialogItem* item) const = 0;
  virtual void Apply(pm::CDialogItem* item, const std::vector<uint8_t>& value) = 0;
  CDialogEditorDoc* doc_;

 private:
  BOOL Write(IStream* stream, pm::CDialogItem* item) {
    const std::vector<uint8_t> value = Value(item);
    std::vector<uint8_t> bytes;
    pf::ByteWriter out(bytes);
    out.U32(static_cast<uint32_t>(doc_->ElementPosition(item)));
    out.U32(static_cast<uint32_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return WriteStream(stream, bytes);
  }
  BOOL Swap(IStream* from, IStream* keep) {
    std::vector<uint8_t> bytes;
    if (!ReadStream(from, bytes)) return FALSE;
    pf::ByteReader in(bytes.data(), bytes.size());
    const uint32_t position = in.U32(), size = in.U32();
    if (!in.ok() || !in.Has(size)) return FALSE;
    pm::CDialogItem* item = doc_->ElementAt(static_cast<int>(position));
    if (!item || item->IsDialog() || !Write(keep, item)) return FALSE;
    const std::vector<uint8_t> value(in.current(), in.current() + size);
    for (const auto& other : doc_->Model().items().items()) other->selected = other.get() == item;
    doc_->SetCurrentControl(item);
    Apply(item, value);
    return TRUE;
  }
  pm::CDialogItem* item_;  // only while the action is done
};

// A list or combo box's choices: the value is its initialisation records.
class CChoicesListAction : public CItemValueAction {
 public:
  using CItemValueAction::CItemValueAction;
  void GetDescription(CString& out) override { out = "Choices List"; }

 protected:
  std::vector<uint8_t> Value(pm::CDialogItem* item) const override { return item->InitData().bytes(); }
  void Apply(pm::CDialogItem* item, const std::vector<uint8_t>& value) override { doc_->SetItemInitData(item, value); }
};

// A control's window class: the value is the class name.
class CClassNameAction : public CItemValueAction {
 public:
  using CItemValueAction::CItemValueAction;
  void GetDescription(CString& out) override { out = "Class name"; }

 protected:
  std::vector<uint8_t> Value(pm::CDialogItem* item) const override {
    const std::string& name = item->GetClassName();
    return std::vector<uint8_t>(name.begin(), name.end());
  }
  void Apply(pm::CDialogItem* item, const std::vector<uint8_t>& value) override {
    doc_->SetItemClassName(item, std::string(value.begin(), value.end()), FALSE);
  }
};

// ---- The document ----

IMPLEMENT_DYNCREATE(CDialogEditorDoc, RE_CDocument)

BEGIN_MESSAGE_MAP(CDialogEditorDoc, RE_CDocument)
  ON_COMMAND_RANGE(kToolSelect, kToolLastCustom, OnTool)
  ON_UPDATE_COMMAND_UI_RANGE(kToolSelect, kToolLastCustom, OnUpdateTool)
  ON_COMMAND(kCmdUndo, OnUndo)
  ON_COMMAND(kCmdRedo, OnRedo)
  ON_UPDATE_COMMAND_UI(kCmdUndo, OnUpdateUndo)
  ON_UPDATE_COMMAND_UI(kCmdRedo, OnUpdateRedo)
  ON_COMMAND(kCmdGrid, OnGrid)
  ON_UPDATE_COMMAND_UI(kCmdGrid, OnUpdateGrid)
  ON_COMMAND(kCmdTabStops, OnTabStops)
  ON_UPDATE_COMMAND_UI(kCmdTabStops, OnUpdateTabStops)
  ON_COMMAND(kCmdTest, OnTestDialog)
  ON_COMMAND(kCmdGridOptions, OnGridOptions)
  ON_COMMAND(kCmdCheckDuplicates, OnCheckDuplicates)
  ON_COMMAND(kCmdDelete, OnDelete)
  ON_COMMAND(kCmdCopy, OnCopy)
  ON_COMMAND(kCmdCut, OnCut)
  ON_COMMAND(kCmdPaste, OnPaste)
  ON_COMMAND(kCmdSelectAll, OnSelectAll)
  ON_COMMAND_RANGE(32777, 32787, OnLayout)
  ON_COMMAND_RANGE(32792, 32792, OnLayout)
  ON_COMMAND_RANGE(32793, 32796, OnTabOrder)
  ON_COMMAND(kCmdConnect, OnConnect)
  ON_UPDATE_COMMAND_UI(kCmdConnect, OnUpdateConnect)
  ON_UPDATE_COMMAND_UI(kCmdDelete, OnUpdateNeedsControls)
  ON_UPDATE_COMMAND_UI(kCmdCut, OnUpdateNeedsControls)
  ON_UPDATE_COMMAND_UI(kCmdCopy, OnUpdateNeedsControls)
  ON_UPDATE_COMMAND_UI(kCmdPaste, OnUpdatePaste)
  ON_UPDATE_COMMAND_UI_RANGE(32777, 32787, OnUpdateNeedsControls)
  ON_UPDATE_COMMAND_UI_RANGE(32792, 32796, OnUpdateNeedsControls)
END_MESSAGE_MAP()

CDialogEditorDoc::CDialogEditorDoc() : m_site(this), m_model(std::make_unique<pm::CDialogDoc>(&m_site)) {
  m_model->InitNewResource();
}

CDialogEditorDoc::~CDialogEditorDoc() {
  DestroyPreview();
  // The controls' property objects live on while the property window holds one.
  for (auto& [item, object] : m_objects) {
    object->Orphan();
    object->InternalRelease();
  }
}

namespace {

// The new-dialog wizard's question (dialog 307 "Boxwright"): the kind of dialog to make, and
// whether it has the three-dimensional look. It has only an OK button.
class CDialogTypeChooser : public CDialog {
 public:
  explicit CDialogTypeChooser(CWnd* parent) : CDialog(307, parent) {}
  BOOL m_bOffer3D = TRUE;
  BOOL m_b3D = TRUE;
  int m_nType = pm::CDialogDoc::kWizardStandard;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CheckDlgButton(m_nType, BST_CHECKED);
    CheckDlgButton(12072, m_bOffer3D && m_b3D ? BST_CHECKED : BST_UNCHECKED);
    if (!m_bOffer3D)
      if (CWnd* box = GetDlgItem(12072)) box->ShowWindow(SW_HIDE);
    return TRUE;
  }
  void OnOK() override {
    for (int id : {pm::CDialogDoc::kWizardStandard, pm::CDialogDoc::kWizardAbout, pm::CDialogDoc::kWizardButtonsRight,
                   pm::CDialogDoc::kWizardButtonsBottom})
      if (IsDlgButtonChecked(id) == BST_CHECKED) {
        m_nType = id;
        break;
      }
    m_b3D = m_bOffer3D && IsDlgButtonChecked(12072) == BST_CHECKED;
    EndDialog(IDOK);
  }
  void OnCancel() override { OnOK(); }  // Escape answers like OK: a new dialog is always made
};

}  // namespace

HRESULT CDialogEditorDoc::LoadResourceData(CFile* file, IStream*, ULONG size, const void* symbols) {
  std::vector<uint8_t> bytes(size);
  if (size && file->Read(bytes.data(), size) != size) return E_FAIL;
  // The symbols of the controls' IDs, when the resource compiler gave them with the data (a
  // script): {u32 count, zero-terminated names}; the controls keep their symbols.
  std::vector<uint8_t> names;
  if (symbols) {
    const auto* p = static_cast<const uint8_t*>(symbols);
    uint32_t count = 0;
    std::memcpy(&count, p, 4);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) at += std::strlen(reinterpret_cast<const char*>(p + at)) + 1;
    names.assign(p, p + at);
  }
  auto model = std::make_unique<pm::CDialogDoc>(&m_site);
  int rc = size ? model->LoadFromFile(bytes, names) : model->InitNewResource();
  if (rc < 0) return E_FAIL;
  m_bWizardPending = FALSE;
  if (!size) RunWizard(*model);  // an empty resource: the wizard asks what kind of dialog to make
  m_model = std::move(model);
  SetResourceModified(!size);
  UpdateAllViews(nullptr, kHintRebuild);
  return S_OK;
}

void CDialogEditorDoc::RunWizard(pm::CDialogDoc& model) {
  CDialogTypeChooser chooser(AfxGetMainWnd());
  chooser.DoModal();
  model.use3D = chooser.m_b3D != FALSE;
  model.ApplyWizardLayout(chooser.m_nType);
}

HRESULT CDialogEditorDoc::InitNewResource() {
  RE_CDocument::InitNewResource();
  if (AskWizardOnce()) UpdateAllViews(nullptr, kHintRebuild);
  return S_OK;
}

BOOL CDialogEditorDoc::AskWizardOnce() {
  if (!m_bWizardPending) return FALSE;
  m_bWizardPending = FALSE;
  RunWizard(*m_model);
  SetResourceModified(TRUE);
  return TRUE;
}

HRESULT CDialogEditorDoc::SaveResourceData(CFile* file, IStream*) {
  std::vector<uint8_t> bytes;
  if (m_model->SaveToFile(bytes) < 0) return E_FAIL;
  if (!bytes.empty()) file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
  return S_OK;
}

HRESULT CDialogEditorDoc::WriteScript(CFile* file, IStream*) {
  std::string text;
  if (m_model->WriteScript(text) < 0) return E_FAIL;
  if (!text.empty()) file->Write(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

BOOL CDialogEditorDoc::SaveState(CFile* file, IStream*) {
  std::vector<uint8_t> bytes;
  if (m_model->SaveState(bytes) < 0) return FALSE;
  if (!bytes.empty()) file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
  return TRUE;
}

BOOL CDialogEditorDoc::LoadState(CFile* file, IStream*, ULONG size) {
  std::vector<uint8_t> bytes(size);
  if (size && file->Read(bytes.data(), size) != size) return FALSE;
  if (m_model->LoadState(bytes) < 0) return FALSE;
  m_bWizardPending = FALSE;
  UpdateAllViews(nullptr, kHintRebuild);
  return TRUE;
}

void CDialogEditorDoc::GetCaption(CString& caption) { caption = "Dialog"; }

void CDialogEditorDoc::Changed() {
  ResourceEdited();
  UpdateAllViews(nullptr, kHintRebuild);
}

// ---- The property window ----

CDialogEditView* CDialogEditorDoc::EditView() const {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (auto* mainView = dynamic_cast<RE_CMainView*>(view)) view = mainView->GetEditorView();
    if (auto* edit = dynamic_cast<CDialogEditView*>(view)) return edit;
  }
  return nullptr;
}

pm::CDialogItem* CDialogEditorDoc::ElementAt(int position) const {
  return position == 0 ? m_model->items().GetDialogItem() : m_model->ControlAt(position);
}

int CDialogEditorDoc::ElementPosition(const pm::CDialogItem* item) const {
  return item->IsDialog() ? 0 : m_model->PositionOf(item);
}

// One page object per template, made when first shown and kept as long as the document.
CItemFormView* CDialogEditorDoc::Page(int templateId, int captionId) {
  auto& page = m_pages[templateId];
  if (!page) page = std::make_unique<CItemFormView>(static_cast<UINT>(templateId), static_cast<UINT>(captionId));
  return page.get();
}

void CDialogEditorDoc::EnsureDictionary() {
  if (m_pDictionary) return;
  RE_CreateResourceIDDictionary(FALSE, &m_pDictionary);
  m_bOwnDictionary = TRUE;
}

CItemProperties* CDialogEditorDoc::PropertiesOf(pm::CDialogItem* item) {
  CItemProperties*& holder = m_objects[item];
  if (!holder) holder = new CItemProperties(this, item);
  return holder;
}

void CDialogEditorDoc::OnCheckDuplicates() {
  // The dialog's controls as one ID group: the group's check offers new IDs for those that share
  // one, each taken as an undoable ID change.
  EnsureDictionary();
  RE_IResourceIDGroup* group = nullptr;
  if (FAILED(RE_CreateResourceIDGroup(&group)) || !group) return;
  std::vector<RE_IPropertyObject*> members;
  for (pm::CDialogItem* c : m_model->items().Controls()) {
    members.push_back(PropertiesOf(c)->Object());
    group->Add(members.back());
  }
  const HRESULT changed = group->ResolveDuplicates();
  for (RE_IPropertyObject* member : members) group->Remove(member);
  group->Release();
  if (changed == S_OK) UpdateProperties();
}

void CDialogEditorDoc::UpdateProperties() {
  RE_IPropertyWindow* window = GetPropertyWindow();
  if (!window) return;
  std::vector<pm::CDialogItem*> selected;
  for (const auto& item : m_model->items().items())
    if (item->selected) selected.push_back(item.get());
  // Objects of controls no longer in the dialog go, unless the window still shows one.
  RE_IPropertyObject* shown = window->GetPropertyObject();
  for (auto it = m_objects.begin(); it != m_objects.end();) {
    bool alive = false;
    for (const auto& item : m_model->items().items()) alive = alive || item.get() == it->first;
    if (alive || it->second->Object() == shown) {
      ++it;
    } else {
      it->second->Orphan();
      it->second->InternalRelease();
      it = m_objects.erase(it);
    }
  }
  if (selected.empty()) {
    window->SetNoSelection();
    return;
  }
  if (selected.size() > 1) {
    window->SetMultipleSelection();
    return;
  }
  pm::CDialogItem* item = selected[0];
  // A file without a symbol header comes without a dictionary: the ID field then takes numbers
  // and quoted names for the controls from one of the document's own. The dialog's own ID is
  // the shell's, and only the shell's dictionary may name it: without one it is shown, not edited.
  EnsureDictionary();
  RE_IPropertyObject* object = &m_xPropertyObject;
  const DWORD flags = item->IsDialog() && m_bOwnDictionary ? RE_PROP_IDREADONLY : 0;
  if (!item->IsDialog()) {
    object = PropertiesOf(item)->Object();
  }
  // The kind's pages that this editor has a form for.
  std::vector<CItemFormView*> pages;
  for (const pm::PageInfo& info : pm::PagesOfKind(item->GetTemplate()->kind())) {
    if (!AfxFindResourceHandle(MAKEINTRESOURCE(info.templateId), RT_DIALOG) ||
        !::FindResourceA(AfxFindResourceHandle(MAKEINTRESOURCE(info.templateId), RT_DIALOG),
                         MAKEINTRESOURCE(info.templateId), RT_DIALOG))
      continue;
    CItemFormView* page = Page(info.templateId, info.captionId);
    page->SetElement(this, item);
    // The dialog's extended-styles page is for the extended format only.
    page->EnablePage(!(item->IsDialog() && info.templateId == 313) || IsExtendedFormat());
    pages.push_back(page);
  }
  bool allShown = !pages.empty();
  for (CItemFormView* page : pages) allShown = allShown && window->HasPage(page->GetPageInterface()) == S_OK;
  if (allShown) {
    window->UpdateObject(&m_xEditorDoc, object, 12019, 12020, flags);
    return;
  }
  char current[129] = "";
  if (RE_IPropertyPage* page = window->GetCurrentPage()) page->GetCaption(current, sizeof current);
  window->SetObject(&m_xEditorDoc, object, 12019, 12020, flags);
  for (CItemFormView* page : pages) window->AddPage(page->GetPageInterface());
  if (current[0]) window->SelectPageByCaption(current);
}

void CDialogEditorDoc::ShowProperties() {
  UpdateProperties();
  if (RE_IPropertyWindow* window = GetPropertyWindow()) window->ShowAndActivate();
}

void CDialogEditorDoc::FocusEditor() {
  if (CDialogEditView* view = EditView()) view->SetFocus();
}

BOOL CDialogEditorDoc::ApplyPageCommand(pm::CDialogItem* item, int id, bool checked) {
  uint32_t style = item->GetStyle(), exStyle = item->GetExStyle();
  if (!pm::ApplyPageCommand(item->GetTemplate(), id, checked, style, exStyle)) return FALSE;
  if (style != item->GetStyle() || exStyle != item->GetExStyle()) {
    // Recorded first, while the element still has its old styles; made whether or not the
    // record could be kept.
    (new CStyleBitsAction(this, item))->Do();
    SetItemStyles(item, style, exStyle);
    if (id == 12010) m_model->items().RenumberTabOrder();  // a group starts or ends here
    // A picture made an icon takes the system icon's size, a step of its own.
    if (id == kPictureIcon && item->GetTemplate()->kind() == pm::Kind::Picture)
      if (CDialogEditView* view = EditView()) MoveControls({{item, view->IconRect(item)}}, "Size");
  }
  UpdateProperties();
  return TRUE;
}

void CDialogEditorDoc::SetItemStyles(pm::CDialogItem* item, uint32_t style, uint32_t exStyle) {
  const uint32_t old = item->GetStyle(), oldEx = item->GetExStyle();
  item->SetStyle(style);
  item->SetExStyle(exStyle);
  ResourceEdited();
  if (CDialogEditView* view = EditView()) view->RefreshStyle(item, old, oldEx != exStyle);
}

void CDialogEditorDoc::SetItemText(pm::CDialogItem* item, const std::string& text) {
  if (item->GetText() == text) return;
  item->SetText(text);
  ResourceEdited();
  if (CDialogEditView* view = EditView()) view->RefreshText(item);
}

void CDialogEditorDoc::SetDialogClassName(const std::string& name, BOOL record) {
  if (m_model->dialogClass == name) return;
  if (record) (new CSetClassNameAction(this))->Do();
  m_model->dialogClass = name;
  ResourceEdited();
  if (!record) UpdateProperties();
}

void CDialogEditorDoc::SetDialogPos(int x, int y, BOOL record) {
  if (m_model->dialogX == x && m_model->dialogY == y) return;
  if (record) (new CDialogPosAction(this))->Do();
  m_model->dialogX = x;
  m_model->dialogY = y;
  ResourceEdited();
  if (!record) UpdateProperties();
}

void CDialogEditorDoc::SetDialogFont(int points, const std::string& face, int weight, bool italic, BOOL record) {
  pm::CDialogDoc& m = *m_model;
  const std::string newFace = points ? face : std::string();
  if (!points) {
    weight = 0;
    italic = false;
  }
  if (m.pointSize == points && m.face == newFace && m.weight == weight && m.italic == italic) return;
  if (record) (new CSetFontAction(this))->Do();
  m.pointSize = static_cast<uint16_t>(points);
  m.face = newFace;
  m.weight = static_cast<uint16_t>(weight);
  m.italic = italic;
  ResourceEdited();
  // The rectangles are kept in dialog units: the live dialog built again in the new font lays
  // every control out anew.
  UpdateAllViews(nullptr, kHintRebuild);
  UpdateProperties();
}

namespace {

constexpr UINT kFontDialog = 310;
constexpr int kFaceList = 0x0470, kStyleList = 0x0471;  // the font dialog's cmb1 and cmb2

// Set Font...'s dialog. Outside the extended format it is the editor's own template 310, whose
// hidden style list is held at "Bold" (at the start and after each change of the face, which the
// common dialog handles first), so that the font chosen is bold as the format keeps it.
class CCustomFontDlg : public CFontDialog {
 public:
  CCustomFontDlg(LOGFONTA* lf, DWORD flags, CWnd* parent) : CFontDialog(lf, flags, nullptr, parent) {
    if (flags & CF_ENABLETEMPLATE) {
      m_cf.hInstance = AfxFindResourceHandle(MAKEINTRESOURCE(kFontDialog), RT_DIALOG);
      m_cf.lpTemplateName = MAKEINTRESOURCE(kFontDialog);
    }
  }

 protected:
  BOOL OnInitDialog() override {
    const BOOL answer = CFontDialog::OnInitDialog();
    SelectBold();
    return answer;
  }
  afx_msg void OnFaceChange() {
    Default();
    SelectBold();
  }
  DECLARE_MESSAGE_MAP()

 private:
  void SelectBold() {
    if (!(m_cf.Flags & CF_ENABLETEMPLATE)) return;
    HWND styles = ::GetDlgItem(m_hWnd, kStyleList);
    if (!styles) return;
    // The last entry named "Bold", else the first.
    int found = 0;
    for (int i = static_cast<int>(::SendMessageA(styles, CB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
      char text[64] = "";
      if (::SendMessageA(styles, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
      ::SendMessageA(styles, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      if (std::strcmp(text, "Bold") == 0) {
        found = i;
        break;
      }
    }
    ::SendMessageA(styles, CB_SETCURSEL, found, 0);
  }
};

BEGIN_MESSAGE_MAP(CCustomFontDlg, CFontDialog)
  ON_CBN_SELCHANGE(kFaceList, OnFaceChange)
  ON_CBN_EDITCHANGE(kFaceList, OnFaceChange)
END_MESSAGE_MAP()

}  // namespace

BOOL CDialogEditorDoc::ChooseDialogFont() {
  const pm::CDialogDoc& m = *m_model;
  const bool extended = IsExtendedFormat() != FALSE;
  RU_CDialogFont current(m.pointSize, m.face.c_str(), m.weight ? m.weight : 700, m.italic ? 1 : 0);
  LOGFONTA lf = current.GetLogFont();
  lf.lfHeight = -current.GetPixelHeight();
  // Weight and italic belong to the extended format, which takes the common dialog as it is; the
  // standard format keeps its fonts bold and has the editor's own template without a style choice.
  DWORD flags = CF_SCREENFONTS | CF_ANSIONLY | CF_INITTOLOGFONTSTRUCT;
  if (!extended) {
    flags |= CF_ENABLETEMPLATE | CF_NOSTYLESEL;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = FALSE;
  }
  CCustomFontDlg dialog(&lf, flags, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return FALSE;
  SetDialogFont(dialog.GetSize() / 10, static_cast<const char*>(dialog.GetFaceName()), extended ? dialog.GetWeight() : 0,
                extended && dialog.IsItalic());
  return TRUE;
}

void CDialogEditorDoc::SetDialogMenu(const std::optional<pm::ResourceId>& menu) {
  if (m_model->menuId == menu) return;
  m_model->menuId = menu;
  ResourceEdited();
}

void CDialogEditorDoc::SetItemClassName(pm::CDialogItem* item, const std::string& name, BOOL record) {
  if (item->GetClassName() == name) return;
  if (record) (new CClassNameAction(this, item))->Do();
  item->SetClassName(name);
  ResourceEdited();
  // The live window is one of the new class.
  UpdateAllViews(nullptr, kHintRebuild);
  if (!record) UpdateProperties();
}

BOOL CDialogEditorDoc::SetItemStyleBits(pm::CDialogItem* item, uint32_t style) {
  if (item->GetStyle() == style) return FALSE;
  (new CStyleBitsAction(this, item))->Do();
  SetItemStyles(item, style, item->GetExStyle());
  return TRUE;
}

void CDialogEditorDoc::SetItemCreationData(pm::CDialogItem* item, const std::vector<uint8_t>& bytes) {
  if (item->CreationData().bytes() == bytes) return;
  item->CreationData().bytes() = bytes;
  ResourceEdited();
}

void CDialogEditorDoc::SetItemChoices(pm::CDialogItem* item, uint32_t message, const std::string& text) {
  pm::CDialogItem next(item->GetTemplate());
  next.InitData() = item->InitData();
  next.SetChoicesText(message, text);
  if (next.InitData().bytes() == item->InitData().bytes()) return;
  (new CChoicesListAction(this, item))->Do();
  item->InitData() = next.InitData();
  ResourceEdited();
}

void CDialogEditorDoc::SetItemInitData(pm::CDialogItem* item, const std::vector<uint8_t>& bytes) {
  item->InitData().bytes() = bytes;
  ResourceEdited();
  if (CDialogEditView* view = EditView()) view->Invalidate();
  UpdateProperties();
}

void CDialogEditorDoc::SetItemImage(pm::CDialogItem* item, const std::optional<pm::ResourceId>& image) {
  const pm::ResourceId* now = item->GetImageID();
  if ((now && image && *now == *image) || (!now && !image)) return;
  item->SetImageIDObject(image);
  ResourceEdited();
}

void CDialogEditorDoc::Set3DLook(bool on) {
  if (m_model->use3D == on) return;
  m_model->use3D = on;
  ResourceEdited();
  UpdateAllViews(nullptr, kHintRebuild);
}

void CDialogEditorDoc::SetItemHelpID(pm::CDialogItem* item, uint32_t helpId) {
  if (item->GetHelpID() == helpId) return;
  item->SetHelpID(helpId);
  ResourceEdited();
}

void CDialogEditorDoc::SetItemID(pm::CDialogItem* item, const pm::ResourceId& id) {
  if (item->GetID() && *item->GetID() == id) return;
  (new CItemIDAction(this, item, id))->Do();
  item->SetIDObject(id);
  Changed();
}

// The common controls' tools (13013-13020), which a 16-bit target lacks.
bool CDialogEditorDoc::ToolOffered(UINT id) {
  // Custom controls belong to 16-bit targets, common controls to 32-bit ones.
  if (id > kToolLast) return !Is32Bit() && pm::CustomTemplateForTool(static_cast<int>(id));
  return Is32Bit() || id < kToolFirstCommon || id > kToolLastCommon;
}

void CDialogEditorDoc::OnTool(UINT id) {
  if (!ToolOffered(id)) return;
  // A custom control's type is chosen as its tool is.
  if (id > kToolLast && !ChooseCustomType(AfxGetMainWnd(), pm::CustomTemplateForTool(static_cast<int>(id)))) return;
  m_nTool = id;
}

void CDialogEditorDoc::OnUpdateTool(CCmdUI* pCmdUI) {
  // The Tool menu ends with the installed custom controls, after User Control.
  const std::vector<pm::CControlTemplate*> custom = pm::CustomTemplates();
  if (pCmdUI->m_pMenu && pCmdUI->m_nID == kToolLast && !custom.empty()) {
    CMenu* menu = pCmdUI->m_pMenu;
    // A count that cannot be read (a destroyed menu) or an item that does not go ends the loop.
    while (static_cast<int>(menu->GetMenuItemCount()) > static_cast<int>(pCmdUI->m_nIndex) + 1)
      if (!menu->DeleteMenu(pCmdUI->m_nIndex + 1, MF_BYPOSITION)) break;
    menu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
    for (size_t i = 0; i < custom.size(); ++i)
      menu->AppendMenu(MF_STRING, kToolLast + 1 + i, custom[i]->customInfo()->title.c_str());
    pCmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
  }
  pCmdUI->Enable(ToolOffered(pCmdUI->m_nID));
  pCmdUI->SetCheck(pCmdUI->m_nID == m_nTool);
}

void CDialogEditorDoc::OnUndo() {
  if (m_undo.CanUndo()) m_undo.UndoActions(1);
}
void CDialogEditorDoc::OnRedo() {
  if (m_undo.CanRedo()) m_undo.RedoActions(1);
}
// The items name the action they would take back or make again ("&Undo Move\tCtrl+Z").
void CDialogEditorDoc::OnUpdateUndo(CCmdUI* pCmdUI) { m_undo.OnUpdateUndo(pCmdUI, IDS_UR_UNDOFORMAT); }
void CDialogEditorDoc::OnUpdateRedo(CCmdUI* pCmdUI) { m_undo.OnUpdateRedo(pCmdUI, IDS_UR_REDOFORMAT); }

void CDialogEditorDoc::OnGrid() {
  m_model->SetGrid(m_model->gridX, m_model->gridY, !m_model->showGrid, !m_model->showGrid);
  UpdateAllViews(nullptr, kHintRebuild);
}
void CDialogEditorDoc::OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model->showGrid); }

namespace {

// "Grid Settings": the steps (whole dialog units from 1) and the snap and display switches.
class CGridOptionsDialog : public CDialog {
 public:
  explicit CGridOptionsDialog(CWnd* parent) : CDialog(kGridDialog, parent) {}
  int m_width = 4, m_height = 4, m_snap = 1, m_display = 1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 12085, m_width);
    DDV_MinMaxInt(pDX, m_width, 1, 32767);
    DDX_Text(pDX, 12087, m_height);
    DDV_MinMaxInt(pDX, m_height, 1, 32767);
    DDX_Check(pDX, 12086, m_snap);
    DDX_Check(pDX, 12088, m_display);
  }
};

}  // namespace

void CDialogEditorDoc::OnGridOptions() {
  CWnd* owner = nullptr;
  POSITION pos = GetFirstViewPosition();
  if (CView* view = pos ? GetNextView(pos) : nullptr) owner = view;
  CGridOptionsDialog dialog(owner);
  dialog.m_width = m_model->gridX;
  dialog.m_height = m_model->gridY;
  dialog.m_snap = m_model->snapToGrid;
  dialog.m_display = m_model->showGrid;
  if (dialog.DoModal() != IDOK) return;
  m_model->SetGrid(dialog.m_width, dialog.m_height, dialog.m_display != 0, dialog.m_snap != 0);
  UpdateAllViews(nullptr, kHintRebuild);
}
void CDialogEditorDoc::OnTabStops() {
  m_bShowTabs = !m_bShowTabs;
  UpdateAllViews(nullptr, kHintRebuild);
}
void CDialogEditorDoc::OnUpdateTabStops(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bShowTabs); }

void CDialogEditorDoc::RunCommand(unsigned id) {
  // Delete and Cut are recorded before the controls go (the change is made whether or not the
  // record could be made).
  if (m_model->SelectedControls().empty()) return;
  (new CCutAction(this, id == kCmdCut ? "Cut" : "Delete"))->Do();
  if (m_model->OnCommand(id) == 0) Changed();
}
void CDialogEditorDoc::OnDelete() { RunCommand(kCmdDelete); }
void CDialogEditorDoc::OnCut() { RunCommand(kCmdCut); }
void CDialogEditorDoc::OnCopy() { m_model->OnCommand(kCmdCopy); }

void CDialogEditorDoc::OnPaste() {
  // The controls land 10 pixels right of and below where they were cut or copied, recorded once
  // they are there.
  pm::CDialogDataSource* source = pm::PasteDialogData();
  if (!source) return;
  int dx = 10, dy = 10;
  POSITION pos = GetFirstViewPosition();
  while (CView* view = pos ? GetNextView(pos) : nullptr)
    if (auto* edit = DYNAMIC_DOWNCAST(CDialogEditView, view)) edit->PixelsToDialogUnits(dx, dy);
  for (const auto& item : m_model->items().items()) item->selected = false;
  std::vector<pm::CDialogItem*> added;
  const bool ok = m_model->PasteControls(source->Bytes(), &added, dx, dy);
  source->Release();
  for (pm::CDialogItem* c : added) c->selected = true;
  if (!added.empty()) (new CCreateAction(this, "Paste"))->Do();
  if (ok || !added.empty()) Changed();
}

void CDialogEditorDoc::OnSelectAll() {
  // Every control, or the dialog itself when it has none.
  std::vector<pm::CDialogItem*> controls = m_model->items().Controls();
  if (pm::CDialogItem* dialog = m_model->items().GetDialogItem()) dialog->selected = controls.empty();
  for (pm::CDialogItem* c : controls) c->selected = true;
  UpdateAllViews(nullptr, kHintRebuild);
}

// Enabling: the commands on controls need that many selected.
void CDialogEditorDoc::OnUpdateNeedsControls(CCmdUI* pCmdUI) {
  const size_t selected = m_model->SelectedControls().size();
  size_t need = 1;
  const UINT id = pCmdUI->m_nID;
  if ((id >= 32777 && id <= 32780) || (id >= 32785 && id <= 32787)) need = 2;
  if (id == 32781 || id == 32782) need = 3;
  if (id >= 32793 && id <= 32796) {
    pCmdUI->Enable(selected == 1);
    return;
  }
  pCmdUI->Enable(selected >= need);
}

void CDialogEditorDoc::OnUpdatePaste(CCmdUI* pCmdUI) { pCmdUI->Enable(pm::ClipboardHasDialogData()); }

BOOL CDialogEditorDoc::AddControlOfTool(UINT tool, int x, int y, const char* caption) {
  pm::CDialogItem* item = ToolOffered(tool) ? m_model->PlaceControl(static_cast<int>(tool), x, y) : nullptr;
  if (!item) return FALSE;  // the tool stays
  // The scroll bars and the common controls give their size in pixels: it becomes whole dialog
  // units of the dialog's font (rounded), as the controls are kept.
  int cx = 0, cy = 0;
  bool inPixels = false;
  if (const pm::CControlTemplate* tmpl = pm::TemplateForTool(static_cast<int>(tool))) tmpl->GetDefaultSize(cx, cy, inPixels);
  if (CDialogEditView* view = EditView(); view && inPixels) {
    view->PixelsToDialogUnits(cx, cy);
    const pm::DlgRect r = item->GetRect();
    item->SetRect({r.left, r.top, r.left + std::max(cx, 1), r.top + std::max(cy, 1)});
  }
  m_nTool = kToolSelect;  // a placement returns to the selection tool
  (new CCreateAction(this, caption))->Do();
  Changed();
  return TRUE;
}

BOOL CDialogEditorDoc::PlaceControl(int x, int y) { return AddControlOfTool(m_nTool, x, y, "Create"); }

BOOL CDialogEditorDoc::DropNewControl(UINT tool, int x, int y) { return AddControlOfTool(tool, x, y, "Drop create"); }

DROPEFFECT CDialogEditorDoc::StartPaletteDrag() {
  const pm::CControlTemplate* tmpl = pm::TemplateForTool(static_cast<int>(m_nTool));
  if (m_nTool == kToolSelect || !tmpl) return DROPEFFECT_NONE;
  int cx = 0, cy = 0;
  bool inPixels = false;
  tmpl->GetDefaultSize(cx, cy, inPixels);
  auto* source = new pm::CDialogDataSource(m_nTool, cx, cy, inPixels);
  IDropSource* dropSource = pf::com::NewDefaultDropSource();
  DWORD effect = DROPEFFECT_NONE;
  // The drag runs while the button that pressed the tool is still down: let go over a dialog's
  // editing window it places the control there, anywhere else nothing.
  const HRESULT hr = ::DoDragDrop(static_cast<IDataObject*>(source), dropSource,
                                  DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  dropSource->Release();
  source->Release();
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

RE_CPaletteBar* CDialogEditorDoc::CreatePaletteBar() { return new CDialogPalette(this, 21); }

void CDialogEditorDoc::OfferTools() {
  if (Is32Bit()) return;
  // The custom-control libraries the settings list, for the Tool menu and the palette.
  LoadCustomControls();
  auto* palette = dynamic_cast<CDialogPalette*>(GetPaletteBar());
  if (!palette || palette->IsBusy()) return;
  palette->SetStandardButtons();
  const std::vector<pm::CControlTemplate*> custom = pm::CustomTemplates();
  palette->AddTemplateButtons(custom.data(), static_cast<int>(custom.size()), kToolLast + 1);
}

void CDialogEditorDoc::OnConnect() {
  if (m_model->SelectedControls().size() == 1) m_bConnectionMode = TRUE;
}

void CDialogEditorDoc::OnUpdateConnect(CCmdUI* pCmdUI) {
  const pm::CDialogItem* dialog = m_model->items().GetDialogItem();
  pCmdUI->Enable(m_model->SelectedControls().size() == 1 && !(dialog && dialog->selected));
}

void CDialogEditorDoc::EndConnectionMode(pm::CDialogItem* clicked) {
  if (!m_bConnectionMode) return;
  m_bConnectionMode = FALSE;
  // A click on another control ends the mode and does nothing else.
  if (!clicked || clicked == CurrentControl()) AfxMessageBox("Control connection mode canceled.", MB_OK | MB_ICONINFORMATION);
}

BOOL CDialogEditorDoc::MoveControls(const std::vector<std::pair<pm::CDialogItem*, pm::DlgRect>>& moves,
                                    const char* caption) {
  std::vector<CMoveAction::Entry> entries;
  for (const auto& [item, after] : moves) {
    if (item->GetRect() == after) continue;
    entries.push_back({m_model->PositionOf(item), item->GetRect(), after});
  }
  if (entries.empty()) return FALSE;  // a drop on the start point records nothing
  auto* action = new CMoveAction(this, std::move(entries), caption);
  return action->Do();
}

pm::CDialogItem* CDialogEditorDoc::CurrentControl() const {
  pm::CDialogItem* last = nullptr;
  for (pm::CDialogItem* c : m_model->items().Controls()) {
    if (!c->selected) continue;
    if (c == m_pCurrent) return c;
    last = c;
  }
  return last;
}

void CDialogEditorDoc::OnLayout(UINT id) {
  const char* caption = id <= 32780 ? "Align" : id <= 32782 ? "Space" : id <= 32784 ? "Center" : id <= 32787 ? "Same size" : "Move";
  MoveControls(m_model->LayoutMoves(id, CurrentControl()), caption);
}

void CDialogEditorDoc::OnTabOrder(UINT id) {
  // The list's order is the tab order; it records no action.
  if (m_model->MoveInTabOrder(id)) Changed();
}

BOOL CDialogEditorDoc::SelectNextInTabOrder(bool forward) {
  pm::CDialogItem* current = CurrentControl();
  if (!current) {
    // The dialog element, when it is the selection.
    pm::CDialogItem* dialog = m_model->items().GetDialogItem();
    if (!dialog || !dialog->selected) return FALSE;
    current = dialog;
  }
  pm::CDialogItem* next = m_model->NextInTabOrder(current, forward);
  if (!next) return FALSE;
  for (const auto& item : m_model->items().items()) item->selected = false;
  next->selected = true;
  m_pCurrent = next;
  UpdateAllViews(nullptr, kHintRebuild);
  return TRUE;
}

BOOL CDialogEditorDoc::NudgeSelection(bool resize, int dx, int dy) {
  std::vector<std::pair<pm::CDialogItem*, pm::DlgRect>> moves;
  for (pm::CDialogItem* c : m_model->items().Controls()) {
    if (!c->selected) continue;
    pm::DlgRect r = c->GetRect();
    if (!resize) r.left += dx, r.top += dy;
    r.right += dx, r.bottom += dy;
    moves.push_back({c, r});
  }
  if (moves.empty() || (resize && moves.size() != 1)) return FALSE;
  return MoveControls(moves, resize ? "Size" : "Move");
}

namespace {

// The test run's dialog procedure: the initialisation records fill list and combo boxes, OK and
// Cancel (and Escape, which the dialog manager turns into Cancel) end it, other buttons do not.
struct TestRun {
  const pm::CDialogDoc* model;
  HICON placeholder;  // what an icon picture shows
};

INT_PTR CALLBACK TestDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const auto* run = reinterpret_cast<const TestRun*>(lp);
    for (const pm::CDialogItem* c : run->model->items().Controls()) {
      std::vector<pm::DataBlock::Record> records;
      if (!c->GetID() || !c->InitData().Records(records)) continue;
      HWND control = GetDlgItem(dlg, c->GetID()->value);
      if (!control) continue;
      for (const pm::DataBlock::Record& r : records) {
        UINT add = r.key == 0x401 ? LB_ADDSTRING : r.key == 0x403 ? CB_ADDSTRING : 0;
        if (!add) continue;
        std::string text(reinterpret_cast<const char*>(r.data), strnlen(reinterpret_cast<const char*>(r.data), r.length));
        if (SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(text.c_str())) < 0) break;
      }
    }
    // The controls in list order beside the dialog's windows in creation order: an icon picture
    // shows the editor's image.
    HWND child = GetWindow(dlg, GW_CHILD);
    for (const pm::CDialogItem* c : run->model->items().Controls()) {
      if (!child) break;
      if (run->placeholder && c->GetTemplate() && c->GetTemplate()->kind() == pm::Kind::Picture &&
          c->GetTemplate()->HasImageText(c->GetStyle()))
        SendMessageA(child, STM_SETICON, reinterpret_cast<WPARAM>(run->placeholder), 0);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    return TRUE;
  }
  if (msg == WM_DRAWITEM) return DrawOwnerDrawPlaceholder(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void CDialogEditorDoc::OnTestDialog() {
  std::vector<uint8_t> bytes = m_model->TestTemplate();
  TestRun run{m_model.get(), nullptr};
  HWND owner = nullptr;
  POSITION pos = GetFirstViewPosition();
  if (CView* view = pos ? GetNextView(pos) : nullptr) owner = view->GetSafeHwnd();
  if (CDialogEditView* view = EditView()) run.placeholder = view->Placeholder();
  DialogBoxIndirectParamA(AfxGetResourceHandle(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner,
                          TestDialogProc, reinterpret_cast<LPARAM>(&run));
  if (owner) ::SetFocus(owner);
}

// ---- The shell's preview ----

HRESULT CDialogEditorDoc::CreatePreview(HWND parent, const RECT* rect) {
  DestroyPreview();
  m_hPreview = CreateDialogPreview(parent, m_model->PreviewTemplate());
  if (!m_hPreview) return E_FAIL;
  MovePreview(rect);
  ::ShowWindow(m_hPreview, SW_SHOWNA);
  return S_OK;
}

HRESULT CDialogEditorDoc::MovePreview(const RECT* rect) {
  if (m_hPreview && rect)
    ::SetWindowPos(m_hPreview, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
}

// The preview is a window of its own; nothing is drawn into the shell's.
HRESULT CDialogEditorDoc::DrawPreview(HDC, const RECT*) { return S_OK; }

HRESULT CDialogEditorDoc::DestroyPreview() {
  if (m_hPreview && ::IsWindow(m_hPreview)) ::DestroyWindow(m_hPreview);
  m_hPreview = nullptr;
  return S_OK;
}

// ---- The view ----

IMPLEMENT_DYNCREATE(CDialogEditView, CView)

BEGIN_MESSAGE_MAP(CDialogEditView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_SYSKEYDOWN()
  ON_WM_CHAR()
END_MESSAGE_MAP()

CDialogEditView::CDialogEditView() = default;
CDialogEditView::~CDialogEditView() = default;

CDialogEditorDoc* CDialogEditView::Doc() const { return static_cast<CDialogEditorDoc*>(m_pDocument); }

int CDialogEditView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  WNDCLASSA wc{};
  if (!GetClassInfoA(AfxGetInstanceHandle(), kFrameClass, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
  }
  if (!GetClassInfoA(AfxGetInstanceHandle(), kTabLabelClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = TabLabelProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kTabLabelClass;
    RegisterClassA(&wc);
  }
  m_hAccel = LoadAcceleratorsA(AfxFindResourceHandle(MAKEINTRESOURCE(kAccelerators), RT_ACCELERATOR),
                               MAKEINTRESOURCE(kAccelerators));
  m_dropTarget.view = this;
  m_dropTarget.Register(this);
  return 0;
}

void CDialogEditView::OnDestroy() {
  m_dropTarget.Revoke();
  DestroyLive();
  if (m_hPlaceholder) ::DestroyIcon(m_hPlaceholder);
  m_hPlaceholder = nullptr;
  CView::OnDestroy();
}

HICON CDialogEditView::Placeholder() {
  if (!m_hPlaceholder)
    m_hPlaceholder = static_cast<HICON>(::LoadImageA(pf::ThisModule(), MAKEINTRESOURCEA(kPlaceholderIcon), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
  return m_hPlaceholder;
}

pm::DlgRect CDialogEditView::IconRect(const pm::CDialogItem* c) const {
  const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
  pm::DlgRect r = c->GetRect();
  if (!m_font) return r;
  int w = cx, h = cy;
  PixelsToDialogUnits(w, h);
  // The conversion rounds: grown until the icon fits, shrunk while it still does.
  auto width = [&](int units) { return ToPixels({0, 0, units, 0}).Width(); };
  auto height = [&](int units) { return ToPixels({0, 0, 0, units}).Height(); };
  while (width(w) < cx) ++w;
  while (w > 1 && width(w - 1) >= cx) --w;
  while (height(h) < cy) ++h;
  while (h > 1 && height(h - 1) >= cy) --h;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

BOOL CDialogEditView::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccel && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
      ::TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
    return TRUE;
  return CView::PreTranslateMessage(pMsg);
}

void CDialogEditView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // A 16-bit target has no common controls: its palette offers the first twelve tools, the
  // selection and the standard kinds, in two columns, then the installed custom controls.
  if (CDialogEditorDoc* doc = Doc()) {
    doc->OfferTools();
    // A dialog the shell just made: the wizard's layout before the first window shows it.
    doc->AskWizardOnce();
  }
  BuildLive();
}

void CDialogEditView::OnUpdate(CView*, LPARAM, CObject*) { BuildLive(); }

BOOL CDialogEditView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

BOOL CDialogEditView::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, GetSysColor(COLOR_APPWORKSPACE));
  return TRUE;
}

void CDialogEditView::DestroyLive() {
  if (m_hFrame) ::DestroyWindow(m_hFrame);  // the controls go with it
  m_hFrame = nullptr;
  m_live.clear();
  m_font.reset();
}

CRect CDialogEditView::ToPixels(const pm::DlgRect& r) const {
  RECT p{r.left, r.top, r.right, r.bottom};
  m_font->DialogToPixels(&p);
  return CRect(p);
}

void CDialogEditView::BuildLive() {
  if (!m_hWnd) return;
  DestroyLive();
  CDialogEditorDoc* doc = Doc();
  if (!doc) return;
  pm::CDialogDoc& model = doc->Model();
  const pm::CDialogItem* dialog = model.items().GetDialogItem();
  if (!dialog) return;
  m_font = std::make_unique<RU_CDialogFont>(model.pointSize, model.face.c_str(), model.weight ? model.weight : 400,
                                            model.italic ? 1 : 0);
  m_font->CreateDisplayFont();

  // The dialog: a child of the view with the dialog's frame and caption.
  const DWORD captionBits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (dialog->GetStyle() & captionBits);
  DWORD exStyle = dialog->GetExStyle() & WS_EX_DLGMODALFRAME;
  CRect client = ToPixels({0, 0, dialog->GetRect().width(), dialog->GetRect().height()});
  m_hFrame = CreateWindowExA(exStyle, kFrameClass, dialog->GetText().c_str(), style, kMargin, kMargin,
                             client.Width(), client.Height(), m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
  if (!m_hFrame) return;
  SetWindowLongPtrA(m_hFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The window grows by its frame and caption so that the client area is the dialog's.
  RECT outer, inner;
  ::GetWindowRect(m_hFrame, &outer);
  ::GetClientRect(m_hFrame, &inner);
  ::SetWindowPos(m_hFrame, nullptr, 0, 0, 2 * client.Width() - inner.right + (outer.right - outer.left) - client.Width(),
                 2 * client.Height() - inner.bottom + (outer.bottom - outer.top) - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The controls: real windows of their classes (a static where the class is unknown), each
  // transparent to the mouse.
  HFONT font = m_font->GetFontHandle();
  for (pm::CDialogItem* c : model.items().Controls()) CreateLive(c);
  // The tab order over the controls: each control's place, 1 first.
  if (doc->m_bShowTabs) {
    int order = 0;
    HDC dc = ::GetDC(m_hFrame);
    HGDIOBJ old = ::SelectObject(dc, font);
    for (pm::CDialogItem* c : model.items().Controls()) {
      char label[16];
      std::snprintf(label, sizeof label, "%d", ++order);
      SIZE extent{};
      ::GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &extent);
      CRect r = ToPixels(c->GetRect());
      HWND h = CreateWindowExA(0, kTabLabelClass, label, WS_CHILD | WS_VISIBLE, r.left, r.top, extent.cx + 4,
                               extent.cy + 2, m_hFrame, nullptr, AfxGetInstanceHandle(), nullptr);
      if (!h) continue;
      // Above every control (a new child window goes below its siblings).
      ::SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      if (font) ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hFrame, dc);
  }
  Redraw();
}



HWND CDialogEditView::CreateLive(pm::CDialogItem* c) {
  std::string cls = c->GetClassName();
  WNDCLASSA info{};
  if (cls.empty() || !GetClassInfoA(nullptr, cls.c_str(), &info)) cls = "Static";
  DWORD cstyle = (c->GetStyle() | WS_CHILD | WS_VISIBLE) & ~static_cast<DWORD>(WS_POPUP);
  const bool image = c->GetTemplate() && c->GetTemplate()->HasImageText(c->GetStyle());
  CRect r = ToPixels(c->GetRect());
  HWND h = CreateWindowExA(c->GetExStyle(), cls.c_str(), image ? "" : c->GetText().c_str(), cstyle, r.left, r.top,
                           r.Width(), r.Height(), m_hFrame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->GetID() ? c->GetID()->value & 0xFFFF : 0)),
                           AfxGetInstanceHandle(), nullptr);
  if (!h) return nullptr;
  if (HFONT font = m_font ? m_font->GetFontHandle() : nullptr)
    ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (image && c->GetTemplate()->kind() == pm::Kind::Picture) {
    // An icon picture shows the editor's own image; the static sizes itself to it, the element's
    // rectangle stays.
    ::SendMessageA(h, STM_SETICON, reinterpret_cast<WPARAM>(Placeholder()), 0);
    ::SetWindowPos(h, nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  OriginalProcs()[h] = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
  m_live[h] = c;
  return h;
}

void CDialogEditView::RefreshStyle(pm::CDialogItem* item, uint32_t oldStyle, bool exStyleChanged) {
  if (!m_hFrame || item->IsDialog()) {
    BuildLive();
    return;
  }
  HWND live = nullptr;
  for (const auto& [h, c] : m_live)
    if (c == item) live = h;
  const uint32_t changed = oldStyle ^ item->GetStyle();
  if (live && !exStyleChanged && (changed == WS_VISIBLE || changed == WS_GROUP || changed == WS_TABSTOP)) {
    // The editor shows every control, hidden or not.
    ::SetWindowLongA(live, GWL_STYLE, static_cast<LONG>(item->GetStyle() | WS_CHILD | WS_VISIBLE));
    Redraw();
    return;
  }
  // A new window of the new style, in the old one's place among its siblings.
  HWND after = live ? ::GetWindow(live, GW_HWNDPREV) : nullptr;
  if (live) {
    m_live.erase(live);
    ::DestroyWindow(live);
  }
  if (HWND h = CreateLive(item))
    ::SetWindowPos(h, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Redraw();
}

void CDialogEditView::RefreshText(pm::CDialogItem* item) {
  if (item->IsDialog()) {
    if (m_hFrame) ::SetWindowTextA(m_hFrame, item->GetText().c_str());
    return;
  }
  const bool image = item->GetTemplate() && item->GetTemplate()->HasImageText(item->GetStyle());
  for (const auto& [h, c] : m_live)
    if (c == item && !image) ::SetWindowTextA(h, item->GetText().c_str());
}

void CDialogEditView::PaintFrame(HDC dc) {
  CDialogEditorDoc* doc = Doc();
  if (!doc || !m_font) return;
  pm::CDialogDoc& model = doc->Model();
  RECT client;
  ::GetClientRect(m_hFrame, &client);
  ::FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The grid: a dot at every step in both directions.
  if (model.showGrid) {
    const pm::CDialogItem* dialog = model.items().GetDialogItem();
    for (int y = 0; y <= dialog->GetRect().height(); y += model.gridY)
      for (int x = 0; x <= dialog->GetRect().width(); x += model.gridX) {
        POINT p{x, y};
        m_font->DialogToPixels(&p);
        ::SetPixel(dc, p.x, p.y, RGB(0, 0, 0));
      }
  }
  // The handles: filled on the current control, hollow on the others selected.
  pm::CDialogItem* current = doc->CurrentControl();
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (pm::CDialogItem* c : model.items().Controls()) {
    if (!c->selected) continue;
    CRect r = ToPixels(c->GetRect());
    for (const CRect& h : Handles(r)) {
      if (c == current) {
        ::FillRect(dc, &h, black);
      } else {
        ::FrameRect(dc, &h, black);
      }
    }
  }
}

std::vector<CRect> CDialogEditView::Handles(const CRect& r) {
  // Corners and edge midpoints, just outside the control.
  const int l = r.left - kHandle, t = r.top - kHandle, cx = r.left + (r.Width() - kHandle) / 2,
            cy = r.top + (r.Height() - kHandle) / 2, rr = r.right, b = r.bottom;
  const POINT at[8] = {{l, t}, {cx, t}, {rr, t}, {rr, cy}, {rr, b}, {cx, b}, {l, b}, {l, cy}};
  std::vector<CRect> out;
  for (const POINT& p : at) out.emplace_back(p.x, p.y, p.x + kHandle, p.y + kHandle);
  return out;
}

LRESULT CALLBACK CDialogEditView::FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* view = reinterpret_cast<CDialogEditView*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  switch (msg) {
    case WM_NCHITTEST:
      // The caption and borders too: the editor takes every click on the dialog.
      return HTCLIENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      if (view) view->PaintFrame(dc);
      ::EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      if (view) {
        // To the view's coordinates.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ::MapWindowPoints(h, view->m_hWnd, &p, 1);
        view->SendMessage(msg, wp, MAKELPARAM(p.x, p.y));
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if (view && LOWORD(lp) == HTCLIENT) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(view->m_hWnd, &p);
        if (view->SetCursorAt(p)) return TRUE;
      }
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

BOOL CDialogEditView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCLIENT) {
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    if (SetCursorAt(p)) return TRUE;
  }
  return CView::OnSetCursor(pWnd, nHitTest, message);
}

bool CDialogEditView::SetCursorAt(CPoint point) {
  CDialogEditorDoc* doc = Doc();
  if (!doc || !m_hFrame || !m_font || doc->m_nTool != kToolSelect) return false;
  // The handles in the order Handles gives them: corners and edges clockwise from the top left.
  static const LPCSTR kHandleCursors[8] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                           IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
  auto show = [](LPCSTR cursor) {
    ::SetCursor(::LoadCursorA(nullptr, cursor));
    return true;
  };
  auto handleAt = [](const std::vector<CRect>& handles, CPoint p) {
    for (size_t i = 0; i < handles.size(); ++i) {
      CRect grab = handles[i];
      grab.InflateRect(1, 1);
      if (grab.PtInRect(p)) return static_cast<int>(i);
    }
    return -1;
  };
  pm::CDialogDoc& model = doc->Model();
  pm::CDialogItem* dialog = model.items().GetDialogItem();
  if (dialog && dialog->selected)
    if (int i = handleAt(DialogHandles(), point); i >= 0) return show(kHandleCursors[3 + i]);
  CRect outer;
  ::GetWindowRect(m_hFrame, &outer);
  ScreenToClient(&outer);
  if (!outer.PtInRect(point)) return false;
  const CPoint fp = ToFrame(point);
  int selected = 0;
  for (pm::CDialogItem* c : model.items().Controls()) selected += c->selected ? 1 : 0;
  // The only selection shows the sizing cursor of the handle under the mouse.
  if (pm::CDialogItem* current = doc->CurrentControl(); current && selected == 1)
    if (int i = handleAt(Handles(ToPixels(current->GetRect())), fp); i >= 0) return show(kHandleCursors[i]);
  // Over the dialog the arrow, over a selected control the four-way move, over another the cross.
  pm::CDialogItem* c = ControlAt(fp);
  return show(!c ? IDC_ARROW : c->selected ? IDC_SIZEALL : IDC_CROSS);
}

CPoint CDialogEditView::ToFrame(CPoint p) const {
  ::MapWindowPoints(m_hWnd, m_hFrame, &p, 1);
  return p;
}

void CDialogEditView::Redraw() {
  // The dialog with its controls' handles, and the view around it with the dialog's handles;
  // the property window shows the selection.
  if (m_hFrame) ::InvalidateRect(m_hFrame, nullptr, TRUE);
  Invalidate();
  if (CDialogEditorDoc* doc = Doc()) doc->UpdateProperties();
}

std::vector<CRect> CDialogEditView::DialogHandles() const {
  std::vector<CRect> out;
  if (!m_hFrame) return out;
  CRect r;
  ::GetWindowRect(m_hFrame, &r);
  ScreenToClient(&r);
  std::vector<CRect> all = Handles(r);
  out.assign(all.begin() + 3, all.begin() + 6);  // right, bottom-right, bottom
  return out;
}

void CDialogEditView::OnDraw(CDC* pDC) {
  CDialogEditorDoc* doc = Doc();
  const pm::CDialogItem* dialog = doc ? doc->Model().items().GetDialogItem() : nullptr;
  if (!dialog || !dialog->selected) return;
  for (const CRect& h : DialogHandles()) pDC->FillSolidRect(&h, RGB(0, 0, 0));
}

void CDialogEditView::PixelsToDialogUnits(int& dx, int& dy) const {
  if (!m_font) return;
  SIZE size{dx, dy};
  m_font->PixelsToDialog(&size);
  dx = size.cx;
  dy = size.cy;
}

CPoint CDialogEditView::ToDialogUnits(CPoint framePoint) const {
  POINT p = framePoint;
  m_font->PixelsToDialog(&p);
  return CPoint(p);
}

pm::CDialogItem* CDialogEditView::ControlAt(CPoint framePoint) const {
  pm::CDialogItem* found = nullptr;
  for (pm::CDialogItem* c : Doc()->Model().items().Controls())
    if (ToPixels(c->GetRect()).PtInRect(framePoint)) found = c;  // the topmost: the last in order
  return found;
}

void CDialogEditView::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CDialogEditorDoc* doc = Doc();
  if (!doc || !m_hFrame || !m_font) return;
  pm::CDialogDoc& model = doc->Model();
  CPoint fp = ToFrame(point);
  if (doc->InConnectionMode()) {
    // Connection mode takes the first click on the dialog or a control, and only that.
    CRect outer;
    ::GetWindowRect(m_hFrame, &outer);
    ScreenToClient(&outer);
    if (outer.PtInRect(point)) doc->EndConnectionMode(ControlAt(fp));
    return;
  }
  // The dialog's own handles (right, bottom-right, bottom) size it.
  pm::CDialogItem* dialog = model.items().GetDialogItem();
  if (dialog && dialog->selected && doc->m_nTool == kToolSelect) {
    std::vector<CRect> handles = DialogHandles();
    for (size_t i = 0; i < handles.size(); ++i) {
      CRect grab = handles[i];
      grab.InflateRect(1, 1);
      if (!grab.PtInRect(point)) continue;
      m_sizing = static_cast<int>(3 + i);
      m_pressed = dialog;
      m_pressPoint = point;
      m_dragging = false;
      m_sized = dialog->GetRect();
      SetCapture();
      return;
    }
  }
  // A click beside the dialog does nothing.
  CRect outer;
  ::GetWindowRect(m_hFrame, &outer);
  ScreenToClient(&outer);
  if (!outer.PtInRect(point)) return;
  if (doc->m_nTool != kToolSelect) {
    CPoint du = ToDialogUnits(fp);
    doc->PlaceControl(du.x, du.y);
    return;
  }
  m_band = false;
  m_sizing = -1;
  if (pm::CDialogItem* current = doc->CurrentControl()) {
    std::vector<CRect> handles = Handles(ToPixels(current->GetRect()));
    for (size_t i = 0; i < handles.size(); ++i) {
      CRect grab = handles[i];
      grab.InflateRect(1, 1);
      if (!grab.PtInRect(fp)) continue;
      // A handle sizes the current control alone.
      for (const auto& item : model.items().items()) item->selected = item.get() == current;
      m_sizing = static_cast<int>(i);
      m_pressed = current;
      m_pressPoint = point;
      m_dragging = false;
      m_sized = current->GetRect();
      SetCapture();
      Redraw();
      return;
    }
  }
  pm::CDialogItem* hit = ControlAt(fp);
  if (!hit) {
    // A press beside the controls starts a rubber band.
    for (const auto& item : model.items().items()) item->selected = false;
    m_band = true;
    m_bandStart = fp;
    SetCapture();
  } else if (nFlags & MK_SHIFT) {
    // Shift toggles the control's selection and does nothing else.
    hit->selected = !hit->selected;
    doc->SetCurrentControl(hit->selected ? hit : nullptr);
    Redraw();
    return;
  } else if (nFlags & MK_CONTROL) {
    // Control adds the control to the selection (or makes a selected one current).
    hit->selected = true;
  } else if (!hit->selected) {
    for (const auto& item : model.items().items()) item->selected = false;
    hit->selected = true;
  }
  // The control pressed is the current one (the selection is kept when it was selected).
  doc->SetCurrentControl(hit && hit->selected ? hit : nullptr);
  m_pressed = hit && hit->selected ? hit : nullptr;
  m_pressPoint = point;
  m_dragging = false;
  m_offset = CPoint(0, 0);
  if (m_pressed) SetCapture();
  Redraw();
}

void CDialogEditView::OnMouseMove(UINT, CPoint point) {
  if (m_band && GetCapture() == this) {
    HDC dc = ::GetDC(m_hFrame);
    if (!m_bandRect.IsRectEmpty()) ::DrawFocusRect(dc, &m_bandRect);
    m_bandRect = CRect(m_bandStart, ToFrame(point));
    m_bandRect.NormalizeRect();
    ::DrawFocusRect(dc, &m_bandRect);
    ::ReleaseDC(m_hFrame, dc);
    return;
  }
  if (!m_pressed || GetCapture() != this) return;
  CPoint d = point - m_pressPoint;
  if (!m_dragging && !pm::CDialogDoc::StartsDrag(d.x, d.y)) return;
  m_dragging = true;
  if (m_sizing >= 0) {
    // The handle's edges follow the pointer, snapped to the grid; a control keeps at least one
    // dialog unit each way.
    CPoint du = ToDialogUnits(ToFrame(point));
    int x = du.x, y = du.y;
    Doc()->Model().SnapPoint(x, y);
    pm::DlgRect r = m_pressed->GetRect();
    const int h = m_sizing;  // 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left
    if (h == 0 || h == 6 || h == 7) r.left = std::min(x, r.right - 1);
    if (h == 2 || h == 3 || h == 4) r.right = std::max(x, r.left + 1);
    if (h == 0 || h == 1 || h == 2) r.top = std::min(y, r.bottom - 1);
    if (h == 4 || h == 5 || h == 6) r.bottom = std::max(y, r.top + 1);
    m_sized = r;
    if (m_pressed->IsDialog()) {
      // The dialog's window grows or shrinks with its client area.
      RECT outer, inner;
      ::GetWindowRect(m_hFrame, &outer);
      ::GetClientRect(m_hFrame, &inner);
      CRect p = ToPixels({0, 0, r.width(), r.height()});
      ::SetWindowPos(m_hFrame, nullptr, 0, 0, p.Width() + (outer.right - outer.left) - inner.right,
                     p.Height() + (outer.bottom - outer.top) - inner.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Invalidate();
      return;
    }
    for (auto& [wnd, item] : m_live) {
      if (item != m_pressed) continue;
      CRect p = ToPixels(r);
      ::MoveWindow(wnd, p.left, p.top, p.Width(), p.Height(), TRUE);
    }
    return;
  }
  // The selected controls go on an OLE drag: a drop in this window moves them (Control copies),
  // one in another dialog's window copies or moves them there.
  StartDrag();
}

void CDialogEditView::StartDrag() {
  CDialogEditorDoc* doc = Doc();
  const CPoint press = m_pressPoint;
  if (GetCapture() == this) ReleaseCapture();
  m_pressed = nullptr;
  m_dragging = false;
  pm::CDialogDoc& model = doc->Model();
  const CPoint start = ToDialogUnits(ToFrame(press));
  std::vector<uint8_t> bytes = model.SerializeControls(model.SelectedControls(), start.x, start.y);
  if (bytes.empty()) return;  // the message has been shown
  auto* source = new pm::CDialogDataSource();
  if (!source->SetBytes(bytes)) {
    source->Release();
    return;
  }
  IDropSource* dropSource = pf::com::NewDefaultDropSource();
  m_dragHere = true;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = ::DoDragDrop(static_cast<IDataObject*>(source), dropSource,
                                  DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  dropSource->Release();
  source->Release();
  // Moved into another dialog: the controls leave this one, as one undoable "Delete".
  if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && m_dragHere && !model.SelectedControls().empty()) {
    (new CCutAction(doc, "Delete"))->Do();
    model.DeleteSelection();
    doc->Changed();
  }
  m_dragHere = false;
}

namespace {

// The drag-data interface of a data object, referenced, or null.
pm::RE_IDialogDragData* DragDataOf(COleDataObject* data) {
  LPDATAOBJECT object = data ? data->GetIDataObject(FALSE) : nullptr;
  void* found = nullptr;
  if (!object || FAILED(object->QueryInterface(pm::IID_RE_IDialogDragData, &found))) return nullptr;
  return static_cast<pm::RE_IDialogDragData*>(found);
}

// The controls' stream of a drag, or nothing for a new-control request or no drag data.
bool DraggedControls(COleDataObject* data, std::vector<uint8_t>& bytes) {
  pm::RE_IDialogDragData* drag = DragDataOf(data);
  if (!drag) return false;
  IStream* stream = drag->IsControlList() ? drag->GetStream() : nullptr;
  bytes.clear();
  if (stream) {
    STATSTG st{};
    stream->Stat(&st, STATFLAG_NONAME);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    bytes.resize(static_cast<size_t>(st.cbSize.QuadPart));
    ULONG got = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    bytes.resize(got);
  }
  drag->Release();
  return stream != nullptr;
}

}  // namespace

bool CDialogEditView::DragOffset(const std::vector<uint8_t>& stream, CPoint point, CPoint& offset,
                                 std::vector<pm::DlgRect>* rects) {
  if (!m_hFrame || !m_font) return false;
  int sx = 0, sy = 0;
  std::vector<pm::DlgRect> dragged;
  if (!Doc()->Model().ReadDragStream(stream, sx, sy, dragged) || dragged.empty()) return false;
  pm::DlgRect box = dragged[0];
  for (const pm::DlgRect& r : dragged) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
  }
  const CPoint at = ToDialogUnits(ToFrame(point));
  int x = box.left + at.x - sx, y = box.top + at.y - sy;
  pm::CDialogDoc& model = Doc()->Model();
  if (model.snapToGrid) model.SnapPoint(x, y);
  offset = CPoint(x - box.left, y - box.top);
  if (rects) *rects = std::move(dragged);
  return true;
}

void CDialogEditView::DrawDragFeedback() {
  if (!m_hFrame) return;
  HDC dc = ::GetDC(m_hFrame);
  for (const CRect& r : m_feedback) ::DrawFocusRect(dc, &r);
  ::ReleaseDC(m_hFrame, dc);
}

bool CDialogEditView::NewControlAt(COleDataObject* data, CPoint point, UINT& tool, pm::DlgRect& rect) const {
  pm::RE_IDialogDragData* drag = DragDataOf(data);
  if (!drag) return false;
  SIZE size{};
  BOOL inPixels = FALSE;
  const bool isNew = drag->GetNewControl(&tool, &size, &inPixels) == S_OK;
  drag->Release();
  if (!isNew || !m_hFrame || !m_font) return false;
  // The control's corner at the pointer, on the grid when snapping is on, else on whole dialog
  // units; it takes its kind's size there, as a click with the tool gives it.
  CPoint at = ToDialogUnits(ToFrame(point));
  int x = at.x, y = at.y;
  Doc()->Model().SnapPoint(x, y);
  int cx = size.cx, cy = size.cy;
  if (inPixels) PixelsToDialogUnits(cx, cy);
  rect = {x, y, x + std::max<int>(cx, 1), y + std::max<int>(cy, 1)};
  return true;
}

DROPEFFECT CDialogEditView::DragControlsOver(COleDataObject* data, DWORD keys, CPoint point) {
  std::vector<uint8_t> bytes;
  CPoint offset;
  std::vector<pm::DlgRect> rects;
  UINT tool = 0;
  pm::DlgRect placed;
  if (NewControlAt(data, point, tool, placed)) {
    // A new control from the palette: its rectangle where it would land.
    offset = CPoint(placed.left, placed.top);
    if (m_feedbackEffect != DROPEFFECT_NONE && offset == m_feedbackOffset) return m_feedbackEffect;
    DrawDragFeedback();
    m_feedback.assign(1, ToPixels(placed));
    DrawDragFeedback();
    m_feedbackOffset = offset;
    return m_feedbackEffect = DROPEFFECT_COPY;
  }
  if (!DraggedControls(data, bytes) || !DragOffset(bytes, point, offset, &rects)) {
    DragControlsLeave();
    return DROPEFFECT_NONE;
  }
  const DROPEFFECT effect = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (m_feedbackEffect != DROPEFFECT_NONE && offset == m_feedbackOffset) return m_feedbackEffect = effect;
  DrawDragFeedback();  // erases what was drawn
  m_feedback.clear();
  for (const pm::DlgRect& r : rects) m_feedback.push_back(ToPixels({r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y}));
  DrawDragFeedback();
  m_feedbackOffset = offset;
  return m_feedbackEffect = effect;
}

void CDialogEditView::DragControlsLeave() {
  DrawDragFeedback();
  m_feedback.clear();
  m_feedbackEffect = DROPEFFECT_NONE;
}

BOOL CDialogEditView::DropControls(COleDataObject* data, DROPEFFECT effect, CPoint point) {
  DragControlsLeave();
  UINT tool = 0;
  pm::DlgRect placed;
  if (NewControlAt(data, point, tool, placed)) {
    // A tool from the palette: a control of its kind where it was let go.
    const BOOL made = Doc()->DropNewControl(tool, placed.left, placed.top);
    SetFocus();
    return made;
  }
  std::vector<uint8_t> bytes;
  CPoint offset;
  if (!DraggedControls(data, bytes) || !DragOffset(bytes, point, offset, nullptr)) return FALSE;
  CDialogEditorDoc* doc = Doc();
  pm::CDialogDoc& model = doc->Model();
  BOOL ok = TRUE;
  if (effect == DROPEFFECT_MOVE && m_dragHere) {
    // Moved inside this dialog: the selection by the offset, nothing recorded when it is none.
    std::vector<std::pair<pm::CDialogItem*, pm::DlgRect>> moves;
    for (pm::CDialogItem* c : model.items().Controls()) {
      if (!c->selected) continue;
      const pm::DlgRect& r = c->GetRect();
      moves.push_back({c, {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y}});
    }
    if (!doc->MoveControls(moves)) BuildLive();
  } else {
    // Copies where the controls were dropped, the only selection, one undoable "Drop create".
    for (const auto& item : model.items().items()) item->selected = false;
    std::vector<pm::CDialogItem*> added;
    ok = model.PasteControls(bytes, &added, offset.x, offset.y) && !added.empty();
    for (pm::CDialogItem* c : added) c->selected = true;
    if (!added.empty()) (new CCreateAction(doc, "Drop create"))->Do();
    doc->Changed();
  }
  m_dragHere = false;
  SetFocus();
  return ok;
}

DROPEFFECT CDialogDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
  return view->DragControlsOver(data, keys, point);
}
DROPEFFECT CDialogDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
  return view->DragControlsOver(data, keys, point);
}
void CDialogDropTarget::OnDragLeave(CWnd*) { view->DragControlsLeave(); }
BOOL CDialogDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) {
  return view->DropControls(data, effect, point);
}

// ---- The palette ----

BEGIN_MESSAGE_MAP(CDialogPalette, RE_CPaletteBar)
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// The palette's busy count for as long as one of its mouse handlers runs.
struct PaletteBusy {
  int& count;
  explicit PaletteBusy(int& c) : count(c) { ++count; }
  ~PaletteBusy() { --count; }
  PaletteBusy(const PaletteBusy&) = delete;
  PaletteBusy& operator=(const PaletteBusy&) = delete;
};

}  // namespace

int CDialogPalette::OnCreate(LPCREATESTRUCT lpcs) {
  if (RE_CPaletteBar::OnCreate(lpcs) == -1) return -1;
  SetWindowText("CDialogPalette");
  return 0;
}

void CDialogPalette::SetStandardButtons() { SetButtons(paneler::kPaletteCommands, 12, 2); }

void CDialogPalette::AddTemplateButtons(pm::CControlTemplate* const* templates, int count, UINT firstCommandId) {
  if (!templates || count <= 0 || !m_hWnd) return;
  const int before = GetCount(), total = before + count;
  // A strip of one 16 x 15 cell per button: the buttons' images so far, then the custom
  // controls' image in each new cell.
  CClientDC screen(nullptr);
  CDC strip, image;
  CBitmap cells, custom;
  if (!strip.CreateCompatibleDC(&screen) || !image.CreateCompatibleDC(&screen) ||
      !cells.CreateCompatibleBitmap(&screen, 16 * total, 15))
    return;
  CBitmap* oldStrip = strip.SelectObject(&cells);
  strip.FillSolidRect(0, 0, 16 * total, 15, RGB(192, 192, 192));
  if (m_hBitmap) {
    HGDIOBJ old = ::SelectObject(image.GetSafeHdc(), m_hBitmap);
    strip.BitBlt(0, 0, 16 * before, 15, &image, 0, 0, SRCCOPY);
    ::SelectObject(image.GetSafeHdc(), old);
  }
  const BOOL drawn = LoadCustomPaletteImage(custom);
  CBitmap* oldImage = drawn ? image.SelectObject(&custom) : nullptr;
  for (int i = 0; i < count; ++i) {
    m_ids.push_back(firstCommandId + static_cast<UINT>(i));
    if (drawn && templates[i]) strip.BitBlt(16 * (before + i), 0, 16, 15, &image, 0, 0, SRCCOPY);
  }
  if (oldImage) image.SelectObject(oldImage);
  strip.SelectObject(oldStrip);
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = static_cast<HBITMAP>(cells.Detach());
  Resize(GetCount());
}

UINT CDialogPalette::GetButtonID(int index) const {
  return index >= 0 && index < GetCount() ? m_ids[static_cast<size_t>(index)] : 0;
}

void CDialogPalette::OnLButtonDown(UINT nFlags, CPoint point) {
  PaletteBusy busy(m_nBusy);
  RE_CPaletteBar::OnLButtonDown(nFlags, point);
  const UINT id = m_bDragging ? 0 : GetButtonID(m_nPressed);
  if (id == 0 || id == kToolSelect) return;
  // The tool becomes the current one as a click makes it, then the button still held drags a
  // control of its kind; one dropped brings back the selection tool. Let go anywhere else, the
  // tool stays for a click in the dialog. A custom control's type is chosen first in its own
  // dialog, which takes the press: its control is placed by the next click in the dialog.
  RE_CPaletteBar::OnLButtonUp(nFlags, point);
  if (id > kToolLast) return;
  if (m_pDoc->StartPaletteDrag() != DROPEFFECT_NONE && m_pOwnerWnd && m_pOwnerWnd->m_hWnd)
    m_pOwnerWnd->PostMessage(WM_COMMAND, kToolSelect);
}

void CDialogPalette::OnRButtonDown(UINT, CPoint point) {
  PaletteBusy busy(m_nBusy);
  // Only a custom control's button has a menu: its control types.
  const int hit = HitTest(point.x, point.y);
  const UINT id = GetButtonID(hit);
  pm::CControlTemplate* tmpl = id > kToolLast ? pm::CustomTemplateForTool(static_cast<int>(id)) : nullptr;
  if (!tmpl || !tmpl->customInfo()) return;
  // The button is pressed and its tool made current, then the menu shows where the press was.
  m_nPressed = hit;
  Invalidate();
  UpdateWindow();
  m_pDoc->UseTool(id);
  m_nPressed = -1;
  Invalidate();
  m_pTracked = tmpl;
  CPoint screen = point;
  ClientToScreen(&screen);
  if (TrackCustomTypeMenu(this, tmpl, screen.x, screen.y, kFirstTypeCommand)) {
    // The menu posts the chosen command: it is taken here, while the template is still the
    // tracked one.
    MSG msg;
    if (::PeekMessageA(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ::DispatchMessageA(&msg);
  }
  m_pTracked = nullptr;
}

BOOL CDialogPalette::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (m_pTracked && id >= kFirstTypeCommand && id <= kLastTypeCommand) {
    m_pTracked->SelectType(static_cast<int>(id - kFirstTypeCommand));
    return TRUE;
  }
  return RE_CPaletteBar::OnCommand(wParam, lParam);
}

// A double click: the element pressed first is the selection; its properties are shown and
// activated.
void CDialogEditView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  OnLButtonDown(nFlags, point);
  if (GetCapture() == this) ReleaseCapture();
  m_dragging = false;
  m_band = false;
  m_sizing = -1;
  m_pressed = nullptr;
  if (CDialogEditorDoc* doc = Doc()) doc->ShowProperties();
}

void CDialogEditView::OnLButtonUp(UINT, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  if (m_band) {
    // Every control the band touches is selected, the last in order the current one.
    m_band = false;
    CRect band(m_bandStart, ToFrame(point));
    band.NormalizeRect();
    m_bandRect.SetRectEmpty();
    Doc()->SetCurrentControl(nullptr);
    bool any = false;
    for (pm::CDialogItem* c : Doc()->Model().items().Controls()) {
      CRect r = ToPixels(c->GetRect()), common;
      c->selected = common.IntersectRect(&r, &band) != FALSE;
      any = any || c->selected;
    }
    // A band that touches no control selects the dialog.
    if (pm::CDialogItem* dialog = Doc()->Model().items().GetDialogItem()) dialog->selected = !any;
    Redraw();
    return;
  }
  pm::CDialogItem* pressed = m_pressed;
  m_pressed = nullptr;
  if (!pressed || !m_dragging) {
    m_sizing = -1;
    return;
  }
  m_dragging = false;
  std::vector<std::pair<pm::CDialogItem*, pm::DlgRect>> moves;
  if (m_sizing >= 0) {
    m_sizing = -1;
    moves.push_back({pressed, m_sized});
    if (!Doc()->MoveControls(moves, "Size")) BuildLive();
    return;
  }
  for (pm::CDialogItem* c : Doc()->Model().items().Controls()) {
    if (!c->selected) continue;
    const pm::DlgRect& r = c->GetRect();
    moves.push_back({c, {r.left + m_offset.x, r.top + m_offset.y, r.right + m_offset.x, r.bottom + m_offset.y}});
  }
  if (!Doc()->MoveControls(moves)) BuildLive();
}

void CDialogEditView::OnRButtonDown(UINT, CPoint point) {
  // The context menu of the control under the pointer: it joins the selection and becomes the
  // current control; the menu's commands are the document's.
  CDialogEditorDoc* doc = Doc();
  if (!doc || !m_hFrame || !m_font) return;
  pm::CDialogItem* hit = ControlAt(ToFrame(point));
  if (!hit) return;
  hit->selected = true;
  if (pm::CDialogItem* dialog = doc->Model().items().GetDialogItem()) dialog->selected = false;
  doc->SetCurrentControl(hit);
  Redraw();
  HMENU menu = ::LoadMenuA(AfxFindResourceHandle(MAKEINTRESOURCE(kContextMenu), RT_MENU), MAKEINTRESOURCE(kContextMenu));
  if (!menu) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void CDialogEditView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE && m_pressed) {
    // Escape during a drag puts the controls back.
    if (GetCapture() == this) ReleaseCapture();
    m_pressed = nullptr;
    m_dragging = false;
    m_sizing = -1;
    BuildLive();
    return;
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (nChar) {
    case VK_TAB:
      // Once per press: an auto-repeat moves nothing.
      if (!(nFlags & 0x4000)) Doc()->SelectNextInTabOrder(!shift);
      return;
    case VK_LEFT: Doc()->NudgeSelection(shift, -1, 0); return;
    case VK_RIGHT: Doc()->NudgeSelection(shift, 1, 0); return;
    case VK_UP: Doc()->NudgeSelection(shift, 0, -1); return;
    case VK_DOWN: Doc()->NudgeSelection(shift, 0, 1); return;
    case VK_RETURN: Doc()->ShowProperties(); return;
  }
  CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CDialogEditView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A character typed while one element is selected goes to the property window's focus field
  // (the caption).
  CDialogEditorDoc* doc = Doc();
  size_t selected = 0;
  if (doc)
    for (const auto& item : doc->Model().items().items()) selected += item->selected ? 1 : 0;
  if (doc && selected == 1 && nChar >= 32) {
    // Characters typed ahead, queued here before the first of them moved the focus to the field,
    // follow it there.
    HWND focus = ::GetFocus();
    if (focus && focus != m_hWnd && !::IsChild(m_hWnd, focus)) {
      ::SendMessageA(focus, WM_CHAR, nChar, 1);
      return;
    }
    if (RE_IPropertyWindow* window = doc->GetPropertyWindow()) {
      // The window comes forward so that the rest of the typing goes to the field.
      doc->ShowProperties();
      window->TypeChar(nChar);
    }
    return;
  }
  CView::OnChar(nChar, nRepCnt, nFlags);
}

void CDialogEditView::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Alt+Enter shows the property window too.
  if (nChar == VK_RETURN) {
    Doc()->ShowProperties();
    return;
  }
  CView::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

// ---- The descriptor ----

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  std::memcpy(&info->clsid, pm::kEditorClsid, sizeof info->clsid);
  info->nIDResource = pm::kDocumentTemplate;
  info->pDocClass = RUNTIME_CLASS(CDialogEditorDoc);
  info->pViewClass = RUNTIME_CLASS(CDialogEditView);
  info->nIDToolBarBitmap = pm::kToolBarBitmap;
  info->pToolBarIDs = pm::kToolBarCommands;
  info->nToolBarIDs = 26;
  info->nIDPaletteBitmap = pm::kPaletteBitmap;
  info->pPaletteIDs = pm::kPaletteCommands;
  info->nPaletteIDs = 21;
  info->nPaletteColumns = static_cast<int>(pm::kPaletteColumns);
  info->nIDOleEmbedding = pm::kMenu;
  info->nIDOleInPlace = pm::kMenu;
}
