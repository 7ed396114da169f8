// liaison-host: plays the main program for the editor bridge and prints every call, in order,
// with what the bridge and the editor's side did (the partners' shared record): host lines, the
// bridge's trace, the double's record of each interface call and the editor core's lines.
//   liaison-host startup     start-up with the real editor library, as the main program drives it
//   liaison-host double      every forwarding export against a recording double of the editor
//   liaison-host missing ID  the double without interface ID: the bridge's internal error
//   liaison-host bitmaps     the view palette descriptors filled until the bitmap table is full
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "dbgutil.h"
#include "editorcore.h"
#include "pfi/hostkit.h"
#include "liaison.h"
#include "pilvoifaces.h"

namespace {

// Empty until WithDouble fills it, so in the other modes Shown leaves every path as it is.
std::string g_tempDir;  // Windows form, with a trailing backslash

// The format attribute lets the compiler check the arguments against the format. It stands on a
// separate declaration because a function definition does not accept it in this position.
void Host(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Host(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string line = pf::hostkit::VFormat(fmt, ap);
  va_end(ap);
  // PrintRecord keeps lines by their source, here "host: " and below "double: ". A source renamed
  // here without a change there would drop out of the printed transcript.
  atrium::standin::WriteLine("host", line.c_str(), false);
}
void Double(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Double(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string line = pf::hostkit::VFormat(fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("double", line.c_str(), false);
}

// Paths in the record are shown relative to the run's temporary folder.
std::string Shown(const char* text) {
  if (!text) return "(null)";
  std::string s = text;
  // The folder is matched without regard to case, because a path may come back from the editor's
  // side in another spelling. The size test comes first, so a text shorter than the folder is
  // never cut.
  if (!g_tempDir.empty() && s.size() >= g_tempDir.size() && _strnicmp(s.c_str(), g_tempDir.c_str(), g_tempDir.size()) == 0)
    s = "%TMP%\\" + s.substr(g_tempDir.size());
  // The cut follows the folder's replacement, so its place does not depend on how long the
  // temporary folder's name is on this machine. A text of 60 characters stays whole; one of 61
  // becomes its first 20 and three dots.
  if (s.size() > 60) s = s.substr(0, 20) + "...";
  return s;
}

// ---- The double's allocator (interface 27): every block it hands out is tracked, so a text's
// origin shows and leaks count ----

class cTrackingAllocator final : public iDllAllocator {
 public:
  // Answers for the base interface 1 and for itself, and takes a reference only when it hands out
  // a pointer. Any other number gives null and the failure code.
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == 1 || id == 27 ? static_cast<iUnknown*>(this) : nullptr;
    if (*out) AddRef();
    return *out ? 0 : static_cast<int32_t>(0x80000004u);
  }
  uint32_t AddRef() override { return ++refs; }
  // The count stops at zero and nothing is destroyed, because the allocator is a global. The
  // recorded line is what shows when the bridge let go of it.
  uint32_t Release() override {
    Double("release 27 (iAlloc)");
    return refs ? --refs : 0;
  }
  // A size of 0 becomes 1, so an empty request also gets an address of its own that can be
  // tracked.
  void* Alloc(size_t size) override {
    void* p = std::malloc(size ? size : 1);
    live.insert(p);
    return p;
  }
  void* Realloc(void* block, size_t size) override {
    // The old address leaves the set before realloc, which may move the block; the address that
    // comes back is entered as a new one. Erasing a null pointer changes nothing, so Realloc also
    // works as a first allocation.
    live.erase(block);
    void* p = std::realloc(block, size ? size : 1);
    live.insert(p);
    return p;
  }
  void Free(void* block) override {
    if (!block) return;
    // erase answers how many entries it removed. Zero means the pointer did not come from this
    // allocator, and that gets a line of its own in the transcript.
    if (!live.erase(block)) Double("iAlloc: free of a block it never made");
    std::free(block);
  }
  size_t Size(void*) override { return 0; }
  // Compares addresses only and never reads the memory, so it may be asked about a block that is
  // already freed. A pointer into the middle of a block does not count as owned.
  bool Owns(const void* p) const { return live.count(const_cast<void*>(p)) != 0; }
  // Holds the blocks handed out and not yet freed. WithDouble prints its size before and after the
  // shut-down, so a block left behind changes the transcript.
  std::set<void*> live;
  uint32_t refs = 0;
};
// One allocator serves the double's interface 27 and, through SetAppAllocator, the editor core, so
// a text may be made on one side and freed on the other.
cTrackingAllocator g_alloc;

// Says of a text passed across the interface whether it was allocated with interface 27, as the
// receiver needs if it is to free or replace it there.
const char* Origin(const char* text) { return !text ? "none" : g_alloc.Owns(text) ? "iAlloc copy" : "NOT an iAlloc copy"; }

// ---- The double of the editor's application object ----

template <class I>
class tRecorded : public I {
 public:
  // The name is kept as a pointer, not copied, so it must outlive the object; the doubles pass
  // string literals. Those never asked for by number pass 0 as their id.
  tRecorded(uint16_t id, const char* name) : m_id(id), m_name(name) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == 1 || id == m_id ? static_cast<iUnknown*>(this) : nullptr;
    if (*out) this->AddRef();
    return *out ? 0 : static_cast<int32_t>(0x80000004u);
  }
  uint32_t AddRef() override { return ++m_refs; }
  // Writes a line for every release, so the transcript fixes the order in which the bridge drops
  // its interfaces. The object is never deleted: the doubles are members or statics, and the count
  // only stops at zero.
  uint32_t Release() override {
    Double("release %u (%s)", m_id, m_name);
    return m_refs ? --m_refs : 0;
  }

 protected:
  uint16_t m_id;
  const char* m_name;
  uint32_t m_refs = 0;
};

// Set by WithDouble before the bridge is bound and null in the other modes. Several doubles pass
// calls on to it without a check, so it must exist before such a call arrives.
cEditorCore* g_core = nullptr;
const RECT* g_placementRect = nullptr;  // the rectangle a placement value should point at
// Two values are special to the buffer double: empty sends OpenAndShow to the editor core, and
// "FAIL" makes it answer an error. Any other text is handed back as the full path.
std::string g_fullPathAnswer;  // what the double's opening operations hand back as the full path
// The host record holds this variable's address, not the handle, so the record may be filled
// before or after the window is made.
HWND g_mainWindow = nullptr;
HWND g_errorViewWindow = nullptr;

// Replaces the caller's text in place: the new copy, with its closing zero, is made first and then
// the old block is freed, so the caller owns exactly one block afterwards. With no answer chosen
// the path stays untouched.
void HandBack(char** path) {
  if (g_fullPathAnswer.empty()) return;
  char* copy = static_cast<char*>(g_alloc.Alloc(g_fullPathAnswer.size() + 1));
  std::memcpy(copy, g_fullPathAnswer.c_str(), g_fullPathAnswer.size() + 1);
  g_alloc.Free(*path);
  *path = copy;
}

class cDoubleBuffers final : public tRecorded<iBufferOpening> {
 public:
  cDoubleBuffers() : tRecorded(32, "iBufferCommands") {}
  int32_t Reserved3() override { return 0; }
  int32_t OpenFile(const char*, uint32_t, int32_t, HWND) override { return 0; }
  // Has no failing case: unlike the two operations below, it would hand back "FAIL" as if it were
  // a path.
  int32_t OpenInAgent(iUnknown* agent, char** path, uint32_t flags, int32_t line) override {
    Double("OpenInAgent agent=%s path=\"%s\" (%s) flags=0x%x line=%d", agent ? "given" : "none", Shown(*path).c_str(),
           Origin(*path), flags, line);
    HandBack(path);
    return 0;
  }
  int32_t OpenAndShow(char** path, uint32_t flags, int32_t line, intptr_t* placement) override {
    std::string words = "none";
    // g_placementRect is set for a single call in FileOpening. The other calls with a placement
    // take the branch that prints its seven words as numbers.
    if (placement && g_placementRect) {
      // A rectangle's address: it must arrive whole (the words then show the rectangle).
      const RECT& r = *g_placementRect;
      // The comparison uses the full pointer width, so an address cut to 32 bits on its way
      // through the bridge shows as "another address". The rectangle is then read from the host's
      // own pointer, not from the word that arrived.
      words = placement[4] == reinterpret_cast<intptr_t>(g_placementRect)
                  ? "mode " + std::to_string(placement[3]) + " rectangle (" + std::to_string(r.left) + "," +
                        std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")"
                  : "mode " + std::to_string(placement[3]) + " another address";
    } else if (placement) {
      words.clear();
      for (int i = 0; i < 7; ++i) words += (i ? "," : "") + std::to_string(placement[i]);
    }
    Double("OpenAndShow path=\"%s\" (%s) flags=0x%x line=%d placement=%s", Shown(*path).c_str(), Origin(*path), flags,
           line, words.c_str());
    // The failure is decided before HandBack, so the caller's path and its block stay as they
    // were.
    if (g_fullPathAnswer == "FAIL") return static_cast<int32_t>(0x80000008u);
    // Without a chosen answer the editor core opens the file for real (and keeps it in a view).
    if (g_fullPathAnswer.empty()) return Core()->OpenAndShow(path, flags, line, placement);
    HandBack(path);
    return 0;
  }
  // Serves two kinds of call. One that asks for a buffer always goes to the editor core, because
  // only the core can supply a real one; one that passes null can be answered with the chosen path
  // alone.
  int32_t OpenBufferText(char** path, uint32_t flags, iUnknown** buffer) override {
    Double("OpenBuffer path=\"%s\" (%s) flags=0x%x", Shown(*path).c_str(), Origin(*path), flags);
    // A read without a buffer asked for (the Open dialog's choice) takes the chosen answer.
    if (buffer || g_fullPathAnswer.empty()) return Core()->OpenBufferText(path, flags, buffer);
    if (g_fullPathAnswer == "FAIL") return static_cast<int32_t>(0x80000008u);
    HandBack(path);
    return 0;
  }

 private:
  // Looks interface 32 up afresh for each call and adds no reference here, so there is nothing to
  // release afterwards.
  static iBufferOpening* Core() { return static_cast<iBufferOpening*>(static_cast<iUnknown*>(g_core->Lookup(32))); }
};

// One of the two windows the enumerator owns. Its Release is silent and counts nothing, so the
// transcript shows the repaint of each window without release lines between.
class cDoubleWindow final : public tRecorded<iAppWindow> {
 public:
  explicit cDoubleWindow(int n) : tRecorded(0, "window"), m_n(n) {}
  int32_t RepaintMarkers() override {
    Double("window %d: repaint markers", m_n);
    return 0;
  }
  uint32_t Release() override { return 0; }

 private:
  int m_n;
};

// Walks over two fixed windows: First gives window 1, Next gives window 2, and further calls give
// null until First starts again.
class cDoubleEnum final : public tRecorded<iAppWindowEnum> {
 public:
  cDoubleEnum() : tRecorded(0, "enumerator") {}
  iAppWindow* First() override {
    m_at = 0;
    return Next();
  }
  iAppWindow* Next() override { return m_at < 2 ? &m_windows[m_at++] : nullptr; }
  // Writes its own words instead of the base's "release 0 (enumerator)". One such line should
  // follow each EnumWindows line if the caller gives the enumerator back.
  uint32_t Release() override {
    Double("enumerator released");
    return 0;
  }

 private:
  cDoubleWindow m_windows[2] = {cDoubleWindow(1), cDoubleWindow(2)};
  int m_at = 0;
};

class cDoubleWindowSet final : public tRecorded<iAppWindowSet> {
 public:
  cDoubleWindowSet() : tRecorded(13, "iAppWindowSet") {}
  int32_t ShowView(intptr_t*) override { return 0; }
  // Hands out the same member each time, so two walks at once would share one position. First
  // resets that position, which lets one walk follow another.
  iAppWindowEnum* EnumWindows(int kind) override {
    Double("EnumWindows kind=%d", kind);
    return &m_enum;
  }

 private:
  cDoubleEnum m_enum;
};

class cDoubleContext final : public tRecorded<iWindowContext> {
 public:
  cDoubleContext() : tRecorded(45, "iWindowContext") {}
  // Knows only sub-interface 3, the agent, and takes a reference for the caller. Its later release
  // appears as "release 3 (agent)".
  iUnknown* GetSubInterface(uint16_t id) override {
    Double("window context: sub-interface %u", id);
    if (id != 3) return nullptr;
    m_agent.AddRef();
    return &m_agent;
  }
  tRecorded<iUnknown> m_agent{3, "agent"};
};

class cDoubleLink final : public tRecorded<iUnknown> {
 public:
  cDoubleLink() : tRecorded(0, "source link") {}
};

class cDoubleRequests final : public tRecorded<iAppRequests> {
 public:
  cDoubleRequests() : tRecorded(4, "iAppRequests") {}
  // The window handed back is one the host made beforehand, so g_errorViewWindow must be set
  // before the bridge asks for the view. A missing description is shown as kind -1.
  int32_t CreateView(void* description, HWND* window) override {
    Double("CreateView kind=%d", description ? static_cast<LiaisonWindowRecord*>(description)->kind : -1);
    *window = g_errorViewWindow;
    return 0;
  }
  int32_t ClearMessages() override {
    Double("ClearMessages");
    return 0;
  }
  // Shows the origin of both texts beside their content. The double neither keeps nor frees them,
  // so a copy that the caller does not free itself stays in the allocator's live set.
  int32_t AddMessage(int kind, const char* file, int line, const char* text) override {
    Double("AddMessage kind=%d file=%s (%s) line=%d text=\"%s\" (%s)", kind, Shown(file).c_str(), Origin(file), line,
           text ? text : "", Origin(text));
    return 0;
  }
  int32_t DebugNotification(uint16_t code) override {
    Double("DebugNotification %u", code);
    return 0;
  }
  // Only records the request; the line server itself comes from the editor core, so the lines read
  // later are those of a real buffer.
  int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) override {
    Double("OpenLineServer \"%s\" (%s)", Shown(path).c_str(), Origin(path));
    return g_core->OpenLineServer(path, reserved, out);
  }
  // Gives the context for any window that is not null, but only under id 45. The reference taken
  // here belongs to the caller.
  iUnknown* WindowContext(HWND window, uint16_t id) override {
    Double("WindowContext %s id=%u", window ? "window" : "none", id);
    if (!window || id != 45 || noContext) return nullptr;
    m_context.AddRef();
    return &m_context;
  }
  int32_t GetCurrentFileName(char* buffer, int size) override {
    // The first character is read before the buffer is written, which shows whether the caller
    // emptied it. PlugInGetCurTextFile is called with "stale" in its buffer for this reason.
    Double("GetCurrentFileName size=%d (buffer %s)", size, buffer[0] ? "not emptied" : "emptied");
    std::snprintf(buffer, static_cast<size_t>(size), "C:\\src\\current.c");
    return 0;
  }
  // The answer follows the question: 0 when asked with a prompt, 1 without. One mode thus covers
  // both results.
  int32_t SaveFiles(BOOL ask) override {
    Double("SaveFiles ask=%d", ask);
    return ask ? 0 : 1;
  }
  int32_t EnableFrame(BOOL enable) override {
    Double("EnableFrame %d", enable);
    return 0;
  }
  int32_t OwnedWindow(HWND window, HWND* owner) override {
    Double("OwnedWindow");
    *owner = window;
    return 0;
  }
  int32_t ShowExecPosition(uint32_t module, uint16_t line, BOOL mayOpen) override {
    Double("ShowExecPosition module=0x%x line=%u may-open=%d", module, line, mayOpen);
    return 0;
  }
  // Adds a reference to the one link object for the caller; giving it back shows as "release 0
  // (source link)".
  int32_t GetSourceLink(uint32_t module, iUnknown** link) override {
    Double("GetSourceLink 0x%08x", module);
    m_link.AddRef();
    *link = &m_link;
    return 0;
  }
  bool noContext = false;

 private:
  cDoubleContext m_context;
  cDoubleLink m_link;
};

// Only the two verb calls write a line. The other methods give neutral answers, so a bridge call
// that reaches them leaves no trace in the transcript.
class cDoubleExecutor final : public tRecorded<iExecutor> {
 public:
  cDoubleExecutor() : tRecorded(14, "iExecutor") {}
  int32_t RegisterVerbSet(cVerbSet*) override { return 0; }
  BOOL HidesVerb(uint16_t) override { return FALSE; }
  BOOL RunDeferredVerb() override { return FALSE; }
  BOOL OnCmdMsg(UINT, int, void*, void*) override { return FALSE; }
  using iExecutor::ExecuteCommand;
  // An override of this name hides the base's other overloads, which is why the using declaration
  // stands before it.
  int32_t ExecuteCommand(UINT) override { return 0; }
  int32_t ExecuteMacro(const char*) override { return 0; }
  uint32_t ExecuteVerb(uint16_t verb, cArgs* args) override {
    Double("ExecuteVerb %u %s", verb, args ? "with arguments" : "without arguments");
    return 0;
  }
  uint32_t RunVerb(uint16_t verb, const char*, const char*) override {
    Double("RunVerb %u", verb);
    return 0;
  }
};

class cDoubleAdvise final : public tRecorded<iAppAdviseHolder> {
 public:
  cDoubleAdvise() : tRecorded(40, "iAppAdviseHolder") {}
  int32_t Advise(iNotifySink*) override { return 0; }
  int32_t Unadvise(iNotifySink*) override { return 0; }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return 0; }
  // A non-zero answer means that an object objects to the exit. The result is switched by the
  // field objects, which Settings sets between its two exit queries.
  int32_t Query() override {
    Double("exit query: %s", objects ? "an object objects" : "no objection");
    return objects ? 1 : 0;
  }
  int32_t BroadcastChange(uint32_t flags) override {
    Double("repaint broadcast 0x%x", flags);
    return 0;
  }
  int32_t Collect(intptr_t, intptr_t, iNotifySet**) override { return 0; }
  bool objects = false;
};

