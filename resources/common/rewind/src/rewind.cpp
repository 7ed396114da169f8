// Actions, their state storage and the undo manager.
#include "rewind/rewind.h"

#include <appfw/exception.h>
#include <appfw/modulestate.h>
#include <appfw/app.h>

#include <pf/module.h>

#include <cstdio>
#include <new>
#include <string>

namespace {

// Runs actions, moves them between a manager's undo and redo lists, and keeps their saved state in
// nested storages. A successful Do passes the action to its manager, which owns it from then on;
// Undo and Redo shift it from the tail of one list to the tail of the other, so each tail is the
// next candidate. State lives in a shared in-memory root, with one storage per manager below it,
// one per action below that, and two streams in each. Storages are made on demand and torn down
// from the inside out, the last manager releasing the root.
constexpr DWORD kCreateMode = 0x1012;  // create, exclusive, read-write

// Process-wide state: the level limit and the shared root storage.
struct Shared {
  int levels = 20;
  ILockBytes* lockBytes = nullptr;
  IStorage* root = nullptr;
  // Raised in GetStorage and lowered in the manager's destructor or on a failed creation; reaching
  // 0 releases both the root and the lock bytes.
  int rootUsers = 0;  // managers holding a reference on the root
};
Shared& State() {
  static Shared shared;
  return shared;
}

std::u16string Wide(const char* text) {
  std::u16string out;
  // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
  // extended to 0xFFE9.
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}
// The pointer is valid while s lives. In calls such as W(Wide(name)) the temporary lasts until the
// full call has returned, but the result must not be stored.
const OLECHAR* W(const std::u16string& s) { return reinterpret_cast<const OLECHAR*>(s.c_str()); }

// The library's texts: the string table's when a module carries it, else the built-in one.
CString Text(UINT id) {
  CString text;
  if (text.LoadString(id)) return text;
  switch (id) {
    case IDS_UR_NOTHINGTOUNDO: return "Nothing to Undo";
    case IDS_UR_NOTHINGTOREDO: return "Nothing to Redo";
    case IDS_UR_DOFAILED:
      return "Failed to save undo information.  Possible causes include low available space in your temporary "
             "directory and/or low free memory.";
    case IDS_UR_UNDOFAILED: return "Failed to undo the action.  This is most likely a result of a low memory condition.";
    case IDS_UR_REDOFAILED: return "Failed to redo the action.  This is most likely a result of a low memory condition.";
    case IDS_UR_UNDOFORMAT: return "&Undo %1\tCtrl+Z";
    case IDS_UR_REDOFORMAT: return "&Redo %1\tCtrl+A";
    default: return "";
  }
}

// The wait cursor while an action works, through the application when there is one.
class Waiting {
 public:
  Waiting() : app_(AfxGetApp()) {
    if (app_ != nullptr) app_->BeginWaitCursor();
  }
  ~Waiting() {
    if (app_ != nullptr) app_->EndWaitCursor();
  }

