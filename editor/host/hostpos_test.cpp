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
#include "quillcomp.h"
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

TEST_F(SourcePositionTest, AStopInAFileThatCannotBeOpenedAddsOneMessageTheSecondTime) {
  cBrowserAppObject app(false);
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  ASSERT_NE(messages, nullptr);
  messages->Clear();
  HpFailingBuffers buffers;
  cAppRequests requests(&app, &buffers, &record);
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
