// Tests of the debugger source position and the hosted execution position over a host record of
// our own: margin markers by the host's marker bytes, the context-menu debugger commands offline
// (the pending breakpoint list) and online (the debugger's line operations), files and Java
// classes, and showing an execution position in a file that cannot be opened.
#include <gtest/gtest.h>
#include <strings.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "apphost.h"
#include "atrium/hostrec.h"
#include "brappobj.h"
#include "errorman.h"
#include "msappreq.h"
#include "openpath.h"
#include "plugview.h"
#include "pvwinset.h"
#include "quillcomp.h"
#include "srclink.h"
#include "srcpos.h"

namespace hostpostest {

// The host's side: debugging state, the module table, markers and the pending breakpoints.
struct sHpHost {
  BYTE debugging = 0;
  WORD java = 0;
  uint32_t lookUpAnswer = 0;
  std::string lookedUp;
  std::string moduleFile;
  uint8_t marker = 0;
  struct sPending {
    std::string file, text;
    intptr_t line;
  };
  std::vector<sPending> pending;
  std::vector<std::string> calls;
};
sHpHost g_hp;

intptr_t HpLookUp(intptr_t name, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_hp.lookedUp = reinterpret_cast<const char*>(name);
  return static_cast<intptr_t>(g_hp.lookUpAnswer);
}
intptr_t HpModuleFile(intptr_t key, intptr_t buffer, intptr_t size, intptr_t, intptr_t) {
  if (g_hp.moduleFile.empty() || static_cast<size_t>(size) <= g_hp.moduleFile.size()) return 0;
  std::strcpy(reinterpret_cast<char*>(buffer), g_hp.moduleFile.c_str());
  return 1;
}
intptr_t HpMarker(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return g_hp.marker; }
intptr_t HpLineOp(intptr_t key, intptr_t op, intptr_t line, intptr_t, intptr_t) {
  g_hp.calls.push_back("op " + std::to_string(op) + " key " + std::to_string(key) + " line " + std::to_string(line));
  return 0;
}
intptr_t HpFlush(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_hp.calls.push_back("flush");
  return 0;
}
intptr_t HpRefresh(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_hp.calls.push_back("refresh");
  return 0;
}
intptr_t HpAdd(intptr_t file, intptr_t text, intptr_t line, intptr_t, intptr_t) {
  g_hp.pending.push_back({reinterpret_cast<const char*>(file), text ? reinterpret_cast<const char*>(text) : "", line});
  return 1;
}
intptr_t HpHas(intptr_t file, intptr_t line, intptr_t, intptr_t, intptr_t) {
  for (const auto& p : g_hp.pending)
    if (p.line == line && strcasecmp(p.file.c_str(), reinterpret_cast<const char*>(file)) == 0) return 1;
  return 0;
}
intptr_t HpRemove(intptr_t file, intptr_t text, intptr_t line, intptr_t, intptr_t) {
  const std::string t = text ? reinterpret_cast<const char*>(text) : "";
  for (auto it = g_hp.pending.begin(); it != g_hp.pending.end(); ++it)
    if (it->line == line && it->text == t && strcasecmp(it->file.c_str(), reinterpret_cast<const char*>(file)) == 0) {
      g_hp.pending.erase(it);
      return 1;
    }
  return 0;
}
intptr_t HpClear(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_hp.pending.clear();
  return 0;
}

atrium::sHostRecord HpRecord() {
  atrium::sHostRecord r{};
  r.bSignature = atrium::kHostRecordSignature;
  r.cbSize = atrium::kHostRecordSize;
  r.pbDebugActive = &g_hp.debugging;
  r.pwJavaState = &g_hp.java;
  r.pfnLookUpDebugFile = HpLookUp;
  r.pfnGetModuleSourceFile = HpModuleFile;
  r.pfnGetLineMarker = HpMarker;
  r.pfnGetExecMarker = HpMarker;
  r.pfnDebugLineOperation = HpLineOp;
  r.pfnFlushViews = HpFlush;
  r.pfnRefreshBreakpointViews = HpRefresh;
  r.pfnAddWatch = HpAdd;
  r.pfnHasWatch = HpHas;
  r.pfnRemoveWatch = HpRemove;
  r.pfnClearWatches = HpClear;
  return r;
}

class SourcePositionTest : public testing::Test {
 protected:
  void SetUp() override { g_hp = sHpHost{}; }
  atrium::sHostRecord record = HpRecord();
};

TEST_F(SourcePositionTest, MarkersFollowTheHostsMarkerBytes) {
  struct MarkerCase {
    uint8_t byte;
    int32_t exec;
    int32_t breakpoint;
  };
  const MarkerCase cases[] = {{0x82, 3, 0}, {0x8B, 1, 0}, {0x83, 2, 0}, {0x84, 0, 1}, {0x85, 0, 2}, {0x86, 0, 3},
                              {0x89, 0, 4}, {0x8A, 0, 5}, {0x87, 0, 0}, {0x88, 0, 0}, {0x20, 0, 0}};
  g_hp.debugging = 1;
  cDebugSourcePosition position(&record, sDebugModuleKey{7, 1});
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    g_hp.marker = c.byte;
    EXPECT_EQ(position.GetExecMarker(10), c.exec);
    EXPECT_EQ(position.GetBreakpointMarker(10), c.breakpoint);
  }
  // Not debugging: no execution position; breakpoints are the pending list's.
  g_hp.debugging = 0;
  g_hp.marker = 0x82;
  EXPECT_EQ(position.GetExecMarker(10), 0);
  EXPECT_EQ(position.GetBreakpointMarker(10), 0) << "no file";
}

