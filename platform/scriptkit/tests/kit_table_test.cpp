// Tables: entry checks, the counting rule of extension calls, packed type arrays and structure
// layouts, deterministic images.
#include <gtest/gtest.h>

#include <cstring>

#include "kit_test_util.h"

namespace {

using kittest::Compile;
using kittest::FreeImage;
using kittest::StartKit;

std::vector<BYTE> kittTypes(std::initializer_list<WORD> types) {
  std::vector<BYTE> b;
  for (WORD t : types) {
    b.push_back(static_cast<BYTE>(t));
    b.push_back(static_cast<BYTE>(t >> 8));
    for (int k = 0; k < 4; ++k) b.push_back(0);
  }
  return b;
}

TEST(KitTables, EntryChecksAnswerMatchOtherParametersOrNoEntry) {
  ebHINSTANCE inst = StartKit();
  ebSCRIPTIMAGE image{};
  ASSERT_TRUE(Compile(inst,
                      "Sub main()\nEnd Sub\n"
                      "Sub OnBackupFile(dir As String, file As String)\nEnd Sub\n"
                      "Sub Calc(a As Integer, b As Long)\nEnd Sub\n"
                      "Sub Loose(x)\nEnd Sub\n"
                      "Function Value() As Long\nEnd Function\n",
                      image));
  struct Row {
    const char* name;
    std::vector<WORD> types;
    LONG expected;
  } rows[] = {
      {"main", {}, ebCHECK_OK},
      {"MAIN", {}, ebCHECK_OK},
      {"main", {ebTYPE_STRING}, ebCHECK_PARAMS},
      {"OnBackupFile", {ebTYPE_STRING, ebTYPE_STRING}, ebCHECK_OK},
      {"OnBackupFile", {ebTYPE_STRING}, ebCHECK_PARAMS},
      {"OnBackupFile", {ebTYPE_INTEGER, ebTYPE_STRING}, ebCHECK_PARAMS},
      {"Calc", {ebTYPE_INTEGER, ebTYPE_LONG}, ebCHECK_OK},
      {"Calc", {ebTYPE_INTEGER, ebTYPE_INTEGER}, ebCHECK_OK},
      {"Calc", {ebTYPE_LONG, ebTYPE_LONG}, ebCHECK_PARAMS},
      {"Calc", {ebTYPE_STRING, ebTYPE_LONG}, ebCHECK_PARAMS},
      {"Loose", {ebTYPE_STRING}, ebCHECK_OK},
      {"Loose", {ebTYPE_LONG}, ebCHECK_OK},
      {"Value", {}, ebCHECK_OK},
      {"OnExit", {}, ebCHECK_NOENTRY},
      {"", {}, ebCHECK_NOENTRY},
  };
  for (const Row& r : rows) {
    std::vector<BYTE> block = kittTypes({});
    for (WORD t : r.types) {
      auto one = kittTypes({t});
      block.insert(block.end(), one.begin(), one.end());
    }
    ebENTRY e{r.name, static_cast<WORD>(r.types.size()), block.data()};
    EXPECT_EQ(ebCheckEntry(inst, &image, &e), r.expected) << r.name << " with " << r.types.size();
    // a thread is made exactly for the entries that check out
    ebHSCRIPT script = 0;
    ASSERT_EQ(ebCreateScript(inst, &image, &script), 0);
    ebHTHREAD th = 0;
    LONG made = ebCreateThread(script, &e, 4, &th);
    EXPECT_EQ(made, r.expected == ebCHECK_OK ? 0 : r.expected == ebCHECK_NOENTRY ? ebERR_NOENTRY : ebERR_BADENTRY)
        << r.name;
    if (th) ebDestroyThread(th);
    ebDestroyScript(script);
  }
  ebENTRY none{nullptr, 0, nullptr};
  EXPECT_EQ(ebCheckEntry(inst, &image, &none), ebCHECK_NOENTRY);
  ebSCRIPTIMAGE empty{};
  empty.kind = ebIMAGE_KIND;
  ebENTRY main{"main", 0, nullptr};
  EXPECT_EQ(ebCheckEntry(inst, &empty, &main), ebCHECK_BADIMAGE);
  FreeImage(image);
  ebTerm(inst);
}

// The reader of the argument lists that bind to the kit: argument i is kit position i + r and is
// read while i + r <= count (r = 1 for a call without a result, else 0; a member's list holds the
// kit's count + 2); anything further reads 0. The earlier bound, i < count + r - 1, is kept here to
// show what it lost.
struct CountingCase {
  const char* what;
  const char* source;
  int r;
  bool member;
  std::vector<long> expected;  // the values of arguments 0, 1, ... up to two past the last
};

std::vector<long> g_kittSeen;
std::vector<long> g_kittOldRule;

void kittRead(ebARGS args, DWORD count, int r, bool member) {
  long n = static_cast<long>(member ? count + 2 : count);
  g_kittSeen.clear();
  g_kittOldRule.clear();
  for (long i = 0; i < n + 2; ++i) {
    long v = (i + r <= n) ? ebGetLong(args, static_cast<WORD>(i + r)) : 0;
    // a member's argument 1 is the object
    if (member && i == 1) v = ebGetObject(args, 1) ? -1 : 0;
    g_kittSeen.push_back(v);
    g_kittOldRule.push_back(i < n + r - 1 ? ebGetLong(args, static_cast<WORD>(i + r)) : 0);
  }
}

void WINAPI kittCountingCallback(ebHTHREAD, WORD id, DWORD count, ebARGS args) {
  if (id == 100) {  // object operations of the class
    static int object;
    if (count == 0) ebSetObject(args, 0, &object);
    return;
  }
  if (id == 0x1001) kittRead(args, count, 1, false);
  if (id == 0x1002) kittRead(args, count, 0, false);
  if (id == 300) kittRead(args, count, 0, true);
  // positions beyond the call's block read 0, also far beyond
  EXPECT_EQ(ebGetLong(args, 200), 0);
  EXPECT_EQ(ebGetString(args, 200), 0);
  EXPECT_EQ(ebGetObject(args, 200), nullptr);
  ebSetLong(args, 200, 5);  // ignored
}

TEST(KitTables, TheCountingRuleReachesEveryParameterOfCommandsFunctionsAndMembers) {
  ebHINSTANCE inst = StartKit();
  ebHPROTO t = ebProtoBegin();
  DWORD two[] = {ebTYPE_LONG, ebTYPE_LONG};
  ebProtoAddCmdV(t, 0, "Cmd2", 0x1001, 2, 2, two);
  ebProtoAddFuncV(t, 0, "Fn2", 0x1002, ebTYPE_LONG, nullptr, 2, 2, two);
  ebProtoAddObj(t, "COUNTER", 100, "");
  std::vector<BYTE> packed;
  for (int k = 0; k < 2; ++k) {
    packed.push_back(ebTYPE_LONG);
    packed.push_back(0);
  }
  ebProtoAddObjFuncV(t, ebPROTO_MEMBER, "Mem2", 300, ebTYPE_LONG, nullptr, 2, 2, packed.data());
  void* block = nullptr;
  ASSERT_TRUE(ebProtoEnd(t, &block, 0));
  ASSERT_EQ(ebRegisterExtensions(inst, "Counting", block, &kittCountingCallback), 0);
  ebFreePtr(block);

  const CountingCase cases[] = {
      {"command", "Sub main()\n Cmd2 11, 22\nEnd Sub\n", 1, false, {11, 22, 0, 0}},
      {"function", "Sub main()\n x = Fn2(11, 22)\nEnd Sub\n", 0, false, {0, 11, 22, 0}},
      {"member", "Sub main()\n Dim o As New COUNTER\n x = o.Mem2(11, 22)\nEnd Sub\n", 0, true, {0, -1, 11, 22, 0, 0}},
  };
  for (const CountingCase& c : cases) {
    ASSERT_EQ(kittest::CompileAndRun(inst, c.source), 0) << c.what << kittest::KitState().output;
    EXPECT_EQ(g_kittSeen, c.expected) << c.what;
    // the earlier bound drops the last parameter of value-returning calls
    if (c.r == 0) {
      EXPECT_EQ(g_kittOldRule[c.member ? 3 : 2], 0) << c.what;
    }
  }
  ebTerm(inst);
}

long g_kittRefSeen = 0;
void* g_kittObjSeen = nullptr;
std::string g_kittNameSeen;

void WINAPI kittTypedCallback(ebHTHREAD th, WORD id, DWORD third, ebARGS args) {
  static int objects[2];
  if (id == 100 || id == 101) {
    if (third == 0) ebSetObject(args, 0, &objects[id - 100]);
    return;
  }
  if (id == 400) {  // Take(&[PEER], &l, s)
    g_kittObjSeen = ebGetObject(args, 2);
    g_kittRefSeen = ebGetLong(args, 3);
    char* p = ebLockString(th, ebGetString(args, 4));
    g_kittNameSeen = p ? p : "";
    ebUnlockString(th, ebGetString(args, 4));
    ebSetLong(args, 3, g_kittRefSeen + 1);
  }
}

TEST(KitTables, PackedTypeArraysCarryObjectAndStructureNamesAndTheReferenceFlag) {
  ebHINSTANCE inst = StartKit();
  static const char kPeer[] = "PEER";
  ebHPROTO t = ebProtoBegin();
  ebProtoAddObj(t, "HOST", 100, "");
  // u16 0x40D and the name's address; u16 0x403; u16 8
  std::vector<BYTE> packed = {0x0D, 0x04};
  const char* name = kPeer;
  const BYTE* nb = reinterpret_cast<const BYTE*>(&name);
  packed.insert(packed.end(), nb, nb + sizeof(name));
  packed.insert(packed.end(), {0x03, 0x04, 0x08, 0x00});
  ebProtoAddObjCmdV(t, ebPROTO_MEMBER, "Take", 400, 3, 3, packed.data());
  ebProtoAddObj(t, "PEER", 101, "");
  void* block = nullptr;
  ASSERT_TRUE(ebProtoEnd(t, &block, 0));
  ASSERT_EQ(ebRegisterExtensions(inst, "Typed", block, &kittTypedCallback), 0);
  ebFreePtr(block);
  ASSERT_EQ(kittest::CompileAndRun(inst,
                                   "Sub main()\n Dim h As New HOST, p As New PEER, n As Long\n n = 41\n"
                                   " h.Take p, n, \"nm\"\n TestShow n\nEnd Sub\n"),
            0);
  EXPECT_NE(g_kittObjSeen, nullptr);
  EXPECT_EQ(g_kittRefSeen, 41);
  EXPECT_EQ(g_kittNameSeen, "nm");
  EXPECT_EQ(kittest::KitState().output, "TestShow \"42\"\n");
  // an object of another class where the name asks for PEER is a type mismatch
  kittest::KitState().output.clear();
  EXPECT_EQ(kittest::CompileAndRun(inst, "Sub main()\n Dim h As New HOST, n As Long\n h.Take h, n, \"x\"\nEnd Sub\n"),
            ebRT_TYPEMISMATCH);
  ebTerm(inst);
}

TEST(KitTables, StructureLayoutsUse16BitSlotsAnd32BitLongsInMemberOrder) {
  ebHINSTANCE inst = StartKit();
  struct Member {
    const char* name;
    WORD type;
    const char* text;
    WORD offset, size;
  };
  struct Layout {
    const char* name;
    std::vector<Member> members;
    DWORD size;
  } layouts[] = {
      {"L_TESTSTRUCT", {{"ix", 3, "!i", 0, 2}, {"iy", 3, "!i", 2, 2}, {"lval", 3, "!l", 4, 4}, {"sval", 8, "!s", 8, 2}}, 10},
      {"L_FLAGS", {{"ix", 3, "!i", 0, 2}, {"Bool1", 11, "!i1", 2, 2}, {"Bool2", 11, "!i1", 4, 2}, {"iy", 3, "!i", 6, 2}}, 8},
      {"L_PLAIN", {{"a", 2, "w", 0, 2}, {"b", 2, "w", 2, 2}, {"c", 2, "c", 4, 2}}, 6},
      {"L_MIXED", {{"l1", 3, "l", 0, 4}, {"w1", 2, "w", 4, 2}, {"s1", 8, "s", 6, 2}, {"t", 11, "l1", 8, 2}}, 10},
  };
  ebHPROTO t = ebProtoBegin();
  for (const Layout& l : layouts) {
    ASSERT_TRUE(ebProtoAddStruct(t, l.name));
    for (const Member& m : l.members) ASSERT_TRUE(ebProtoAddStructMember(t, m.name, m.type, m.text));
  }
  // objects and structures are no structure members; the reference flag is dropped
  EXPECT_FALSE(ebProtoAddStructMember(t, "o", ebTYPE_APPOBJECT, "[X]"));
  EXPECT_FALSE(ebProtoAddStructMember(t, "n", 0, "q"));
  void* block = nullptr;
  ASSERT_TRUE(ebProtoEnd(t, &block, 0));
  ASSERT_EQ(ebRegisterExtensions(inst, "Layouts", block, nullptr), 0);
  ebFreePtr(block);
  for (const Layout& l : layouts) {
    DWORD size = 0, count = 0;
    ASSERT_EQ(ebGetStructInfoEx(inst, l.name, &size, &count), 1) << l.name;
    EXPECT_EQ(size, l.size) << l.name;
    EXPECT_EQ(count, l.members.size()) << l.name;
    ebSTRUCTMEMBER m{};
    size_t k = 0;
    for (LONG ok = ebGetFirstMember(inst, l.name, &m); ok; ok = ebGetNextMember(inst, l.name, &m), ++k) {
      ASSERT_LT(k, l.members.size());
      EXPECT_STREQ(m.name, l.members[k].name);
      EXPECT_EQ(m.offset, l.members[k].offset) << l.name << "." << m.name;
      EXPECT_EQ(m.size, l.members[k].size) << l.name << "." << m.name;
    }
    EXPECT_EQ(k, l.members.size());
  }
  // truth members read as -1 or 0 and keep 0xFFFF in the data
  EXPECT_EQ(kittest::CompileAndRun(inst, "Sub main()\n Dim f As L_FLAGS\n f.Bool1 = 5\n TestShow f.Bool1 & f.Bool2\nEnd Sub\n"), 0);
  EXPECT_EQ(kittest::KitState().output, "TestShow \"-10\"\n");
  ebTerm(inst);
}

TEST(KitTables, TheSameSourceCompilesToIdenticalBlocks) {
  ebHINSTANCE inst = StartKit();
  const std::string src =
      "Dim g As Long\nFunction F(a As Integer) As String\n F = \"v\" & a\nEnd Function\n"
      "Sub main()\n Dim o As New TESTOBJECT, s As TESTSTRUCT\n g = kBig\n TestShow F(3)\n o.TestStruct s\nEnd Sub\n";
  ebSCRIPTIMAGE a{}, b{};
  ASSERT_TRUE(Compile(inst, src, a));
  ebTerm(inst);
  inst = StartKit();
  ASSERT_TRUE(Compile(inst, src, b));
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(a.sizes[k], b.sizes[k]) << k;
    EXPECT_NE(a.blocks[k], b.blocks[k]);
    EXPECT_EQ(std::memcmp(a.blocks[k], b.blocks[k], a.sizes[k]), 0) << "block " << k;
  }
  EXPECT_EQ(a.kind, ebIMAGE_KIND);
  FreeImage(a);
  FreeImage(b);
  ebTerm(inst);
}

