// The message and status manager (interface 15): the editor's list of diagnostics in a ring of
// 2000 entries, navigation through the entries that name a file, signals turned into entries by
// routing mode, log lines turned into located signals, and three status texts with listeners.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "agent.h"
#include "quillcomp.h"
#include "sigmsg.h"
#include "str.h"

struct iLineMarker;
class PlugView;

struct sMessageEntry {
  cStr text;
  int kind = 0;
  int number = -1;
  cSrcLocation location;
  // Where the entry's line is now: a line marker (kind 3, the column as identifier) that follows
  // the edits of the entry's file; shared by the copies of the entry, released with the last.
  std::shared_ptr<iLineMarker> mark;
};

class cMessageRing {
 public:
  explicit cMessageRing(uint32_t capacity) : m_capacity(capacity) {}
  void Add(const sMessageEntry& entry);
  const sMessageEntry* At(uint32_t i) const;
  uint32_t GetCount() const { return m_count; }
  uint32_t TakeDroppedCount();
  void Reset(bool destroy);

 private:
  void Store(uint32_t slot, const sMessageEntry& entry);
  uint32_t m_capacity;
  uint32_t m_first = 0, m_last = 0, m_count = 0, m_dropped = 0;
  std::vector<sMessageEntry> m_slots;
};

// Status listeners: slot 3 hears NotifyStatusListeners, slot 4 each status text.
struct iStatusListener : iUnknown {
  virtual void OnStatusNotify(int value) = 0;
  virtual void OnStatusText(int field, const char* text) = 0;
};

class cMessageManager;

// Sent down from the message agent when the list changed: code 0 it was emptied, 2 an entry was
// added (the views that list the messages refresh), 3 the walk through the errors made entry `row`
// the current one (the views that list the messages select its row).
class cListChangedMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cListChangedMsg)
 public:
  uint32_t code = 0;
  int32_t row = -1;
};

class cMessageAgent final : public cAgent {
 public:
  explicit cMessageAgent(cMessageManager* owner) : m_owner(owner) {}
  ~cMessageAgent() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnTextSignal(cAgentMessage* msg);
  int OnLocatedSignal(cAgentMessage* msg);
  int OnLocatedNoKindSignal(cAgentMessage* msg);
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  cMessageManager* m_owner;
};

class cMessageManager final : public tQuillComponent<iMessages> {
 public:
  cMessageManager();
  ~cMessageManager() override;

  int32_t SetStatus(int field, const char* text) override;
  const char* GetStatus(int field) override;
  int32_t AddStatusListener(iStatusListener* listener) override;
  int32_t RemoveStatusListener(iStatusListener* listener) override;
  int32_t Clear() override;
  int ArmAutoShow(int unused, int force) override;
  int GetAutoShow() override { return m_autoShow; }
  void SetAutoShow(int value) override { m_autoShow = value; }
  void AddMessage(const sMessageEntry& entry, int allowShow) override;
  uint32_t GetCount() override { return m_ring.GetCount(); }
  int32_t GetEntry(uint32_t index, sMessageEntry* out, int extentFlag) override;
  int32_t FormatEntry(uint32_t index, cStr* out) override;
  int SetRouting(int mode) override;
  int32_t GetPendingMessage(sMessageEntry* out) override;
  void InstallLogHook() override;
  int32_t NextMessage() override;
  int32_t PreviousMessage() override;
  int32_t ShowCurrentMessage() override;
  int32_t FirstMessage() override;
  uint32_t TakeDroppedCount() override { return m_ring.TakeDroppedCount(); }
  // Registers the auto-show field with the system options as option 220 (once the application's
  // components exist).
  void Init() override;
  int32_t NotifyStatusListeners(int value) override;
  void ShowWindow() override { QuillTrace("messages: show window"); }

  cAgent* Agent() { return &m_agent; }
  // The message view made at Init (null before, or when it could not be made).
  PlugView* MessageView() const { return m_view; }
  // Lets the message view go while the components it holds still exist.
  void DestroyView();
  int CurrentIndex() const { return m_current; }
  // The user chose the entry (a double click in the message list): it becomes the current one
  // and, when it has a location, its file is shown at its line.
  void ChooseEntry(uint32_t index);
  // The row the user chose in the error list becomes the one the walk goes on from.
  void SetCurrent(uint32_t index);
  // Shows an entry in a source view: its file at its line, its text in the view's status (the
  // error list's double click when no frame of its own shows sources).
  void ShowEntryMessage(const sMessageEntry& entry);
  // Signals arriving at the message agent.
  int HandleSignal(cSignalMsg* signal, const cSrcLocation* location, bool withKind);
  // Log lines of other threads wait here until the user-interface thread takes them.
  void TakePostedLogLines();

 private:
  void ShowEntry(uint32_t index);
  // Tells the views below the message agent that the list changed (cListChangedMsg).
  void ListChanged(uint32_t code);
  // The auto-show: the message view (kind 1) shown by the application window set in the lower
  // left of the screen, activated only when the focus is in one of the main windows.
  void ShowMessageView();
  static bool FocusInMainWindows();
  void KeepOrAdd(const sMessageEntry& entry);

  cMessageAgent m_agent;
  PlugView* m_view = nullptr;
  int m_autoShow = 1;
  int m_pendingPresent = 0;
  sMessageEntry m_pending;
  int m_armed = 0;
  int m_current = 0;
  int m_routing = 1;
  cMessageRing m_ring{2000};
  cStr m_status[3];
  std::vector<iStatusListener*> m_listeners;
};

// Posts a located signal to the application's message agent (any thread).
void PostLocatedSignal(int templateId, const char* text, const char* file, long line);
// The thread message that tells the user-interface thread that log lines wait.
UINT MessageManagerPostedMessage();
