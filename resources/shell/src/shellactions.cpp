// The shell's undoable actions on the resource level of a document: creating and deleting a
// resource. An action keeps no pointer to its resource between steps; its undo stream holds the
// resource's key (its type and its index within the type) and its redo stream the symbol record
// and the resource's transfer data (memory flags, then the bytes).
#include "multidoc.h"

#include <pf/bytes.h>

#include "shell_res.h"
#include "sundries/clipboard.h"

namespace atelier {

namespace {

// Succeeds without touching the stream when there is nothing to write. Otherwise a short write
// counts as a failure too: if 10 bytes are given and the stream takes 6, wrote is 6 and the result
// is false.
bool WriteAll(IStream* stream, const std::vector<uint8_t>& bytes) {
  ULONG wrote = 0;
  return bytes.empty() || (SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &wrote)) && wrote == bytes.size());
}

void Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Everything from the stream's current place to its end.
std::vector<uint8_t> Rest(IStream* stream) {
  // Gathers the stream in pieces of up to 4096 bytes: 5000 remaining bytes arrive as 4096, then
  // 904, and the next read of 0 ends the loop. A failed read ends it the same way, so callers get
  // what was read so far and no error.
  std::vector<uint8_t> out;
  uint8_t chunk[4096];
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

// Common part of the undoable steps. The item pointer serves OnDo alone, and the derived classes
// clear it there, because undo and redo remove the resource and create a new object for it. Later
// steps find the resource again through the key in the undo stream.
class CShellAction : public UR_CAction {
 public:
  CShellAction(CMultiDocument* doc, UINT nameId, CResourceItem* item)
      : UR_CAction(&doc->m_undoManager), m_nNameID(nameId), m_pDoc(doc), m_pItem(item) {}
  void GetDescription(CString& out) override { out.LoadString(m_nNameID); }

 protected:
  // The item's key into the undo stream (from its start).
  BOOL WriteKey() {
    std::vector<uint8_t> key;
    // The key contains the item's index in its type's list, so this has to run while the item is
    // still in that list; SaveItem fails otherwise.
    if (!m_pDoc->SaveItem(m_pItem, key)) return FALSE;
    Rewind(m_pUndoStream);
    // The stream's position is left just behind the key. CSetMemAttribAction relies on that when
    // it appends the two bytes of the flags.
    return WriteAll(m_pUndoStream, key);
  }
  CResourceItem* ReadKey() {
    std::vector<uint8_t> key = StreamBytes(m_pUndoStream);
    return m_pDoc->LoadItem(key);
  }
  // The symbol record and the transfer data into the redo stream (from its start).
  BOOL WriteResource(CResourceItem* item) {
    ULARGE_INTEGER zero{};
    // The stream is emptied first because MakeAgain takes everything behind the symbol record as
    // resource data. Bytes left from an earlier, longer record would otherwise end up in the
    // resource.
    m_pRedoStream->SetSize(zero);
    Rewind(m_pRedoStream);
    RE_IResourceID* id = item->GetResourceID();
    if (!id || FAILED(id->WriteIDInfo(m_pRedoStream))) return FALSE;
    std::vector<uint8_t> data;
    if (!m_pDoc->SaveTransferData(item, data)) return FALSE;
    return WriteAll(m_pRedoStream, data);
  }
  // The resource made again at its key's place with its symbol and data.
  BOOL MakeAgain() {
    // WriteResource leaves the position at the end of what it wrote, so reading has to start over
    // from the beginning.
    Rewind(m_pRedoStream);
    RE_IResourceIDDictionary* dictionary = m_pDoc->GetIDDictionary();
    RE_IResourceID* id = dictionary ? dictionary->ReadIDInfo(m_pRedoStream) : nullptr;
    if (!id) return FALSE;
    // ReadIDInfo has consumed the symbol record, so the rest of the stream is the transfer data.
    // The two reads must stay in the order in which WriteResource wrote them.
    std::vector<uint8_t> data = Rest(m_pRedoStream);
    return m_pDoc->ImportResource(StreamBytes(m_pUndoStream), id, data) != nullptr;
  }
  // Takes the resource out again by its key and leaves the redo stream as it is, so that the next
  // undo can still build the resource from it.
  BOOL Remove() {
    CResourceItem* item = ReadKey();
    if (!item) return FALSE;
    m_pDoc->UndoCreate(item);
    return TRUE;
  }

  UINT m_nNameID;
  CMultiDocument* m_pDoc;
  CResourceItem* m_pItem;
};

// Records a resource that already exists. Doing it stores only the key; the contents are saved at
// undo, so a redo brings the resource back as it was when the creation was undone.
class CCreateItemAction final : public CShellAction {
 public:
  using CShellAction::CShellAction;
  BOOL OnDo() override {
    if (!OpenStateStorage() || !WriteKey()) return FALSE;
    m_pItem = nullptr;
    return TRUE;
  }
  BOOL OnUndo() override {
    CResourceItem* item = ReadKey();
    // The contents have to be saved before UndoCreate takes the resource away. If saving fails,
    // the resource stays in the document.
    if (!item || !WriteResource(item)) return FALSE;
    m_pDoc->UndoCreate(item);
    return TRUE;
  }
  BOOL OnRedo() override { return MakeAgain(); }
};

// Saves the key and the contents while the resource is still in the document. OnDo removes nothing
// itself; only a redo does, through Remove.
class CDeleteItemAction final : public CShellAction {
 public:
  using CShellAction::CShellAction;
  BOOL OnDo() override {
    if (!OpenStateStorage() || !WriteKey() || !WriteResource(m_pItem)) return FALSE;
    m_pItem = nullptr;
    return TRUE;
  }
  BOOL OnUndo() override { return MakeAgain(); }
  BOOL OnRedo() override { return Remove(); }
};

// The memory flags: the undo stream holds the key and the other value, swapped at each step.
class CSetMemAttribAction final : public CShellAction {
 public:
  using CShellAction::CShellAction;
  BOOL OnDo() override {
    if (!OpenStateStorage() || !WriteKey()) return FALSE;
    // ChangeMemoryFlags sets the new flags after Do has returned, so these are still the old ones.
    // They are stored low byte first: 0x1030 becomes 0x30, 0x10.
    const WORD flags = m_pItem->GetMemoryFlags();
    const uint8_t bytes[2] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
    if (!WriteAll(m_pUndoStream, std::vector<uint8_t>(bytes, bytes + 2))) return FALSE;
    m_pItem = nullptr;
    return TRUE;
  }
  BOOL OnUndo() override { return Swap(); }
  BOOL OnRedo() override { return Swap(); }

 private:
  // Undo and redo are the same exchange. With 0x0030 stored and 0x1030 in the item, one call puts
  // 0x0030 into the item and 0x1030 into the stream, and the next call turns that round.
  BOOL Swap() {
    std::vector<uint8_t> state = StreamBytes(m_pUndoStream);
    if (state.size() < 2) return FALSE;
    const WORD stored = static_cast<WORD>(state[state.size() - 2] | (state[state.size() - 1] << 8));
    // What remains after the two flag bytes are cut off is the bare key that LoadItem expects. The
    // item's present flags are appended to it below.
    state.resize(state.size() - 2);
    CResourceItem* item = m_pDoc->LoadItem(state);
    if (!item) return FALSE;
    const WORD current = item->GetMemoryFlags();
    item->SetMemoryFlags(stored);
    state.push_back(static_cast<uint8_t>(current));
    state.push_back(static_cast<uint8_t>(current >> 8));
    if (!SetStreamBytes(m_pUndoStream, state.data(), state.size())) return FALSE;
    item->RefreshProperties();
    m_pDoc->SetModifiedFlag(TRUE);
    return TRUE;
  }
};

}  // namespace

