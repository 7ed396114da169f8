// The Parsed state of the project's members: two notification sinks the project window registers
// with the editor (the parser's holder and the application's holder). Parser events only mark a
// refresh as pending; the parser's next idle call refreshes every member's parsed flag once.
#pragma once

#include <windows.h>

#include "quillids.h"

namespace parsestate {

// The parser's sink (interface 41): event code 1 marks a refresh, the idle call runs it.
class PFAPI ParserSink final : public iDocNotifySink {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override;
  uint16_t GetVersion() override { return 2; }
  int32_t OnFirst(intptr_t a, intptr_t code) override;
  int32_t OnSecond(intptr_t, intptr_t) override { return 0; }
  int32_t OnThird(intptr_t) override { return 0; }
  int32_t OnFourth() override;  // the parser is idle
  bool Pending() const { return pending_; }

 private:
  uint32_t refs_ = 1;
  bool pending_ = false;
};

// The application's sink (interface 39): answers its ids and nothing else.
class PFAPI AppSink final : public iNotifySink {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override;
  uint16_t GetVersion() override { return 1; }
  int32_t OnEvent(intptr_t, intptr_t, intptr_t) override { return 0; }
  int32_t OnQuery() override { return 0; }
  int32_t OnChange(uint32_t) override { return 0; }
  int32_t OnCollect(intptr_t, intptr_t, iUnknown**) override { return 0; }

 private:
  uint32_t refs_ = 1;
};

// Creates both sinks and registers them with the parser's holder and the application's holder
// (either may be null: that one is left out). False when they exist already.
PFAPI bool RegisterParserSinks(iDocAdviseHolder* parserHolder, iAppAdviseHolder* appHolder);
// Unregisters both sinks from the same holders and releases them.
PFAPI void UnregisterParserSinks(iDocAdviseHolder* parserHolder, iAppAdviseHolder* appHolder);
// The parser sink while registered, else null.
PFAPI ParserSink* CurrentParserSink();
// The project model handed new files to the parser: the next idle call refreshes.
PFAPI void MarkParserStatePending();
// Refreshes every member's parsed flag from the parser now (what the idle call does).
PFAPI void RefreshParsedFlags();

}  // namespace parsestate