class cDoubleFileOpenPath final : public tRecorded<iFileOpenPath> {
 public:
  cDoubleFileOpenPath() : tRecorded(48, "iFileOpenPath") {}
  int32_t SetPath(const char* path) override {
    Double("SetPath \"%s\" (%s)", path, Origin(path));
    m_path = path;
    return 0;
  }
  // Each call makes a fresh copy that the caller owns. PilvoGetSearchPath is called twice in
  // FileOpening to see what happens to the first copy.
  int32_t GetPath(char** path) override {
    Double("GetPath");
    *path = static_cast<char*>(g_alloc.Alloc(m_path.size() + 1));
    std::memcpy(*path, m_path.c_str(), m_path.size() + 1);
    return 0;
  }
  // With found empty it answers 1 and leaves the name alone. Otherwise it exchanges the text as
  // HandBack does, with the copy made before the old block is freed.
  int32_t FindFile(char** name, BOOL debuggerVariant) override {
    Double("FindFile \"%s\" (%s) debugger=%d", *name, Origin(*name), debuggerVariant);
    if (found.empty()) return 1;
    char* copy = static_cast<char*>(g_alloc.Alloc(found.size() + 1));
    std::memcpy(copy, found.c_str(), found.size() + 1);
    g_alloc.Free(*name);
    *name = copy;
    return 0;
  }
  int32_t NoteDirectory(const char*) override { return 0; }
  int32_t SetMode(int) override { return 0; }
  std::string found;

