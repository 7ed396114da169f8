// Signals: numbered diagnostics (a template of the library's string table, its arguments, a
// kind and optionally a source location) posted to the application's message agent.
#pragma once

#include "agent.h"
#include "args.h"
#include "filespec.h"
#include "srcloc.h"
#include "str.h"

class cSignalMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cSignalMsg)
 public:
  uint32_t templateId = 0;
  cArgs args;
  uint32_t kind = 0;  // 0 none, 1 warning, 2 error, 3 fatal error
  // The template filled with the arguments.
  void Format(cStr& out) const;
  static const char* GetSeverityText(uint32_t kind);
};

class cLocatedSignalMsg : public cSignalMsg {
  QUILL_DECLARE_MSG_CLASS(cLocatedSignalMsg)
 public:
  const cSrcLocation* location = nullptr;
};

// A located signal whose kind the receiver does not use.
class cLocatedNoKindSignalMsg : public cSignalMsg {
  QUILL_DECLARE_MSG_CLASS(cLocatedNoKindSignalMsg)
 public:
  const cSrcLocation* location = nullptr;
};

// The application's message agent (null: none yet, and posted signals are dropped).
void SetMessageAgent(cAgent* agent);
cAgent* GetMessageAgent();
int PostSignal(cSignalMsg* signal);
