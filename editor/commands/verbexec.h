// The verb executor (application interface 14): every editor command runs as a verb through it,
// with state queries, menu texts and key texts, the verbs withheld while the editor is hosted and
// the global search deferred while a parse runs. Also the host-services object (interface 33)
// with its mode word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillcomp.h"
#include "verbtset.h"

class cAgent;
namespace atrium {
struct sHostRecord;
}

// What the pane manager (interface 50) offers for context help beyond its interface: whether
// context-help mode is on, and showing a verb's help (which leaves the mode; "No help is available
// for %s." when the verb has none). A pane manager that does not offer it is never in that mode.
struct iContextHelpMode {
  virtual bool IsContextHelpMode() = 0;
  virtual void ShowVerbHelp(uint16_t verbId) = 0;

 protected:
  ~iContextHelpMode() = default;
};

// Mode-word values of the host services.
constexpr uint32_t kModeParsing = 1;
constexpr uint32_t kModeCancellableWork = 2;
constexpr uint32_t kModeBuilding = 4;  // the main program's: a build runs

// The standalone host services: the editor's own mode word; `Interrupt` asks running work (mode
// value 1 or 2) to end at its next poll of the cancel flag.
class cModeHostServices : public tQuillComponent<iHostServices> {
 public:
  explicit cModeHostServices(bool hosted)
      : tQuillComponent(hosted ? "hosted host services" : "host services", kIidHostServices), m_hosted(hosted) {}
  BOOL IsHosted() override { return m_hosted ? TRUE : FALSE; }
  int32_t SetMode(uint32_t bits) override {
    m_mode |= bits;
    return kQuillOk;
  }
  int32_t ClearMode(uint32_t bits) override {
    m_mode &= ~bits;
    return kQuillOk;
  }
  uint32_t GetMode() override { return m_mode; }
  void Interrupt() override;

 private:
  uint32_t m_mode = 0;
  bool m_hosted;
};

// The hosted host services: the mode word is the main program's (its record's mode callbacks);
// `Interrupt` stops a running build through the main program (mode value 4) and, unless the
// editor's pump is suspended, the editor's own running work as the standalone services do.
class cHostedHostServices final : public cModeHostServices {
 public:
  explicit cHostedHostServices(const atrium::sHostRecord* record) : cModeHostServices(true), m_record(record) {}
  int32_t SetMode(uint32_t bits) override;
  int32_t ClearMode(uint32_t bits) override;
  uint32_t GetMode() override;
  void Interrupt() override;

 private:
  const atrium::sHostRecord* m_record;
};

// The cancel flag that running work polls; the work that was stopped clears it when it ends.
int& BackgroundWorkCancelFlag();

// The browser parse service a main agent answers as interface 29: what the deferred global
// search needs of it.
constexpr uint16_t kIidBrowserParse = 29;
struct iBrowserParse : iUnknown {
  // Stops a running parse before its next file: 0; 1 when no parse runs.
  virtual int32_t CancelParse() = 0;
  virtual void UpdateDatabase(int32_t what) = 0;
};

// A menu item or tool-bar button being updated by the command routing.
class cCmdUI {
 public:
  virtual ~cCmdUI() = default;
  virtual void Enable(bool on) = 0;
  virtual void SetCheck(int state) = 0;
  // Menu items only: their current text (at most 255 characters) and a new one.
  virtual bool IsMenuItem() const = 0;
  virtual std::string GetMenuText() const = 0;
  virtual void SetMenuText(const std::string& text) = 0;
};

// A menu item found by position.
class cMenuItemCmdUI final : public cCmdUI {
 public:
  cMenuItemCmdUI(HMENU menu, UINT position) : m_menu(menu), m_position(position) {}
  void Enable(bool on) override;
  void SetCheck(int state) override;
  bool IsMenuItem() const override { return true; }
  std::string GetMenuText() const override;
  void SetMenuText(const std::string& text) override;

