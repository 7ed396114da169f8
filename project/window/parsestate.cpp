// The Parsed state of the project's members (parsestate.h).
#include "parsestate.h"

#include "projectdoc.h"
#include "roster_options.h"
#include "roster_parser.h"

namespace parsestate {

namespace {
// Keeps one pair of reference-counted sinks and turns parser events into a single pass over the
// current group's files. OnFirst sets the pending flag, and OnFourth clears it and calls
// RefreshParsedFlags, so many events cost one refresh.
ParserSink* g_parserSink = nullptr;
AppSink* g_appSink = nullptr;
}  // namespace

int32_t ParserSink::QueryInterface(uint16_t id, void** out) {
  if (!out || (id != kIidDocNotifySink && id != kIidUnknown)) return kQuillNotAvailable;
  AddRef();
  *out = this;
  return kQuillOk;
}

uint32_t ParserSink::Release() {
  // The last release deletes the object, so no member may be touched afterwards.
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

int32_t ParserSink::OnFirst(intptr_t, intptr_t code) {
  if (code == 1) pending_ = true;
  return 0;
}

int32_t ParserSink::OnFourth() {
  if (!pending_) return 0;
  // Cleared before the refresh, so an event that arrives while it runs asks for another one.
  pending_ = false;
  RefreshParsedFlags();
  return 0;
}

int32_t AppSink::QueryInterface(uint16_t id, void** out) {
  if (!out || (id != kIidNotifySink && id != kIidUnknown)) return kQuillNotAvailable;
  AddRef();
  *out = this;
  return kQuillOk;
}

uint32_t AppSink::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

bool RegisterParserSinks(iDocAdviseHolder* parserHolder, iAppAdviseHolder* appHolder) {
  if (g_parserSink || g_appSink) return false;
  g_appSink = new AppSink();
  g_parserSink = new ParserSink();
  if (parserHolder) parserHolder->Advise(g_parserSink);
  if (appHolder) appHolder->Advise(g_appSink);
  return true;
}

void UnregisterParserSinks(iDocAdviseHolder* parserHolder, iAppAdviseHolder* appHolder) {
  // The holders let go of the sinks before this code gives up its own reference, the one each sink
  // was created with.
  if (g_parserSink && parserHolder) parserHolder->Unadvise(g_parserSink);
  if (g_appSink && appHolder) appHolder->Unadvise(g_appSink);
  if (g_parserSink) g_parserSink->Release();
  if (g_appSink) g_appSink->Release();
  g_parserSink = nullptr;
  g_appSink = nullptr;
}

ParserSink* CurrentParserSink() { return g_parserSink; }

void MarkParserStatePending() {
  // Without a registered sink the request is dropped.
  if (g_parserSink) g_parserSink->OnFirst(0, 1);
}

void RefreshParsedFlags() {
  roster::ParserLink* link = roster::CurrentParserLink();
  roster::ParserProject* parser = link ? link->AcquireProject() : nullptr;
  if (!parser) return;
  CProjectmDoc* d = roster::ProjectDocument();
  if (d && d->currentGroup) {
    for (CPrjItem* i = d->currentGroup->firstChild; i; i = i->next) {
      if (i->IsGroupItem()) continue;
      auto* item = static_cast<CPrjFileItem*>(i);
      // The document's shared cursor moves along and stays on the last file item, so an iteration
      // in progress elsewhere loses its place.
      d->cursor = item;
      // The parser's record is looked up once and then kept in the item. A file without a record
      // loses its parsed flag below.
      if (!item->parserFile) item->parserFile = parser->RegisterFile(item->node.name, false);
      if (item->parserFile && parser->FileState(item->parserFile) == 0)
        item->node.flags |= kNodeParsed;
      else
        item->node.flags &= ~kNodeParsed;
    }
    d->Notify("update");
  }
  roster::StatusText("", 1);
  // Pairs with AcquireProject above; an early return added in between would leave the parser
  // project held.
  parser->Release();
}

}  // namespace parsestate