 private:
  std::string m_path;
};

class cDoubleColors final : public tRecorded<iColorSchemeSet> {
 public:
  cDoubleColors() : tRecorded(6, "iColorScheme") {}
  int32_t GetColors(COLORREF*) override { return 0; }
  int32_t Set3DShade(COLORREF c) override { return Set("shade", c); }
  int32_t Set3DHilite(COLORREF c) override { return Set("highlight", c); }
  int32_t Set3DFace(COLORREF c) override { return Set("face", c); }
  int32_t Set3DText(COLORREF c) override { return Set("text", c); }

 private:
  // Prints the COLORREF as it is, with blue in the highest of the three bytes and red in the
  // lowest. The cast makes the argument fit %lx whatever type COLORREF has on the platform.
  int32_t Set(const char* what, COLORREF c) {
    Double("3-D %s 0x%06lx", what, static_cast<unsigned long>(c));
    return 0;
  }
};

// The editor state comes from the editor core; its releases are recorded here.
class cDoubleState final : public tRecorded<iEditorStateRecord> {
 public:
  cDoubleState() : tRecorded(54, "iEditorState") {}
  const char* GetHelpText() override { return ""; }
  sEditorStateRecordFull* GetFullStateRecord() override {
    auto* state = static_cast<iEditorStateRecord*>(static_cast<iUnknown*>(g_core->Lookup(54)));
    return state->GetFullStateRecord();
  }
};