// The action must record the old flags before the new ones are set. If it can't, the item keeps
// its flags and the document isn't marked as modified.
void CMultiDocument::ChangeMemoryFlags(CResourceItem* item, WORD flags) {
  auto* action = new CSetMemAttribAction(this, IDS_ACTION_MEMORY_FLAGS, item);
  if (!action->Do()) return;
  item->SetMemoryFlags(flags);
  SetModifiedFlag(TRUE);
}

// Appends the type in its 32-bit form and then the item's index, the layout that LoadItem and
// ImportResource read. Fails for a null item, an item without a type, or one that is not in its
// type's list.
BOOL CMultiDocument::SaveItem(CResourceItem* item, std::vector<uint8_t>& out) const {
  CResourceType* type = item ? item->GetResourceType() : nullptr;
  if (!type) return FALSE;
  const auto& items = type->Items();
  size_t index = 0;
  while (index < items.size() && items[index] != item) ++index;
  if (index == items.size()) return FALSE;
  pf::ByteWriter w(out);
  type->GetType().Write(w, true);
  w.U32(static_cast<uint32_t>(index));
  return TRUE;
}

// Finds whichever item now stands at the key's place. The index is a position and not an identity,
// so a key fits only while the list is ordered as it was when the key was written.
CResourceItem* CMultiDocument::LoadItem(const std::vector<uint8_t>& key) {
  pf::ByteReader in(key);
  RU_CNameOrOrdinal typeValue;
  if (!typeValue.Read(in, true)) return nullptr;
  const uint32_t index = in.U32();
  // The reader is asked for its state after both parts are read, so a key that is cut short finds
  // nothing. FindByType only looks; ImportResource uses TypeFor instead.
  CResourceType* type = in.ok() ? m_types.FindByType(typeValue) : nullptr;
  if (!type || index >= type->Items().size()) return nullptr;
  return type->Items()[index];
}

