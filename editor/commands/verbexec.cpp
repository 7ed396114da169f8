// The verb executor through which every editor command runs (see verbexec.h).
#include "verbexec.h"

#include "atrium/hostrec.h"

#include <cstdlib>
#include <cstring>

#include "apphost.h"
#include "dbgutil.h"
#include "ebwrec.h"
#include "keymgr.h"
#include "macroman.h"
#include "pf/module.h"
#include "resblock.h"
#include "yield.h"

namespace verbexec_local {

constexpr char kVerbExecModule[] = "verbexec";
constexpr uint16_t kVerbGlobalSearch = 112;
constexpr uint32_t kWithheldListId = 209;

// Set by the first executor constructed and cleared only by that same one, so a second instance
// neither replaces nor removes it.
cVerbExecutor* g_executor = nullptr;

// The host services of the running application, when they are this library's own.
cModeHostServices* HostServices() {
  // The reference is released before returning, so callers get a borrowed pointer and must not
  // release it. An implementation of another class fails the cast and gives null, which ModeBits
  // reads as mode 0.
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  if (!host) return nullptr;
  host->Release();
  return dynamic_cast<cModeHostServices*>(static_cast<iHostServices*>(host));
}

}  // namespace verbexec_local

int& BackgroundWorkCancelFlag() {
  static int flag = 0;
  return flag;
}

void cModeHostServices::Interrupt() {
  // GetMode is virtual, so a hosted object tests the main program's word here. Mode 2 sets only
  // the cancel flag; mode 1 also suspends the pump.
  const uint32_t mode = GetMode();
  if (mode & (kModeParsing | kModeCancellableWork)) BackgroundWorkCancelFlag() = 1;
  // A running parse looks at the pump's suspend flag between its steps and ends there; the end
  // of its run clears the flag again.
  if (mode & kModeParsing) g_yield.m_suspend = 1;
}

int32_t cHostedHostServices::SetMode(uint32_t bits) {
  // The bits go only to the main program; the inherited mode word stays untouched. Without a
  // record or callback they are dropped and the call still succeeds.
  if (m_record && m_record->pfnSetMode) reinterpret_cast<void (*)(int)>(m_record->pfnSetMode)(static_cast<int>(bits));
  return kQuillOk;
}

int32_t cHostedHostServices::ClearMode(uint32_t bits) {
  if (m_record && m_record->pfnClearMode) reinterpret_cast<void (*)(int)>(m_record->pfnClearMode)(static_cast<int>(bits));
  return kQuillOk;
}

uint32_t cHostedHostServices::GetMode() {
  if (!m_record || !m_record->pfnGetMode) return 0;
  return static_cast<uint32_t>(reinterpret_cast<int (*)()>(m_record->pfnGetMode)());
}

void cHostedHostServices::Interrupt() {
  const uint32_t mode = GetMode();
  if (mode == 0) return;
  // The build bit is handled apart from the rest. Mode 5 stops the build and then interrupts the
  // parse; mode 4 alone leaves nothing after masking, so the editor's own flags are not touched.
  if ((mode & kModeBuilding) && m_record && m_record->pfnStopBuildClient)
    reinterpret_cast<void (*)()>(m_record->pfnStopBuildClient)();
  if ((mode & ~kModeBuilding) && !g_yield.m_suspend) cModeHostServices::Interrupt();
}

void cMenuItemCmdUI::Enable(bool on) { EnableMenuItem(m_menu, m_position, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED)); }