// The root object given to the bridge, from which it asks for its interfaces by number. Apart from
// the global allocator, the answers are members, so they live as long as this object; each mode
// makes it static, so releases during the shut-down still reach living objects.
class cDoubleApp final : public tRecorded<iUnknown> {
 public:
  cDoubleApp() : tRecorded(1, "application object") {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    Double("QueryInterface %u", id);
    iUnknown* answer = nullptr;
    switch (id) {
      case 28: answer = &commands; break;
      case 32: answer = &buffers; break;
      case 4: answer = &requests; break;
      case 14: answer = &executor; break;
      case 40: answer = &advise; break;
      case 27: answer = &g_alloc; break;
      case 48: answer = &paths; break;
      case 6: answer = &colors; break;
      case 13: answer = &windows; break;
      case 54: answer = &state; break;
      default: break;
    }
    // Applied after the switch, so one interface can be taken away without touching the others.
    // With missing at 40, for example, a request for 40 gets null and the failure code, while 28
    // is still answered.
    if (id == missing) answer = nullptr;
    *out = answer;
    // The bridge receives its own reference with each answer, and the release lines in the
    // transcript are its counterpart.
    if (answer) answer->AddRef();
    return answer ? 0 : static_cast<int32_t>(0x80000004u);
  }
  int missing = 0;
  // Has no methods beyond the base interface: it serves as an address that WithDouble compares
  // with what GetPilvoObject returns.
  tRecorded<iUnknown> commands{28, "iAppCommands"};
  cDoubleBuffers buffers;
  cDoubleRequests requests;
  cDoubleExecutor executor;
  cDoubleAdvise advise;
  cDoubleFileOpenPath paths;
  cDoubleColors colors;
  cDoubleWindowSet windows;
  cDoubleState state;
};

// ---- The main program's side ----

BYTE g_debugActive = 0;
WORD g_version = atrium::kHostInterfaceVersion;
WORD g_layoutHeight = 42;
atrium::sHostRecord g_record;
std::string g_moduleSource;