TEST_F(SourcePositionTest, CommandsOfflineKeepThePendingListAndOnlineRunTheDebugger) {
  struct CommandCase {
    BYTE debugging;
    uint16_t module;
    uint32_t id;
    int32_t doIt;
    int32_t expected;
    const char* call;  // the host call made, or ""
  };
  const CommandCase cases[] = {
      {0, 0, 4500, 0, 1, ""},                          // Assembly while not debugging: disabled
      {1, 7, 4500, 0, 0, ""},                          // debugging with a key: enabled
      {1, 0, 4500, 0, 1, ""},                          // no key: disabled
      {1, 7, 4500, 1, 0, "op 51 key 65543 line 12"},   // runs operation 0x33
      {1, 7, 4505, 1, 0, "op 8 key 65543 line 12"},    // Go Until Line
      {1, 7, 4496, 1, 0, "op 46 key 65543 line 12"},   // online toggle: operation 0x2E
      {0, 0, 4506, 1, static_cast<int32_t>(0x80000001u), ""},
      {0, 0, 4495, 0, static_cast<int32_t>(0x80000001u), ""},
      {0, 0, 4498, 0, 0, ""},                          // offline Clear All is enabled
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.id));
    g_hp.calls.clear();
    g_hp.debugging = c.debugging;
    cDebugSourcePosition position(&record, sDebugModuleKey{c.module, 1});
    EXPECT_EQ(position.DoCommand(c.id, 12, nullptr, c.doIt), c.expected);
    if (*c.call) {
      ASSERT_EQ(g_hp.calls.size(), 2u);
      EXPECT_EQ(g_hp.calls[0], c.call);
      EXPECT_EQ(g_hp.calls[1], "flush");
    } else {
      EXPECT_TRUE(g_hp.calls.empty());
    }
  }
  // Offline toggling adds, then removes and adds nothing; each change refreshes the host's views.
  g_hp.debugging = 0;
  g_hp.calls.clear();
  cDebugSourcePosition position(&record);
  EXPECT_EQ(position.DoCommand(4496, 5, nullptr, 1), 1) << "no file yet";
  ASSERT_EQ(position.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\main.c")), kQuillOk);
  EXPECT_EQ(position.DoCommand(4496, 5, nullptr, 1), 0);
  ASSERT_EQ(g_hp.pending.size(), 1u);
  EXPECT_EQ(position.GetBreakpointMarker(5), 1);
  EXPECT_EQ(position.DoCommand(4496, 5, nullptr, 1), 0);
  EXPECT_TRUE(g_hp.pending.empty());
  EXPECT_EQ(position.GetBreakpointMarker(5), 0);
  EXPECT_EQ(g_hp.calls, (std::vector<std::string>{"refresh", "refresh"}));
  // A Java session keeps the pending form while debugging.
  g_hp.debugging = 1;
  g_hp.java = 1;
  EXPECT_EQ(position.DoCommand(4496, 9, nullptr, 1), 0);
  EXPECT_EQ(g_hp.pending.size(), 1u);
  EXPECT_EQ(position.DoCommand(4498, 0, nullptr, 1), 0);
  EXPECT_TRUE(g_hp.pending.empty());
}

