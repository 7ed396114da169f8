// The editor's binding: both libraries loaded by their Windows names, every entry bound by
// ordinal in the editor's order, start and shutdown through the bound entries.
#include <gtest/gtest.h>
#include <windows.h>

#include "kit_test_util.h"

namespace {

struct BindRow {
  int ordinal;
  const char* name;
  int library;  // 0 the dispatcher library, 1 the debugger's
};

// The rows in the order the editor binds them (some entries twice, into separate slots).
const BindRow kBindRows[] = {
    {49, "ebLockString", 0}, {50, "ebUnlockString", 0}, {48, "ebCreateString", 0},
    {8, "ebUnRegisterExtensions", 0}, {3, "ebTerm", 0}, {2, "ebInit", 0}, {13, "ebSendMessage", 0},
    {6, "ebRegisterExtensions", 0}, {16, "ebDestroyScript", 0}, {104, "ebFreePtr", 0},
    {12, "ebCreateScript", 0}, {4, "ebCompile", 0}, {11, "ebCreateThread", 0}, {94, "ebParm", 0},
    {10, "ebDestroyThread", 0}, {9, "ebStartThread", 0}, {62, "ebCheckEntry", 0}, {20, "ebProtoBegin", 0},
    {21, "ebProtoEnd", 0}, {34, "ebProtoAddCmdV", 0}, {23, "ebProtoAddCmd", 0}, {33, "ebProtoAddFuncV", 0},
    {22, "ebProtoAddFunc", 0}, {35, "ebProtoAddEntryCmdV", 0}, {22, "ebProtoAddFunc", 0},
    {23, "ebProtoAddCmd", 0}, {36, "ebProtoAddConstV", 0}, {28, "ebProtoAddObj", 0},
    {29, "ebProtoAddObjCmd", 0}, {37, "ebProtoAddObjCmdV", 0}, {30, "ebProtoAddObjFunc", 0},
    {38, "ebProtoAddObjFuncV", 0}, {31, "ebProtoAddObjProp", 0}, {26, "ebProtoAddStruct", 0},
    {27, "ebProtoAddStructMember", 0}, {107, "ebGetStructInfoEx", 0}, {76, "ebGetFirstMember", 0},
    {77, "ebGetNextMember", 0}, {124, "ebGetString", 0}, {125, "ebSetString", 0}, {126, "ebGetObject", 0},
    {127, "ebSetObject", 0}, {110, "ebGetInt", 0}, {111, "ebSetInt", 0}, {114, "ebGetLong", 0},
    {115, "ebSetLong", 0}, {126, "ebGetObject", 0}, {55, "ebReAllocBlk", 0}, {7, "ebDebugger", 1},
};

TEST(KitBinding, BothLibrariesBindEveryEntryByOrdinalAndStartAndStop) {
  HMODULE libs[2] = {LoadLibraryA("vodovo21.dll"), LoadLibraryA("zadize21.dll")};
  ASSERT_NE(libs[0], nullptr);
  ASSERT_NE(libs[1], nullptr);
  std::vector<FARPROC> slots;
  std::vector<std::string> missing;
  for (const BindRow& r : kBindRows) {
    FARPROC p = GetProcAddress(libs[r.library], MAKEINTRESOURCEA(r.ordinal));
    if (!p) missing.push_back(r.name);
    // the export table carries the name beside the ordinal, for the same entry
    EXPECT_EQ(p, GetProcAddress(libs[r.library], r.name)) << r.name;
    slots.push_back(p);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << (missing.empty() ? "" : missing[0]);
  EXPECT_EQ(slots.size(), 49u);

  // start and shutdown as the editor does them, through the bound slots
  auto init = reinterpret_cast<decltype(&ebInit)>(slots[5]);
  auto term = reinterpret_cast<decltype(&ebTerm)>(slots[4]);
  auto send = reinterpret_cast<decltype(&ebSendMessage)>(slots[6]);
  auto unreg = reinterpret_cast<decltype(&ebUnRegisterExtensions)>(slots[3]);
  int status = -1;
  ebHINSTANCE inst = init(7, 0, &status);
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(status, 0);
  // a second live instance is the documented condition for status 4
  int second = -1;
  ebHINSTANCE other = init(7, 0, &second);
  EXPECT_NE(other, 0u);
  EXPECT_EQ(second, 4);
  term(other);
  int bad = -1;
  EXPECT_EQ(init(3, 0, &bad), 0u);
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(send(inst, ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(&kittest::PrintError)), 1);
  EXPECT_EQ(unreg(inst, "PilvoPrivateExtensions"), 1);  // never registered: nothing dropped
  term(inst);
  // a handle of an ended instance is refused everywhere
  EXPECT_EQ(send(inst, ebMSG_GETOWNER, 0, 0), 0);
  EXPECT_EQ(ebRegisterExtensions(inst, "X", nullptr, nullptr), ebERR_BADHANDLE);

  // both libraries registered the help message when they were loaded
  EXPECT_NE(RegisterWindowMessageA("ZIRA21_DebugHelp"), 0u);
  EXPECT_TRUE(FreeLibrary(libs[1]));
  EXPECT_TRUE(FreeLibrary(libs[0]));
}

TEST(KitBinding, EntriesBoundButNotCalledByTheEditorWork) {
  ebHINSTANCE inst = kittest::StartKit();
  // a command and a function without parameters
  ebHPROTO t = ebProtoBegin();
  EXPECT_TRUE(ebProtoAddCmd(t, 0, "Ping", 0x1001));
  EXPECT_TRUE(ebProtoAddFunc(t, 0, "Answer", 0x1003, ebTYPE_LONG, nullptr));
  void* block = nullptr;
  ASSERT_TRUE(ebProtoEnd(t, &block, 0));
  EXPECT_EQ(ebRegisterExtensions(inst, "Extra", block, [](ebHTHREAD, WORD id, DWORD count, ebARGS args) {
              kittest::KitState().output += "extra " + std::to_string(id) + " " + std::to_string(count) + "\n";
              ebSetLong(args, 0, 42);
            }),
            0);
  ebFreePtr(block);
  EXPECT_EQ(kittest::CompileAndRun(inst, "Sub main()\n Ping\n TestShow Answer\nEnd Sub\n"), 0);
  EXPECT_EQ(kittest::KitState().output, "extra 4097 0\nextra 4099 0\nTestShow \"42\"\n");

  // the structure walk
  DWORD size = 0, count = 0;
  ASSERT_EQ(ebGetStructInfoEx(inst, "teststruct", &size, &count), 1);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(count, 4u);
  ebSTRUCTMEMBER m{};
  std::string walk;
  for (LONG ok = ebGetFirstMember(inst, "TESTSTRUCT", &m); ok; ok = ebGetNextMember(inst, "TESTSTRUCT", &m))
    walk += std::string(m.name) + ":" + std::to_string(m.offset) + "/" + std::to_string(m.size) + " ";
  EXPECT_EQ(walk, "ix:0/2 iy:2/2 lval:4/4 sval:8/2 ");
  EXPECT_EQ(ebGetStructInfoEx(inst, "NOSUCH", &size, &count), 0);
  ebTerm(inst);
}

}  // namespace
