// The macro manager (application interface 18): one script object per ".mac" file of the macro
// directory, each with a menu command id (the default macro has id 1, the others 6198 to 6229),
// a display order, the flags "in menu" and "modified", the default macro, and the manager file
// "PILVO.MGR" that keeps the order and the menu flags between runs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ebwinit.h"
#include "ebwrec.h"
#include "ebwscrpt.h"
#include "kitsig.h"
#include "quillcomp.h"
#include "scobext.h"
#include "scriptreg.h"

// Interface 18 is also where the tools library's dynamic method calls find the script class
// registry (iScriptHost), so the manager offers both faces of one component.
class cMacroOrganizer;

class cMacroManager final : public tQuillComponent<iMacroManager>, public iScriptHost {
 public:
  // `directory`: the macro directory; empty asks the standard directories.
  explicit cMacroManager(std::string directory = {});
  ~cMacroManager() override;

  int32_t QueryInterface(uint16_t id, void** out) override { return tQuillComponent::QueryInterface(id, out); }
  uint32_t AddRef() override { return tQuillComponent::AddRef(); }
  uint32_t Release() override { return tQuillComponent::Release(); }
  cScriptRegistry* GetScriptRegistry() override { return &m_registry; }

  // What the application's start-up, shut-down and command routing call.
  void SetHelpFile(const char* path) override;
  void ReadFiles() override;
  BOOL IsReady() override { return GetDefaultMacro() != nullptr; }
  void CompleteStartup() override;
  void Shutdown() override;
  const char* FindCommand(UINT commandId) override;
  void InsertMacroList(HMENU menu, int position) override { FillMacroMenu(menu, position); }

  uint16_t AddMacro(cMacroScript* script, bool modified, bool inMenu);
  uint16_t AddShownMacro(cMacroScript* script, bool modified) { return AddMacro(script, modified, true); }
  void SetDefaultMacro(cMacroScript* script, bool modified);
  uint16_t PromoteDefaultMacro(const char* name, const char* fileName);
  uint16_t ChangeMacro(uint16_t id, const char* name, const char* fileName, bool inMenu);
  bool SetInMenuById(uint16_t id, bool flag);
  bool SetInMenuByName(const char* name, bool flag);
  bool SetModifiedById(uint16_t id, bool flag);
  bool SetModifiedByName(const char* name, bool flag);
  bool IsInMenu(uint16_t id) const;
  bool IsModified(uint16_t id) const;
  bool RemoveMacro(uint16_t id);
  cMacroScript* FindMacroByName(const char* name) const;
  cMacroScript* FindMacroById(uint16_t id) const;
  cMacroScript* FindMacroByFileName(const char* fileName) const;
  uint16_t FindIdOf(const cMacroScript* script) const;
  bool DeleteMacroFile(uint16_t id);
  uint16_t SaveAllMacros();
  uint16_t SaveModifiedMacros();
  // A list of (file name, in menu); null scans the macro directory.
  void LoadMacros(const std::vector<std::pair<std::string, bool>>* list, bool reset, bool readBodies);
  bool WriteManagerFile(const char* path = nullptr);
  bool ReadManagerFile(const char* path = nullptr, bool reset = false);
  int GetMacroCount() const { return m_count; }
  const std::vector<uint16_t>& GetMacroOrder() const { return m_order; }
  // The display order itself: the organizer swaps its elements in place.
  std::vector<uint16_t>& MutableMacroOrder() { return m_order; }
  // Opens the macro organizer with the macro `id` selected, or brings the open one forward.
  void OpenOrganizer(uint16_t id);
  cMacroOrganizer* Organizer() const { return m_organizer; }
  bool IsOrganizerOpen() const { return m_organizer != nullptr; }
  // The organizer tells the manager of its life.
  void SetOrganizer(cMacroOrganizer* organizer) { m_organizer = organizer; }
  void FillMacroMenu(HMENU menu, int position);
  void ResetDefaultMacro();
  bool ReportSaveFailure(uint16_t id);
  cMacroScript* GetDefaultMacro() const;
  // The regular macro a menu command runs: ids from the offset + 2 up to offset + 1 + the most
  // macros; null for any other id or an id without macro.
  cMacroScript* FindMacroCommand(UINT commandId) const {
    const int id = static_cast<int>(commandId);
    if (id < m_idOffset + 2 || id > m_idOffset + 1 + m_maxMacros) return nullptr;
    return FindMacroById(static_cast<uint16_t>(id));
  }
  const std::string& GetHelpFile() const { return m_helpFile; }
  // A help request of the scripting kit's windows (the registered message "ZIRA21_DebugHelp",
  // handled by the main frame during the send): kind 46 asks for a keyword, whose text the
  // message's second parameter points to; it is honoured only when the request comes from the
  // frame's own thread, never from another program or thread, so that no outside value is read
  // as an address. Answers what the help call answers (0 when nothing was shown).
  BOOL ShowScriptHelp(HWND frame, WPARAM kind, LPARAM value);
  // The number of the kit's help-request message (registered once).
  static UINT GetHelpMessage();
  // The help context of a kit help topic and its value; 0 for none.
  static uint16_t MapHelpTopic(int kind, int value);
  const std::string& Directory() const { return m_directory; }
  bool IsMacroRunning() const { return ::IsMacroRunning(); }
  void SetMacroRunning(bool running) { ::SetMacroRunning(running); }
  uint16_t NextId() const { return m_nextId; }
  // The script object definitions of the modules.
  cScriptObjectTable& GetObjectTable() { return m_objects; }
  // Script objects and structures of a module's resources, declared to the kit as the extension
  // set "PilvoPrivateScobExtensions". An object resource is read at once; its definitions that
  // receive a factory go to the kit when it is running, otherwise when it starts
  // (RegisterObjectExtensions). A structure resource is registered at once while the kit is
  // running and queued otherwise; the kit's start registers the queue, the last queued first.
  BOOL RegisterObjectResource(HMODULE module, uint32_t resourceId, const sScriptFactory* factories) override;
  BOOL RegisterObjectExtensions();
  BOOL RegisterStructResource(HMODULE module, uint32_t resourceId) override;
  BOOL FlushStructResources();
  cScriptStructSet& GetStructTypeSet() { return m_structs; }
  size_t PendingStructResources() const { return m_pendingStructs.size(); }

 private:
  struct sMacroEntry {
    std::unique_ptr<cMacroScript> script;
    uint16_t id;
    bool modified;
    bool inMenu;
  };
  bool Renumber();
  sMacroEntry* Entry(uint16_t id);
  const sMacroEntry* Entry(uint16_t id) const;

  // The scripting kit's holder, made here while the application has none of its own; it outlives
  // the scripts.
  std::unique_ptr<cScriptKitHolder> m_ownKit;
  // Likewise the recorder.
  std::unique_ptr<cMacroRecorder> m_ownRecorder;
  std::vector<uint16_t> m_order;
  std::map<uint16_t, sMacroEntry> m_entries;
  std::string m_directory;
  std::string m_managerFile;
  int m_idOffset = 0, m_maxMacros = 32767, m_firstId = 2, m_nextId = 2, m_count = 0;
  bool m_hasDefault = false;
  std::string m_helpFile;
  std::string m_found;
  BOOL RegisterStructsNow(HMODULE module, uint32_t resourceId);
  cScriptObjectTable m_objects;
  cScriptStructSet m_structs;
  std::vector<std::pair<HMODULE, uint32_t>> m_pendingStructs;
  cScriptRegistry m_registry;
  cMacroOrganizer* m_organizer = nullptr;
};

// The manager of the running application, or null.
cMacroManager* TheMacroManager();
