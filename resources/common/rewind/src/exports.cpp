// The library's entry point and export table: the manager's and the action's operations under
// their ordinals, as functions taking the object first.
#include <pf/module.h>

#include <new>

#include "rewind/rewind.h"
#include "rewind/undobar.h"

namespace {

using Holder = UR_CActionStateHolder;
using Action = UR_CAction;

// Flat functions over the undo manager, the actions and the tool bar, so that a client can call
// them by ordinal or name with the object as first argument. Most forward straight to the member
// of the same purpose, and the table at the end binds each to its export. The manager is built by
// placement new in memory the caller supplies, which must be large enough and aligned for it, and
// must later be ended with HolderDestroy before that memory is reused.
void HolderMake(Holder* self, BOOL* modified) { new (self) Holder(modified); }
// Unlike HolderMake, this allocates the tool bar on the heap and returns it; the holder is stored
// as a plain pointer, not owned.
UR_CToolBar* ToolBarMake(Holder* holder) { return new UR_CToolBar(holder); }
// Runs the destructor but frees no memory, matching the placement new in HolderMake.
void HolderDestroy(Holder* self) { self->~Holder(); }
BOOL HolderCanUndo(const Holder* self) { return self->CanUndo(); }
BOOL HolderCanRedo(const Holder* self) { return self->CanRedo(); }
void HolderUndoActions(Holder* self, int n) { self->UndoActions(n); }
void HolderRedoActions(Holder* self, int n) { self->RedoActions(n); }
IStorage* HolderGetStorage(Holder* self) { return self->GetStorage(); }
void HolderRevokeLastAction(Holder* self) { self->RevokeLastAction(); }
void HolderOnUpdateUndo(Holder* self, CCmdUI* ui, UINT format) { self->OnUpdateUndo(ui, format); }
void HolderOnUpdateRedo(Holder* self, CCmdUI* ui, UINT format) { self->OnUpdateRedo(ui, format); }
void HolderFillUndoList(const Holder* self, CStringList* out) { self->FillUndoList(*out); }
void HolderFillRedoList(const Holder* self, CStringList* out) { self->FillRedoList(*out); }

// The action is abstract: a derived class's constructor runs the base part in place.
void ActionDestroy(Action* self) { self->~Action(); }
void ActionGetStorageName(const Action* self, CString* out) { self->GetStorageName(*out); }
// After FALSE the action has deleted itself, so the caller must drop its pointer.
BOOL ActionDo(Action* self) { return self->Do(); }
BOOL ActionUndo(Action* self) { return self->Undo(); }
BOOL ActionRedo(Action* self) { return self->Redo(); }
// The qualified call bypasses virtual dispatch. An override that calls its base through this
// export gets the base step; a plain self->OnDo() would enter the override again without end.
BOOL ActionOnDo(Action* self) { return self->Action::OnDo(); }
BOOL ActionOnUndo(Action* self) { return self->Action::OnUndo(); }
BOOL ActionOnRedo(Action* self) { return self->Action::OnRedo(); }
// When the withdrawal succeeds the manager deletes the action it withdrew, so self may be gone on
// return.
void ActionRevoke(Action* self) { self->Revoke(); }
BOOL ActionOpenStateStorage(Action* self) { return self->OpenStateStorage(); }
BOOL ActionCreateUndoStream(Action* self) { return self->CreateUndoStream(); }
void ActionReleaseUndoStream(Action* self) { self->ReleaseUndoStream(); }
BOOL ActionCreateRedoStream(Action* self) { return self->CreateRedoStream(); }
void ActionReleaseRedoStream(Action* self) { self->ReleaseRedoStream(); }

}  // namespace

// Clients bind by these numbers, so an entry must keep its ordinal and its function's signature.
// The two Fill functions are exported by name alone and have no fixed ordinal.
PF_EXPORTS_BEGIN
PF_EXPORT(101, "UR_CActionStateHolder::UR_CActionStateHolder", HolderMake)
PF_EXPORT(102, "UR_CActionStateHolder::~UR_CActionStateHolder", HolderDestroy)
PF_EXPORT(103, "UR_CActionStateHolder::CanUndo", HolderCanUndo)
PF_EXPORT(104, "UR_CActionStateHolder::CanRedo", HolderCanRedo)
PF_EXPORT(105, "UR_CActionStateHolder::UndoActions", HolderUndoActions)
PF_EXPORT(106, "UR_CActionStateHolder::RedoActions", HolderRedoActions)
PF_EXPORT(107, "UR_CActionStateHolder::GetStorage", HolderGetStorage)
PF_EXPORT(108, "UR_CActionStateHolder::RevokeLastAction", HolderRevokeLastAction)
PF_EXPORT(109, "UR_CActionStateHolder::OnUpdateUndo", HolderOnUpdateUndo)
PF_EXPORT(110, "UR_CActionStateHolder::OnUpdateRedo", HolderOnUpdateRedo)
PF_EXPORT(111, "UR_GetUndoLevels", UR_GetUndoLevels)
PF_EXPORT(112, "UR_SetUndoLevels", UR_SetUndoLevels)
PF_EXPORT(113, "UR_InitLibrary", UR_InitLibrary)
PF_EXPORT(114, "UR_TermLibrary", UR_TermLibrary)
PF_EXPORT_NAME_ONLY("UR_CActionStateHolder::FillUndoList", HolderFillUndoList)
PF_EXPORT_NAME_ONLY("UR_CActionStateHolder::FillRedoList", HolderFillRedoList)
PF_EXPORT(203, "UR_CAction::~UR_CAction", ActionDestroy)
PF_EXPORT(204, "UR_CAction::GetStorageName", ActionGetStorageName)
PF_EXPORT(205, "UR_CAction::Do", ActionDo)
PF_EXPORT(206, "UR_CAction::Undo", ActionUndo)
PF_EXPORT(207, "UR_CAction::Redo", ActionRedo)
PF_EXPORT(208, "UR_CAction::OnDo", ActionOnDo)
PF_EXPORT(209, "UR_CAction::OnUndo", ActionOnUndo)
PF_EXPORT(210, "UR_CAction::OnRedo", ActionOnRedo)
PF_EXPORT(211, "UR_CAction::Revoke", ActionRevoke)
PF_EXPORT(212, "UR_CAction::OpenStateStorage", ActionOpenStateStorage)
PF_EXPORT(213, "UR_CAction::CreateUndoStream", ActionCreateUndoStream)
PF_EXPORT(214, "UR_CAction::ReleaseUndoStream", ActionReleaseUndoStream)
PF_EXPORT(215, "UR_CAction::CreateRedoStream", ActionCreateRedoStream)
PF_EXPORT(216, "UR_CAction::ReleaseRedoStream", ActionReleaseRedoStream)
PF_EXPORT(301, "UR_CToolBar::UR_CToolBar", ToolBarMake)
PF_EXPORTS_END