TEST_F(SourcePositionTest, FilesAndJavaClassesNameTheirModules) {
  cDebugSourcePosition position(&record);
  EXPECT_EQ(position.SetFile(cFileSpec(cFileSpec::kUntitled, "Untitled")), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(position.IsEmpty(), 1);
  // Not debugging: the file is kept, the key stays none.
  EXPECT_EQ(position.SetJavaClass("a.b.C"), kQuillOk);
  EXPECT_EQ(position.Key().module, 0);
  cFileSpec file;
  EXPECT_EQ(position.GetFile(&file), kQuillOk);
  EXPECT_STREQ(file.GetPathPtr(), "a\\b\\C.java");
  // A source link's key names the same file: its ".java" is the extension, not a class.
  for (const char* key : {"a.b.C.java", "a.b.C.JAVA"}) {
    EXPECT_EQ(position.SetJavaClass(key), kQuillOk) << key;
    EXPECT_EQ(position.GetFile(&file), kQuillOk) << key;
    EXPECT_STREQ(file.GetPathPtr(), "a\\b\\C.java") << key;
  }
  EXPECT_EQ(position.SetJavaClass("C.java"), kQuillOk);
  EXPECT_EQ(position.GetFile(&file), kQuillOk);
  EXPECT_STREQ(file.GetPathPtr(), "C.java");
  // Debugging: looked up by the class name itself; a module the host does not know empties it.
  g_hp.debugging = 1;
  g_hp.lookUpAnswer = 0;
  EXPECT_EQ(position.SetJavaClass("a.b.C"), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(g_hp.lookedUp, "a.b.C");
  EXPECT_EQ(position.IsEmpty(), 1);
  g_hp.lookUpAnswer = 0x00020009;
  EXPECT_EQ(position.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\main.c")), kQuillOk);
  EXPECT_EQ(position.Key().module, 9);
  EXPECT_EQ(position.Key().second, 2);
  g_hp.moduleFile = "C:\\build\\main.c";
  EXPECT_EQ(position.GetFile(&file), kQuillOk);
  EXPECT_STREQ(file.GetPathPtr(), "C:\\build\\main.c");
  cDebugSourcePosition* copy = position.Clone();
  EXPECT_EQ(copy->GetRefCount(), 1u);
  EXPECT_EQ(copy->Key().module, 9);
  copy->Release();
  // Without a host record nothing is found.
  cDebugSourcePosition alone(nullptr, sDebugModuleKey{});
  if (!BridgeHostRecord()) {
    EXPECT_EQ(alone.GetFile(&file), static_cast<int32_t>(0x80000008u));
    EXPECT_EQ(alone.DoCommand(4500, 1, nullptr, 0), 1);
  }
}

TEST_F(SourcePositionTest, TwoPositionsShowTheSameFileWhenTheirFileSpecsAreEqual) {
  // Not debugging: each position gives back the file it was set to.
  cDebugSourcePosition a(&record), b(&record), c(&record), none(&record), alsoNone(&record);
  ASSERT_EQ(a.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\Main.c")), kQuillOk);
  ASSERT_EQ(b.SetFile(cFileSpec(cFileSpec::kFile, "c:\\SRC\\main.C")), kQuillOk);
  ASSERT_EQ(c.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\other.c")), kQuillOk);
  EXPECT_TRUE(SameSourceFile(a, b)) << "letter case does not count";
  EXPECT_FALSE(SameSourceFile(a, c));
  // A position without a file shows the same "file" as another without one, never a named one.
  EXPECT_TRUE(SameSourceFile(none, alsoNone));
  EXPECT_FALSE(SameSourceFile(a, none));
  // While debugging the host's module file decides.
  g_hp.debugging = 1;
  g_hp.lookUpAnswer = 0x00010003;
  g_hp.moduleFile = "C:\\build\\main.c";
  ASSERT_EQ(a.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\Main.c")), kQuillOk);
  ASSERT_EQ(c.SetFile(cFileSpec(cFileSpec::kFile, "C:\\src\\other.c")), kQuillOk);
  EXPECT_TRUE(SameSourceFile(a, c)) << "both name module 3, whose file the host gives";
  g_hp.debugging = 0;
}

// Buffer commands whose opens all fail (the file cannot be found).
class HpFailingBuffers final : public tQuillComponent<iBufferCommands> {
 public:
  HpFailingBuffers() : tQuillComponent("failing buffer commands", kIidBufferCommands) {}
  int32_t Reserved3() override { return kQuillNotAvailable; }
  int32_t OpenFile(const char* path, uint32_t flags, int32_t, HWND) override {
    opened.push_back(std::string(path) + " " + std::to_string(flags));
    return kQuillFailed;
  }
  std::vector<std::string> opened;
};

// The editor core's side of the requests: what it was asked, with answers of its own.
class HpEditor final : public iEditorRequests {
 public:
  int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) override {
    calls.push_back(std::string("line server ") + path + " " + std::to_string(reserved));
    *out = nullptr;
    return 7;
  }
  int32_t SetDebugState(int32_t state) override {
    calls.push_back("state " + std::to_string(state));
    return 0;
  }
  int32_t GetCurrentFileName(char* buffer, int size) override {
    calls.push_back("file name " + std::to_string(size));
    std::strcpy(buffer, "C:\\src\\a.c");
    return 0;
  }
  int32_t SaveAllFiles(BOOL ask) override {
    calls.push_back("save all " + std::to_string(ask));
    return saveAnswer;
  }
  int32_t RefreshSourceLinks() override {
    calls.push_back("refresh links");
    return 0;
  }
  std::vector<std::string> calls;
  int32_t saveAnswer = 0;
};

// A source window in the application window set: a view that answers the source-window id.
class HpSourceWindow final : public iViewInterface, public iSourcePositionWindow {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidSourcePositionWindow ? static_cast<iSourcePositionWindow*>(this) : nullptr;
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void GetViewRecord(sViewRecord*) override {}
  int32_t SetHostFrame(iUnknown*) override { return kQuillOk; }
  int32_t ShowPosition(cDebugSourcePosition*, int32_t line, int32_t show) override {
    shown.push_back(std::to_string(line) + " " + std::to_string(show));
    return 0;
  }
  void RepaintMarkers() override { ++repaints; }
  std::vector<std::string> shown;
  int repaints = 0;
};

bool HpProjectFile(cStr* out) {
  *out = "C:\\work\\proj\\app.prj";
  return true;
}

TEST_F(SourcePositionTest, DebugNotificationsSetTheEditorsStateThePathAndRepaintTheMarkers) {
  cBrowserAppObject app(false);
  auto* set = static_cast<cWindowSet*>(static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet)));
  auto* path = static_cast<cFileOpenPath*>(static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath)));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(path, nullptr);
  cFileOpenPath::SetProjectFileSource(HpProjectFile);
  HpSourceWindow first, second;
  set->Add(&first);
  set->Add(&second);
  HpEditor editor;
  HpFailingBuffers buffers;
  cAppRequests requests(&app, &editor, &buffers, &record);
  struct NoteCase {
    uint16_t code;
    std::vector<std::string> editorCalls;
    bool projectBound;  // the file-open path binds the project while a session runs
    int repaints;
  };
  // Each session start is followed by its end: the path binds the project only once at a time.
  const NoteCase cases[] = {
      {1, {"state 2"}, true, 1},         {2, {"state 0"}, false, 1}, {4, {"state 1"}, true, 1},
      {3, {"refresh links"}, true, 0},   {2, {"state 0"}, false, 1}, {0, {"state 2"}, true, 1},
      {2, {"state 0"}, false, 1},        {7, {"state 2"}, true, 1},  {2, {"state 0"}, false, 1},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    editor.calls.clear();
    first.repaints = second.repaints = 0;
    path->AddDirectory("C:\\extra");
    EXPECT_EQ(requests.DebugNotification(c.code), kQuillOk);
    EXPECT_EQ(editor.calls, c.editorCalls);
    EXPECT_EQ(path->ProjectPath().GetCount() != 0, c.projectBound);
    // Code 3 leaves the path alone; every other code sets it, which forgets the added directories.
    EXPECT_EQ(path->ExtraPath().GetCount(), c.code == 3 ? 1u : 0u);
    EXPECT_EQ(first.repaints, c.repaints);
    EXPECT_EQ(second.repaints, c.repaints);
  }
  // Showing a position still offers it to each window, only the first one allowed to come up.
  EXPECT_EQ(requests.ShowExecPosition(0x00010004, 12, FALSE), kQuillOk);
  EXPECT_EQ(first.shown, (std::vector<std::string>{"12 0"}));
  EXPECT_EQ(second.shown, (std::vector<std::string>{"12 0"}));
  set->Remove(&first);
  set->Remove(&second);
  cFileOpenPath::SetProjectFileSource(nullptr);
}

TEST_F(SourcePositionTest, LineServersFileNamesAndSavesGoToTheEditor) {
  cBrowserAppObject app(false);
  HpEditor editor;
  HpFailingBuffers buffers;
  cAppRequests requests(&app, &editor, &buffers, &record);
  iLineServer* server = reinterpret_cast<iLineServer*>(&editor);
  EXPECT_EQ(requests.OpenLineServer("C:\\src\\b.c", 3, &server), 7);
  EXPECT_EQ(server, nullptr);
  char name[32] = "x";
  EXPECT_EQ(requests.GetCurrentFileName(name, sizeof name), kQuillOk);
  EXPECT_STREQ(name, "C:\\src\\a.c");
  // The editor's answer comes back as it is: 0 saved, anything else not.
  EXPECT_EQ(requests.SaveFiles(TRUE), 0);
  editor.saveAnswer = 1;
  EXPECT_EQ(requests.SaveFiles(FALSE), 1);
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"line server C:\\src\\b.c 3", "file name 32", "save all 1", "save all 0"}));
}

