// The documents' undo list: steps before the mark are done, those after it undone and ready to
// be redone; a new step drops the undone ones. In the editors the steps go to the resource editor
// framework's undo manager instead (GE_IUndoManager).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class GE_CUndoAction {
 public:
  virtual ~GE_CUndoAction() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  UINT description = 0;  // string ID of the step's name
};

// An undo manager the list hands its steps to (the resource editor framework's, in the editors);
// without one the list keeps them itself.
class GE_IUndoManager {
 public:
  virtual ~GE_IUndoManager() = default;
  virtual void Perform(std::unique_ptr<GE_CUndoAction> action) = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual void Revoke() = 0;
  virtual void Clear() = 0;
  virtual size_t Count() const = 0;
  virtual bool CanRedo() const = 0;
  virtual UINT LastDescription() const = 0;
};

class GE_CUndoList {
 public:
  // From now on the steps go to `manager` (null: kept here again); the steps so far are dropped.
  void UseManager(GE_IUndoManager* manager) {
    Clear();
    manager_ = manager;
  }
  void Perform(std::unique_ptr<GE_CUndoAction> action) {
    if (manager_) return manager_->Perform(std::move(action));
    actions_.resize(done_);
    actions_.push_back(std::move(action));
    done_ = actions_.size();
  }
  bool Undo() {
    if (manager_) return manager_->Undo();
    if (!done_) return false;
    actions_[--done_]->Undo();
    return true;
  }
  bool Redo() {
    if (manager_) return manager_->Redo();
    if (done_ == actions_.size()) return false;
    actions_[done_++]->Redo();
    return true;
  }
  // Undoes the last step and forgets it (a cancelled stroke).
  void Revoke() {
    if (manager_) return manager_->Revoke();
    if (!done_) return;
    actions_[done_ - 1]->Undo();
    actions_.resize(done_ - 1);
    done_ = actions_.size();
  }
  // Forgets every step (new data loaded).
  void Clear() {
    if (manager_) manager_->Clear();
    actions_.clear();
    done_ = 0;
  }
  size_t Count() const { return manager_ ? manager_->Count() : done_; }
  bool CanRedo() const { return manager_ ? manager_->CanRedo() : done_ < actions_.size(); }
  UINT LastDescription() const {
    if (manager_) return manager_->LastDescription();
    return done_ ? actions_[done_ - 1]->description : 0;
  }

 private:
  std::vector<std::unique_ptr<GE_CUndoAction>> actions_;
  size_t done_ = 0;
  GE_IUndoManager* manager_ = nullptr;
};

// The names of the library's undo steps (the tools' names and the document's own steps).
const char* GE_UndoDescriptionText(UINT id);
