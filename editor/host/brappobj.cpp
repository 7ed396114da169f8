// The one application object of the editor library (see brappobj.h).
#include "brappobj.h"

#include "brdocobj.h"
#include "edtips.h"
#include "helpsrv.h"
#include "msappreq.h"
#include "plugwin.h"
#include "srclink.h"
#include "srcpos.h"

#include "appagents.h"
#include "apphost.h"
#include "atrium/hostrec.h"
#include "appobj.h"
#include "appevents.h"
#include "keymgr.h"
#include "macroman.h"
#include "quillcomp.h"
#include "verbexec.h"
#include "ebwinit.h"
#include "ebwrec.h"
#include "dbgutil.h"
#include "editorcore.h"
#include "errorman.h"
#include "filelock.h"
#include "linemarks.h"
#include "ntfyhold.h"
#include "optman.h"
#include "quilltrace.h"
#include "stddirs.h"
#include "colors.h"
#include "openpath.h"
#include "pvwinset.h"
#include "winman.h"
#include "yield.h"

// Builds the application's parts, connects them, answers interface ids out of them and takes them
// down again. The constructor registers the object, creates the parts in dependency order with
// hosted or standalone variants of some, initialises the core, connects the clients, links the
// agents and finally binds the options. Lookups go through QueryInterface, which tries the
// application's own parts, then the editor core, then a second group of parts. The destructor
// disconnects the clients and shuts the core down while the parts they may use still exist, then
// deletes the parts largely in reverse order.
class cBrowserAppObject::cAppCommandsTearOff final : public iAppCommands {
 public:
  explicit cAppCommandsTearOff(iUnknown* outer) : m_outer(outer) {}
  // Identity and counting belong to the outer object: asking this tear-off for another id gives
  // the same answer as asking the application object, and its Release does not delete the
  // tear-off.
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t OpenDatabase(const char* path) override { return AppOpenDatabase(path); }
  int32_t SwitchDatabase(const char* path) override { return AppSwitchDatabase(path); }
  int32_t GetProjectCommands(iUnknown** out) override { return AppGetProjectCommands(out); }

 private:
  // Borrowed, with no reference taken. The application object owns the tear-off and deletes it in
  // its destructor, so the pointer stays valid for the tear-off's whole life.
  iUnknown* m_outer;
};

// The cAppClient parts of the key-state manager, the help services and the executor.
class cBrowserAppObject::cClientParts {
 public:
  cAppClient keyStates, help, executor;
};

// The class wizard (its launcher and window) is made by its own folder's factory.
iClassWizard* CreateClassWizardLauncher();
extern MSG* BrowserAppCurrentMessage();

namespace {

constexpr char kAppObjSource[] = "brappobj";
using SetPilvoObjectProc = void (*)(iUnknown*);

// Takes the field by reference so that it can be cleared as well as deleted. Later steps of the
// destructor, and QueryInterface if it is called meanwhile, then see null instead of a dangling
// pointer. A null field is fine, since delete ignores it; the parts made for one mode rely on
// that.
template <class T>
void BrAppDestroy(T*& field) {
  delete field;
  field = nullptr;
}

// Looks for a bridge that is already in the process before loading one. Once a load has succeeded,
// later calls find the module by the first lookup. The answer is null when the load fails, so
// callers test it.
HMODULE BrAppBridge() {
  HMODULE bridge = GetModuleHandleA("liaison");
  return bridge ? bridge : LoadLibraryA("liaison.dll");
}

// Asks the bridge for its host record through the export with ordinal 71 and reads the window
// through the record's pointer. A missing bridge, export, record or pointer gives null. The handle
// is a copy of the value at the time of the call and does not follow later changes.
HWND BrAppHostMainWindow() {
  HMODULE bridge = BrAppBridge();
  auto get = bridge ? reinterpret_cast<atrium::sHostRecord* (*)()>(GetProcAddress(bridge, MAKEINTRESOURCEA(71))) : nullptr;
  atrium::sHostRecord* record = get ? get() : nullptr;
  HWND main = record && record->phwndMain ? *record->phwndMain : nullptr;
  QuillTrace("host main window %s", main ? "found" : "not found");
  return main;
}

// Gives the bridge the application pointer through the export with ordinal 70. No reference is
// added here. Without the export the object goes on working in the process, and the trace line is
// the sign that the bridge was not told.
void BrAppHandToBridge(iUnknown* app) {
  HMODULE bridge = BrAppBridge();
  auto set = bridge ? reinterpret_cast<SetPilvoObjectProc>(GetProcAddress(bridge, MAKEINTRESOURCEA(70))) : nullptr;
  if (!set) {
    QuillTrace("bridge export 70 not found");
    return;
  }
  set(app);
}

}  // namespace

