// The thunk library's exports through the layer's universal thunk, with a recording companion and
// with the default one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gangway.h"
#include "pf/module.h"
#include "pf/netconn.h"
#include "pfi/journal.h"

namespace gangway {
namespace {

// Answers `answer` and keeps each call's function number and the bytes its buffer held.
class Recorder final : public Companion {
 public:
  // Only a pointer arrives with the function number, so the number decides how many bytes can be
  // copied out of the buffer.
  uint32_t Call(void* buffer, uint32_t function) override {
    functions.push_back(function);
    std::string bytes;
    if (buffer) {
      // A register block is 20 bytes, four 32-bit addresses and the control word. A string is
      // measured without its terminator, so "hello" records five bytes. Functions not named here
      // count as passing one 32-bit value.
      size_t n = function == kSetDebugRegs ? 20 : function == kWriteString ? std::strlen(static_cast<char*>(buffer))
               : function == kWriteChar                                  ? 1
               : function == kGetBaseAddress                             ? 2
                                                                         : 4;
      bytes.assign(static_cast<char*>(buffer), n);
    }
    // Pushed even for a null buffer, so that an index means the same call in both vectors; such a
    // call records an empty string.
    buffers.push_back(bytes);
    return answer;
  }
  uint32_t answer = 0x5A5A;
  std::vector<uint32_t> functions;
  std::vector<std::string> buffers;
};

class GangwayTest : public ::testing::Test {
 protected:
  // The version test counts message boxes from zero, so entries left by an earlier test have to go
  // first.
  void SetUp() override { pf::ClearJournal("msgbox"); }
  // A test's Recorder is a local of its body, so the library must not keep the pointer for the
  // next test.
  void TearDown() override { GangwaySetCompanion(nullptr); }
};

// The cast is unchecked: Fn has to carry the export's exact signature and WINAPI convention. An
// unknown name gives null, which the caller has to test before calling.
template <class Fn>
Fn* Export(const char* name) {
  HMODULE m = GetModuleHandleA("gangway.DLL");
  EXPECT_NE(m, nullptr);
  return reinterpret_cast<Fn*>(GetProcAddress(m, name));
}

// The bytes of v as they lie in memory, low byte first on x86: 0x00170042 becomes 42 00 17 00.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_F(GangwayTest, CheckVersionAcceptsOnlyVersionTwo) {
  auto* check = Export<BOOL WINAPI()>("_CheckVersion");
  ASSERT_NE(check, nullptr);
  // Has to run before the Recorder is installed, or the default companion would not be the one
  // answering.
  EXPECT_TRUE(check()) << "the default companion";
  Recorder r;
  GangwaySetCompanion(&r);
  struct Case {
    uint32_t version;
    // 0x10002 has 2 in its low half, so its refusal shows that all 32 bits of the answer are
    // compared.
    bool ok;
  } cases[] = {{2, true}, {1, false}, {3, false}, {0x10002, false}};
  // The journal is not cleared between rows, so the expected count runs 0, 1, 2, 3 over the four
  // cases.
  size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    r.answer = c.version;
    EXPECT_EQ(check() != FALSE, c.ok);
    auto shown = pf::JournalEntries("msgbox");
    if (!c.ok) ++boxes;
    ASSERT_EQ(shown.size(), boxes);
    if (!c.ok) {
      EXPECT_EQ(shown.back(), "Vantorix C++|Incompatible versions of gangxx.DLL|30");
    }
  }
  // One companion call per check; the earlier one went to the default companion and is not
  // recorded here.
  EXPECT_EQ(r.functions, std::vector<uint32_t>(4, kCheckVersion));
}

