// The engine's native half on the scripted back end, with tp.exe's code and symbols in the
// script's memory: what a Windows 95 host changes (a step into a call through memory that the
// system does not let enter its callee, the call list ending at system code), beside the same
// steps on the NT family the layer answers otherwise; and a start whose program never announces
// a transport of its version.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cvview.h"
#include "lendecode.h"
#include "pf/hostpath.h"
#include "pf/w32dbg_script.h"
#include "pfi/clock.h"
#include "pfi/version.h"
#include "sleuth.h"

namespace win95_test {

std::string Kit(const std::string& name) { return std::string(KIT_DIR) + "/" + name; }

constexpr uint32_t kBase = 0x400000;
constexpr DWORD kHelper = 0x2B0;
constexpr uint32_t kArea = 0x500000, kHelperCode = 0x500200;
constexpr uint32_t kFrame = 0x12FE00, kSystemCode = 0xBFF70010u;

class ScriptedTp : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::string(KIT_DIR).size() || !std::ifstream(Kit("tp.exe"))) GTEST_SKIP() << "the test kit is not built";
    std::ifstream f(Kit("tp.exe"), std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    ASSERT_EQ(cv_.Load(image_), "");
    ASSERT_EQ(VEInitDebug(34), 0);
    main_ = Address(*cv_.FindByName("main", 1));
    // Line 20 of tp.cpp (say's call of WriteFile with GetStdHandle's result) and its two calls
    // through the import table.
    for (int m = 0; m < cv_.ModuleCount(); ++m)
      for (const sleuth::CvSourceFile& file : cv_.SourceFiles(m))
        for (const sleuth::CvLineBlock& b : file.blocks)
          for (size_t i = 0; i < b.lines.size(); ++i)
            if (b.lines[i] == 20 && file.name.find("tp.cpp") != std::string::npos && !line20_) {
              line20_ = kBase + *cv_.SegmentBase(b.segment) + b.offsets[i];
              size_t k = i + 1;
              while (k < b.lines.size() && b.lines[k] == 20) ++k;
              if (k < b.lines.size()) line20End_ = kBase + *cv_.SegmentBase(b.segment) + b.offsets[k];
            }
    ASSERT_NE(line20_, 0u);
    ASSERT_GT(line20End_, line20_);
    std::vector<uint8_t> code = Peek(line20_, 96);
    for (uint32_t at = 0; at < 80 && calls_.size() < 2;) {
      sleuth::Insn in = sleuth::DecodeInsn(code.data() + at, code.size() - at, line20_ + at);
      ASSERT_GT(in.length, 0u);
      if (code[at] == 0xFF && code[at + 1] == 0x15) calls_.push_back(line20_ + at);
      at += in.length;
    }
    ASSERT_EQ(calls_.size(), 2u);
  }
  void TearDown() override {
    if (VEQueryStatus() & 1) VEStopApp(1);
    pf::ClearWinVerForTests();
  }

  uint32_t Address(const sleuth::CvSymbol& s) { return kBase + *cv_.SegmentBase(s.segment) + s.offset; }
  std::vector<uint8_t> Peek(uint32_t address, size_t n) {
    for (const sleuth::CvSection& s : cv_.Sections())
      if (address >= kBase + s.va && address + n <= kBase + s.va + s.rawSize)
        return std::vector<uint8_t>(image_.begin() + (s.rawOffset + address - kBase - s.va),
                                    image_.begin() + (s.rawOffset + address - kBase - s.va + n));
    return {};
  }

  // The program: the image's sections in memory; the start runs into main; main's first
  // instruction leads to line 20; the end of say is the program's end; a calling chain through system code above say's frame; the
  // transport's helper announcing itself (its data area starting with the version) and then
  // waiting for ever.
  std::shared_ptr<w32dbg::Script> Program(uint32_t version = 0x00010001u) {
    auto s = std::make_shared<w32dbg::Script>();
    s->map(kBase, 0x1000, w32dbg::SCRIPT_READ);
    s->poke(kBase, image_.data(), 0x400);
    for (const sleuth::CvSection& sec : cv_.Sections()) {
      const uint32_t size = (std::max(sec.size, sec.rawSize) + 0xFFF) & ~0xFFFu;
      s->map(kBase + sec.va, size, w32dbg::SCRIPT_RWX);
      s->poke(kBase + sec.va, image_.data() + sec.rawOffset, std::min<size_t>(sec.rawSize, image_.size() - sec.rawOffset));
    }
    s->entry = kBase + cv_.EntryPoint();
    s->at(s->entry, {.kind = w32dbg::ScriptOp::Nop, .length = 1, .next = main_});
    s->at(main_, {.kind = w32dbg::ScriptOp::Nop, .length = 1, .next = line20_});
    for (uint32_t c : calls_) s->at(c, {.kind = w32dbg::ScriptOp::Nop, .length = 6});
    // The end of say ends the program (the run goes no further than that).
    auto say = cv_.FindByName("say", 7);
    s->at(Address(*say) + say->length - 1, {.kind = w32dbg::ScriptOp::ExitProcess});
    // Frames: say's, one in system code, then main's.
    s->map(0x120000, 0x20000, w32dbg::SCRIPT_READ | w32dbg::SCRIPT_WRITE);
    const uint32_t frames[] = {kFrame + 0x40, kSystemCode, kFrame + 0x80, main_ + 8, 0, 0};
    s->poke(kFrame, frames, 8);
    s->poke(kFrame + 0x40, frames + 2, 8);
    s->poke(kFrame + 0x80, frames + 4, 8);
    w32dbg::CONTEXT& m = s->registers(s->mainTid);
    m.Ebp = kFrame;
    m.Esp = kFrame - 0x100;
    // The helper.
    s->map(kArea, 0x1000, w32dbg::SCRIPT_RWX);
    const uint32_t area[4] = {version, kHelperCode + 0x10, kHelperCode + 0x20, kHelperCode + 0x30};
    s->poke(kArea, area, sizeof area);
    s->at(kHelperCode, {.kind = w32dbg::ScriptOp::Block, .addr = kArea + 0x800});
    w32dbg::CONTEXT& h = s->registers(kHelper);
    h.Eip = kHelperCode;
    h.Esp = 0x13FF00;
    h.Eax = kHelper;
    h.Edx = kArea;
    h.Esi = 0x4B6C7470u;
    h.Edi = 0x7073706Bu;
    w32dbg::DEBUG_EVENT created{};
    created.dwDebugEventCode = CREATE_THREAD_DEBUG_EVENT;
    created.dwProcessId = s->pid;
    created.dwThreadId = kHelper;
    created.u.CreateThread.lpStartAddress = kHelperCode;
    s->queueEvent(created);
    w32dbg::DEBUG_EVENT announced{};
    announced.dwDebugEventCode = EXCEPTION_DEBUG_EVENT;
    announced.dwProcessId = s->pid;
    announced.dwThreadId = kHelper;
    announced.u.Exception.ExceptionRecord.ExceptionCode = EXCEPTION_BREAKPOINT;
    announced.u.Exception.ExceptionRecord.ExceptionAddress = kHelperCode;
    announced.u.Exception.dwFirstChance = 1;
    s->queueEvent(announced);
    return s;
  }

  int Start(std::shared_ptr<w32dbg::Script> program = nullptr) {
    w32dbg::UseScript(program ? program : Program());
    EXPECT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit("tp.exe")).c_str(), "", nullptr), 0);
    VEStopRec s{};
    return VEStartApp(1, &s);
  }

  uint32_t Eip() {
    w32dbg::CONTEXT c{};
    c.ContextFlags = CONTEXT_CONTROL;
    VEThreadEntryRec* t = nullptr;
    int n = 0, cur = 0;
    VEGetThreadList(&t, &n, &cur);
    EXPECT_EQ(VEGetRegisterSet(cur, &c), 0);
    return c.Eip;
  }

  std::vector<uint8_t> image_;
  sleuth::CvView cv_;
  uint32_t main_ = 0, line20_ = 0, line20End_ = 0;
  std::vector<uint32_t> calls_;
};