TEST_F(SourcePositionTest, AHostSourceLinkConnectsByFileOrJavaClassAndAsksTheDebugger) {
  iSourceLink* link = NewHostSourceLink(&record);
  ASSERT_NE(link, nullptr);
  cDebugSourcePosition* position = static_cast<cHostSourceLink*>(link)->Position();
  EXPECT_EQ(position->GetRefCount(), 1u);
  EXPECT_EQ(position->IsEmpty(), 1) << "a new link has no module";
  // Connected while debugging: the host looks the file up; the link then asks by its module.
  g_hp.debugging = 1;
  g_hp.lookUpAnswer = 0x00030005;
  EXPECT_EQ(link->Connect("C:\\src\\main.c", false), 0);
  EXPECT_EQ(g_hp.lookedUp, "C:\\src\\main.c");
  g_hp.marker = 0x82;
  EXPECT_EQ(link->ExecutionKind(4), 3);
  g_hp.marker = 0x85;
  EXPECT_EQ(link->BreakpointKind(4), 2);
  EXPECT_EQ(link->Request(4500, 9, "Draw", 1), 0);
  EXPECT_EQ(g_hp.calls, (std::vector<std::string>{"op 51 key " + std::to_string(0x00030005) + " line 9", "flush"}));
  EXPECT_EQ(link->Evaluate("", 9), 1) << "no text";
  // A Java source connects by its class key; an unknown one is a failed connection.
  g_hp.lookUpAnswer = 0;
  EXPECT_NE(link->Connect("pkg.Main.java", true), 0);
  EXPECT_EQ(g_hp.lookedUp, "pkg.Main.java");
  EXPECT_EQ(link->ExecutionKind(4), 0);
  position->AddRef();
  link->Drop();
  EXPECT_EQ(position->GetRefCount(), 1u) << "the link gave its reference back";
  position->Release();
}

