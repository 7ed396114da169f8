// The application's two agents at the top of the agent graph: the application's agent, where verb
// requests end when no view took them (each verb set of the library, then the executor's command
// target), and the application frame agent, which turns a search result's request to open a file
// into an open-file command for the views and records the file among the recent files.
#pragma once

#include "agent.h"
#include "plugview.h"
#include "relay.h"

class cFileSpec;
class cHistoryList;

// A request to open a file (request code 1) coming up from a search result.
class cOpenFileRequestMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cOpenFileRequestMsg)
 public:
  uint32_t code = 0;
  const cFileSpec* file = nullptr;
};

// The command the views take to open a file.
class cOpenFileCommandMsg : public cCommandMsg {
  QUILL_DECLARE_MSG_CLASS(cOpenFileCommandMsg)
 public:
  const cFileSpec* file = nullptr;
};

// The application-wide list of recently opened files (made on first use).
cHistoryList& RecentFiles();

class cAppAgent final : public cAgent {
 public:
  explicit cAppAgent(iUnknown* outer);
  ~cAppAgent() override;
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnVerbRequest(cAgentMessage* msg);
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  iUnknown* m_outer;
  iExecutor* m_executor;
};

class cAppFrameAgent final : public cAgent {
 public:
  cAppFrameAgent();
  ~cAppFrameAgent() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnOpenFileRequest(cAgentMessage* msg);
  cAgent* Relay() { return &m_relay; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  // Between the frame and the views it holds.
  cRelayAgent m_relay;
};
