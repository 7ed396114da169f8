// The documents' undo list: steps before the mark are done, those after it undone and ready to
// be redone; a new step drops the undone ones. The resource editor framework's undo manager
// takes this place once it is built.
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

class GE_CUndoList {
 public:
  void Perform(std::unique_ptr<GE_CUndoAction> action) {
    actions_.resize(done_);
    actions_.push_back(std::move(action));
    done_ = actions_.size();
  }
  bool Undo() {
    if (!done_) return false;
    actions_[--done_]->Undo();
    return true;
  }
  bool Redo() {
    if (done_ == actions_.size()) return false;
    actions_[done_++]->Redo();
    return true;
  }
  // Undoes the last step and forgets it (a cancelled stroke).
  void Revoke() {
    if (!done_) return;
    actions_[done_ - 1]->Undo();
    actions_.resize(done_ - 1);
    done_ = actions_.size();
  }
  // Forgets every step (new data loaded).
  void Clear() {
    actions_.clear();
    done_ = 0;
  }
  size_t Count() const { return done_; }
  bool CanRedo() const { return done_ < actions_.size(); }
  UINT LastDescription() const { return done_ ? actions_[done_ - 1]->description : 0; }

 private:
  std::vector<std::unique_ptr<GE_CUndoAction>> actions_;
  size_t done_ = 0;
};

// The names of the library's undo steps (the tools' names and the document's own steps).
const char* GE_UndoDescriptionText(UINT id);