BOOL CMultiDocument::SaveTransferData(CResourceItem* item, std::vector<uint8_t>& out) const {
  IStream* stream = nullptr;
  // With TRUE the memory belongs to the stream and goes with its last Release, so the bytes are
  // copied out before that.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return FALSE;
  const HRESULT hr = item->SaveResData(stream);
  std::vector<uint8_t> bytes = SUCCEEDED(hr) ? StreamBytes(stream) : std::vector<uint8_t>();
  stream->Release();
  if (FAILED(hr)) return FALSE;
  pf::ByteWriter w(out);
  // The flags take the first two bytes; ImportResource reads them back from there, low byte first.
  // Nothing is added to the output when saving the item fails.
  w.U16(item->GetMemoryFlags());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return TRUE;
}

// Builds a resource from a key, a symbol and transfer data. Undoing a deletion, redoing a creation
// and pasting all end here. It records no undo step itself; CreateFromTransferStream does that for
// a paste.
CResourceItem* CMultiDocument::ImportResource(const std::vector<uint8_t>& key, RE_IResourceID* id,
                                              const std::vector<uint8_t>& data) {
  pf::ByteReader in(key);
  RU_CNameOrOrdinal typeValue;
  if (!typeValue.Read(in, true)) return nullptr;
  const uint32_t index = in.U32();
  // The data must hold at least the two bytes of the flags. Exactly two is accepted and loads a
  // resource from zero bytes.
  if (!in.ok() || data.size() < 2) return nullptr;
  CResourceType* type = m_types.TypeFor(typeValue);
  CResourceItem* item = type->CreateItem(this);
  if (!item->HasEditor()) {
    item->Delete();
    return nullptr;
  }
  // The index from the key restores the old place in the list. A paste passes 0xFFFFFFFF to land
  // after the others.
  type->PlaceItemAt(item, index);
  item->SetIDDictionary(m_pIDDictionary);
  item->SetResourceID(id);
  // In a script document the new item belongs to the main script but has no text there yet, hence
  // the unknown position.
  if (m_nFileKind == kKindScript) {
    item->SetSourceFile(m_pMainScript);
    item->SetSourcePosition(kUnknownPosition, kUnknownPosition);
  }
  const WORD flags = static_cast<WORD>(data[0] | (data[1] << 8));
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    item->Delete();
    return nullptr;
  }
  SetStreamBytes(stream, data.data() + 2, data.size() - 2);
  const HRESULT hr = item->LoadResData(stream, static_cast<DWORD>(data.size() - 2), nullptr);
  stream->Release();
  if (FAILED(hr)) {
    item->Delete();
    return nullptr;
  }
  item->SetMemoryFlags(flags);
  item->SetModified(TRUE);
  SetModifiedFlag(TRUE);
  UpdateAllViews(nullptr);
  if (CBrowserView* browser = GetBrowserView()) browser->SelectItem(item);
  return item;
}