TEST(KitTables, RegisteringUnderAnExistingNameMergesAndUnregisteringDrops) {
  ebHINSTANCE inst = StartKit();
  ASSERT_TRUE(kittest::RegisterLateDefinitions(inst));
  const char* src = "Sub main()\n TestShow \"x\"\n TestLate 3\nEnd Sub\n";
  EXPECT_EQ(kittest::CompileAndRun(inst, src), 0);
  // the later definition replaced TestShow (another id); the null callback kept the set's one
  EXPECT_EQ(kittest::KitState().output, "TestShow (late) \"x\"\nTestLate 3\n");
  EXPECT_EQ(ebUnRegisterExtensions(inst, "KitTest"), 0);
  kittest::KitState().output.clear();
  EXPECT_EQ(kittest::CompileAndRun(inst, src), -1);
  EXPECT_EQ(kittest::KitState().output, "error 0 line 2: Undefined sub or function: TestShow\n"
                                        "error 0 line 3: Undefined sub or function: TestLate\n");
  ebTerm(inst);
}

}  // namespace

namespace {

TEST(KitTables, CompileErrorsNameTheirLinesAndLimitsHoldWithoutCascading) {
  ebHINSTANCE inst = StartKit();
  std::string deep = "Sub main()\n x = " + std::string(150, '(') + "1" + std::string(150, ')') + "\n y = 1\nEnd Sub\n";
  std::string nested = "Sub main()\n";
  for (int k = 0; k < 120; ++k) nested += "If 1 Then\n";
  nested += "x = 1\n";
  for (int k = 0; k < 120; ++k) nested += "End If\n";
  nested += "End Sub\n";
  std::string many = "Sub main()\n";
  for (int k = 0; k < 50; ++k) many += " x = (\n";
  many += " y = " + std::string(60, '(') + "1" + std::string(60, ')') + "\nEnd Sub\n";
  struct Row {
    std::string source;
    std::string firstError;
  } rows[] = {
      {deep, "error 0 line 2: Expression too complex\n"},
      {nested, "error 0 line 102: Statements nested too deeply\n"},
      {"Sub main()\n Exit For\nEnd Sub\n", "error 0 line 2: Exit For outside a loop\n"},
      {"Sub main()\n TestShow 1, 2\nEnd Sub\n", "error 0 line 2: Wrong number of arguments: TestShow\n"},
      {"Sub main()\n x = 1\n", "error 0 line 1: Missing End Sub\n"},
      {"x = 1\n", "error 0 line 1: Statement outside of a procedure\n"},
      {"Sub OnBackupFile(d As String)\nEnd Sub\n", "error 0 line 1: Entry point OnBackupFile takes 2 parameters\n"},
      {"Sub main()\n Dim s As TESTSTRUCT\n s.nope = 1\nEnd Sub\n", "error 0 line 3: Unknown member: TESTSTRUCT.nope\n"},
      {"Sub main()\n x = 99999999999\nEnd Sub\n", "error 0 line 2: Overflow\n"},
  };
  for (const Row& r : rows) {
    kittest::KitState().output.clear();
    ebSCRIPTIMAGE image{};
    EXPECT_FALSE(Compile(inst, r.source, image));
    EXPECT_EQ(kittest::KitState().output.substr(0, kittest::KitState().output.find('\n') + 1), r.firstError);
  }
  // fifty broken lines give fifty reports, each on its own line; the deep but legal line after
  // them still compiles (no nesting count is left over from the errors)
  kittest::KitState().output.clear();
  ebSCRIPTIMAGE image{};
  EXPECT_FALSE(Compile(inst, many, image));
  size_t lines = 0;
  for (char c : kittest::KitState().output) lines += c == '\n';
  EXPECT_EQ(lines, 50u) << kittest::KitState().output;
  ebTerm(inst);
}

}  // namespace