// The first four arguments are addresses of int variables passed as integers, and all four must be
// valid. The position 20,60 and the size 480 by 320 make it easy to see in ErrorView whether this
// rectangle was used.
intptr_t HostDefaultRect(intptr_t x, intptr_t y, intptr_t w, intptr_t h, intptr_t) {
  Host("callback: default window rectangle");
  *reinterpret_cast<int*>(x) = 20;
  *reinterpret_cast<int*>(y) = 60;
  *reinterpret_cast<int*>(w) = 480;
  *reinterpret_cast<int*>(h) = 320;
  return 1;
}
intptr_t HostModuleSource(intptr_t module, intptr_t buffer, intptr_t size, intptr_t, intptr_t) {
  Host("callback: source file of module 0x%08lx (buffer of %ld)", static_cast<unsigned long>(module), static_cast<long>(size));
  // Both conditions are needed for an answer: the known module and a source chosen by FileOpening.
  // Otherwise the buffer stays untouched and 0 tells the caller that there is no source.
  if (module != 0x00010002 || g_moduleSource.empty()) return 0;
  std::snprintf(reinterpret_cast<char*>(buffer), static_cast<size_t>(size), "%s", g_moduleSource.c_str());
  return 1;
}
// The debug information knows one source file: "C:\src\main.c" is module 0x00010002.
intptr_t HostLookUpFile(intptr_t name, intptr_t, intptr_t, intptr_t, intptr_t) {
  // A null name is allowed and finds nothing. Case is ignored, so "c:\SRC\MAIN.C" finds the same
  // module as "C:\src\main.c".
  const char* file = reinterpret_cast<const char*>(name);
  Host("callback: look up \"%s\" in the debug information", file ? file : "");
  return file && strcasecmp(file, "C:\\src\\main.c") == 0 ? 0x00010002 : 0;
}
intptr_t HostEnableWindows(intptr_t enable, intptr_t, intptr_t, intptr_t, intptr_t) {
  Host("callback: enable host windows %ld", static_cast<long>(enable));
  return 0;
}
intptr_t HostCreateAssociation(intptr_t path, intptr_t record, intptr_t, intptr_t, intptr_t) {
  Host("callback: create association \"%s\" record=%s", reinterpret_cast<const char*>(path), record ? "given" : "none");
  return 0;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

// Reports each command that arrives and whether this window had the focus at that moment, then
// leaves it to the default handling. The error view is made from the same window class.
LRESULT CALLBACK SourceViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) Host("source view: command %u (focus %s)", LOWORD(wp), GetFocus() == hwnd ? "here" : "elsewhere");
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Gives real items only to the two popups that PrintPopup shows, positions 3 and 5; each other
// popup gets one item numbered 100 plus its position. The changes UpdateGlobalMenu makes can then
// be read item by item.
HMENU MakeMenuBar(bool toolsSeparator) {
  HMENU bar = CreateMenu();
  const char* names[] = {"&File", "&Edit", "&Project", "En&vironment", "&Debug", "&Tools", "&Help"};
  for (int i = 0; i < 7; ++i) {
    HMENU pop = CreatePopupMenu();
    if (i == 3) {
      AppendMenuA(pop, MF_STRING, 301, "&Fonts...");
      AppendMenuA(pop, MF_STRING, 302, "&Colors...");
      AppendMenuA(pop, MF_STRING, 303, "&Options...");
      AppendMenuA(pop, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(pop, MF_STRING, 304, "&Save Settings");
    } else if (i == 5) {
      AppendMenuA(pop, MF_STRING, 501, "&Run Tool");
      AppendMenuA(pop, MF_STRING, 502, "&Customize...");
      // The separator is present in the start-up mode and absent with the double, so the bridge's
      // menu change is seen on both forms of the Tools menu.
      if (toolsSeparator) AppendMenuA(pop, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(pop, MF_STRING, 503, "&Last Tool");
    } else {
      AppendMenuA(pop, MF_STRING, 100 + i, "&Item");
    }
    // With MF_POPUP the id argument carries the submenu's handle. The bar then owns the popup and
    // destroys it with itself, so the popups need no clean-up of their own.
    AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(pop), names[i]);
  }
  return bar;
}

void PrintPopup(HMENU bar, int index) {
  HMENU pop = GetSubMenu(bar, index);
  char title[64] = {};
  GetMenuStringA(bar, static_cast<UINT>(index), title, sizeof title, MF_BYPOSITION);
  std::string items;
  for (int i = 0; i < GetMenuItemCount(pop); ++i) {
    char text[80] = {};
    UINT id = GetMenuItemID(pop, i);
    GetMenuStringA(pop, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    // GetMenuItemID gives 0 for a separator, which is shown as "----". Another item appears as its
    // text and number, such as "&Run Tool (501)".
    items += id == 0 ? std::string(" | ----") : " | " + std::string(text) + " (" + std::to_string(id) + ")";
  }
  Host("menu %s:%s", title, items.c_str());
}

// Registers both classes at once, because FileOpening and ErrorView later make child windows of
// the second one. The menu bar goes to the window, which destroys it when it is itself destroyed.
void MakeMainWindow(bool toolsSeparator) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "LiaisonHostMain";
  RegisterClassA(&wc);
  WNDCLASSA sv = {};
  sv.lpfnWndProc = SourceViewProc;
  sv.lpszClassName = "LiaisonHostSource";
  RegisterClassA(&sv);
  g_mainWindow = CreateWindowExA(0, "LiaisonHostMain", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 700, nullptr,
                                 MakeMenuBar(toolsSeparator), nullptr, nullptr);
}

void FillRecord() {
  // Clearing first leaves every field not set below at zero. The pointers all lead to globals or
  // functions, because the bridge keeps the record's address and may follow them at any later
  // call.
  std::memset(&g_record, 0, sizeof g_record);
  g_record.bSignature = atrium::kHostRecordSignature;
  g_record.cbSize = atrium::kHostRecordSize;
  g_record.phwndMain = &g_mainWindow;
  g_record.pwLayoutHeight = &g_layoutHeight;
  g_record.pwVersion = &g_version;
  g_record.pbDebugActive = &g_debugActive;
  g_record.pfnGetDefaultWindowRect = HostDefaultRect;
  g_record.pfnGetModuleSourceFile = HostModuleSource;
  g_record.pfnLookUpDebugFile = HostLookUpFile;
  g_record.pfnEnableHostWindows = HostEnableWindows;
  g_record.pfnCreateAssociation = HostCreateAssociation;
}

using SetPilvoObjectProc = void (*)(iUnknown*);
SetPilvoObjectProc BridgeExport70() {
  // The function is fetched by its ordinal, 70, not by a name. GetModuleHandleA does not load a
  // library, so this relies on the bridge being in the process already.
  return reinterpret_cast<SetPilvoObjectProc>(GetProcAddress(GetModuleHandleA("liaison"), MAKEINTRESOURCEA(70)));
}

// Tries the refused records first and the valid one last. Had the valid one come earlier,
// GetDbInfo2 could not show that a wrong record leaves nothing behind; this order also leaves the
// bridge initialised for the rest of the start-up.
void RecordChecks() {
  Host("InitLiaison(no record) -> %d", InitLiaison(nullptr));
  // The sizes lie one byte below and one above the accepted 192, so a test for "at least" or "at
  // most" would show.
  for (WORD size : {191, 193}) {
    atrium::sHostRecord wrong = g_record;
    wrong.cbSize = size;
    // The result is stored before the report, because the order in which arguments are evaluated
    // is not fixed and GetDbInfo2 must be asked after the call. The same holds for the two checks
    // below.
    int r = InitLiaison(&wrong);
    Host("InitLiaison(';', size %u) -> %d, GetDbInfo2 %s", size, r, GetDbInfo2() ? "kept it" : "null");
  }
  atrium::sHostRecord other = g_record;
  other.bSignature = ':';
  int r = InitLiaison(&other);
  Host("InitLiaison(':', size 192) -> %d, GetDbInfo2 %s", r, GetDbInfo2() ? "kept it" : "null");
  // Any content beyond the signature and the size is accepted.
  g_record.bReserved = 0xEE;
  r = InitLiaison(&g_record);
  // Compares addresses: the bridge must keep the host's record itself, not a copy, or later
  // changes to the record would not reach it.
  Host("InitLiaison(';', size 192) -> %d, GetDbInfo2 %s", r, GetDbInfo2() == &g_record ? "the record" : "something else");
  g_record.bReserved = 0;
}

void Registration() {
  PlugInRegistration reg = {};
  int r = RegisterPlugIn(&reg);
  // The first block's address is saved because the second call writes its own into the same
  // structure. The two addresses are only compared.
  void* first = reg.pPaletteState;
  RegisterPlugIn(&reg);
  Host("RegisterPlugIn -> %d: version %u, size %u, block %s, a new block each time: %s", r, reg.wViewCount,
       reg.wPaletteStateSize, reg.pPaletteState ? "given" : "none", first != reg.pPaletteState ? "yes" : "no");
}

// ---- Modes ----

int Startup() {
  // Unlike the modes with the double, this one never calls export 70: the editor object comes from
  // the real library during the two parent-create calls or before them.
  MakeMainWindow(true);
  FillRecord();
  RecordChecks();
  Registration();
  Host("InitBeforeParentCreate -> %d", InitBeforeParentCreate());
  Host("InitAfterParentCreate -> %d", InitAfterParentCreate());
  Host("GetPilvoObject -> %s", GetPilvoObject() ? "the editor's application commands" : "null");
  UpdateGlobalMenu();
  HMENU bar = GetMenu(g_mainWindow);
  PrintPopup(bar, 3);
  PrintPopup(bar, 5);
  MSG msg = {};
  msg.hwnd = g_mainWindow;
  msg.message = WM_NULL;
  Host("PlugInPretranslateMessage(WM_NULL) -> %d", PlugInPretranslateMessage(&msg));
  PlugInOnIdle(0);
  Host("PlugInOnIdle(0) called");
  Host("PlugInQueryExit -> %d", PlugInQueryExit());
  DestroyLiaison();
  Host("DestroyLiaison returned");
  return 0;
}

std::string MakeTempDir() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  // The process id keeps runs side by side out of each other's folder. GetTempPathA already ends
  // its answer with a backslash; the one added at the end lets file names be appended directly.
  std::string dir = std::string(base) + "liaison-host-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\";
}

void WriteText(const std::string& path, const std::string& text) {
  // An existing file is replaced, and the bytes are written as given without translating line
  // ends. The CR LF or LF in each text is therefore exactly what the editor reads.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD n = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
}

