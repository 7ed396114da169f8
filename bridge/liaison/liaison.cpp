// The editor bridge `liaison` (module "rpcapp" in its internal-error reports): start-up and
// shut-down of the editor library `quill` through its exports 1 to 4, the binding of the ten
// interfaces of the editor's application object, the bitmap table and the export table.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "atrium/standin.h"
#include "bridgestate.h"
#include "internalerror.h"
#include "liaison.h"

namespace liaison {

namespace {

// Used both as the name on trace lines and as the first part of the test keys ("liaison.KEY=n"),
// so a change here affects both.
constexpr char kTraceName[] = "liaison";
constexpr char kQuillModule[] = "quill.DLL";

using QuillShutdownProc = void(WINAPI*)();
using QuillIdleProc = BOOL(WINAPI*)(LONG);
using QuillPreTranslateProc = BOOL(WINAPI*)(MSG*);
using QuillInitProc = int(WINAPI*)(const char*);

// Finds an export of the editor library by its number. A copy already in the process is used
// first, so LoadLibraryA runs only when the library is not loaded yet, and nothing here unloads it
// again. Null means that the library or the export could not be found; callers test for that and
// cast the result to the matching signature.
FARPROC QuillEntry(int ordinal) {
  HMODULE quill = GetModuleHandleA(kQuillModule);
  if (!quill) quill = LoadLibraryA(kQuillModule);
  return quill ? GetProcAddress(quill, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

// Every block handed out by RegisterPlugIn; the main program keeps using them, so they live as long
// as the library.
std::vector<std::unique_ptr<unsigned char[]>>& PlugInBlocks() {
  // The vector may move its elements when it grows, but these are only owning pointers: the blocks
  // themselves stay where they are, and addresses given out earlier remain valid.
  static std::vector<std::unique_ptr<unsigned char[]>> blocks;
  return blocks;
}

// Only the process attach matters, as it supplies the module's instance handle; the other
// notifications are accepted without any work.
BOOL LiaisonDllEntry(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Bridge().instance = self;
  return TRUE;
}

}  // namespace

// The state is built at the first call, so code that runs early, such as the DLL entry, already
// finds every pointer null instead of depending on the order of static initialisation.
sBridge& Bridge() {
  static sBridge bridge;
  return bridge;
}

// Reports first and ends afterwards. The program's own end routine gets exit code 3; if none is
// set, or if it returns, the throw still keeps the promise that control never comes back to the
// caller.
void InternalError(const char* expression, unsigned line) {
  char text[kInternalErrorLength + 1];
  FormatInternalError(text, expression, line);
  Trace("internal error %s", text);
  MessageBeep(0);
  MessageBoxA(nullptr, text, "ASSERTION FAILURE", MB_TASKMODAL | MB_ICONSTOP);
  OutputDebugStringA("Warning: Memory may be corrupted.\n");
  if (Bridge().internalErrorEnd) Bridge().internalErrorEnd(kInternalErrorCode);
  throw InternalFailure{kInternalErrorCode};
}

void AddGdiHandle(HGDIOBJ handle) {
  switch (Bridge().gdi.Add(handle)) {
    // No break is needed after these cases, because InternalError does not return. A handle that
    // is already stored falls to the default and is accepted silently.
    case cGdiTable::eAdd::kNull: InternalError("hGdi", __LINE__);
    case cGdiTable::eAdd::kFull: InternalError("nGdiArraySz > iGdiArrayOffset", __LINE__);
    default: break;
  }
}

void Trace(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  // Cuts a longer text to 1023 characters plus the terminator.
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine(kTraceName, line, true);
}

// Differs from Trace only in the last argument given to WriteLine. PlugInOnIdle uses it, as idle
// calls come over and over.
void TraceIdle(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine(kTraceName, line, false);
}

bool HostTestAnswer(const char* key, long& value) { return atrium::standin::Lookup(kTraceName, key, value); }

// The block comes from the allocator bound by SetPilvoObject, so it must go back through FreeText
// and not through free or delete. "abc" takes 4 bytes, and the copy brings the terminator along. A
// failed allocation also gives null.
char* CopyText(const char* text) {
  iDllAllocator* alloc = Bound<iDllAllocator>(Bridge().pAlloc);
  if (!alloc || !text) return nullptr;
  std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(alloc->Alloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Works only while pAlloc is bound; without it the call does nothing, so texts must be freed
// before the allocator is released.
void FreeText(char* text) {
  iDllAllocator* alloc = Bound<iDllAllocator>(Bridge().pAlloc);
  if (alloc && text) alloc->Free(text);
}

namespace {

// Export 70: the editor hands over its application object (one reference) and the bridge takes
// its ten interfaces, in this order, each checked at once.
void SetPilvoObject(iUnknown* app) {
  sBridge& b = Bridge();
  Trace("SetPilvoObject");
  LIAISON_ASSERT(app, "pAppObject");
  // The reference that comes with the object is kept without an AddRef; DestroyLiaison releases
  // it.
  b.pAppObject = app;
  struct Slot {
    uint16_t id;
    iUnknown** field;
    const char* name;
  };
  // Each row ties an interface number to the field it fills and to the name shown if it is
  // missing. A new interface needs a row here and an entry in the release list of DestroyLiaison.
  const Slot slots[] = {
      {kIidAppCommands, &b.pAppCommands, "pAppCommands"},
      {kIidBufferCommands, &b.pBufferCommands, "pBufferCommands"},
      {kIidAppRequests, &b.pAppRequests, "pAppRequests"},
      {kIidExecutor, &b.pExecutor, "pExecutor"},
      {kIidAppAdviseHolderId, &b.pAppAdviseHolder, "pAppAdviseHolder"},
      {kIidAlloc, &b.pAlloc, "pAlloc"},
      {kIidFileOpenPath, &b.pFileOpenPath, "pFileOpenPath"},
      {kIidColorSchemeId, &b.pColorScheme, "pColorScheme"},
      {kIidAppWindowSet, &b.pAppWindowSet, "pAppWindowSet"},
      {kIidEditorState, &b.pEditorState, "pEditorState"},
  };
  for (const Slot& s : slots) {
    void* out = nullptr;
    int32_t status = app->QueryInterface(s.id, &out);
    *s.field = static_cast<iUnknown*>(out);
    Trace("QueryInterface %u: 0x%x", s.id, static_cast<unsigned>(status));
    // The pointer decides, not the status, which is only traced. With no allocator, for instance,
    // the report starts with 'pAlloc'. Fields filled by earlier rows stay set.
    LIAISON_ASSERT(*s.field, s.name);
  }
}

}  // namespace
}  // namespace liaison

using liaison::Bridge;
using liaison::Trace;

// Makes LiaisonDllEntry the module's entry routine, which is how Bridge().instance gets its value.
PF_DLL_ENTRY(liaison::LiaisonDllEntry)

void SetLiaisonInternalErrorEnd(void (*end)(UINT code)) {
  // With null, InternalError goes straight to its throw.
  Bridge().internalErrorEnd = end;
}

// Checks the host's record before anything relies on its layout: the signature is byte 0 and the
// size is the 16-bit value at offset 2, read as raw bytes. The pointer is kept, not copied, so the
// record must outlive its use by the bridge. Answers 0 when accepted and 1 when refused; a null
// record is traced as -1 and refused.
int InitLiaison(atrium::sHostRecord* record) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
  WORD size = 0;
  if (bytes) std::memcpy(&size, bytes + 2, sizeof size);
  Trace("InitLiaison signature=%d size=%d", bytes ? bytes[0] : -1, bytes ? size : -1);
  long forced;
  // A forced answer returns before the record is stored, so even a forced 0 leaves Bridge().record
  // as it was.
  if (liaison::HostTestAnswer("InitLiaison", forced)) return static_cast<int>(forced);
  if (!bytes || bytes[0] != atrium::kHostRecordSignature || size != atrium::kHostRecordSize) return 1;
  Bridge().record = record;
  return 0;
}

atrium::sHostRecord* GetDbInfo2(void) { return Bridge().record; }

int RegisterPlugIn(PlugInRegistration* out) {
  Trace("RegisterPlugIn");
  if (out) {
    // The default stands unless a test answer replaces it.
    long version = 2;
    liaison::HostTestAnswer("RegisterPlugIn.count", version);
    out->wViewCount = static_cast<WORD>(version);
    // Must equal the size of the block allocated below, which starts out zeroed.
    out->wPaletteStateSize = 1024;
    // A new block at every registration; the bridge never frees it while it is loaded.
    liaison::PlugInBlocks().emplace_back(new unsigned char[1024]());
    out->pPaletteState = liaison::PlugInBlocks().back().get();
  }
  long forced;
  return liaison::HostTestAnswer("RegisterPlugIn", forced) ? static_cast<int>(forced) : 0;
}

// Has no work of its own at this stage: it answers 0 unless a test forces another value.
int InitBeforeParentCreate(void) {
  Trace("InitBeforeParentCreate");
  long forced;
  return liaison::HostTestAnswer("InitBeforeParentCreate", forced) ? static_cast<int>(forced) : 0;
}

int InitAfterParentCreate(void) {
  Trace("InitAfterParentCreate /kelm");
  // Export 4 starts the editor, and looking it up loads the library if necessary. A missing export
  // is only traced and does not change the answer.
  auto init = reinterpret_cast<liaison::QuillInitProc>(liaison::QuillEntry(4));
  if (init) {
    // The editor's refusal of a second start is its own message; the answer stays 0.
    init("/kelm");
  } else {
    Trace("quill export 4 not found");
  }
  long forced;
  return liaison::HostTestAnswer("InitAfterParentCreate", forced) ? static_cast<int>(forced) : 0;
}

// Gives the command interface, not pAppObject. It is null before SetPilvoObject and after
// DestroyLiaison, and no reference is added for the caller.
void* GetPilvoObject(void) { return Bridge().pAppCommands; }

BOOL PlugInPretranslateMessage(MSG* msg) {
  long takes = 0;
  // A test can name one message number to be taken here; 0 or no answer sends every message on to
  // the editor's export 3.
  if (msg && liaison::HostTestAnswer("PlugInPretranslateMessage.msg", takes) && takes &&
      msg->message == static_cast<UINT>(takes)) {
    Trace("PlugInPretranslateMessage took 0x%x", msg->message);
    return TRUE;
  }
  auto pre = reinterpret_cast<liaison::QuillPreTranslateProc>(liaison::QuillEntry(3));
  return pre ? pre(msg) : FALSE;
}

BOOL PlugInOnIdle(int idleCount) {
  liaison::TraceIdle("PlugInOnIdle %d", idleCount);
  long more;
  // A forced 3 asks for more idle time at counts 0, 1 and 2 and stops at 3.
  if (liaison::HostTestAnswer("PlugInOnIdle.more", more)) return idleCount < more;
  auto idle = reinterpret_cast<liaison::QuillIdleProc>(liaison::QuillEntry(2));
  return idle ? idle(idleCount) : FALSE;
}

// Takes the bridge down in a fixed order: bitmaps, the search path text, the interfaces, and last
// the editor library itself, whose objects must be released while it is still running.
void DestroyLiaison(void) {
  liaison::sBridge& b = Bridge();
  Trace("DestroyLiaison");
  b.gdi.DeleteAll([](HGDIOBJ h) { DeleteObject(h); });
  if (b.searchPathCopy) {
    // Has to come before the loop below, which releases pAlloc; after that FreeText would do
    // nothing and the text would stay allocated.
    liaison::FreeText(b.searchPathCopy);
    b.searchPathCopy = nullptr;
  }
  for (iUnknown** p : {&b.pAppCommands, &b.pBufferCommands, &b.pAppRequests, &b.pExecutor, &b.pAppAdviseHolder,
                       &b.pAlloc, &b.pFileOpenPath, &b.pColorScheme, &b.pAppWindowSet, &b.pAppObject,
                       &b.pEditorState}) {
    // Slots that were never bound are skipped, so this also works after a start that failed
    // halfway.
    if (*p) (*p)->Release();
    *p = nullptr;
  }
  auto shutdown = reinterpret_cast<liaison::QuillShutdownProc>(liaison::QuillEntry(1));
  if (shutdown) shutdown();
}

// Callers can bind by number as well as by name, so existing numbers must stay as they are.
// SetPilvoObject is exported by number 70 alone.
PF_EXPORTS_BEGIN
PF_EXPORT(1, "RegisterPlugIn", RegisterPlugIn)
PF_EXPORT(2, "InitAfterParentCreate", InitAfterParentCreate)
PF_EXPORT(3, "InitBeforeParentCreate", InitBeforeParentCreate)
PF_EXPORT(4, "UpdateGlobalMenu", UpdateGlobalMenu)
PF_EXPORT(5, "CreateSrcView", CreateSrcView)
PF_EXPORT(6, "UpdateSrcView", UpdateSrcView)
PF_EXPORT(7, "RepaintPlugInMarkers", RepaintPlugInMarkers)
PF_EXPORT(8, "ClearErrorView", ClearErrorView)
PF_EXPORT(9, "UpdateErrorView", UpdateErrorView)
PF_EXPORT(10, "ShowErrorView", ShowErrorView)
PF_EXPORT(11, "CreateErrorView", CreateErrorView)
PF_EXPORT(12, "AddErrorEntry", AddErrorEntry)
PF_EXPORT(13, "AddError", AddError)
PF_EXPORT(14, "UpdateErrorViewFonts", UpdateErrorViewFonts)
PF_EXPORT(15, "CheckPlugInDrop", CheckPlugInDrop)
PF_EXPORT(16, "PerformDropCommand", PerformDropCommand)
PF_EXPORT(17, "CheckPlugInDropWindowAtPos", CheckPlugInDropWindowAtPos)
PF_EXPORT(18, "PerformPlugInDrop", PerformPlugInDrop)
PF_EXPORT(19, "PerformPlugInCommand", PerformPlugInCommand)
PF_EXPORT(20, "PlugInDoCommand", PlugInDoCommand)
PF_EXPORT(21, "OwnedPlugInWindow", OwnedPlugInWindow)
PF_EXPORT(22, "PlugInOpenFileDlg", PlugInOpenFileDlg)
PF_EXPORT(23, "SetSrcViewPositionTo", SetSrcViewPositionTo)
PF_EXPORT(24, "CreatePlugInView", CreatePlugInView)
PF_EXPORT(25, "InitPlugInViewDesc", InitPlugInViewDesc)
PF_EXPORT(26, "InitViewPaletteDesc", InitViewPaletteDesc)
PF_EXPORT(27, "InitLiaison", InitLiaison)
PF_EXPORT(28, "DestroyLiaison", DestroyLiaison)
PF_EXPORT(29, "EditDebugNotification", EditDebugNotification)
PF_EXPORT(30, "SaveFilesIfNeeded", SaveFilesIfNeeded)
PF_EXPORT(31, "PlugInOnIdle", PlugInOnIdle)
PF_EXPORT(32, "PlugInPretranslateMessage", PlugInPretranslateMessage)
PF_EXPORT(33, "GetPilvoObject", GetPilvoObject)
PF_EXPORT(34, "FileServerOpen", FileServerOpen)
PF_EXPORT(35, "FileServerClose", FileServerClose)
PF_EXPORT(36, "FileServerGetline", FileServerGetline)
PF_EXPORT(37, "FileServerGetTotalLines", FileServerGetTotalLines)
PF_EXPORT(38, "FileServerGetMaxLineSize", FileServerGetMaxLineSize)
PF_EXPORT(39, "PlugInGetCurTextFile", PlugInGetCurTextFile)
PF_EXPORT(40, "PlugInQueryExit", PlugInQueryExit)
PF_EXPORT(41, "PlugInSet3DColors", PlugInSet3DColors)
PF_EXPORT(42, "EnablePlugInWindows", EnablePlugInWindows)
PF_EXPORT(43, "EnableKelmWindows", EnableKelmWindows)
PF_EXPORT(44, "CreateAssociation", CreateAssociation)
PF_EXPORT(45, "ShowExecPos", ShowExecPos)
PF_EXPORT(46, "PilvoSetSearchPath", PilvoSetSearchPath)
PF_EXPORT(47, "PilvoGetSearchPath", PilvoGetSearchPath)
PF_EXPORT(48, "ModuleOpenFile", ModuleOpenFile)
PF_EXPORT(49, "PilvoSetDataTipDelay", PilvoSetDataTipDelay)
PF_EXPORT(50, "PilvoSetShowDataTip", PilvoSetShowDataTip)
PF_EXPORT(51, "PilvoGetShowDataTip", PilvoGetShowDataTip)
PF_EXPORT(52, "PilvoGetDataTipDelay", PilvoGetDataTipDelay)
PF_EXPORT(53, "PilvoFindFile", PilvoFindFile)
PF_EXPORT(54, "PlugInFileChanged", PlugInFileChanged)
PF_EXPORT_ORDINAL_ONLY(70, liaison::SetPilvoObject)
PF_EXPORT(71, "GetDbInfo2", GetDbInfo2)
PF_EXPORTS_END
