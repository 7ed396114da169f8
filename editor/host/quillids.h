// The editor library's interface ids and result codes, and the small interfaces its components
// offer one another.
#pragma once

#include <windows.h>

#include <cstdint>

#include "unknown.h"

// Result codes: 0 success, 1 "no" or "not done"; failures keep the top bit and the low 20 bits.
constexpr int32_t kQuillOk = 0;
constexpr int32_t kQuillNo = 1;
constexpr int32_t kQuillNotAvailable = static_cast<int32_t>(0x80000001u);
constexpr int32_t kQuillOutOfRange = static_cast<int32_t>(0x80000003u);
constexpr int32_t kQuillUnknownId = static_cast<int32_t>(0x80000004u);
constexpr int32_t kQuillFailed = static_cast<int32_t>(0x80000008u);
constexpr int32_t QuillMaskFailure(int32_t status) {
  return status < 0 ? static_cast<int32_t>(static_cast<uint32_t>(status) & 0x800FFFFFu) : status;
}

enum eInterfaceId : uint16_t {
  kIidUnknown = 1,
  kIidSourceIndex = 2,
  kIidAgent = 3,
  kIidAppRequests = 4,
  kIidColorSchemeId = 6,
  kIidFontStyles = 7,
  kIidAppWindowSet = 13,
  kIidExecutor = 14,
  kIidMessages = 15,
  kIidAppEvents = 17,
  kIidMacroManager = 18,
  kIidScriptEngine = 19,
  kIidMacroRecorder = 22,
  kIidKeyStates = 23,
  kIidSysOptions = 24,
  kIidAlloc = 27,
  kIidAppCommands = 28,
  kIidBufferCommands = 32,
  kIidHostServices = 33,
  kIidConfirmOptions = 34,
  kIidMemberOptions = 36,
  kIidClassOptions = 37,
  kIidHierOptions = 38,
  kIidNotifySink = 39,
  kIidAppAdviseHolderId = 40,
  kIidDocNotifySink = 41,
  kIidDocAdviseHolder = 42,
  kIidFileLocks = 43,
  kIidPlugInWindowsId = 44,
  kIidProjectServices = 46,
  kIidStdDirsId = 47,
  kIidFileOpenPath = 48,
  kIidHelpServices = 50,
  kIidModalState = 52,
  kIidNotifySet = 53,
  kIidEditorState = 54,
  kIidEditorCore = 56,
  kIidEditorCoreSub57 = 57,
  kIidClassWizard = 59,
  kIidBrowserMarks = 62,
  kIidEditorCoreSub63 = 63,
};

// Interface tables are laid out slot by slot for callers in other modules: after the three
// iUnknown slots come the operations in their table order, and no table holds a destructor unless
// its owner gives it a slot. Components are deleted by their owners through their own classes
// (tQuillComponent has the virtual destructor, after the interface's slots). Operations a component
// does not offer yet answer "not available" (or nothing) from the defaults here.

class cArgs;
class cStr;
class cAgent;
class cVerbRequest;
class cVerbSet;
class cFileSpec;

// The editor core's buffer commands (interface 32).
struct iBufferCommands : iUnknown {
  virtual int32_t Reserved3() = 0;                                                             // 3
  // Opens a file in an editor buffer and its window (flags 0x767 for a named file, line -1 for
  // none, placement null).
  virtual int32_t OpenFile(const char* path, uint32_t flags, int32_t line, HWND window) = 0;  // 4
  // Opens a buffer for reading; the caller releases the line server it hands out.
  virtual int32_t OpenBuffer(const cFileSpec& /*file*/, uint32_t /*flags*/, iUnknown** server) {  // 5
    if (server) *server = nullptr;
    return kQuillNotAvailable;
  }
  virtual int32_t Reserved6() { return kQuillNotAvailable; }                                   // 6
  virtual int32_t Reserved7() { return kQuillNotAvailable; }                                   // 7
  // Menu items from the position on: the recent files (8) or the buffer windows (9).
  virtual void FillRecentFiles(HMENU /*menu*/, int /*position*/) {}                             // 8
  virtual void FillBufferWindows(HMENU /*menu*/, int /*position*/) {}                           // 9
};

