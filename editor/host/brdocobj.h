// cBrowserDocObject: everything one open browser document consists of (its source index with the
// undo file, project commands, window set, drop target, option objects and notification holder),
// answered by interface id; cDocumentAgent, the document's node in the agent graph. Also the
// application commands that open and switch browser databases.
#pragma once

#include "agent.h"
#include "quillcomp.h"

class cDocNotifyHolder;
class cWindowSet;
class cSourceIndex;
class cProjectCommands;
class cAppDropTarget;
class cParserOptionSet;
class cOptManBase;
class cBrowserDocObject;

enum : uint16_t { kIidAppDropTarget = 11 };

// Sent up by a view to find its document: the document answers its source index.
class cFindOwnerMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cFindOwnerMsg)
 public:
  iUnknown* owner = nullptr;
};

// A message the document takes and does nothing with, so that it goes no further.
class cDocumentOnlyMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cDocumentOnlyMsg)
};

class cDocumentAgent final : public cAgent {
 public:
  explicit cDocumentAgent(cBrowserDocObject* outer);
  ~cDocumentAgent() override;
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnFindOwner(cAgentMessage* msg);
  int OnDocumentOnly(cAgentMessage* msg);
  // The views of the document's windows show the document: their subject request gets it.
  int OnSubjectRequest(cAgentMessage* msg);
  cBrowserDocObject* Document() const { return m_outer; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  // The interface-query responder, linked as this agent's source.
  cAgent m_inner;
  iUnknown* m_sourceIndex = nullptr;
  cBrowserDocObject* m_outer;
};

class cBrowserDocObject {
 public:
  cBrowserDocObject();
  virtual int32_t QueryInterface(uint16_t id, void** out);
  virtual uint32_t AddRef() { return ++m_refs; }
  // The object lives as long as its owner keeps it: Release never deletes it.
  virtual uint32_t Release() { return m_refs ? --m_refs : 0; }
  virtual ~cBrowserDocObject();
  cBrowserDocObject(const cBrowserDocObject&) = delete;
  cBrowserDocObject& operator=(const cBrowserDocObject&) = delete;

  // What the document's parts are given as their outer object.
  iUnknown* Outer() { return &m_self; }
  uint32_t RefCount() const { return m_refs; }
  cSourceIndex* SourceIndex() const { return m_sourceIndex; }
  cParserOptionSet* BrowserOptions() const { return m_browserOptions; }
  cWindowSet* WindowSet() const { return m_windowSet; }
  cAgent* Agent() const;
  bool HasUndoFile() const;

 private:
  // The object's own iUnknown face, for parts that take an outer interface.
  struct sSelf final : iUnknown {
    explicit sSelf(cBrowserDocObject* o) : owner(o) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return owner->QueryInterface(id, out); }
    uint32_t AddRef() override { return owner->AddRef(); }
    uint32_t Release() override { return owner->Release(); }
    cBrowserDocObject* owner;
  };
  void OpenUndoFile();

  sSelf m_self{this};
  cProjectCommands* m_projectCommands = nullptr;  // 29
  cWindowSet* m_windowSet = nullptr;                     // 13
  cSourceIndex* m_sourceIndex = nullptr;          // 2
  cOptManBase* m_projectOptions = nullptr;               // 24
  cAppDropTarget* m_dropTarget = nullptr;                // 11
  cDocNotifyHolder* m_notifyHolder = nullptr;            // 42
  cParserOptionSet* m_browserOptions = nullptr;    // 35
  cDocumentAgent* m_agent = nullptr;                     // 3
  uint32_t m_refs = 0;
  cOptManBase* m_advisedTo = nullptr;
};

// The current document's object (through the executor's current document), or null.
cBrowserDocObject* CurrentBrowserDocument();

// The application commands (interface 28): opening and switching browser databases, the
// current document's project commands.
struct iAppCommands : iUnknown {
  virtual int32_t OpenDatabase(const char* path) = 0;      // 3
  virtual int32_t SwitchDatabase(const char* path) = 0;    // 4
  virtual int32_t GetProjectCommands(iUnknown** out) = 0;  // 5
};

// The application commands' database operations (interface 28, slots 3 to 5).
int32_t AppOpenDatabase(const char* path);
int32_t AppSwitchDatabase(const char* path);
int32_t AppGetProjectCommands(iUnknown** out);