void CMultiDocument::UndoCreate(CResourceItem* item) { RemoveResource(item); }

// Call this once the item is in its type's list, since the key needs its index. The result is not
// passed on: a creation that can't be recorded still stands.
void CMultiDocument::RecordCreate(CResourceItem* item, UINT nameId) {
  auto* action = new CCreateItemAction(this, nameId, item);
  action->Do();
}

// Call this before the resource is removed. The result tells the caller whether the deletion can
// be undone.
BOOL CMultiDocument::RecordDelete(CResourceItem* item, UINT nameId) {
  auto* action = new CDeleteItemAction(this, nameId, item);
  return action->Do();
}

void CMultiDocument::OnEditUndo() { m_undoManager.UndoActions(1); }
void CMultiDocument::OnEditRedo() { m_undoManager.RedoActions(1); }
void CMultiDocument::OnUpdateEditUndo(CCmdUI* pCmdUI) { m_undoManager.OnUpdateUndo(pCmdUI, IDS_SHELL_UNDO_FORMAT); }
void CMultiDocument::OnUpdateEditRedo(CCmdUI* pCmdUI) { m_undoManager.OnUpdateRedo(pCmdUI, IDS_SHELL_REDO_FORMAT); }

}  // namespace atelier

// ---- Transfer between documents ----