// The editor core itself (interface 56).
struct iEditorCore : iUnknown {
  virtual int32_t Initialize() = 0;
  virtual int32_t Shutdown() = 0;
  virtual void BeginSettings() = 0;
  virtual void EndSettings() = 0;
  virtual void RegisterOptions() = 0;
  // The core's own lookup: 32, 54, 56, 57 and 63 without a reference added; null for the rest.
  virtual void* Lookup(uint16_t id) = 0;
  // The application's main frame exists: what needs a main window (the timed autosave's timer
  // window) starts now, as the settings were read before the frame was made.
  virtual void MainWindowCreated() {}
};

// The editor's state record as far as the library reads it.
struct sEditorStateRecord {
  int32_t menuMnemonics;  // 0: menus show no '&' mnemonics
};

// The editor state (interface 54): its state record (slot 3) and the text the help services are
// given at start-up (slot 4).
struct iEditorState : iUnknown {
  virtual sEditorStateRecord* GetStateRecord() { return nullptr; }  // 3
  virtual const char* GetHelpText() = 0;                             // 4
};

// The class-wizard launcher (interface 59): slot 3 starts the class wizard, or brings it up when
// it runs.
struct iClassWizard : iUnknown {
  virtual int32_t Start(int32_t show) = 0;
  // The browser database's project: its database's path when one is opened (slot 4), and the
  // database going away (slot 5).
  virtual int32_t OpenProject(const char* /*path*/) { return kQuillNotAvailable; }
  virtual int32_t CloseProject() { return kQuillNotAvailable; }
  // The launcher's destroy operation (at the application object's destruction).
  virtual ~iClassWizard() = default;
  // The resource editor's two requests (WM_COPYDATA codes 1 and 2), each with its two texts.
  virtual int32_t TakeEditorRequest1(const char* /*a*/, const char* /*b*/) { return kQuillNotAvailable; }
  virtual int32_t TakeEditorRequest2(const char* /*a*/, const char* /*b*/) { return kQuillNotAvailable; }
};

// The modal-state service (interface 52).
struct iModalState : iUnknown {
  virtual int32_t PreTranslate(MSG* msg) = 0;
  virtual int32_t PumpOne() = 0;
  virtual int32_t BeginModal() = 0;
  virtual int32_t EndModal() = 0;
  virtual int32_t IsModal() = 0;
};

// The executor (interface 14), slots 3 to 28 in table order, then the operations the library
// itself uses of the executor object (registering verb sets, running macros and verbs by text).
struct iExecutor : iUnknown {
  virtual void SetFocusAgent(cAgent* /*agent*/) {}                                   // 3
  virtual void ClearFocusAgent(cAgent* /*agent*/) {}                                 // 4
  virtual void SetMainAgent(cAgent* /*agent*/) {}                                    // 5
  virtual void ClearMainAgent(cAgent* /*agent*/) {}                                  // 6
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) = 0;      // 7
  virtual uint32_t ExecuteVerb(uint16_t verbId, cArgs* /*args*/) {                   // 8
    return RunVerb(verbId, nullptr, nullptr);
  }
  virtual uint32_t ExecuteCommandRecorded(uint16_t commandId, cArgs* args, iUnknown* /*recorder*/) {  // 9
    return ExecuteCommand(commandId, args);
  }
  virtual uint32_t ExecuteCommand(uint16_t commandId, cArgs* /*args*/) {            // 10
    return static_cast<uint32_t>(ExecuteCommand(static_cast<UINT>(commandId)));
  }
  virtual uint32_t QueryCommandState(uint16_t /*commandId*/, cVerbRequest* /*request*/) { return 0; }  // 11
  virtual uint32_t QueryCommandText(uint16_t /*commandId*/, cVerbRequest* /*request*/) { return 0; }   // 12
  virtual void RecordVerb(uint16_t /*verbId*/, cArgs* /*args*/) {}                   // 13
  virtual void AddVerbPrototypes(void* /*sink*/) {}                                  // 14
  virtual BOOL GetVerbMacroName(uint16_t /*verbId*/, cStr* /*out*/) { return FALSE; }  // 15
  virtual BOOL GetVerbCategory(uint16_t /*verbId*/, cStr* /*out*/) { return FALSE; }   // 16
  virtual const char* GetVerbSignature(uint16_t /*verbId*/, int32_t* returnsValue) {  // 17
    if (returnsValue) *returnsValue = 0;
    return nullptr;
  }
  virtual cAgent* GetMainAgent() { return nullptr; }                                 // 18
  virtual void SetThirdAgent(cAgent* /*agent*/) {}                                   // 19
  virtual void ClearThirdAgent(cAgent* /*agent*/) {}                                 // 20
  virtual cAgent* GetThirdAgent() { return nullptr; }                                // 21
  virtual cAgent* GetFocusAgent() { return nullptr; }                                // 22
  virtual uint16_t VerbIdFromCommandId(uint16_t /*commandId*/) { return 0; }         // 23
  virtual BOOL GetVerbDescription(uint16_t /*verbId*/, cStr* /*out*/) { return FALSE; }  // 24
  virtual uint16_t GetVerbHelpId(uint16_t /*verbId*/) { return 0; }                  // 25
  virtual BOOL IsVerbWithheld(uint16_t verbId) { return HidesVerb(verbId); }         // 26
  virtual BOOL IsVerbEnabled(uint16_t /*verbId*/) { return TRUE; }                   // 27
  virtual BOOL RunPendingVerb() { return RunDeferredVerb(); }                        // 28

  // The library's own uses of the executor object.
  virtual int32_t RegisterVerbSet(cVerbSet* set) = 0;
  virtual BOOL HidesVerb(uint16_t verbId) = 0;
  virtual BOOL RunDeferredVerb() = 0;
  virtual int32_t ExecuteCommand(UINT commandId) = 0;
  virtual int32_t ExecuteMacro(const char* macro) = 0;
  // Runs a verb named by id (name null) or by full name, its arguments given as texts separated
  // by '|' and taken by the verb's signature; answers the request's result (0, 1 or 2).
  virtual uint32_t RunVerb(uint16_t verbId, const char* name, const char* arguments) = 0;
};