 private:
  CWinApp* app_;
};

// Runs one of the action's steps; an exception counts as FALSE (`thrown` tells).
template <class Step>
BOOL Guarded(Step step, bool* thrown) {
  *thrown = false;
  // Framework exceptions and a failed allocation are turned into FALSE; other exception types pass
  // through to the caller.
  try {
    return step();
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  *thrown = true;
  return FALSE;
}

void DeleteAll(CPtrList& list) {
  while (!list.IsEmpty()) delete static_cast<UR_CAction*>(list.RemoveHead());
}

}  // namespace

// ---- Actions ----
IMPLEMENT_DYNAMIC(UR_CAction, CObject)

UR_CAction::UR_CAction(UR_CActionStateHolder* holder) : m_pHolder(holder) {}

// An action that never opened its storage has nothing to clean up. Otherwise its element is
// removed from the manager's storage by name, which works because the name comes from the address
// and that has not changed since creation.
UR_CAction::~UR_CAction() {
  if (m_pActionStorage == nullptr) return;
  ReleaseUndoStream();
  ReleaseRedoStream();
  if (m_pHolder != nullptr && m_pHolder->m_pStorage != nullptr) {
    CString name;
    GetStorageName(name);
    m_pHolder->m_pStorage->DestroyElement(W(Wide(name)));
  }
  m_pActionStorage->Release();
  m_pActionStorage = nullptr;
}

BOOL UR_CAction::OnDo() { return TRUE; }
BOOL UR_CAction::OnUndo() { return TRUE; }
BOOL UR_CAction::OnRedo() { return TRUE; }

void UR_CAction::GetStorageName(CString& out) const {
  char name[32];
  std::snprintf(name, sizeof name, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  out = name;
}

BOOL UR_CAction::Do() {
  BOOL done;
  bool thrown;
  {
    // The inner scope ends the wait cursor before a message box can appear.
    Waiting wait;
    // The thrown flag is not consulted here: FALSE and an exception both lead to the message and
    // the deletion.
    done = Guarded([this] { return OnDo(); }, &thrown);
  }
  if (done) {
    m_pHolder->AddAction(this);
    return TRUE;
  }
  AfxShowMessageBox(Text(IDS_UR_DOFAILED), MB_OK | MB_ICONEXCLAMATION);
  // The action must therefore have been made with new, and no member may be touched after this.
  delete this;
  return FALSE;
}

namespace {
// Undo and Redo: the step under a wait cursor; an exception shows `failure`; done, the manager
// moves the action to the other list.
template <class Step, class Moved>
BOOL RunStep(Step step, UINT failure, Moved moved) {
  BOOL done;
  bool thrown;
  {
    Waiting wait;
    done = Guarded(step, &thrown);
  }
  // A step that returns FALSE without throwing shows no message. In both failing cases the action
  // stays in its list and can be tried again.
  if (thrown) AfxShowMessageBox(Text(failure), MB_OK | MB_ICONEXCLAMATION);
  if (done) moved();
  return done;
}
}  // namespace

BOOL UR_CAction::Undo() {
  // The action must be the tail of the undo list, since ActionUndone removes the tail without
  // comparing it with the action passed.
  return RunStep([this] { return OnUndo(); }, IDS_UR_UNDOFAILED, [this] { m_pHolder->ActionUndone(this); });
}

BOOL UR_CAction::Redo() {
  return RunStep([this] { return OnRedo(); }, IDS_UR_REDOFAILED, [this] { m_pHolder->ActionRedone(this); });
}

void UR_CAction::Revoke() { m_pHolder->RevokeLastAction(); }

BOOL UR_CAction::OpenStateStorage() {
  IStorage* parent = m_pHolder != nullptr ? m_pHolder->GetStorage() : nullptr;
  // An already open storage is left alone, so a second call does not wipe saved state. It also
  // does not bring back a stream released in between, and the result is then FALSE.
  if (parent != nullptr && m_pActionStorage == nullptr) {
    CString name;
    GetStorageName(name);
    if (SUCCEEDED(parent->CreateStorage(W(Wide(name)), kCreateMode, 0, 0, &m_pActionStorage))) {
      CreateUndoStream();
      CreateRedoStream();
    } else {
      m_pActionStorage = nullptr;
    }
  }
  return m_pUndoStream != nullptr && m_pRedoStream != nullptr;
}

BOOL UR_CAction::CreateStream(const char* name, IStream** stream) {
  if (*stream != nullptr) {
    (*stream)->Release();  // the element stays; it is replaced below
    *stream = nullptr;
  }
  if (m_pActionStorage == nullptr) return FALSE;
  // The create mode replaces an element of the same name, so calling this again gives an empty
  // stream and discards what the earlier one held.
  if (FAILED(m_pActionStorage->CreateStream(W(Wide(name)), kCreateMode, 0, 0, stream))) *stream = nullptr;
  return *stream != nullptr;
}

void UR_CAction::ReleaseStream(const char* name, IStream** stream) {
  if (*stream == nullptr) return;
  (*stream)->Release();
  *stream = nullptr;
  // Releasing a stream also removes its element, so its contents are gone; use it when the saved
  // state is no longer needed.
  if (m_pActionStorage != nullptr) m_pActionStorage->DestroyElement(W(Wide(name)));
}

BOOL UR_CAction::CreateUndoStream() { return CreateStream("Undo", &m_pUndoStream); }
BOOL UR_CAction::CreateRedoStream() { return CreateStream("Redo", &m_pRedoStream); }
void UR_CAction::ReleaseUndoStream() { ReleaseStream("Undo", &m_pUndoStream); }
void UR_CAction::ReleaseRedoStream() { ReleaseStream("Redo", &m_pRedoStream); }

UR_CActionList::~UR_CActionList() { DeleteAll(m_list); }

// ---- The manager ----
UR_CActionStateHolder::UR_CActionStateHolder(BOOL* modifiedFlag) : m_pModified(modifiedFlag) {}

UR_CActionStateHolder::~UR_CActionStateHolder() {
  // The actions go first: each destroys its element in this manager's storage.
  DeleteAll(m_undo.m_list);
  DeleteAll(m_redo.m_list);
  if (m_pStorage == nullptr) return;
  Shared& shared = State();
  CString name;
  // Must match the format in GetStorage, or the element would not be found and would stay in the
  // root.
  name.Format("%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  m_pStorage->Release();
  m_pStorage = nullptr;
  if (shared.root != nullptr) shared.root->DestroyElement(W(Wide(name)));
  if (--shared.rootUsers == 0) {
    shared.root->Release();
    shared.root = nullptr;
    shared.lockBytes->Release();
    shared.lockBytes = nullptr;
  }
}

void UR_CActionStateHolder::SetModified() {
  if (m_pModified != nullptr) *m_pModified = TRUE;
}

void UR_CActionStateHolder::AddAction(UR_CAction* action) {
  // A new action makes the undone ones unreachable, so they are deleted together with their
  // storages.
  DeleteAll(m_redo.m_list);
  const auto limit = static_cast<unsigned>(std::max(1, State().levels));
  // Makes room before adding. With the limit lowered from 20 to 5 and 20 actions recorded, 16 of
  // the oldest go, 4 remain, and the new one makes 5.
  while (static_cast<unsigned>(m_undo.m_list.GetCount()) >= limit)
    delete static_cast<UR_CAction*>(m_undo.m_list.RemoveHead());
  m_undo.m_list.AddTail(action);
  SetModified();
}

void UR_CActionStateHolder::ActionUndone(UR_CAction* action) {
  m_undo.m_list.RemoveTail();
  m_redo.m_list.AddTail(action);
  SetModified();
}

void UR_CActionStateHolder::ActionRedone(UR_CAction* action) {
  m_redo.m_list.RemoveTail();
  m_undo.m_list.AddTail(action);
  SetModified();
}

void UR_CActionStateHolder::UndoActions(int n) {
  Waiting wait;
  // Each success exposes the next older action. With A, B, C recorded and n = 2, C and then B are
  // undone, leaving B at the redo tail to be redone first. Turns beyond the list's length do
  // nothing.
  for (int i = 0; i < n; ++i)
    if (!m_undo.m_list.IsEmpty()) static_cast<UR_CAction*>(m_undo.m_list.GetTail())->Undo();
}

void UR_CActionStateHolder::RedoActions(int n) {
  SetModified();
  Waiting wait;
  for (int i = 0; i < n; ++i)
    if (!m_redo.m_list.IsEmpty()) static_cast<UR_CAction*>(m_redo.m_list.GetTail())->Redo();
}

void UR_CActionStateHolder::RevokeLastAction() {
  if (m_undo.m_list.IsEmpty()) return;
  auto* action = static_cast<UR_CAction*>(m_undo.m_list.GetTail());
  // An action whose undo fails stays where it is: withdrawing it would lose the document's state.
  if (!action->Undo()) return;
  // The successful Undo has just moved the action to the redo tail, so this takes off that same
  // action before it is deleted and keeps it from being redone.
  m_redo.m_list.RemoveTail();
  delete action;
}

IStorage* UR_CActionStateHolder::GetStorage() {
  if (m_pStorage != nullptr) return m_pStorage;
  Shared& shared = State();
  if (shared.root == nullptr) {
    // With a null handle and TRUE, the lock bytes allocate their own global memory and free it on
    // their last release.
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &shared.lockBytes))) {
      shared.lockBytes = nullptr;
      return nullptr;
    }
    if (FAILED(StgCreateDocfileOnILockBytes(shared.lockBytes, kCreateMode, 0, &shared.root))) {
      shared.root = nullptr;
      shared.lockBytes->Release();
      shared.lockBytes = nullptr;
      return nullptr;
    }
  }
  // The user is counted before the storage is attempted, so the failure branch can take the count
  // back and drop a root that nobody else uses.
  ++shared.rootUsers;
  CString name;
  name.Format("%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  if (FAILED(shared.root->CreateStorage(W(Wide(name)), kCreateMode, 0, 0, &m_pStorage))) {
    m_pStorage = nullptr;
    if (--shared.rootUsers == 0) {
      shared.root->Release();
      shared.root = nullptr;
      shared.lockBytes->Release();
      shared.lockBytes = nullptr;
    }
  }
  return m_pStorage;
}