// Each case sets the path buffer and the double's answer and then prints both the result and the
// buffer, because the buffer takes the name in and the full path out. The answer stays set until
// the next case changes it.
void FileOpening(cDoubleApp& app) {
  char path[260];
  Host("-- PlugInOpenFileDlg: empty path while debugging");
  // The bridge sees this flag through the pointer in the record, so changing the variable is
  // enough and the record need not be passed again.
  g_debugActive = 1;
  path[0] = 0;
  g_fullPathAnswer = "C:\\src\\chosen.c";
  int r = PlugInOpenFileDlg(path, nullptr, 0, 0);
  Host("-> %d, buffer \"%s\"", r, path);
  g_debugActive = 0;
  // The endings vary while the buffer starts empty each time, so what differs between the results
  // comes from the chosen file. "FAIL" is the double's word for a choice that cannot be opened.
  for (const char* chosen : {"C:\\src\\app.rc", "C:\\src\\app.ico", "FAIL"}) {
    Host("-- PlugInOpenFileDlg: empty path, %s chosen", chosen);
    path[0] = 0;
    g_fullPathAnswer = chosen;
    r = PlugInOpenFileDlg(path, nullptr, -1, 0);
    Host("-> %d, buffer \"%s\"", r, path);
  }
  Host("-- PlugInOpenFileDlg: a path, no debugging, line 12, placement 7");
  g_debugActive = 0;
  std::strcpy(path, "main.c");
  g_fullPathAnswer = "C:\\src\\main.c";
  r = PlugInOpenFileDlg(path, nullptr, 12, 7);
  Host("-> %d, buffer \"%s\"", r, path);
  Host("-- PlugInOpenFileDlg: a path at a screen rectangle");
  RECT place{120, 80, 0, 0};
  // Tells the double which address to expect. It is cleared right after the call, because the
  // later placements are plain numbers and the rectangle is a local.
  g_placementRect = &place;
  std::strcpy(path, "placed.c");
  g_fullPathAnswer = "C:\\src\\placed.c";
  r = PlugInOpenFileDlg(path, nullptr, 1, reinterpret_cast<LONG_PTR>(&place));
  g_placementRect = nullptr;
  Host("-> %d, buffer \"%s\"", r, path);
  // The path buffer has 260 characters, so a full path of 259 just fits with its closing zero and
  // one of 260 is the first that does not.
  for (int length : {259, 260}) {
    Host("-- PlugInOpenFileDlg: the editor's full path has %d characters", length);
    std::strcpy(path, "long.c");
    // Three characters stand before the run of letters and two after it, so length minus 5 gives
    // the exact total: 3 + 254 + 2 = 259.
    g_fullPathAnswer = "C:\\" + std::string(static_cast<size_t>(length - 5), 'd') + "\\x";
    r = PlugInOpenFileDlg(path, nullptr, 1, 0);
    Host("-> %s, buffer holds %zu characters%s", r ? "non-zero" : "0", std::strlen(path),
         std::strlen(path) && g_fullPathAnswer == path ? " (the full path)" : "");
  }
  Host("-- PlugInOpenFileDlg: the editor cannot open it");
  std::strcpy(path, "missing.c");
  g_fullPathAnswer = "FAIL";
  r = PlugInOpenFileDlg(path, nullptr, 3, 0);
  Host("-> %s, buffer \"%s\"", r ? "non-zero" : "0", path);
  Host("-- PlugInOpenFileDlg: in a source view's window (its agent)");
  HWND view = CreateWindowExA(0, "LiaisonHostSource", "view.c", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, g_mainWindow,
                              nullptr, nullptr, nullptr);
  // The record carries the window's handle, for which the double's WindowContext supplies an
  // agent. That leads to an OpenInAgent line instead of OpenAndShow.
  LiaisonWindowRecord record = {6, view};
  std::strcpy(path, "view.c");
  g_fullPathAnswer = "C:\\src\\view.c";
  r = PlugInOpenFileDlg(path, &record, 30, 0);
  Host("-> %d, buffer \"%s\"", r, path);

  Host("-- ModuleOpenFile: a module without a known source");
  Host("-> %d", ModuleOpenFile(0x00030004, nullptr, 5, 0));
  Host("-- ModuleOpenFile: module 0x00010002 with its source on disk");
  g_moduleSource = g_tempDir + "module.c";
  WriteText(g_moduleSource, "int main(void)\r\n{\r\n  return 0;\r\n}\r\n");
  // From here on the double passes its openings to the editor core, which needs the file just
  // written. The answer is not set again, so the file server part also works on real buffers.
  g_fullPathAnswer.clear();
  Host("-> %d", ModuleOpenFile(0x00010002, nullptr, 2, 0));

  Host("-- PlugInDoCommand: host commands 8 and 49");
  PlugInDoCommand(8, &record);
  PlugInDoCommand(49, &record);
  PlugInDoCommand(46, &record);
  DestroyWindow(view);

  Host("-- PlugInGetCurTextFile, SaveFilesIfNeeded, search path, find a file");
  char current[64] = "stale";
  PlugInGetCurTextFile(current, sizeof current);
  Host("current file \"%s\"", current);
  Host("SaveFilesIfNeeded(1) -> %d, SaveFilesIfNeeded(0) -> %d", SaveFilesIfNeeded(1), SaveFilesIfNeeded(0));
  Host("PilvoSetSearchPath -> %d", PilvoSetSearchPath("C:\\inc;C:\\src"));
  const char* first = PilvoGetSearchPath();
  Host("PilvoGetSearchPath -> \"%s\" (%s)", first, Origin(first));
  const char* second = PilvoGetSearchPath();
  // Only the addresses are used, since the first copy may be gone. If the allocator reuses its
  // address for the second copy, both pointers are equal and Owns says true, so equality also
  // counts as freed.
  Host("again -> \"%s\"; the first copy freed: %s", second, g_alloc.Owns(first) && first != second ? "no" : "yes");
  // This path has 14 characters and needs 15 with its closing zero. It fits the buffer of 16 and
  // not the one of 14 below, which a check that forgets the zero would accept.
  app.paths.found = "C:\\inc\\stdio.h";
  char name[16] = "stdio.h";
  PilvoFindFile(name, sizeof name);
  Host("PilvoFindFile in 16 -> \"%s\"", name);
  char small[14] = "stdio.h";
  PilvoFindFile(small, sizeof small);
  Host("PilvoFindFile in 14 (the 14-character result does not fit) -> \"%s\", terminated", small);
  // An empty result makes the double answer "not found", so the last search shows what the bridge
  // does with the name then.
  app.paths.found.clear();
  std::strcpy(name, "nothere.h");
  PilvoFindFile(name, sizeof name);
  Host("PilvoFindFile not found -> \"%s\"", name);
  CreateAssociation("C:\\src\\main.c", &record);
}