// The key-state manager (interface 23), slots 3 to 17 in table order, then the library's own uses.
// Slot 16 is the manager's release entry: the real manager deletes itself there; components that
// its owner deletes through their own class leave it empty.
struct iKeyStates : iUnknown {
  virtual const char* GetKeyFileName() = 0;                                                       // 3
  virtual cStr* CopyKeyFileName(cStr* out) { return out; }                                        // 4
  virtual void* GetGlobalKeySet() { return nullptr; }                                             // 5
  virtual void* FindKeySet(const char* /*name*/, int32_t /*create*/) { return nullptr; }          // 6
  virtual BOOL SaveKeyFile(const char* name) = 0;                                                 // 7
  // Loads the file (a name in the key directory); the name becomes the current one either way.
  virtual BOOL LoadKeyFile(const char* name) = 0;                                                 // 8
  virtual BOOL GetMacroKeyText(cStr* /*macro*/, cStr* /*out*/) { return FALSE; }                  // 9
  virtual BOOL GetVerbKeyText(uint16_t /*verbId*/, cStr* /*out*/) { return FALSE; }               // 10
  virtual void ReloadLocalKeySet() {}                                                             // 11
  virtual void SetLocalKeySet(const char* /*name*/) {}                                            // 12
  virtual BOOL ProcessKeyMessage(MSG* msg) { return TranslateKey(msg); }                          // 13
  virtual void ResetKeyStates() { OnMouseClick(); }                                               // 14
  virtual void* GetKeySets() { return nullptr; }                                                  // 15
  virtual void Destroy() {}                                                                       // 16
  virtual void RegisterOptions(iUnknown* /*options*/) { RegisterOptions(); }                      // 17

  virtual void RegisterOptions() = 0;
  virtual void OnMouseClick() = 0;
  virtual BOOL TranslateKey(MSG* msg) = 0;
  virtual void SetKeyNames(const uint8_t* table, size_t size) = 0;
};

struct sScriptFactory;

// The macro manager (interface 18) as far as start-up, command routing and the modules that give
// macros script objects use it.
struct iMacroManager : iUnknown {
  virtual void SetHelpFile(const char* path) = 0;
  virtual void ReadFiles() = 0;
  virtual BOOL IsReady() = 0;
  virtual void CompleteStartup() = 0;
  virtual void Shutdown() = 0;
  // The macro bound to a macro menu command, or null.
  virtual const char* FindCommand(UINT commandId) = 0;
  // The macro list, inserted into a menu from the position on.
  virtual void InsertMacroList(HMENU /*menu*/, int /*position*/) {}
  // Script objects of a module's object resource, made by the factories ({type number,
  // factory}, ended by type number 0), and structures of a structure resource, for the macros.
  virtual BOOL RegisterObjectResource(HMODULE module, uint32_t resourceId, const sScriptFactory* factories) = 0;
  virtual BOOL RegisterStructResource(HMODULE module, uint32_t resourceId) = 0;
};