namespace {
void UpdateItem(CCmdUI* pCmdUI, const CPtrList& list, UINT formatID, UINT nothingID) {
  if (list.IsEmpty()) {
    pCmdUI->SetText(Text(nothingID));
    pCmdUI->Enable(FALSE);
    return;
  }
  CString description;
  static_cast<UR_CAction*>(list.GetTail())->GetDescription(description);
  CString text = Text(formatID);
  // With the description "Paste", the built-in undo format becomes "&Undo Paste\tCtrl+Z".
  text.Replace("%1", description);
  pCmdUI->SetText(text);
  pCmdUI->Enable(TRUE);
}

void Fill(const CPtrList& list, CStringList& out) {
  // Walks from tail to head, so A, B, C come out as C, B, A, and the first n rows are exactly the
  // n actions a multiple undo takes. The output list is appended to, not cleared.
  for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
    CString description;
    static_cast<UR_CAction*>(list.GetPrev(pos))->GetDescription(description);
    out.AddTail(description);
  }
}
}  // namespace

void UR_CActionStateHolder::OnUpdateUndo(CCmdUI* pCmdUI, UINT formatID) {
  UpdateItem(pCmdUI, m_undo.m_list, formatID, IDS_UR_NOTHINGTOUNDO);
}
void UR_CActionStateHolder::OnUpdateRedo(CCmdUI* pCmdUI, UINT formatID) {
  UpdateItem(pCmdUI, m_redo.m_list, formatID, IDS_UR_NOTHINGTOREDO);
}
void UR_CActionStateHolder::FillUndoList(CStringList& out) const { Fill(m_undo.m_list, out); }
void UR_CActionStateHolder::FillRedoList(CStringList& out) const { Fill(m_redo.m_list, out); }