TEST_F(SourcePositionTest, AStopInAFileThatCannotBeOpenedAddsOneMessageTheSecondTime) {
  cBrowserAppObject app(false);
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  ASSERT_NE(messages, nullptr);
  messages->Clear();
  HpFailingBuffers buffers;
  HpEditor editor;
  cAppRequests requests(&app, &editor, &buffers, &record);
  g_hp.debugging = 1;
  g_hp.moduleFile = "C:\\src\\gone.c";
  const uint32_t key = 0x00010004;
  // Without leave to open, nothing is opened.
  EXPECT_EQ(requests.ShowExecPosition(key, 40, FALSE), kQuillOk);
  EXPECT_TRUE(buffers.opened.empty());
  // The first stop tries to open the file; the second only adds a message.
  EXPECT_EQ(requests.ShowExecPosition(key, 40, TRUE), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(buffers.opened, (std::vector<std::string>{"C:\\src\\gone.c 847"}));
  EXPECT_EQ(messages->GetCount(), 0u);
  EXPECT_EQ(requests.ShowExecPosition(key, 41, TRUE), kQuillOk);
  EXPECT_EQ(buffers.opened.size(), 1u);
  ASSERT_EQ(messages->GetCount(), 1u);
  cStr row;
  messages->FormatEntry(0, &row);
  EXPECT_NE(std::string(row.GetText()).find("Source File not found"), std::string::npos) << row.GetText();
  EXPECT_NE(std::string(row.GetText()).find("gone.c(41)"), std::string::npos) << row.GetText();
  // The applet viewer's own source is never opened, whatever its letter case.
  g_hp.moduleFile = "C:\\jdk\\AppletViewer.JAVA";
  EXPECT_EQ(requests.ShowExecPosition(key, 3, TRUE), kQuillOk);
  EXPECT_EQ(buffers.opened.size(), 1u);
  // A source link names its module, with the caller's reference.
  iUnknown* link = nullptr;
  ASSERT_EQ(requests.GetSourceLink(0x00020009, &link), kQuillOk);
  auto* position = static_cast<cDebugSourcePosition*>(link);
  EXPECT_EQ(position->Key().module, 9);
  EXPECT_EQ(position->GetRefCount(), 1u);
  link->Release();
  messages->Clear();
  messages->Release();
}

}  // namespace hostpostest
