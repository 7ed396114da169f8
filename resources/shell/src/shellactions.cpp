// The shell's undoable actions on the resource level of a document: creating and deleting a
// resource. An action keeps no pointer to its resource between steps; its undo stream holds the
// resource's key (its type and its index within the type) and its redo stream the symbol record
// and the resource's transfer data (memory flags, then the bytes).
#include "multidoc.h"

#include <pf/bytes.h>

#include "shell_res.h"

namespace atelier {

namespace {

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
  std::vector<uint8_t> out;
  uint8_t chunk[4096];
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

class CShellAction : public UR_CAction {
 public:
  CShellAction(CMultiDocument* doc, UINT nameId, CResourceItem* item)
      : UR_CAction(&doc->m_undoManager), m_nNameID(nameId), m_pDoc(doc), m_pItem(item) {}
  void GetDescription(CString& out) override { out.LoadString(m_nNameID); }

 protected:
  // The item's key into the undo stream (from its start).
  BOOL WriteKey() {
    std::vector<uint8_t> key;
    if (!m_pDoc->SaveItem(m_pItem, key)) return FALSE;
    Rewind(m_pUndoStream);
    return WriteAll(m_pUndoStream, key);
  }
  CResourceItem* ReadKey() {
    std::vector<uint8_t> key = StreamBytes(m_pUndoStream);
    return m_pDoc->LoadItem(key);
  }
  // The symbol record and the transfer data into the redo stream (from its start).
  BOOL WriteResource(CResourceItem* item) {
    ULARGE_INTEGER zero{};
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
    Rewind(m_pRedoStream);
    RE_IResourceIDDictionary* dictionary = m_pDoc->GetIDDictionary();
    RE_IResourceID* id = dictionary ? dictionary->ReadIDInfo(m_pRedoStream) : nullptr;
    if (!id) return FALSE;
    std::vector<uint8_t> data = Rest(m_pRedoStream);
    return m_pDoc->ImportResource(StreamBytes(m_pUndoStream), id, data) != nullptr;
  }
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
    if (!item || !WriteResource(item)) return FALSE;
    m_pDoc->UndoCreate(item);
    return TRUE;
  }
  BOOL OnRedo() override { return MakeAgain(); }
};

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

}  // namespace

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

CResourceItem* CMultiDocument::LoadItem(const std::vector<uint8_t>& key) {
  pf::ByteReader in(key);
  RU_CNameOrOrdinal typeValue;
  if (!typeValue.Read(in, true)) return nullptr;
  const uint32_t index = in.U32();
  CResourceType* type = in.ok() ? m_types.FindByType(typeValue) : nullptr;
  if (!type || index >= type->Items().size()) return nullptr;
  return type->Items()[index];
}

BOOL CMultiDocument::SaveTransferData(CResourceItem* item, std::vector<uint8_t>& out) const {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return FALSE;
  const HRESULT hr = item->SaveResData(stream);
  std::vector<uint8_t> bytes = SUCCEEDED(hr) ? StreamBytes(stream) : std::vector<uint8_t>();
  stream->Release();
  if (FAILED(hr)) return FALSE;
  pf::ByteWriter w(out);
  w.U16(item->GetMemoryFlags());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return TRUE;
}

CResourceItem* CMultiDocument::ImportResource(const std::vector<uint8_t>& key, RE_IResourceID* id,
                                              const std::vector<uint8_t>& data) {
  pf::ByteReader in(key);
  RU_CNameOrOrdinal typeValue;
  if (!typeValue.Read(in, true)) return nullptr;
  const uint32_t index = in.U32();
  if (!in.ok() || data.size() < 2) return nullptr;
  CResourceType* type = m_types.TypeFor(typeValue);
  CResourceItem* item = type->CreateItem(this);
  if (!item->HasEditor()) {
    item->Delete();
    return nullptr;
  }
  type->PlaceItemAt(item, index);
  item->SetIDDictionary(m_pIDDictionary);
  item->SetResourceID(id);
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

void CMultiDocument::RecordCreate(CResourceItem* item, UINT nameId) {
  auto* action = new CCreateItemAction(this, nameId, item);
  action->Do();
}

BOOL CMultiDocument::RecordDelete(CResourceItem* item, UINT nameId) {
  auto* action = new CDeleteItemAction(this, nameId, item);
  return action->Do();
}

void CMultiDocument::OnEditUndo() { m_undoManager.UndoActions(1); }
void CMultiDocument::OnEditRedo() { m_undoManager.RedoActions(1); }
void CMultiDocument::OnUpdateEditUndo(CCmdUI* pCmdUI) { m_undoManager.OnUpdateUndo(pCmdUI, IDS_SHELL_UNDO_FORMAT); }
void CMultiDocument::OnUpdateEditRedo(CCmdUI* pCmdUI) { m_undoManager.OnUpdateRedo(pCmdUI, IDS_SHELL_REDO_FORMAT); }

}  // namespace atelier