STDAPI_(int) UR_GetUndoLevels() { return State().levels; }
// Stores the limit without trimming existing lists; each manager applies it when its next action
// is added.
STDAPI_(void) UR_SetUndoLevels(int levels) { State().levels = levels < 1 ? 1 : levels; }
namespace {
AFX_EXTENSION_MODULE g_module = {FALSE, nullptr, nullptr, nullptr};
CDynLinkLibrary* g_link = nullptr;
}  // namespace

// The library's link in the class library's chain, so that its resources are found.
STDAPI_(void) UR_InitLibrary() {
  // Does nothing when already linked or before the module is initialized, so the entry point and a
  // client may both call it.
  if (g_link == nullptr && g_module.bInitialized) g_link = new CDynLinkLibrary(g_module);
}
STDAPI_(void) UR_TermLibrary() {
  delete g_link;
  g_link = nullptr;
}

namespace {
BOOL RewindEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_module, instance)) return FALSE;
    // The link is built from g_module, so it follows the initialization; on detach the order is
    // reversed.
    UR_InitLibrary();
  } else if (reason == DLL_PROCESS_DETACH) {
    UR_TermLibrary();
    AfxTermExtensionModule(g_module);
  }
  return TRUE;
}
}  // namespace

PF_DLL_ENTRY(RewindEntry)

PFAPI BOOL UR_DumpRootStorage(std::string* bytes) {
  Shared& shared = State();
  bytes->clear();
  if (shared.lockBytes == nullptr) return FALSE;
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
  STATSTG stat{};
  if (FAILED(shared.lockBytes->Stat(&stat, STATFLAG_NONAME))) return FALSE;
  bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
  ULARGE_INTEGER at{};
  ULONG got = 0;
  if (!bytes->empty() && FAILED(shared.lockBytes->ReadAt(at, bytes->data(), static_cast<ULONG>(bytes->size()), &got))) return FALSE;
  bytes->resize(got);
  return TRUE;
}
