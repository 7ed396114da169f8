// Window sets (interface 13 of the application and of each document): show a view of a kind or
// a file by asking the views the set holds first and making a floating view through the window
// manager when none answers; each kind has its title and default place; text windows cascade.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "agent.h"
#include "displayhelp.h"
#include "quillcomp.h"
#include "winman.h"

class cWindowSet;
class cFileSpec;
struct iViewInterface;

enum : uint16_t { kIidWindowEnumerator = 58 };

// The agent through which commands reach a window set.
class cWindowSetAgent final : public cAgent {
 public:
  int ShowFileAndHand(const cFileSpec& file, cAgentMessage* msg);
  explicit cWindowSetAgent(cWindowSet* set) : m_set(set) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnShowView(cAgentMessage* msg);
  int OnShowSource(cAgentMessage* msg);
  // A command to go to a place in a file (a location, a message entry's location): the set shows
  // the file's own text view (found or made) and hands the command to that view alone.
  int OnGotoLocation(cAgentMessage* msg);
  int OnShowMessage(cAgentMessage* msg);
  // The open-file command of a search result: the same, for the file alone (the view puts the
  // caret at the start and finds the search again there).
  int OnOpenFile(cAgentMessage* msg);
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  cWindowSet* m_set;
};

// Walks the views of a set that answer one interface id (interface 58).
class cWindowEnumerator final : public iUnknown {
 public:
  cWindowEnumerator(cWindowSet* set, uint16_t id) : m_set(set), m_id(id) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  // The next view interface answering the id, with a reference added; null ends the walk.
  virtual iUnknown* First();
  virtual iUnknown* Next();

 private:
  uint32_t m_refs = 1;
  cWindowSet* m_set;
  uint16_t m_id;
  size_t m_cursor = 0;
};

class cWindowSet : public tQuillComponent<iWindowSet> {
 public:
  explicit cWindowSet(iUnknown* owner, uintptr_t placement = 0, const char* name = "application window set");
  ~cWindowSet() override;
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }

  int32_t ShowView(cShowViewMsg* msg) override;
  int32_t ShowSource(cShowSourceMsg* msg) override;
  HWND GetMainWindow() override;
  cAgent* GetAgent() override { return &m_agent; }
  void SetMainWindow(HWND window) override { m_mainOverride = window; }
  iUnknown* Enumerate(uint16_t id) override { return new cWindowEnumerator(this, id); }
  PlugView* CreateView(uint16_t kind, const RECT* rect) override;
  PlugView* CreateTextView(const cFileSpec* file, const RECT* rect) override;
  int32_t Remove(iViewInterface* view) override;
  void Destroy() override { delete this; }

  void Add(iViewInterface* view);
  const std::vector<iViewInterface*>& Views() const { return m_views; }
  // The next place of a text window: the cascade of the whole run.
  static RECT NextCascadeRect();
  static void ResetCascade();
  // The default rectangle of a kind (false for the kinds placed beside the main window or unknown).
  bool DefaultRect(uint16_t kind, RECT* out) const;
  // The screen's size and resolution read again (the system's settings changed).
  void RefreshScreenMetrics() { m_screen.Refresh(); }

 private:
  int32_t AskViews(cShowViewMsg* msg, bool* stop);
  void PlaceBesideMainWindow(PlugView* view, bool left);

  iUnknown* m_owner;
  cWindowSetAgent m_agent{this};
  iPlugInWindows* m_windowManager = nullptr;
  uintptr_t m_placement;
  std::vector<iViewInterface*> m_views;
  HWND m_mainOverride = nullptr;
  cScreenMetrics m_screen;
};