namespace atelier {

namespace {
// The tag of a whole resource on the private clipboard (the editors tag their selections with
// their own class identifiers).
const CLSID kResourceTransfer = {0x5f0c2d41, 0x7a3e, 0x4b19, {0x9d, 0x21, 0x6e, 0x43, 0x0b, 0x8a, 0x5c, 0x17}};
}  // namespace

// The clipboard block is the transfer stream: the symbol record, the type (32-bit
// name-or-ordinal), the transfer data.
BOOL CMultiDocument::WriteTransferStream(CResourceItem* item, IStream* stream) {
  RE_IResourceID* id = item ? item->GetResourceID() : nullptr;
  if (!id || !stream) return FALSE;
  if (FAILED(id->WriteIDInfo(stream))) return FALSE;
  std::vector<uint8_t> rest;
  pf::ByteWriter w(rest);
  item->GetResourceType()->GetType().Write(w, true);
  std::vector<uint8_t> data;
  if (!SaveTransferData(item, data)) return FALSE;
  rest.insert(rest.end(), data.begin(), data.end());
  return WriteAll(stream, rest);
}

CResourceItem* CMultiDocument::CreateFromTransferStream(IStream* stream, UINT nameId) {
  if (!m_pIDDictionary || !stream) return nullptr;
  RE_IDINFO info{};
  RE_InitIDInfo(&info);
  if (FAILED(RE_ReadIDInfo(stream, &info))) return nullptr;
  // Its symbol, or a new one beside it when this document has that name or number already.
  RE_IResourceID* id = m_pIDDictionary->CreateUniqueFromInfo(&info, 1, nullptr);
  RE_FreeIDInfo(&info);
  if (!id) return nullptr;
  std::vector<uint8_t> rest = Rest(stream);
  pf::ByteReader in(rest);
  RU_CNameOrOrdinal type;
  if (!type.Read(in, true)) return nullptr;
  // The number of bytes the type took: with 20 bytes in all and 12 remaining it is 8, and the
  // transfer data starts at offset 8.
  const size_t used = rest.size() - in.remaining();
  std::vector<uint8_t> key;
  pf::ByteWriter w(key);
  type.Write(w, true);
  w.U32(0xFFFFFFFFu);  // after the type's others
  CResourceItem* item = ImportResource(key, id, std::vector<uint8_t>(rest.begin() + static_cast<std::ptrdiff_t>(used), rest.end()));
  // Recorded only after the import, so that the key holds the index the item really got and not
  // the 0xFFFFFFFF passed in. A redo then puts it back at that same place.
  if (item) RecordCreate(item, nameId);
  return item;
}

BOOL CMultiDocument::CopyResource(CResourceItem* item) {
  COleStreamFile file;
  if (!file.CreateMemoryStream()) return FALSE;
  if (!WriteTransferStream(item, file.GetStream())) return FALSE;
  file.SeekToBegin();
  return RU_CopyToClipboard(AfxGetMainWnd(), file, kResourceTransfer);
}

BOOL CMultiDocument::ClipboardHasResource() const { return RU_ClipboardHasData(AfxGetMainWnd(), kResourceTransfer); }

CResourceItem* CMultiDocument::PasteResource() {
  if (!m_pIDDictionary || !ClipboardHasResource()) return nullptr;
  COleStreamFile file;
  if (!RU_PasteFromClipboard(AfxGetMainWnd(), file)) return nullptr;
  return CreateFromTransferStream(file.GetStream(), IDS_ACTION_PASTE);
}

void CMultiDocument::OnEditCopy() {
  CBrowserView* browser = GetBrowserView();
  CResourceItem* item = browser ? browser->GetSelectedItem() : nullptr;
  if (item && !CopyResource(item)) AfxMessageBox(IDS_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CMultiDocument::OnEditCut() {
  CBrowserView* browser = GetBrowserView();
  CResourceItem* item = browser ? browser->GetSelectedItem() : nullptr;
  if (!item || !CanModify()) return;
  // The resource is deleted only once its copy is on the clipboard; a failed copy leaves the
  // document unchanged.
  if (!CopyResource(item)) {
    AfxMessageBox(IDS_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  DeleteResource(item);
}

void CMultiDocument::OnEditPaste() {
  if (!CanModify()) {
    AfxMessageBox(IDS_READ_ONLY_CREATE, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!PasteResource()) AfxMessageBox(IDS_PASTE_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CMultiDocument::OnUpdateEditCopy(CCmdUI* pCmdUI) {
  CBrowserView* browser = GetBrowserView();
  pCmdUI->Enable(browser && browser->GetSelectedItem() != nullptr);
}

void CMultiDocument::OnUpdateEditCut(CCmdUI* pCmdUI) {
  CBrowserView* browser = GetBrowserView();
  pCmdUI->Enable(CanModify() && browser && browser->GetSelectedItem() != nullptr);
}

// Looks at the clipboard alone. A document that can't be modified is refused in OnEditPaste, with
// a message.
void CMultiDocument::OnUpdateEditPaste(CCmdUI* pCmdUI) { pCmdUI->Enable(ClipboardHasResource()); }

void CMultiDocument::OnEditResourceIDs() {
  if (m_pIDDictionary == nullptr) return;
  CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow();
  // A half-typed ID that does not parse keeps the user in the field (the window said why).
  if (properties != nullptr && !properties->ValidateIDField()) return;
  RE_IResourceID* initial = nullptr;
  if (RE_IPropertyObject* object = properties != nullptr ? properties->GetPropertyObject() : nullptr) {
    initial = object->GetResourceID();
    // A plain number has no symbol to start from, so the browser then opens without an initial
    // one.
    if (initial != nullptr && initial->GetKind() == RE_IDKIND_NUMBER) initial = nullptr;
  }
  m_pIDDictionary->Browse(initial);
  if (properties != nullptr) properties->RefreshIDField();
}

void CMultiDocument::OnUpdateEditResourceIDs(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nFileKind == kKindScript && m_pIDDictionary != nullptr);
}

}  // namespace atelier