 private:
  HMENU m_menu;
  UINT m_position;
};

class cVerbExecutor final : public tQuillComponent<iExecutor> {
 public:
  cVerbExecutor();
  ~cVerbExecutor() override;

  // What the application's start-up and pre-translation call (interface 14 of this library).
  int32_t RegisterVerbSet(cVerbSet* set) override;
  BOOL HidesVerb(uint16_t verbId) override { return IsVerbWithheld(verbId); }
  BOOL RunDeferredVerb() override { return RunPendingVerb(); }
  // `extra` is a cCmdUI for code -1 and for the handler probe of code 0.
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
  int32_t ExecuteCommand(UINT commandId) override;
  int32_t ExecuteMacro(const char* macro) override;
  uint32_t RunVerb(uint16_t verbId, const char* name, const char* arguments) override;

  // The executor's operations, in the order of its interface table.
  void SetFocusAgent(cAgent* agent) override { m_focus = agent; }
  void ClearFocusAgent(cAgent* agent) override {
    if (m_focus == agent) m_focus = nullptr;
  }
  void SetMainAgent(cAgent* agent) override { m_main = agent; }
  void ClearMainAgent(cAgent* agent) override {
    if (m_main == agent) m_main = nullptr;
  }
  uint32_t ExecuteVerb(uint16_t verbId, cArgs* args) override;
  uint32_t ExecuteCommandRecorded(uint16_t commandId, cArgs* args, iUnknown* recorder) override;
  uint32_t ExecuteCommand(uint16_t commandId, cArgs* args) override;
  uint32_t QueryCommandState(uint16_t commandId, cVerbRequest* request) override;
  uint32_t QueryCommandText(uint16_t commandId, cVerbRequest* request) override;
  BOOL GetVerbMacroName(uint16_t verbId, cStr* out) override;
  BOOL GetVerbCategory(uint16_t verbId, cStr* out) override;
  const char* GetVerbSignature(uint16_t verbId, int32_t* returnsValue) override;
  cAgent* GetMainAgent() override { return m_main; }
  void SetThirdAgent(cAgent* agent) override { m_third = agent; }
  void ClearThirdAgent(cAgent* agent) override {
    if (m_third == agent) m_third = nullptr;
  }
  cAgent* GetThirdAgent() override { return m_third; }
  cAgent* GetFocusAgent() override { return m_focus; }
  uint16_t VerbIdFromCommandId(uint16_t commandId) override;
  BOOL GetVerbDescription(uint16_t verbId, cStr* out) override;
  uint16_t GetVerbHelpId(uint16_t verbId) override;
  BOOL IsVerbWithheld(uint16_t verbId) override;
  BOOL IsVerbEnabled(uint16_t verbId) override;
  BOOL RunPendingVerb() override;
  void RecordVerb(uint16_t verbId, cArgs* args) override;

  uint16_t PendingVerb() const { return m_pending; }
  const std::vector<cVerbSet*>& Providers() const { return m_providers; }

  // The menu text a state query gives an item: the handler's text or the item's own, cut at
  // its tab, then a tab and the key text of the verb when it has a binding.
  std::string ComposeMenuText(const cVerbRequest& query, const std::string& itemText);

 private:
  uint32_t Run(cVerbRequest* request, cArgs* args);
  // Offers the request to the focus agent (or the main agent); with neither, to the providers.
  void Route(cVerbRequest* request);
  void UpdateItem(const cVerbRequest& query, cCmdUI* ui);
  bool Hosted();
  uint32_t ModeBits();
  void WakeMainWindow();

  std::vector<uint16_t> m_withheld;
  std::vector<cVerbSet*> m_providers;
  uint16_t m_pending = 0;
  cAgent* m_focus = nullptr;
  cAgent* m_main = nullptr;
  cAgent* m_third = nullptr;
};

// The executor of the running application object, or null.
cVerbExecutor* TheVerbExecutor();
