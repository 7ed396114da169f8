// The resource editors' undo manager: actions that do, undo and redo themselves, keeping their
// state in streams of a storage of their own inside one process-wide compound file in memory,
// and each document's undo and redo lists under one process-wide level limit.
#pragma once

#include <appfw/cmdtarget.h>
#include <appfw/collections.h>
#include <appfw/object.h>
#include <appfw/string.h>

#include <pf/com.h>

#include <string>

// Messages of the library (string ids).
#define IDS_UR_NOTHINGTOUNDO 3703
#define IDS_UR_NOTHINGTOREDO 3704
#define IDS_UR_DOFAILED 3705
#define IDS_UR_UNDOFAILED 3706
#define IDS_UR_REDOFAILED 3707
// The framework's formats of the Edit Undo and Edit Redo items.
#define IDS_UR_UNDOFORMAT 2504
#define IDS_UR_REDOFORMAT 2505

class UR_CActionStateHolder;

class PFAPI UR_CAction : public CObject {
  DECLARE_DYNAMIC(UR_CAction)
 public:
  explicit UR_CAction(UR_CActionStateHolder* holder);
  ~UR_CAction() override;

  // The text of the Undo/Redo items and of the drop-down lists.
  virtual void GetDescription(CString& out) = 0;
  virtual BOOL OnDo();
  virtual BOOL OnUndo();
  virtual BOOL OnRedo();

  // "0x%08lX" of the action's address: the name of its storage.
  void GetStorageName(CString& out) const;
  // Performs the action and hands it to its manager; on FALSE the action has been deleted and
  // the failure shown.
  BOOL Do();
  BOOL Undo();
  BOOL Redo();
  // Withdraws the action just done (the manager's RevokeLastAction).
  void Revoke();

  // The action's storage with its "Undo" and "Redo" streams: TRUE when both streams exist.
  BOOL OpenStateStorage();
  BOOL CreateUndoStream();
  void ReleaseUndoStream();
  BOOL CreateRedoStream();
  void ReleaseRedoStream();

  IStream* m_pUndoStream = nullptr;
  IStream* m_pRedoStream = nullptr;
  IStorage* m_pActionStorage = nullptr;
  UR_CActionStateHolder* m_pHolder = nullptr;

 private:
  BOOL CreateStream(const char* name, IStream** stream);
  void ReleaseStream(const char* name, IStream** stream);
};

// A list of actions that deletes the ones still in it.
class PFAPI UR_CActionList {
 public:
  ~UR_CActionList();
  CPtrList m_list{10};
};

class PFAPI UR_CActionStateHolder : public CObject {
 public:
  explicit UR_CActionStateHolder(BOOL* modifiedFlag = nullptr);
  ~UR_CActionStateHolder() override;

  BOOL CanUndo() const { return !m_undo.m_list.IsEmpty(); }
  BOOL CanRedo() const { return !m_redo.m_list.IsEmpty(); }
  void UndoActions(int n);
  void RedoActions(int n);
  // This manager's storage in the shared root, made on first use; NULL when it cannot be made.
  IStorage* GetStorage();
  void RevokeLastAction();
  void OnUpdateUndo(CCmdUI* pCmdUI, UINT formatID);
  void OnUpdateRedo(CCmdUI* pCmdUI, UINT formatID);
  // The descriptions, most recent first.
  void FillUndoList(CStringList& out) const;
  void FillRedoList(CStringList& out) const;

  int UndoCount() const { return m_undo.m_list.GetCount(); }
  int RedoCount() const { return m_redo.m_list.GetCount(); }

  // Called by the actions.
  void AddAction(UR_CAction* action);
  void ActionUndone(UR_CAction* action);
  void ActionRedone(UR_CAction* action);
  void SetModified();

  UR_CActionList m_undo;
  UR_CActionList m_redo;
  IStorage* m_pStorage = nullptr;
  BOOL* m_pModified = nullptr;
};

STDAPI_(int) UR_GetUndoLevels();
// A limit below 1 is taken as 1.
STDAPI_(void) UR_SetUndoLevels(int levels);
STDAPI_(void) UR_InitLibrary();
STDAPI_(void) UR_TermLibrary();


// The shared root storage's bytes as a compound file, for inspection (tools and tests): FALSE
// while no manager has a storage.
PFAPI BOOL UR_DumpRootStorage(std::string* bytes);
