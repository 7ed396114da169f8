// What the table editors share: the undo stack of a document, the messages a document shows
// through its site, and the clipboard blocks of the editors' own formats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reediting/editor.h"
#include "reediting/resid.h"

namespace tables {

using reedit::NamesList;
using reedit::ResourceId;
using reedit::RE_IEditorDocument;
using reedit::RE_IPropertyWindow;
using reedit::RE_IResourceItemSite;

// The commands every table editor's Edit menu holds.
enum : unsigned {
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
};

// One undoable step: its description (a string of the editor) and what undoes and redoes it.
// Undo and redo run in strict order, so each finds the document as the step left it.
struct UndoAction {
  std::string description;
  std::function<void()> undo, redo;
};

// Where a document's steps live when its host keeps them (the resource editor's undo manager):
// the stack hands every step over and asks it back in the same strict order.
class UndoSink {
 public:
  virtual ~UndoSink() = default;
  virtual void Record(UndoAction action) = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual std::vector<std::string> UndoDescriptions() const = 0;
  virtual void Clear() = 0;
};

// A document's steps: kept here, or in the host's sink once one is set (before the first step).
class UndoStack {
 public:
  void SetSink(UndoSink* sink) { sink_ = sink; }
  void Record(UndoAction action);
  bool CanUndo() const { return sink_ ? sink_->CanUndo() : !done_.empty(); }
  bool CanRedo() const { return sink_ ? sink_->CanRedo() : !undone_.empty(); }
  bool Undo();
  bool Redo();
  // The descriptions of the steps that can be undone, newest first.
  std::vector<std::string> UndoDescriptions() const;
  // "undo: newest; ...; oldest\n" for the documents' dumps, empty when there is nothing to undo.
  std::string DumpLine() const;
  void Clear();

 private:
  std::vector<UndoAction> done_, undone_;
  UndoSink* sink_ = nullptr;
};

// A block of an editor's own clipboard format (named by the format's text).
bool CopyBlockToClipboard(const char* format, const std::vector<uint8_t>& bytes);
bool PasteBlockFromClipboard(const char* format, std::vector<uint8_t>& bytes);
bool ClipboardHasBlock(const char* format);

// A request of the host's `edit` operation split into its verb and the rest of the text.
void SplitRequest(const std::string& request, std::string& verb, std::string& rest);
// An ID as a request writes it: "NAME=VALUE", a decimal or 0x value, or "\"NAME\"" (a string
// name). False when the text is none of these.
bool ParseIdText(const std::string& text, ResourceId& id);

}  // namespace tables
