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
  kIidEditorState = 54,
  kIidEditorCore = 56,
  kIidEditorCoreSub57 = 57,
  kIidClassWizard = 59,
  kIidBrowserMarks = 62,
  kIidEditorCoreSub63 = 63,
};

// The editor core's buffer commands (interface 32): slot 4 opens a file.
struct iBufferCommands : iUnknown {
  virtual ~iBufferCommands() = default;
  virtual int32_t Reserved3() = 0;
  virtual int32_t OpenFile(const char* path, uint32_t flags, int32_t line, HWND window) = 0;
};

// The editor core itself (interface 56).
struct iEditorCore : iUnknown {
  virtual ~iEditorCore() = default;
  virtual int32_t Initialize() = 0;
  virtual int32_t Shutdown() = 0;
  virtual void BeginSettings() = 0;
  virtual void EndSettings() = 0;
  virtual void RegisterOptions() = 0;
  // The core's own lookup: 32, 54, 56, 57 and 63 without a reference added; null for the rest.
  virtual void* Lookup(uint16_t id) = 0;
};

// The editor state (interface 54): the text the help services keep.
struct iEditorState : iUnknown {
  virtual ~iEditorState() = default;
  virtual const char* GetHelpText() = 0;
};

// The modal-state service (interface 52).
struct iModalState : iUnknown {
  virtual ~iModalState() = default;
  virtual int32_t PreTranslate(MSG* msg) = 0;
  virtual int32_t PumpOne() = 0;
  virtual int32_t BeginModal() = 0;
  virtual int32_t EndModal() = 0;
  virtual int32_t IsModal() = 0;
};

class cVerbSet;

// The executor (interface 14).
struct iExecutor : iUnknown {
  virtual ~iExecutor() = default;
  virtual int32_t RegisterVerbSet(cVerbSet* set) = 0;
  // Whether the verb is withheld (the hosted-mode exclusion list, when hosted).
  virtual BOOL HidesVerb(uint16_t verbId) = 0;
  virtual BOOL RunDeferredVerb() = 0;
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) = 0;
  virtual int32_t ExecuteCommand(UINT commandId) = 0;
  virtual int32_t ExecuteMacro(const char* macro) = 0;
  // Runs a verb named by id (name null) or by full name, its arguments given as texts separated
  // by '|' and taken by the verb's signature; answers the request's result (0, 1 or 2).
  virtual uint32_t RunVerb(uint16_t verbId, const char* name, const char* arguments) = 0;
};

// The key-state manager (interface 23).
struct iKeyStates : iUnknown {
  virtual ~iKeyStates() = default;
  virtual void RegisterOptions() = 0;
  virtual const char* GetKeyFileName() = 0;
  // Loads the file (a name in the key directory); the name becomes the current one either way.
  virtual BOOL LoadKeyFile(const char* name) = 0;
  virtual BOOL SaveKeyFile(const char* name) = 0;
  virtual void OnMouseClick() = 0;
  virtual BOOL TranslateKey(MSG* msg) = 0;
  virtual void SetKeyNames(const uint8_t* table, size_t size) = 0;
};

// The macro manager (interface 18).
struct iMacroManager : iUnknown {
  virtual ~iMacroManager() = default;
  virtual void SetHelpFile(const char* path) = 0;
  virtual void ReadFiles() = 0;
  virtual BOOL IsReady() = 0;
  virtual void CompleteStartup() = 0;
  virtual void Shutdown() = 0;
  // The macro bound to a macro menu command, or null.
  virtual const char* FindCommand(UINT commandId) = 0;
};

// The application-event component (interface 17).
struct iAppEvents : iUnknown {
  virtual ~iAppEvents() = default;
  virtual void RaiseStart() = 0;
  virtual void RaiseExit() = 0;
};

// The help services (interface 50).
struct iHelpServices : iUnknown {
  virtual ~iHelpServices() = default;
  virtual const char* GetHelpFile() = 0;
  virtual void SetEditorText(const char* text) = 0;
  virtual BOOL FilterMessage(MSG* msg, BOOL modal) = 0;
};

// The message and status manager (interface 15) as far as start-up uses it.
struct iMessages : iUnknown {
  virtual ~iMessages() = default;
  virtual void Start() = 0;
  virtual void ShowWindow() = 0;
};

// The host services (interface 33): which mode runs.
struct iHostServices : iUnknown {
  virtual ~iHostServices() = default;
  virtual BOOL IsHosted() = 0;
};

class cFileSpec;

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

// The file-lock table (interface 43).
struct iFileLocks : iUnknown {
  virtual ~iFileLocks() = default;
  virtual int32_t Lock(const cFileSpec& file, int mode) = 0;
  virtual int32_t Unlock(const cFileSpec& file) = 0;
  virtual BOOL IsLocked(const cFileSpec& file) = 0;
  virtual int32_t GetLockMode(const cFileSpec& file, int* mode) = 0;
};
