// The buffer commands by index: the buffer verb set's handlers (save all, switch to, close all,
// the buffer list, save and close by index, the backup switch, recent files and panes by number),
// which address buffers by their place in the buffer manager's order, and the by-index add-on
// through which dialogs run those verbs via the executor so that a macro recording sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "verbtset.h"

class cEditBuffer;
class cEditPane;
struct iExecutor;

// Shows the pane's frame (restored when minimised, shown when hidden) and gives the pane the focus.
void ActivatePane(cEditPane* pane);

// Kind masks of the buffer manager: bit 1 named files (kind 1), bit 2 other file buffers such as
// untitled ones (kind 2), bit 4 class members (kind 3).
constexpr uint32_t kBufMaskFiles = 3;
constexpr uint32_t kBufMaskMembers = 4;
constexpr uint32_t kBufMaskAll = 7;

// Save flags and close flags of the buffer commands.
constexpr uint32_t kSaveQuiet = 0x1;
constexpr uint32_t kSaveInteractive = 0x2;
constexpr uint32_t kSaveDontAsk = 0x4;
constexpr uint32_t kSaveAsk = 0x8;
constexpr uint32_t kCloseQuiet = 0x1;
constexpr uint32_t kCloseAsk = 0x2;
constexpr uint32_t kCloseKeep = 0x4;
constexpr uint32_t kCloseDiscard = 0x8;

// 1 a named file, 2 a buffer without a file (untitled), 3 a class member.
int BufferKind(const cEditBuffer* buffer);
// The live buffers of the mask in the buffer manager's order (oldest first).
std::vector<cEditBuffer*> BuffersOf(uint32_t mask);
// The buffer at `index` among the buffers of the mask; null for a negative index or one past the end.
cEditBuffer* BufferAtIndex(int32_t index, uint32_t mask);
// The buffer's place among the buffers of the mask, or -1.
int32_t IndexOfBuffer(const cEditBuffer* buffer, uint32_t mask);

// The buffer commands the verbs call. Stands in for the buffer commands' save, close, show and
// list operations until the buffer commands offer them: saves are real (modified buffers written,
// asking first with kSaveAsk), showing activates the first pane of the buffer, closes are traced
// and answered as done; every call is traced as "buffer commands: ...". Tests put their own in
// place.
struct iBufferCommandOps {
  // 0 when every buffer was saved (or had nothing to save).
  virtual int32_t SaveAll(uint32_t mask, uint32_t flags);
  virtual int32_t CloseAll(uint32_t mask, uint32_t flags);
  // Non-zero when shown.
  virtual int32_t ShowBuffer(cEditBuffer* buffer);
  // Non-zero when saved.
  virtual int32_t SaveBufferAsked(cEditBuffer* buffer, const char* name, uint32_t flags);
  // Non-zero when closed.
  virtual int32_t CloseBufferAsked(cEditBuffer* buffer, uint32_t flags);
  // Non-zero when saved; `result` receives the name saved under when given. Interactive (the save
  // dialog, asked again while the name chosen is another buffer's) unless a name is requested and
  // no result wanted. The buffer takes the new name and is saved under it; a refused or failed
  // save leaves it under its old name. Members and buffers that are not editable are refused.
  // `addToProject` (may be null) starts the dialog's "&Add to Project" box and receives it.
  virtual int32_t SaveBufferAs(cEditBuffer* buffer, int32_t* addToProject, const char* requested, std::string* result);
  // The Edit Buffers dialog and what it asked for.
  virtual void ListBuffers();
  // Opens file history entry n (0-based) and shows it; non-zero when opened.
  virtual int32_t OpenRecent(int n);

 protected:
  ~iBufferCommandOps() = default;
};
iBufferCommandOps* GetBufferCommandOps();

// The save dialog Save As asks with: the name preset, whether to offer the "&Add to Project" box
// (bound to *addToProject); false when cancelled, else the chosen name. By default the editor's
// file dialog in save mode; tests put their own in place.
using SaveAsDialog = std::function<bool(const std::string& preset, bool offerAdd, int32_t* addToProject, std::string* chosen)>;
void SetSaveAsDialog(SaveAsDialog dialog);
// The project commands of the application's document (interface 28), with a reference for the
// caller; null without them.
iUnknown* AppProjectCommands();
// Whether a file may be added to the project now: never while a debug session runs; inside the
// main program (whose projects are the facility) only while a project is open.
bool AddToProjectAllowed();
// Whether the application's project is open (it has a name).
bool ProjectIsOpen();
// Whether the environment offers projects (the main program hosts the editor).
bool HostHasProjectFacility();
// Installs operations (null: back to the default ones); answers the previous ones.
iBufferCommandOps* SetBufferCommandOps(iBufferCommandOps* ops);

// The by-index add-on of the buffer manager: runs the buffer verbs through the executor.
class cBufferIndexCommands {
 public:
  void Connect(iExecutor* executor) { m_executor = executor; }
  void Disconnect() { m_executor = nullptr; }

  // Each answers 1 exactly when the executor reports the verb handled.
  int RunOpenText();
  int RunSwitchToBuffer(cEditBuffer* buffer);
  int RunSaveAll(uint32_t mask, uint32_t flags);
  int RunCloseAll(uint32_t mask, uint32_t flags);
  int RunIndexSave(cEditBuffer* buffer, uint32_t flags);
  int RunIndexClose(cEditBuffer* buffer, uint32_t flags);
  // Records verb 134 with the index and saves directly; answers SaveBufferAs's answer.
  int32_t RunIndexSaveAs(cEditBuffer* buffer, const char* requested, std::string* result);

  // The tick of the last buffer that came or went (looked up from the buffer set itself).
  uint32_t GetChangeTick();
  bool IsUnchangedSince(uint32_t tick) { return GetChangeTick() == tick; }

 private:
  int Run(uint16_t verbId, const std::vector<int>& args);
  iExecutor* m_executor = nullptr;
};
// The editor's add-on, connected to the running executor.
cBufferIndexCommands& BufferIndexCommands();

// The handler table of the buffer verb set (RCDATA 206).
const sVerbHandler* BufferVerbHandlers();