void ErrorView() {
  Host("-- ShowErrorView before CreateErrorView");
  ShowErrorView(1, 1);
  // Made without WS_VISIBLE and at the position that stands for "not placed yet". If the view is
  // visible or somewhere else later, the bridge has done it.
  g_errorViewWindow = CreateWindowExA(0, "LiaisonHostSource", "Messages", WS_CHILD, -31321, -31321, 300, 200,
                                      g_mainWindow, nullptr, nullptr, nullptr);
  LiaisonWindowRecord desc = {1, nullptr};
  HWND made = CreateErrorView(&desc);
  Host("CreateErrorView -> %s", made == g_errorViewWindow ? "the editor's window" : "something else");
  Host("-- ShowErrorView(1, 1) while the main window is minimised");
  ShowWindow(g_mainWindow, SW_MINIMIZE);
  ShowErrorView(1, 1);
  Host("error view %s", IsWindowVisible(g_errorViewWindow) ? "visible" : "hidden");
  // The main window must be back to normal before the next step, which measures a visible view and
  // its place.
  ShowWindow(g_mainWindow, SW_RESTORE);
  Host("-- ShowErrorView(0, 1) at the unset position");
  ShowErrorView(0, 1);
  RECT r{};
  GetWindowRect(g_errorViewWindow, &r);
  // Turns the two corners from screen coordinates into those of the main window's client area. The
  // printed place then does not depend on where the main window stands, and can be compared with
  // the callback's 20,60.
  MapWindowPoints(nullptr, g_mainWindow, reinterpret_cast<POINT*>(&r), 2);
  Host("error view %s at (%d,%d) %dx%d", IsWindowVisible(g_errorViewWindow) ? "visible" : "hidden", static_cast<int>(r.left),
       static_cast<int>(r.top), static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  Host("-- AddError, AddErrorEntry, ClearErrorView");
  // The four entries cover a null file, an empty file, line -1 and both a given and a null first
  // argument. The double prints what becomes of each.
  AddError(0, nullptr, -1, "engine message");
  AddError(1, "C:\\src\\a.c", 17, "syntax error");
  AddErrorEntry("ignored", "C:\\src\\b.c", 0, "warning");
  AddErrorEntry(nullptr, "", 9, "note");
  ClearErrorView();
}

void Settings(cDoubleApp& app) {
  Host("-- data tips");
  Host("show %u, delay %u", PilvoGetShowDataTip(), PilvoGetDataTipDelay());
  PilvoSetShowDataTip(0);
  PilvoSetDataTipDelay(250);
  Host("after setting: show %u, delay %u", PilvoGetShowDataTip(), PilvoGetDataTipDelay());
  PilvoSetShowDataTip(1);
  PilvoSetDataTipDelay(1000);
  Host("-- colours, notifications, windows");
  // All four values differ, so two colours exchanged on the way to the double's shade, highlight,
  // face and text would show.
  const DWORD colors[4] = {0x808080, 0xFFFFFF, 0xC0C0C0, 0x000000};
  Host("PlugInSet3DColors -> %d", PlugInSet3DColors(colors));
  // The value is wider than the 16 bits that the double's DebugNotification takes; its low 16 bits
  // are 4.
  Host("EditDebugNotification(0x10004) -> %d", EditDebugNotification(0x10004));
  Host("PlugInQueryExit -> %d", PlugInQueryExit());
  // Stays set for the rest of the run, so any later exit query meets the objection too.
  app.advise.objects = true;
  Host("PlugInQueryExit with an objection -> %d", PlugInQueryExit());
  Host("EnablePlugInWindows(0) -> %d", EnablePlugInWindows(0));
  EnableKelmWindows(1);
  Host("OwnedPlugInWindow -> %s", OwnedPlugInWindow(g_mainWindow) == g_mainWindow ? "the window" : "other");
  RepaintPlugInMarkers();
  // The four calls cover the known file, the same file in other letters, an unknown file and no
  // file. HostLookUpFile answers 0x00010002 for the first two and 0 for the others.
  ShowExecPos(1, 40, "C:\\src\\main.c");
  ShowExecPos(0, 41, "c:\\SRC\\MAIN.C");
  ShowExecPos(1, 7, "C:\\src\\other.c");
  ShowExecPos(1, 8, nullptr);
  Host("-- commands");
  PerformPlugInCommand(10500);
  PerformPlugInCommand(10501);
  PerformPlugInCommand(10502);
  Host("drops: %d %d", CheckPlugInDrop(nullptr, nullptr), CheckPlugInDropWindowAtPos(nullptr, 1, 2));
}

void Palette() {
  Host("-- InitViewPaletteDesc");
  LiaisonPaletteDesc desc[2];
  LiaisonPaletteName names[2];
  int r = InitViewPaletteDesc(desc, names);
  // Numbers the bitmaps in the order they are first met, because the handle values differ between
  // runs. A handle used in several places keeps its number, so sharing stays visible in the
  // transcript.
  std::map<intptr_t, int> numbers;
  for (int d = 0; d < 2; ++d) {
    std::string words;
    for (int i = 0; i < 13; ++i) {
      intptr_t w = desc[d].words[i];
      std::string shown = "0";
      if (w && i == 2) shown = "cursor";
      else if (w) {
        // emplace changes nothing when the handle is already known and gives back the existing
        // entry. A new handle gets the current count plus one, so the first is b1.
        auto it = numbers.emplace(w, static_cast<int>(numbers.size()) + 1).first;
        shown = "b" + std::to_string(it->second);
      }
      words += (i ? " " : "") + shown;
    }
    Host("descriptor %d (kind %u \"%s\"): %s", d, names[d].viewKind, names[d].name, words.c_str());
  }
  Host("-> %d, %zu distinct bitmaps", r, numbers.size());
  // Starts as zeros, so a word that is no bitmap would print as 0x0 on the next line.
  BITMAP bm{};
  GetObjectA(reinterpret_cast<HBITMAP>(desc[0].words[4]), sizeof bm, &bm);
  Host("small bitmap %dx%d", static_cast<int>(bm.bmWidth), static_cast<int>(bm.bmHeight));
  GetObjectA(reinterpret_cast<HBITMAP>(desc[1].words[12]), sizeof bm, &bm);
  Host("large bitmap %dx%d", static_cast<int>(bm.bmWidth), static_cast<int>(bm.bmHeight));
}

void FileServer() {
  Host("-- file server");
  std::string small = g_tempDir + "lines.c";
  // The CR LF at the end opens a fourth, empty line. The total used as an index further down is
  // therefore 4, one past the last line.
  WriteText(small, "first\r\nsecond line\r\nthird\r\n");
  char path[260];
  std::strcpy(path, small.c_str());
  LiaisonFileHandle a = nullptr, b = nullptr;
  int r = FileServerOpen(&a, path, 0);
  Host("FileServerOpen -> %d, handle %s, path \"%s\"", r, a ? "given" : "null", Shown(path).c_str());
  Host("lines %u, longest %u", FileServerGetTotalLines(a), FileServerGetMaxLineSize(a));
  const char* line0 = FileServerGetline(a, 0);
  Host("line 0 \"%s\", line -1 %s, line 4 %s", line0 ? line0 : "(null)", FileServerGetline(a, -1) ? "text" : "null",
       FileServerGetline(a, static_cast<int16_t>(FileServerGetTotalLines(a))) ? "text" : "null");
  cEditorCore::EditOpenBuffer(std::string(path), 1, "an edited second line, not saved");
  Host("after an edit in the editor: line 1 \"%s\", longest %u", FileServerGetline(a, 1), FileServerGetMaxLineSize(a));
  std::strcpy(path, small.c_str());
  // Opens the same file while the first handle is still open. The buffer counts printed from here
  // on show whether the buffer is shared and when it goes away, as the handles are closed one at a
  // time.
  r = FileServerOpen(&b, path, 0);
  Host("second FileServerOpen -> %d, %s handle, open buffers %d", r, b && b != a ? "another" : "the same",
       cEditorCore::OpenBufferCount());
  FileServerClose(a);
  Host("first closed: second handle line 1 \"%s\", open buffers %d", FileServerGetline(b, 1),
       cEditorCore::OpenBufferCount());
  FileServerClose(b);
  Host("both closed: open buffers %d", cEditorCore::OpenBufferCount());

  std::string big = g_tempDir + "big.c";
  std::string text;
  for (int i = 1; i <= 70000; ++i) text += "line " + std::to_string(i) + "\n";
  // The last line feed is dropped, so the text has exactly 70,000 lines and no empty one after
  // them. That is more than the 65,535 a 16-bit count can hold, and lines are asked for with a
  // 16-bit index.
  WriteText(big, text.substr(0, text.size() - 1));
  std::strcpy(path, big.c_str());
  r = FileServerOpen(&a, path, 0);
  Host("70,000 lines: open -> %d, count %u, line 32767 \"%s\", line -32768 %s", r, FileServerGetTotalLines(a),
       FileServerGetline(a, 32767), FileServerGetline(a, INT16_MIN) ? "text" : "null");
  FileServerClose(a);

  // A file whose full path has 253 characters is served; one of 254 is refused.
  for (int total : {253, 254}) {
    std::string dir = g_tempDir;
    // The fill is what remains after the folder and the two characters of ".c", so the full path
    // has the wanted length however long the folder is. With a folder of 40 characters and a total
    // of 253, the run has 211 letters.
    size_t room = static_cast<size_t>(total) - dir.size() - 2;
    std::string file = dir + std::string(room, 'n') + ".c";
    WriteText(file, "x\n");
    std::strcpy(path, file.c_str());
    r = FileServerOpen(&a, path, 0);
    Host("full path of %d characters: open -> %d, handle %s, buffer %s", total, r, a ? "given" : "null",
         path[0] ? "holds the path" : "empty");
    if (a) FileServerClose(a);
  }
  std::strcpy(path, (g_tempDir + "absent.c").c_str());
  r = FileServerOpen(&a, path, 0);
  Host("missing file: open -> %d, handle %s, buffer %s", r, a ? "given" : "null", path[0] ? "holds the path" : "empty");
}

int WithDouble() {
  // Comes first, because Shown needs the folder to shorten paths in every later line.
  g_tempDir = MakeTempDir();
  static cDoubleApp app;
  g_core = new cEditorCore(&app);
  // Set before the bridge is bound, so that texts from the core and from the double come from the
  // same tracked set.
  cEditorCore::SetAppAllocator(&g_alloc);
  MakeMainWindow(false);
  FillRecord();
  Host("InitLiaison -> %d", InitLiaison(&g_record));
  // Binds the bridge to the double. The host record is given before this call, as in the other
  // modes that use the double.
  BridgeExport70()(&app);
  Host("bound; GetPilvoObject -> %s", GetPilvoObject() == &app.commands ? "interface 28" : "other");
  UpdateGlobalMenu();
  PrintPopup(GetMenu(g_mainWindow), 3);
  PrintPopup(GetMenu(g_mainWindow), 5);
  FileOpening(app);
  ErrorView();
  Settings(app);
  Palette();
  FileServer();
  Host("-- shut-down");
  // Printed as a pair with the count after DestroyLiaison: the difference is what the bridge freed
  // at the shut-down.
  Host("texts of the allocator still live before shut-down: %zu", g_alloc.live.size());
  DestroyLiaison();
  Host("DestroyLiaison returned; live blocks %zu", g_alloc.live.size());
  return 0;
}

int Missing(int id) {
  MakeMainWindow(true);
  FillRecord();
  InitLiaison(&g_record);
  static cDoubleApp app;
  // Must be set before the binding, during which the bridge asks for its interfaces. A number the
  // double does not know takes nothing away, and the binding then succeeds.
  app.missing = id;
  BridgeExport70()(&app);
  // Reached only if the bridge accepted the gap. The internal-error test searches the output for
  // this line and expects not to find it.
  Host("bound without a report");
  return 0;
}

int Bitmaps() {
  MakeMainWindow(true);
  FillRecord();
  InitLiaison(&g_record);
  static cDoubleApp app;
  BridgeExport70()(&app);
  // The bitmap table has room for 32 handles, so fills that bring new bitmaps run into its end.
  // The limit of three rounds lets the host finish and print its lines even if no report comes.
  for (int round = 1; round <= 3; ++round) {
    LiaisonPaletteDesc desc[2];
    LiaisonPaletteName names[2];
    int r = InitViewPaletteDesc(desc, names);
    Host("fill %d -> %d", round, r);
  }
  return 0;
}

// A record line without what differs from run to run: a long run of one letter (the long file
// names) becomes its letter and "{many}" (the transcript names the temporary folder %TMP%).
std::string Normalised(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    // Starts at the current character itself, so each run has at least length one and the outer
    // loop always moves on.
    std::size_t j = i;
    while (j < line.size() && line[j] == line[i]) ++j;
    // A run of 20 equal characters stays as it is and one of 21 is shortened: 254 times "d"
    // becomes "d{many}". The length of such runs can depend on the temporary folder, so it must
    // not reach the golden file.
    if (j - i > 20) out += std::string(1, line[i]) + "{many}";
    else out.append(line, i, j - i);
    i = j;
  }
  return out;
}