TEST_F(GangwayTest, AttachRegisteredTheThunkForTheLibrary) {
  HMODULE m = GetModuleHandleA("gangway.DLL");
  ASSERT_NE(m, nullptr);
  UT32PROC thunk = nullptr;
  // The registration made at attach is seen indirectly: a second one for the same module has to
  // fail.
  EXPECT_FALSE(UTRegister(reinterpret_cast<HANDLE>(m), "gangplank", nullptr, "UTProc", &thunk, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "one thunk per module, taken at attach";
}

TEST_F(GangwayTest, EachExportForwardsItsFunctionNumberAndBuffer) {
  Recorder r;
  GangwaySetCompanion(&r);
  WatchBlock block{{0x11, 0x22, 0x33, 0x44}, 0x0303};
  struct Case {
    const char* name;
    // Wrapping each call gives exports with different signatures one shape. The lookup happens
    // inside the lambda, when the row runs.
    std::function<DWORD()> call;
    uint32_t function;
    std::string buffer;
  } cases[] = {
      {"_SelToFlat", [] { return Export<DWORD WINAPI(DWORD)>("_SelToFlat")(0x00170042); }, kSelToFlat, Le32(0x00170042)},
      {"_FlatToSel", [] { return Export<DWORD WINAPI(DWORD)>("_FlatToSel")(0x00401234); }, kFlatToSel, Le32(0x00401234)},
      {"_InitPeerlineLook", [] { return DWORD(Export<BOOL WINAPI()>("_InitPeerlineLook")()); }, kInitLook, ""},
      {"_ClearAllWatch", [] { return Export<DWORD WINAPI()>("_ClearAllWatch")(); }, kClearAllWatch, ""},
      {"_Set386DebugRegs",
       [&] { return Export<DWORD WINAPI(const WatchBlock*)>("_Set386DebugRegs")(&block); },
       kSetDebugRegs, std::string(reinterpret_cast<const char*>(&block), 20)},
      {"_GetBaseAddress", [] { return Export<DWORD WINAPI(WORD)>("_GetBaseAddress")(0x1234); }, kGetBaseAddress,
       std::string("\x34\x12", 2)},
      {"_ResetKeyboard", [] { return Export<DWORD WINAPI()>("_ResetKeyboard")(); }, kResetKeyboard, ""},
      {"_Cls", [] { return Export<DWORD WINAPI()>("_Cls")(); }, kCls, ""},
      {"_WriteChar", [] { return Export<DWORD WINAPI(char)>("_WriteChar")('Q'); }, kWriteChar, "Q"},
      {"_WriteLn", [] { return Export<DWORD WINAPI()>("_WriteLn")(); }, kWriteLn, ""},
      {"_WriteString", [] { return Export<DWORD WINAPI(const char*)>("_WriteString")("hello"); }, kWriteString,
       "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row so that index 0 is this row's call and the size check catches an extra
    // one.
    r.functions.clear();
    r.buffers.clear();
    // The lambdas call what they look up without testing it, so a missing export has to stop the
    // test here.
    ASSERT_NE(Export<void()>(c.name), nullptr);
    EXPECT_EQ(c.call(), 0x5A5Au) << "the companion's answer comes back";
    ASSERT_EQ(r.functions.size(), 1u);
    EXPECT_EQ(r.functions[0], c.function);
    EXPECT_EQ(r.buffers[0], c.buffer);
  }
}

TEST_F(GangwayTest, DefaultCompanionConvertsPointersThroughItsSelectorTable) {
  Gangplank& g = *GangwayDefaultCompanion();
  // The result holds a selector in the high half and an offset in the low half. For 0x00412345 the
  // selector's base is 0x00410000 and the offset 0x2345.
  DWORD p = GangwayFlatToSel(0x00412345);
  ASSERT_NE(p >> 16, 0u);
  EXPECT_EQ(p & 0xFFFF, 0x2345u);
  EXPECT_EQ(GangwaySelToFlat(p), 0x00412345u);
  EXPECT_EQ(GangwayGetBaseAddress(WORD(p >> 16)), 0x00410000u);
  DWORD q = GangwayFlatToSel(0x0041FFF0);
  EXPECT_EQ(q >> 16, p >> 16) << "one selector per 64 KB tile";
  DWORD other = GangwayFlatToSel(0x00420000);
  EXPECT_NE(other >> 16, p >> 16);
  // Adding 0x10 touches only the offset half, so the address moves by the same amount within its
  // tile.
  EXPECT_EQ(GangwaySelToFlat(other + 0x10), 0x00420010u);
  EXPECT_EQ(GangwayFlatToSel(0), 0u) << "null stays null";
  EXPECT_EQ(GangwaySelToFlat(0), 0u);
  EXPECT_EQ(GangwaySelToFlat(0x7FF70000), 0u) << "a selector nobody made";
  EXPECT_EQ(GangwayGetBaseAddress(0x7FF7), 0u);
  uint32_t base = 0;
  // The selector must be a real entry in the system machine's table; the base it yields was
  // already compared above.
  EXPECT_TRUE(g.machine().SelectorBase(win32s::LookMachine::kSystemVm, WORD(p >> 16), base));
}

TEST_F(GangwayTest, DefaultCompanionDrivesTheLookDevice) {
  Gangplank& g = *GangwayDefaultCompanion();
  EXPECT_TRUE(GangwayInitPeerlineLook());
  EXPECT_TRUE(g.look().armed()) << "the partner may register";
  // Made nonzero first, so that the zero read after the load shows that loading clears DR6.
  g.look().SetDr6(0x1);
  WatchBlock block{{0x00401000, 0x00402000, 0, 0}, 0x001D0005};
  EXPECT_EQ(GangwaySet386DebugRegs(&block), 1u);
  // A reference to the device's live registers, so the checks after the clear see the new values
  // without fetching again.
  const auto& d = g.look().debugRegisters();
  EXPECT_EQ(d.dr[0], 0x00401000u);
  EXPECT_EQ(d.dr[1], 0x00402000u);
  EXPECT_EQ(d.dr7, 0x001D0005u);
  EXPECT_EQ(d.dr6, 0u);
  EXPECT_EQ(GangwayClearAllWatch(), 1u);
  EXPECT_EQ(d.dr[0], 0u);
  EXPECT_EQ(d.dr7, 0u);
}

TEST_F(GangwayTest, DefaultCompanionKeepsTheDebugScreenAndKeyboardResets) {
  Gangplank& g = *GangwayDefaultCompanion();
  // Starts from an empty screen, since the default companion may hold text from earlier calls.
  GangwayCls();
  GangwayWriteString("EAX=");
  GangwayWriteString("00000001");
  GangwayWriteLn();
  // No line end follows, so this stays in the current line and does not reach the finished lines.
  GangwayWriteChar('>');
  EXPECT_EQ(g.screen(), std::vector<std::string>{"EAX=00000001"});
  EXPECT_EQ(g.currentLine(), ">");
  GangwayCls();
  EXPECT_TRUE(g.screen().empty());
  EXPECT_EQ(g.currentLine(), "");
  // Compared with a starting value because the count belongs to the companion and need not be zero
  // here.
  int before = g.keyboardResets();
  EXPECT_EQ(GangwayResetKeyboard(), 1u);
  EXPECT_EQ(g.keyboardResets(), before + 1);
}

}  // namespace
}  // namespace gangway