// The application-event component (interface 17): each event runs the "Application" object's
// macro handler of that name when one is defined.
struct iAppEvents : iUnknown {
  virtual void RaiseStart() = 0;                                                   // 3: OnStart
  virtual void RaiseExit() = 0;                                                    // 4: OnExit
  virtual void RaiseNewProject() {}                                                // 5: OnNewProject
  virtual void RaiseBackupFile(const char* /*directory*/, const char* /*file*/) {}  // 6: OnBackupFile
};

// A registered window's help handler (interface 51): F1 (slot 3) and a click in help mode (slot 4)
// on the window, with the help context it may change. 2: not handled, 3: handled, else help
// is shown for the context.
struct iHelpHandler : iUnknown {
  virtual int32_t OnHelpKey(const MSG* msg, HWND window, int32_t* context) = 0;
  virtual int32_t OnHelpClick(const MSG* msg, HWND window, int32_t* context) = 0;
};

// The help services (interface 50).
struct iHelpServices : iUnknown {
  virtual const char* GetHelpFile() = 0;
  virtual void SetEditorText(const char* text) = 0;
  virtual BOOL FilterMessage(MSG* msg, BOOL modal) = 0;
  // The window registry, command help and command texts the popup frames and tool bars use.
  // Until the help services are built these answer as a registry that shows no help.
  virtual int32_t RegisterWindow(HWND /*window*/, int32_t /*context*/, uint32_t /*flags*/, iUnknown* /*handler*/) {
    return 0;
  }
  virtual int32_t UnregisterWindow(HWND /*window*/) { return 0; }
  // Every message of a window inside a popup frame: 1 when the help services swallow it.
  virtual int32_t FilterWindowMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
  virtual int32_t HelpOnCommand(uint32_t /*verbId*/) { return 0; }
  virtual int32_t ShowHelp(uint32_t /*context*/) { return 0; }
  // The help key (VK_F1) pressed in a window that gets no message of the editor's loop (a common
  // dialog): the help of its registration; 1 when the help services took the key.
  virtual int32_t HandleHelpKeyFor(HWND /*window*/, UINT /*key*/) { return 0; }
  // The description of a command; 0x80000008 (text emptied) when there is none.
  virtual int32_t GetCommandText(uint32_t /*commandId*/, cStr* /*out*/) { return static_cast<int32_t>(0x80000008u); }
  // Help on a keyword across the keyword help files (a list of names); 1 when the help viewer
  // or the chooser was opened, 0 when no file has it.
  virtual void SetKeywordHelpFiles(const char* /*list*/) {}
  virtual int32_t KeywordHelp(const char* /*keyword*/) { return 0; }
};

struct sMessageEntry;
struct iStatusListener;

// The message and status manager (interface 15), slots 3 to 24 in table order, then showing its
// window at start-up.
struct iMessages : iUnknown {
  virtual int32_t SetStatus(int field, const char* text) = 0;                      // 3
  virtual const char* GetStatus(int field) = 0;                                    // 4
  virtual int32_t AddStatusListener(iStatusListener* listener) = 0;                // 5
  virtual int32_t RemoveStatusListener(iStatusListener* listener) = 0;             // 6
  virtual int32_t Clear() = 0;                                                     // 7
  virtual int ArmAutoShow(int unused, int force) = 0;                              // 8
  virtual int GetAutoShow() = 0;                                                   // 9
  virtual void SetAutoShow(int value) = 0;                                         // 10
  virtual void AddMessage(const sMessageEntry& entry, int allowShow) = 0;          // 11
  virtual uint32_t GetCount() = 0;                                                 // 12
  virtual int32_t GetEntry(uint32_t index, sMessageEntry* out, int extentFlag) = 0;  // 13
  virtual int32_t FormatEntry(uint32_t index, cStr* out) = 0;                     // 14
  virtual int SetRouting(int mode) = 0;                                            // 15
  virtual int32_t GetPendingMessage(sMessageEntry* out) = 0;                      // 16
  virtual void InstallLogHook() = 0;                                               // 17
  virtual int32_t NextMessage() = 0;                                               // 18
  virtual int32_t PreviousMessage() = 0;                                           // 19
  virtual int32_t ShowCurrentMessage() = 0;                                        // 20
  virtual int32_t FirstMessage() = 0;                                              // 21
  virtual uint32_t TakeDroppedCount() = 0;                                         // 22
  virtual void Init() = 0;                                                         // 23
  virtual int32_t NotifyStatusListeners(int value) = 0;                            // 24