// Prints the shared record of this run: the host's, the bridge's, the double's and the editor
// core's lines (the editor library's other lines belong to its own tests).
void PrintRecord(const std::string& file, bool quillExit) {
  std::string text;
  // Sharing for writing is allowed because the record may still be open for writing in this
  // process. If the file cannot be opened, the text stays empty and nothing is printed.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
    CloseHandle(h);
  }
  pf::hostkit::Transcript out(std::cout);
  out.Name(g_tempDir, "%TMP%\\");
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    bool keep = line.rfind("host: ", 0) == 0 || line.rfind("liaison: ", 0) == 0 || line.rfind("double: ", 0) == 0 ||
                line.rfind("quill: editor: ", 0) == 0 || (quillExit && line == "quill: exit: start");
    // Lines that name PlugInOnIdle are left out, the host's own included. Normalised runs only on
    // lines that are kept.
    if (keep && line.find("PlugInOnIdle") == std::string::npos) out.Line(Normalised(line));
  }
  out.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  // The internal error ends the process on the spot with the given code. Nothing after the failing
  // call runs then, neither the host's next step nor PrintRecord.
  SetLiaisonInternalErrorEnd([](UINT code) { ExitProcess(code); });
  std::string mode = argc > 1 ? argv[1] : "";
  char record[MAX_PATH];
  GetTempPathA(sizeof record, record);
  std::string recordFile = std::string(record) + "liaison-host-record-" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(recordFile.c_str());
  // Must come before the first Host line, since it names the file that PrintRecord reads back. The
  // process id in the name and the deletion before it keep lines of another run out.
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", recordFile.c_str());
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  // Stays 2 when no mode matches or "missing" comes without its number, so a wrong call differs
  // from a finished run, which gives 0.
  int code = 2;
  if (mode == "startup") code = Startup();
  else if (mode == "double") code = WithDouble();
  else if (mode == "missing" && argc > 2) code = Missing(std::atoi(argv[2]));
  else if (mode == "bitmaps") code = Bitmaps();
  else std::fprintf(stderr, "usage: liaison-host startup|double|missing ID|bitmaps\n");
  // Standard output is written here in one go, after the mode has ended, so the lines of all
  // partners appear in the order they were recorded.
  PrintRecord(recordFile, mode == "startup");
  DeleteFileA(recordFile.c_str());
  return code;
}
