// The class browser's editing commands and how they find what to work on. A command lives for one
// request: it sends a query message down the agent tree from the command target, the one view
// that offers itself with the best priority (a tie answers nothing) gets the same message again
// with the command as its collector and hands it its selected classes, members or base
// connections, and the command applies itself to each through the entity's source writer. A
// command that changes the sources asks first where the confirmation settings say so ("Confirmation"
// in the settings file), makes its changes in one undo group and commits them, so that the views
// refresh once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brentities.h"
#include "countptr.h"
#include "optset.h"
#include "plugview.h"

class cBrowserCommand;
class cMemberCommand;
class cBaseConnCommand;
class cSourceIndex;

using tEntityHolder = cIfacePtr<iBrowserEntity>;

// Finds the view whose selected classes a class command works on: member flag 0 asks the class
// list and the hierarchy, 1 the member view for the class it shows.
class cFindTargetMsg : public cQueryMsg {
  QUILL_DECLARE_MSG_CLASS(cFindTargetMsg)
 public:
  int32_t memberFlag = 0;
  cBrowserCommand* collector = nullptr;
  int32_t common = 0;
};

// Finds the member view whose selected members a member command works on; flag 1 leaves out the
// members whose attribute mark is 1.
class cFindMemberTargetMsg : public cQueryMsg {
  QUILL_DECLARE_MSG_CLASS(cFindMemberTargetMsg)
 public:
  int32_t flag = 0;
  cMemberCommand* collector = nullptr;
};

// Finds the view whose selected base connections a base command works on.
class cFindLinkTargetMsg : public cQueryMsg {
  QUILL_DECLARE_MSG_CLASS(cFindLinkTargetMsg)
 public:
  cBaseConnCommand* collector = nullptr;
};

// Asks the class views to select a class (kind 1: the class of that name, made by a command).
class cShowClassMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cShowClassMsg)
 public:
  int32_t kind = 1;
  std::string name;
};

// Asks the implementors view to list the members named `token`: with none, or with one (whose
// source it opens), the view reports and sets `done`, and its window is no longer needed; with
// more it shows itself.
class cQueryImplementorsMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cQueryImplementorsMsg)
 public:
  std::string token;
  int32_t done = 0;
};

// The base of the class commands: the selected classes, in the order the view handed them over.
class cBrowserCommand {
 public:
  virtual ~cBrowserCommand() = default;
  virtual void AddEntity(iBrowserEntity* entity);
  virtual void Prepare() { m_entities.clear(); }
  // Applies the command to each entity from the first; 0 at the first that fails.
  virtual int ApplyAll();
  virtual int DoEntity(cCountedObject* writer);
  // An entity without a writer is passed over (1).
  virtual int ApplyOne(iBrowserEntity* entity);
  virtual void Finish(cFindTargetMsg*) {}

  // Finds the target view below `agent` and collects its selection; the view, or null when none
  // (or more than one at the best priority) offered itself.
  cAgent* Route(cAgent* agent, int32_t memberFlag);
  // No target: 1 (nothing to do); else the command's ApplyAll.
  int Run(cAgent* agent, int32_t memberFlag);
  const std::vector<tEntityHolder>& Entities() const { return m_entities; }

 protected:
  std::vector<tEntityHolder> m_entities;
};

// The base of the member commands: the selected members.
class cMemberCommand {
 public:
  virtual ~cMemberCommand() = default;
  virtual void AddMember(iBrowserEntity* member);
  virtual int ApplyAll();
  virtual int DoMember(cCountedObject* writer);
  virtual int ApplyOne(iBrowserEntity* member);

  // `kind` 1 leaves out the members marked 1.
  cAgent* Route(cAgent* agent, int32_t kind);
  int Run(cAgent* agent, int32_t kind);
  const std::vector<tEntityHolder>& Members() const { return m_members; }

 protected:
  std::vector<tEntityHolder> m_members;
};

// The base of the base-connection commands: the selected connections.
class cBaseConnCommand {
 public:
  virtual ~cBaseConnCommand() = default;
  virtual void AddBaseConn(iBrowserEntity* connection);
  virtual void Prepare() { m_connections.clear(); }
  virtual int ApplyAll();
  virtual int DoBaseConn(cCountedObject* writer);
  virtual int ApplyOne(iBrowserEntity* connection);

  cAgent* Route(cAgent* agent);
  int Run(cAgent* agent);
  const std::vector<tEntityHolder>& Connections() const { return m_connections; }

 protected:
  std::vector<tEntityHolder> m_connections;
};

// What the command modules share: a COM-style failure (bit 31), the project commands of a
// database (a reference for the caller, null without), the current browser document's database,
// whether the environment is busy (a parse or build running).
inline bool BrNegative(uint32_t result) { return (result & 0x80000000u) != 0; }
struct iProjectCommands;
iProjectCommands* BrProjectCommands(cSourceIndex* index);
cSourceIndex* BrDocumentIndex();
bool BrEnvironmentBusy();

// An entity's writer of the kind wanted, released when the scope ends; null when the entity gives
// none or one of another kind.
template <class W>
class tBrWriterOf {
 public:
  explicit tBrWriterOf(iBrowserEntity* entity) {
    cCountedObject* w = nullptr;
    if (entity && entity->GetWriter(&w) == 1 && w) m_writer = dynamic_cast<W*>(w);
    if (w && !m_writer) w->Release();
  }
  ~tBrWriterOf() {
    if (m_writer) m_writer->Release();
  }
  tBrWriterOf(const tBrWriterOf&) = delete;
  tBrWriterOf& operator=(const tBrWriterOf&) = delete;
  W* Get() const { return m_writer; }

 private:
  W* m_writer = nullptr;
};

// The undo names of the editing commands.
enum eBrUndoName : int {
  kUndoEditMemberAttributes = 100,
  kUndoAddMember = 101,
  kUndoDeleteMember = 102,
  kUndoAddClass = 103,
  kUndoEditBaseAttributes = 104,
  kUndoSaveChanges = 105,
  kUndoReplaceBase = 106,
  kUndoAddBase = 107,
  kUndoDeleteBase = 108,
  kUndoDeleteBaseClass = 109,
  kUndoAddSibling = 110,
};
// The undo name's text from the library's string table.
std::string BrUndoName(int id);

// The confirmation settings (application interface 34); their defaults without one.
sConfirmOptions BrConfirmOptions();

// The question a changing command asks before it acts on `count` objects: false when the command
// is not to go on. `ask` says whether this command asks at all; with ConfirmMultiples 0 a command on
// more than one object beeps and does not go on, with 2 it always asks about more than one.
bool BrConfirm(const std::string& question, int count, bool ask);
// Shows the question (Yes and No); true for Yes.
bool BrAskYesNo(const std::string& question);
// The class library's message box with the browser's caption.
int BrMessageBox(const std::string& text, UINT flags);
// A message box over `owner` with `caption`, modal to the whole environment: the application's
// modal state is held and the thread's other shown windows are disabled while it is up.
int BrModalMessageBox(HWND owner, const std::string& text, const char* caption, UINT flags);

// A class command's changes as one undo step: the group is begun with the name, and the changes
// are committed (the views told) when the scope ends.
class cBrUndoStep {
 public:
  cBrUndoStep(cSourceIndex* index, int nameId);
  ~cBrUndoStep();
  cBrUndoStep(const cBrUndoStep&) = delete;
  cBrUndoStep& operator=(const cBrUndoStep&) = delete;
  // Commits now (the views refresh before the command goes on).
  void Commit();

 private:
  cSourceIndex* m_index;
  bool m_committed = false;
};