  virtual void ShowWindow() = 0;
};

// The host services (interface 33): the mode word that long-running work sets while it runs
// (bits ORed in, bits taken out, the word), which mode runs, and the request to stop running work.
struct iHostServices : iUnknown {
  virtual int32_t SetMode(uint32_t bits) = 0;    // 3
  virtual int32_t ClearMode(uint32_t bits) = 0;  // 4
  virtual uint32_t GetMode() = 0;                // 5
  virtual BOOL IsHosted() = 0;                   // 6
  virtual void Interrupt() = 0;                  // 7
};

struct iNotifySet;

// A notification sink (interface 39).
struct iNotifySink : iUnknown {
  virtual uint16_t GetVersion() = 0;
  virtual int32_t OnEvent(intptr_t a, intptr_t b, intptr_t c) = 0;
  virtual int32_t OnQuery() = 0;
  virtual int32_t OnChange(uint32_t flags) = 0;
  virtual int32_t OnCollect(intptr_t a, intptr_t b, iUnknown** answer) = 0;
};

// The application's notification holder (interface 40). Other modules call it by slot, so it
// has no destructor slot of its own: the application object deletes its concrete holder.
struct iAppAdviseHolder : iUnknown {
  virtual int32_t Advise(iNotifySink* sink) = 0;
  virtual int32_t Unadvise(iNotifySink* sink) = 0;
  virtual int32_t BroadcastEvent(intptr_t a, intptr_t b, intptr_t c) = 0;
  virtual int32_t Query() = 0;
  virtual int32_t BroadcastChange(uint32_t flags) = 0;
  virtual int32_t Collect(intptr_t a, intptr_t b, iNotifySet** out) = 0;
};

// A sink of the browser document's events (interface 41): laid out like iNotifySink up to its
// version, then four notifications of its own, called in turn by the document's holder.
struct iDocNotifySink : iUnknown {
  virtual uint16_t GetVersion() = 0;
  virtual int32_t OnFirst(intptr_t a, intptr_t b) = 0;
  virtual int32_t OnSecond(intptr_t a, intptr_t b) = 0;
  virtual int32_t OnThird(intptr_t a) = 0;
  virtual int32_t OnFourth() = 0;  // only for sinks of version 2 and later
};

// The browser document's notification holder (interface 42).
struct iDocAdviseHolder : iUnknown {
  virtual int32_t Advise(iDocNotifySink* sink) = 0;
  virtual int32_t Unadvise(iDocNotifySink* sink) = 0;
  virtual int32_t BroadcastFirst(intptr_t a, intptr_t b) = 0;
  virtual int32_t BroadcastSecond(intptr_t a, intptr_t b) = 0;
  virtual int32_t BroadcastThird(intptr_t a) = 0;
  virtual int32_t BroadcastFourth() = 0;
};

// A set of collected answers (interface 53).
struct iNotifySet : iUnknown {
  virtual int32_t Broadcast(intptr_t a, intptr_t b) = 0;
};

// The place of a change a file's change listener hears (the set `Collect` (kind, path) gathers):
// Broadcast (address of this record, length change).
struct sTextChange {
  int32_t offset;  // character offset in the file
  int32_t count;   // characters the change covers
};

// The file-lock table (interface 43).
struct iFileLocks : iUnknown {
  virtual int32_t Lock(const cFileSpec& file, int mode) = 0;
  virtual int32_t Unlock(const cFileSpec& file) = 0;
  virtual BOOL IsLocked(const cFileSpec& file) = 0;
  virtual int32_t GetLockMode(const cFileSpec& file, int* mode) = 0;
};