cBrowserAppObject::cBrowserAppObject(bool hosted) : m_hosted(hosted) {
  QuillTrace("application object: construct (%s)", hosted ? "hosted" : "standalone");
  // Registered before the first part is made, so that code run by the parts' constructors can
  // already reach this object through the global lookup. Such code can count on the parts of
  // earlier steps, not on later ones, which makes the order below matter.
  SetAppObject(this);
  // 1
  m_stdDirs = new cStdDirs(this);
  m_appCommands = new cAppCommandsTearOff(this);
  m_sysOptions = new cSysOptMan(this, nullptr);
  m_fileOpenPath = new cFileOpenPath(this);
  m_browserMarks = CreateLineMarkerService(this);
  QuillTrace("create line marker service (%u)", static_cast<unsigned>(kIidLineMarkerService));
  // 2
  m_editorCore = new cEditorCore(this);
  if (!m_editorCore) AssertionFailed("Editor core not created", kAppObjSource, 93);
  // 3
  m_messages = new cMessageManager;
  // 4
  if (hosted) {
    // Kept in a local of the derived type because cAppRequests takes the plug-in manager itself.
    // The field holds the same object, so it is deleted once, through m_windowManager.
    auto* plugIn = new cPlugInWinMgr(this);
    m_windowManager = plugIn;
    m_appRequests = new cAppRequests(this, static_cast<cEditorCore*>(m_editorCore), nullptr, nullptr, plugIn);
    // The plug-in window manager's side makes the debugger source links of the shown buffers.
    InstallHostSourceLinks(true);
    // Made in hosted mode alone, like m_appRequests. QueryInterface therefore treats a null in
    // either field as an unknown id, not as a failed start-up.
    m_projectServices = new cProjectServices(this);
    m_hostServices = new cHostedHostServices(BridgeHostRecord());
    m_modalState = new cHostedModalState(BrowserAppCurrentMessage());
    m_helpServices = new cHostedHelpServices;
  } else {
    m_windowManager = new cWindowManager(this);
    m_hostServices = new cModeHostServices(false);
    m_modalState = new cModalState(BrowserAppCurrentMessage());
    m_helpServices = new cHelpServices;
  }
  // 5: hosted, the top window is the host's main window (from the host record the bridge keeps);
  // standalone, the window manager has no main window of its own yet and the pump uses the
  // application's main frame.
  g_yield.m_topWindow = hosted ? BrAppHostMainWindow() : nullptr;
  // The panes' data-tip requests go to the main program's main window.
  if (hosted) edtips::SetMainWindow(g_yield.m_topWindow);
  // Passes null at this point, since the line that sets the top window picks nullptr when the
  // object is not hosted.
  if (!hosted) m_windowManager->SetMainWindow(g_yield.m_topWindow);
  // 6
  m_scriptEngine = new cScriptKitHolder;
  m_appWindowSet = new cWindowSet(this);
  m_executor = new cVerbExecutor;
  m_macros = new cMacroManager;
  m_recorder = new cMacroRecorder;
  m_keyStates = new cKeyBindingManager;
  m_appEvents = new cAppEvents;
  m_colorScheme = new cColorScheme(this);
  m_fontStyles = new cFontStyles(this);
  // The option sets lend their records to the system options, which read them at start-up.
  m_memberOptions = new cMemberOptionSet(this);
  QuillTrace("create member options (36)");
  m_classOptions = new cClassOptionSet(this);
  QuillTrace("create class options (37)");
  m_hierOptions = new cHierOptionSet(this);
  QuillTrace("create hierarchy options (38)");
  m_confirmOptions = new cConfirmOptionSet(this);
  QuillTrace("create confirmation options (34)");
  m_adviseHolder = new cNotifyHolder(this);
  m_fileLocks = new cFileLockTable(this);
  m_appAgent = new cAppAgent(this);
  m_classWizard = CreateClassWizardLauncher();
  // 7
  m_editorCore->Initialize();
  // 8
  m_clients = new cClientParts;
  // Connect comes after the steps that create the parts and after the core's Initialize, because a
  // client collects its listed interfaces in this one call and needs their providers to be in
  // place.
  m_clients->keyStates.Connect();
  m_clients->help.Connect();
  m_clients->executor.Connect();
  // 9
  m_frameAgent = new cAppFrameAgent;
  // Links the agents into a chain: the messages' agent is a source of the application agent, that
  // one of the frame agent, and that one of the window set's agent. All four must exist by now, so
  // the message manager and window set come from earlier steps.
  m_frameAgent->AddSource(m_appAgent, 0);
  m_appWindowSet->GetAgent()->AddSource(m_frameAgent, 0);
  m_appAgent->AddSource(m_messages->Agent(), 0);
  // 10
  QuillTrace("application object: read file-open path, colours and font styles");
  // The three objects were created before the option sets, so they are bound here, when
  // m_sysOptions and the sets that lend it records are all present.
  m_fileOpenPath->BindOptions(m_sysOptions);
  m_colorScheme->BindOptions(m_sysOptions);
  m_fontStyles->BindOptions(m_sysOptions);
  m_messages->Init();
  m_messages->InstallLogHook();
  // 11
  if (hosted) BrAppHandToBridge(this);
}