namespace {

TEST(KitTables, AStoredImageMeetsTheSetsOfItsRunNotOfItsCompile) {
  ebHINSTANCE inst = StartKit();
  ebSCRIPTIMAGE image{};
  ASSERT_TRUE(Compile(inst, "Dim g As TESTSTRUCT\nSub main()\n TestShow \"ran\"\nEnd Sub\n", image));
  ebSCRIPTIMAGE local{};
  ASSERT_TRUE(Compile(inst, "Sub main()\n Dim o As New TESTOBJECT\n o.Message 1\nEnd Sub\n", local));
  ASSERT_EQ(ebUnRegisterExtensions(inst, "KitTestObjects"), 0);
  // the structure type and the class are gone: the runs stop with "not defined", nothing leaks
  EXPECT_EQ(kittest::RunEntry(inst, image), ebRT_UNDEFINED);
  EXPECT_EQ(kittest::RunEntry(inst, local), ebRT_UNDEFINED);
  EXPECT_EQ(kittest::KitState().output,
            "error 35 line 2: Sub or function not defined\nerror 35 line 2: Sub or function not defined\n");
  // registered again, the same images run
  ASSERT_TRUE(kittest::RegisterTestSet(inst));
  kittest::KitState().output.clear();
  EXPECT_EQ(kittest::RunEntry(inst, image), 0);
  EXPECT_EQ(kittest::RunEntry(inst, local), 0);
  EXPECT_EQ(kittest::KitState().output, "TestShow \"ran\"\ncreate TESTOBJECT #1\nTESTOBJECT #1.Message 1\nrelease #1 -> 0\n");
  FreeImage(image);
  FreeImage(local);
  ebTerm(inst);
}

}  // namespace