void cMenuItemCmdUI::SetCheck(int state) {
  CheckMenuItem(m_menu, m_position, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
}

std::string cMenuItemCmdUI::GetMenuText() const {
  char text[256] = {};
  GetMenuStringA(m_menu, m_position, text, sizeof text, MF_BYPOSITION);
  return text;
}

void cMenuItemCmdUI::SetMenuText(const std::string& text) {
  // ModifyMenuA replaces the item's id and flags together with its text, so both are read first
  // and passed back. Otherwise a new text would lose the command id and any grayed or checked
  // state.
  UINT id = GetMenuItemID(m_menu, static_cast<int>(m_position));
  UINT state = GetMenuState(m_menu, m_position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  ModifyMenuA(m_menu, m_position, MF_BYPOSITION | MF_STRING | state, id, text.c_str());
}

cVerbExecutor::cVerbExecutor() : tQuillComponent("executor", kIidExecutor) {
  // The verbs withheld while hosted: a list of u16 ids ended by 0xFFFF.
  cResBlock list(verbexec_local::kWithheldListId, pf::ThisModule());
  if (const auto* data = static_cast<const uint8_t*>(list.Lock())) {
    // The bound keeps both bytes of an id inside the block, so a list without its end mark stops
    // at the block's end and an odd last byte is ignored.
    for (size_t at = 0; at + 2 <= list.GetSize(); at += 2) {
      // Low byte first: the bytes 0x70 0x00 give 112.
      uint16_t id = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
      if (id == 0xFFFF) break;
      m_withheld.push_back(id);
    }
  }
  if (!verbexec_local::g_executor) verbexec_local::g_executor = this;
}

cVerbExecutor::~cVerbExecutor() {
  if (verbexec_local::g_executor == this) verbexec_local::g_executor = nullptr;
}

cVerbExecutor* TheVerbExecutor() { return verbexec_local::g_executor; }

// The pointer is kept for as long as the executor lives and is not deleted by it, so the set must
// outlive it. Registration order decides which set answers first; a null set is ignored.
int32_t cVerbExecutor::RegisterVerbSet(cVerbSet* set) {
  if (set) m_providers.push_back(set);
  return kQuillOk;
}

bool cVerbExecutor::Hosted() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  if (!host) return false;
  bool hosted = host->IsHosted();
  host->Release();
  return hosted;
}

uint32_t cVerbExecutor::ModeBits() {
  cModeHostServices* host = verbexec_local::HostServices();
  return host ? host->GetMode() : 0;
}

void cVerbExecutor::WakeMainWindow() {
  // A null message wakes the message loop, whose pre-translation then runs the pending verb.
  HWND main = g_yield.GetTopWindow();
  if (main && IsWindow(main))
    PostMessageA(main, WM_NULL, 0, 0);
  else
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// The focus agent takes precedence, and the main agent is the start of the chain only when no
// focus agent is set. If nobody answers, the request comes back as Route got it.
void cVerbExecutor::Route(cVerbRequest* request) {
  cAgent* target = m_focus ? m_focus : m_main;
  if (target && target->SendUp(request)) return;
  // Without an agent, or when no agent of the chain answers, the verb sets themselves answer,
  // in provider order.
  for (cVerbSet* set : m_providers)
    if (set->Dispatch(request)) return;
}

// The list has effect only while hosted; standalone, no verb is withheld.
BOOL cVerbExecutor::IsVerbWithheld(uint16_t verbId) {
  if (!Hosted()) return false;
  for (uint16_t id : m_withheld)
    if (id == verbId) return true;
  return false;
}

BOOL cVerbExecutor::IsVerbEnabled(uint16_t verbId) {
  if (IsVerbWithheld(verbId)) return false;
  cVerbRequest query;
  // Kind 3 only asks for the state. Result 2 means enabled, 1 known but disabled, 0 not handled.
  query.kind = 3;
  query.verbId = verbId;
  Route(&query);
  return query.result == 2;
}

// Common path of ExecuteVerb and the ExecuteCommand calls: help mode, the deferred search, a state
// query, then the run itself. The caller's request takes on the resolved ids and the result, and
// callers trace them afterwards.
uint32_t cVerbExecutor::Run(cVerbRequest* request, cArgs* args) {
  // A command id wins over a verb id. This early lookup serves only the help and search tests; the
  // ids the request ends up with come from the query below.
  uint16_t verbId = request->commandId ? VerbIdFromCommandId(request->commandId) : request->verbId;
  if (auto* panes = static_cast<iUnknown*>(GetAppInterface(kIidHelpServices))) {
    // In context-help mode a command shows its help instead of running, a disabled one too.
    auto* help = dynamic_cast<iContextHelpMode*>(panes);
    bool helpMode = help && help->IsContextHelpMode();
    if (helpMode) help->ShowVerbHelp(verbId);
    // Released only after the help call, because help is another view of the same object.
    panes->Release();
    if (helpMode) return 2;
  }
  if (verbId == verbexec_local::kVerbGlobalSearch && (ModeBits() & kModeParsing)) {
    // The search waits for the parse: the parse is told to stop and the verb runs from the
    // message loop once the parse bit is clear.
    if (!m_main) return 2;
    void* out = nullptr;
    if (m_main->QueryInterface(kIidBrowserParse, &out) != kQuillOk || !out) return 2;
    auto* parse = static_cast<iBrowserParse*>(out);
    parse->CancelParse();
    parse->Release();
    // There is a single slot, so asking again during the same parse still leads to one search.
    // RunPendingVerb picks it up.
    m_pending = verbexec_local::kVerbGlobalSearch;
    WakeMainWindow();
    return 2;
  }
  if (!m_focus && !m_main && m_providers.empty()) {
    AssertionFailed("No command route", verbexec_local::kVerbExecModule, 642);
    return 0;
  }
  // The state is asked with a separate request, so the caller's own one is not marked as a query
  // and its arguments stay out of it.
  cVerbRequest query;
  query.kind = 3;
  query.verbId = request->verbId;
  query.commandId = request->commandId;
  Route(&query);
  // The query has filled in the verb (or command) id the request did not carry.
  request->verbId = query.verbId;
  request->commandId = query.commandId;
  if (query.result != 2) {
    // Only a disabled command beeps; one that nobody handles returns 0 silently.
    if (query.result == 1) MessageBeep(0xFFFFFFFFu);
    request->result = query.result;
    return request->result;
  }
  cMacroRecorder* recorder = TheMacroRecorder();
  bool recording = recorder && recorder->GetMode() == kRecorderRecording;
  // Kind 2 tells the handler that a recording is on, kind 1 is a plain run.
  request->kind = recording ? 2 : 1;
  request->args = args;
  Route(request);
  // Recorded after the run, so that arguments the handler attached are included, and before the
  // list is freed below. Verbs that did not return 2 leave no trace in the macro.
  if (request->result == 2 && recording) {
    cStr name;
    if (GetVerbMacroName(request->verbId, &name)) recorder->RecordVerb(request->args, name);
  }
  // A list the handler attached (it asked the user) is the executor's to free; the caller's
  // own list stays the caller's.
  if (!args && request->args) {
    delete request->args;
    request->args = nullptr;
  }
  return request->result;
}

uint32_t cVerbExecutor::ExecuteVerb(uint16_t verbId, cArgs* args) {
  // A withheld verb reports 1, the same as a disabled one, but without the beep because Run is not
  // reached.
  if (IsVerbWithheld(verbId)) return 1;
  cVerbRequest request;
  request.verbId = verbId;
  return Run(&request, args);
}

uint32_t cVerbExecutor::ExecuteCommandRecorded(uint16_t commandId, cArgs* args, iUnknown*) {
  // The recorder takes verbs once it is built; until then a recorded run is a plain one.
  return ExecuteCommand(commandId, args);
}

uint16_t cVerbExecutor::GetVerbHelpId(uint16_t verbId) {
  // Walks the linked chain of sets rather than the registered providers. An entry without a help
  // context does not end the search; a later set may still supply one.
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (const sVerbEntry* e = set->FindByVerb(verbId))
      if (e->helpContext) return e->helpContext;
  return 0;
}

uint32_t cVerbExecutor::ExecuteCommand(uint16_t commandId, cArgs* args) {
  cVerbRequest request;
  request.commandId = commandId;
  return Run(&request, args);
}

int32_t cVerbExecutor::ExecuteCommand(UINT commandId) {
  cVerbRequest request;
  // Only the low 16 bits of the id are used. The outcome of the verb goes to the trace, while the
  // return value is kQuillOk in every case.
  request.commandId = static_cast<uint16_t>(commandId);
  uint32_t result = Run(&request, nullptr);
  QuillTrace("executor: run command %u: verb %u, result %u", commandId, request.verbId, result);
  return kQuillOk;
}

int32_t cVerbExecutor::ExecuteMacro(const char* macro) {
  QuillTrace("executor: run macro %s", macro ? macro : "");
  cMacroManager* macros = TheMacroManager();
  cMacroScript* script = macros ? macros->FindMacroByName(macro) : nullptr;
  if (!script) return kQuillFailed;
  // kQuillFailed means the macro was not found, kQuillNo that it was found but its run reported
  // failure.
  return script->Run(this) ? kQuillOk : kQuillNo;
}

uint32_t cVerbExecutor::QueryCommandState(uint16_t commandId, cVerbRequest* request) {
  // Goes straight to Route, so a query neither runs anything nor meets the help mode and search
  // handling of Run.
  request->kind = 3;
  request->commandId = commandId;
  Route(request);
  return request->result;
}

uint32_t cVerbExecutor::QueryCommandText(uint16_t commandId, cVerbRequest* request) {
  QueryCommandState(commandId, request);
  // The state result is overwritten with 1, so callers should use only the other fields the query
  // filled in, such as the text.
  request->result = 1;
  return 1;
}

BOOL cVerbExecutor::GetVerbMacroName(uint16_t verbId, cStr* out) {
  for (cVerbSet* set : m_providers)
    if (set->GetFullName(verbId, out)) return true;
  return false;
}

BOOL cVerbExecutor::GetVerbCategory(uint16_t verbId, cStr* out) {
  for (cVerbSet* set : m_providers)
    if (set->GetCategory(verbId, out)) return true;
  return false;
}

const char* cVerbExecutor::GetVerbSignature(uint16_t verbId, int32_t* returnsValue) {
  // Cleared first so that an unknown verb leaves a defined 0. The first provider that holds the
  // verb decides, even if its signature is null.
  if (returnsValue) *returnsValue = 0;
  for (cVerbSet* set : m_providers) {
    if (!set->FindByVerb(verbId)) continue;
    int slash = 0;
    const char* sig = set->GetArgSignature(verbId, &slash);
    if (returnsValue) *returnsValue = slash;
    return sig;
  }
  return nullptr;
}

uint16_t cVerbExecutor::VerbIdFromCommandId(uint16_t commandId) {
  // The linked sets are asked before the registered ones, and the first nonzero id wins; 0 means
  // no set knows the command.
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (uint16_t id = set->GetVerbIdForCommand(commandId)) return id;
  for (cVerbSet* set : m_providers)
    if (uint16_t id = set->GetVerbIdForCommand(commandId)) return id;
  return 0;
}

BOOL cVerbExecutor::GetVerbDescription(uint16_t verbId, cStr* out) {
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (set->GetDescription(verbId, out)) return true;
  return false;
}

// Called from message pre-translation. While the parse bit is still set, it posts another wake-up
// and keeps the verb, so the check repeats until the parse has ended.
BOOL cVerbExecutor::RunPendingVerb() {
  if (!m_pending) return false;
  if (ModeBits() & kModeParsing) {
    WakeMainWindow();
    return false;
  }
  uint16_t verb = m_pending;
  // The slot is emptied before the run. A message loop inside the verb would otherwise come back
  // here and start it again.
  m_pending = 0;
  ExecuteVerb(verb, nullptr);
  void* out = nullptr;
  // The parse service is called whatever the verb returned, but only after it has finished.
  if (m_main && m_main->QueryInterface(kIidBrowserParse, &out) == kQuillOk && out) {
    auto* parse = static_cast<iBrowserParse*>(out);
    parse->UpdateDatabase(0);
    parse->Release();
  }
  return true;
}

// The old key text is cut off before the current one is added, so repeated updates do not pile up.
// With no text from the handler, "Find" followed by a tab and an outdated key becomes "Find", a
// tab and the verb's present key.
std::string cVerbExecutor::ComposeMenuText(const cVerbRequest& query, const std::string& itemText) {
  std::string text = query.text.GetLength() ? std::string(static_cast<const char*>(query.text)) : itemText;
  size_t tab = text.find('\t');
  if (tab != std::string::npos) text.erase(tab);
  // If nobody handled the query there is no verb to look up, and the text stays without a key.
  if (query.result != 0) {
    cKeyBindingManager* keys = TheKeyBindingManager();
    std::string keyText;
    if (keys && keys->VerbKeyText(query.verbId, &keyText)) text += "\t" + keyText;
  }
  return text;
}

void cVerbExecutor::UpdateItem(const cVerbRequest& query, cCmdUI* ui) {
  if (ui && ui->IsMenuItem()) ui->SetMenuText(ComposeMenuText(query, ui->GetMenuText()));
}

// Code 0 runs a command, or only probes for a handler when handlerInfo points to a null first
// entry; code -1 updates an item. Other codes are declined. Returning TRUE claims the command.
BOOL cVerbExecutor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  auto* ui = static_cast<cCmdUI*>(extra);
  // A macro menu command runs its macro, wherever the menu that lists it is.
  if (cMacroManager* macros = TheMacroManager()) {
    if (cMacroScript* script = macros->FindMacroCommand(id)) {
      if (code == -1) {
        // Macro items are grayed while any macro runs, so one cannot be started from the menu
        // inside another.
        if (ui) ui->Enable(script->IsRunnable() && !IsMacroRunning());
        return TRUE;
      }
      if (code != 0) return FALSE;
      auto* info = static_cast<void**>(handlerInfo);
      // A probe is answered without running the macro.
      if (info && info[0] == nullptr) return TRUE;
      QuillTrace("executor: command %u: macro %s", id, script->GetName().c_str());
      script->Run(this);
      return TRUE;
    }
  }
  if (code == 0) {
    auto* info = static_cast<void**>(handlerInfo);
    if (info && info[0] == nullptr) {
      cVerbRequest query;
      uint32_t result = QueryCommandState(static_cast<uint16_t>(id), &query);
      if (ui) {
        if (result == 2) ui->Enable(true);
        UpdateItem(query, ui);
      }
      // A disabled command, result 1, is claimed too, since it has a handler; only 0 passes it on.
      return result != 0;
    }
    cVerbRequest request;
    request.commandId = static_cast<uint16_t>(id);
    uint32_t result = Run(&request, nullptr);
    QuillTrace("executor: command %u: verb %u, result %u", id, request.verbId, result);
    return result != 0;
  }
  if (code == -1) {
    cVerbRequest query;
    uint32_t result = QueryCommandState(static_cast<uint16_t>(id), &query);
    if (ui) {
      UpdateItem(query, ui);
      // With result 0 the enabled state is left as it is, because the command was not recognised
      // here.
      if (result != 0) ui->Enable(result == 2);
      ui->SetCheck(static_cast<int>(query.flags));
    }
    return result != 0;
  }
  return FALSE;
}

// A name, when given, takes precedence and replaces the id passed in. If no provider holds the
// verb, nothing runs and the result is 0.
uint32_t cVerbExecutor::RunVerb(uint16_t verbId, const char* name, const char* arguments) {
  cVerbSet* holder = nullptr;
  for (cVerbSet* set : m_providers) {
    if (name) {
      // The enumeration does not stop at a match, so the test on holder keeps the first one.
      set->Enumerate([&](uint16_t id, const cStr& full, const char*, int) {
        if (!holder && strcmp(full, name) == 0) {
          holder = set;
          verbId = id;
        }
      });
    } else if (set->FindByVerb(verbId)) {
      holder = set;
    }
    if (holder) break;
  }
  cArgs args;
  uint32_t result = 0;
  if (holder) {
    // The texts taken by the signature: "s" a text, the other kinds numbers.
    const char* sig = holder->GetArgSignature(verbId, nullptr);
    std::string rest = arguments ? arguments : "";
    // Each signature letter takes one piece up to the next bar. With a signature of "s" and then a
    // number kind, "abc|12" gives the text abc and the number 12. Missing pieces add no argument,
    // surplus ones are ignored, and a piece that is not a number becomes 0.
    for (const char* k = sig; k && *k && !rest.empty(); ++k) {
      size_t bar = rest.find('|');
      std::string one = rest.substr(0, bar);
      rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
      if (*k == 's')
        args.AddString(one.c_str());
      else
        args.AddInt(atoi(one.c_str()));
    }
    result = ExecuteVerb(verbId, &args);
  }
  QuillTrace("executor: verb %u (%s) with %d arguments: result %u", verbId, name ? name : "by id", args.GetCount(),
             result);
  return result;
}

void cVerbExecutor::RecordVerb(uint16_t verbId, cArgs* args) {
  cMacroRecorder* recorder = TheMacroRecorder();
  cStr name;
  // Applies the same conditions as the recording in Run: a recorder in recording mode and a verb
  // with a macro name. Otherwise the call does nothing.
  if (verbId && recorder && recorder->GetMode() == kRecorderRecording && GetVerbMacroName(verbId, &name))
    recorder->RecordVerb(args, name);
}