cBrowserAppObject::~cBrowserAppObject() {
  QuillTrace("application object: destroy");
  // 1 (the message view holds the executor, the key states and the window manager)
  if (m_messages) m_messages->DestroyView();
  // Disconnects in the reverse of the connect order, before the core shuts down and before the
  // parts that may have supplied interfaces are deleted.
  m_clients->executor.Disconnect();
  m_clients->help.Disconnect();
  m_clients->keyStates.Disconnect();
  BrAppDestroy(m_clients);
  // 2
  m_editorCore->Shutdown();
  // 3
  BrAppDestroy(m_classWizard);
  // The agents go from the receiving end: the frame agent before the application agent that is its
  // source. The window set and the message manager, whose own agents are at the two ends of the
  // chain, are deleted further down.
  BrAppDestroy(m_frameAgent);
  BrAppDestroy(m_appAgent);
  // 4
  BrAppDestroy(m_helpServices);
  BrAppDestroy(m_fileLocks);
  BrAppDestroy(m_adviseHolder);
  BrAppDestroy(m_confirmOptions);
  QuillTrace("destroy confirmation options");
  BrAppDestroy(m_hierOptions);
  QuillTrace("destroy hierarchy options");
  BrAppDestroy(m_classOptions);
  QuillTrace("destroy class options");
  BrAppDestroy(m_memberOptions);
  QuillTrace("destroy member options");
  BrAppDestroy(m_fontStyles);
  BrAppDestroy(m_colorScheme);
  BrAppDestroy(m_appEvents);
  BrAppDestroy(m_keyStates);
  BrAppDestroy(m_recorder);
  BrAppDestroy(m_macros);
  BrAppDestroy(m_executor);
  BrAppDestroy(m_appWindowSet);
  BrAppDestroy(m_scriptEngine);
  BrAppDestroy(m_modalState);
  BrAppDestroy(m_hostServices);
  BrAppDestroy(m_projectServices);
  // Undoes the two process-wide settings of the hosted constructor while the plug-in window
  // manager still exists.
  if (m_hosted) {
    InstallHostSourceLinks(false);
    edtips::SetMainWindow(nullptr);
  }
  // Deleted ahead of the window manager and the core, because it was constructed with pointers to
  // both.
  BrAppDestroy(m_appRequests);
  BrAppDestroy(m_windowManager);
  BrAppDestroy(m_messages);
  // 5
  BrAppDestroy(m_editorCore);
  // 6
  DestroyLineMarkerService(m_browserMarks);
  QuillTrace("destroy line marker service");
  // The marker service is ended by its own function and not by BrAppDestroy, so the field has to
  // be cleared by hand.
  m_browserMarks = nullptr;
  BrAppDestroy(m_fileOpenPath);
  // Outlives the file-open path, the colour scheme and the font styles, which were bound to it.
  BrAppDestroy(m_sysOptions);
  BrAppDestroy(m_appCommands);
  BrAppDestroy(m_stdDirs);
  // Nothing may ask a destroyed application object for its interfaces.
  void* self = GetAppInterface(kIidUnknown);
  // The lookup for kIidUnknown still works here, since it answers with this object itself and
  // skips the core, whose field is already null. The registration is cleared if it still names
  // this object. If another object has been registered since, its registration stays and the
  // reference gained by the lookup is given back.
  if (self == static_cast<iUnknown*>(this)) SetAppObject(nullptr);
  else if (self) static_cast<iUnknown*>(self)->Release();
}