// Each host: the stop at line 20, the call list above it, then a step into the line's calls
// through memory. On the NT family the step enters the first (here: it ends after the call's six
// bytes, in code with symbols); on Windows 95 neither call is entered and the step runs on to the
// line's end.
TEST_F(ScriptedTp, StepsAndCallListsOnEachHost) {
  for (bool win95 : {false, true}) {
    SCOPED_TRACE(win95 ? "Windows 95" : "NT");
    if (win95) pf::SetWinVerForTests(pf::WinVer::Win95);
    else pf::SetWinVerForTests(pf::WinVer::NT);
    ASSERT_EQ(Start(), 3);
    int n = 0;
    VESrcIndexRec* list = VEGetSrcInfoIndexList("tp.cpp", nullptr, &n);
    ASSERT_EQ(n, 1);
    VESrcInfoRec* rec = VENewSrcInfo();
    ASSERT_EQ(VEGetSrcInfoOfIndex(&list->key, rec), 0);
    VEFreeSrcInfoIndexList(list);
    ASSERT_EQ(VESetSrcBpt(0, rec, 20, 1, 0), 0);
    VEFreeSrcInfo(rec);
    VEStopRec stop{};
    ASSERT_EQ(VEGo(2, &stop), 3);
    EXPECT_EQ(Eip(), line20_);
    VECallEntryRec* frames = nullptr;
    int count = 0;
    VEGetCallList(&frames, &count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(std::string(VEGetRefString(frames[0].method)), "say");
    EXPECT_EQ(frames[1].frameId, kSystemCode);
    EXPECT_EQ(count, win95 ? 2 : 3);  // Windows 95: no frames walked above system code
    if (!win95) {
      EXPECT_EQ(std::string(VEGetRefString(frames[2].method)), "main");
    }
    // The go of the step reaches the first call's step-into marker and traces into it.
    ASSERT_EQ(VEGo(0, &stop), 2);
    EXPECT_EQ(Eip(), win95 ? line20End_ : calls_[0] + 6);
    VEStopApp(1);
  }
}

std::mutex g_linesLock;
std::vector<std::string> g_lines;
void KeepLine(const char* line) {
  std::lock_guard<std::mutex> g(g_linesLock);
  g_lines.emplace_back(line);
}

// A helper of another version is refused with the version message; when the program then
// neither announces a transport nor stops or ends (here both threads wait for ever), the start
// gives up once its time limit has passed on the test clock, ends the program and answers 8.
TEST_F(ScriptedTp, AHelperOfAnotherVersionIsRefusedAndAStartThatWaitsForEverEnds) {
  pf::SetWinVerForTests(pf::WinVer::NT);
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  struct Real {
    ~Real() { pf::clock::UseReal(); }
  } real;
  g_lines.clear();
  VERegisterInfoCallBack(KeepLine);
  std::shared_ptr<w32dbg::Script> program = Program(0x00020001u);
  program->at(main_, {.kind = w32dbg::ScriptOp::Block, .addr = kArea + 0x900});
  auto started = std::async(std::launch::async, [&] { return Start(program); });
  // Time moves only when the test moves it: on until the start has answered.
  while (started.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) pf::clock::Advance(1000);
  EXPECT_EQ(started.get(), 8);
  VERegisterInfoCallBack(nullptr);
  EXPECT_EQ(VEQueryStatus() & 1, 0);
  bool terminated = false;
  for (const w32dbg::ScriptCall& c : program->calls) terminated |= c.what == "terminate";
  EXPECT_TRUE(terminated);
  std::lock_guard<std::mutex> g(g_linesLock);
  EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), "cannot initialize transport layer (version error)\n"),
            g_lines.end());
}

}  // namespace win95_test