// Order decides who answers when an id is known in more than one place. For example, kIidExecutor
// is settled by the first switch and the core is not asked, while for kIidMessages the core is
// asked first and m_messages answers when the core returns null.
int32_t cBrowserAppObject::QueryInterface(uint16_t id, void** out) {
  // A void pointer loses its type, and callers cast it straight to the interface they asked for. A
  // new case for a part with several bases must therefore go through that interface first, as
  // kIidAppWindowSet does with iWindowSet. Casting a null part keeps it null, so the test further
  // down still catches it.
  void* answer = nullptr;
  bool known = true;
  switch (id) {
    case kIidPlugInWindowsId: answer = static_cast<iUnknown*>(static_cast<iPlugInWindows*>(m_windowManager)); break;
    case kIidAppWindowSet: answer = static_cast<iUnknown*>(static_cast<iWindowSet*>(m_appWindowSet)); break;
    case kIidExecutor: answer = static_cast<iUnknown*>(m_executor); break;
    case kIidMacroManager: answer = static_cast<iUnknown*>(m_macros); break;
    case kIidMacroRecorder: answer = m_recorder; break;
    case kIidScriptEngine: answer = m_scriptEngine; break;
    case kIidAppEvents: answer = static_cast<iUnknown*>(m_appEvents); break;
    case kIidKeyStates: answer = static_cast<iUnknown*>(m_keyStates); break;
    case kIidAppCommands: answer = static_cast<iUnknown*>(m_appCommands); break;
    default: known = false; break;
  }
  // The core is missing early in the constructor and after its deletion in the destructor; lookups
  // then go on to the second switch.
  if (!known && m_editorCore) {
    answer = m_editorCore->Lookup(id);
    known = answer != nullptr;
  }
  if (!known) {
    known = true;
    switch (id) {
      case kIidStdDirsId: answer = static_cast<iUnknown*>(m_stdDirs); break;
      case kIidFileOpenPath: answer = static_cast<iUnknown*>(static_cast<iFileOpenPath*>(m_fileOpenPath)); break;
      case kIidColorSchemeId: answer = static_cast<iUnknown*>(static_cast<iColorScheme*>(m_colorScheme)); break;
      case kIidFontStyles: answer = static_cast<iUnknown*>(static_cast<iFontStyles*>(m_fontStyles)); break;
      case kIidAppRequests: answer = static_cast<iAppRequests*>(m_appRequests); known = answer != nullptr; break;
      case kIidProjectServices: answer = static_cast<iUnknown*>(m_projectServices); known = answer != nullptr; break;
      case kIidMessages: answer = static_cast<iUnknown*>(static_cast<iMessages*>(m_messages)); break;
      case kIidSysOptions: answer = static_cast<iOptionManager*>(m_sysOptions); break;
      case kIidMemberOptions: answer = static_cast<iOptionSet*>(m_memberOptions); break;
      case kIidHierOptions: answer = static_cast<iOptionSet*>(m_hierOptions); break;
      case kIidConfirmOptions: answer = static_cast<iUnknown*>(m_confirmOptions); break;
      case kIidClassOptions: answer = static_cast<iOptionSet*>(m_classOptions); break;
      case kIidAppAdviseHolderId: answer = static_cast<iUnknown*>(m_adviseHolder); break;
      case kIidFileLocks: answer = static_cast<iUnknown*>(m_fileLocks); break;
      case kIidHostServices: answer = static_cast<iUnknown*>(m_hostServices); break;
      case kIidHelpServices: answer = static_cast<iUnknown*>(m_helpServices); break;
      case kIidUnknown: answer = static_cast<iUnknown*>(this); break;
      case kIidAlloc: answer = static_cast<iUnknown*>(GetAllocator()); break;
      case kIidAgent: answer = static_cast<iUnknown*>(m_appAgent); break;
      case kIidModalState: answer = static_cast<iUnknown*>(static_cast<iModalState*>(m_modalState)); break;
      case kIidClassWizard: answer = m_classWizard; break;
      case kIidBrowserMarks: answer = static_cast<iUnknown*>(m_browserMarks); break;
      default: known = false; break;
    }
  }
  if (!known && id == kIidDocAdviseHolder) {
    // The parse notices are the current document's: its notification holder answers.
    if (cBrowserDocObject* doc = CurrentBrowserDocument()) return doc->QueryInterface(id, out);
  }
  // Two different failures: an id that nobody recognises is an ordinary answer with no assertion,
  // whereas a recognised id whose part is null means the call came too early or too late and is
  // reported. Both clear *out.
  if (!known) {
    *out = nullptr;
    return kQuillUnknownId;
  }
  if (!answer) {
    *out = nullptr;
    AssertionFailed("Uninitialized aggregate", kAppObjSource, 426);
    return kQuillFailed;
  }
  // The reference belongs to the caller, who must Release it, as the verb handlers do after each
  // use.
  static_cast<iUnknown*>(answer)->AddRef();
  *out = answer;
  return kQuillOk;
}
