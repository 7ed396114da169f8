// The type records of the test kit's converted program, checked record by record against the type
// listing of winedump (an independent CodeView reader): structures, arrays, pointers, procedures,
// modifiers and the members of field lists.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"
#include "sym/objparts.h"
#include "sym/symread.h"
#include "sym/valuefmt.h"

#include <gtest/gtest.h>
#include "pftest.h"

namespace {

std::string SktRun(const std::vector<std::string>& argv) { return pftest::Run(argv).out; }

uint16_t SktHex(const std::string& s) { return uint16_t(std::stoul(s, nullptr, 16)); }

// Opens a program of the kit as the current symbol file; its result code (0: read).
int SktOpenKit(const std::string& exe) {
  FileIO::Init();
  FileIO::SetCacheSize(64);
  uint16_t modules = 0;
  int result = -1;
  SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 0, 1, 0, &modules, &result);
  return result;
}

class TypeRecordsKit : public ::testing::Test {
 protected:
  std::string exe;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    exe = std::string(KIT_DIR) + "/hello.exe";
    ASSERT_EQ(SktOpenKit(exe), 0);
  }
  void TearDown() override { SymRead::CloseAll(); }
  static uint32_t Pos(uint16_t index) {
    uint32_t p = 0;
    SymRead::TypePosition(index, &p);
    return p;
  }
  static SymRead::TypeDescRec Desc(uint16_t index) {
    SymRead::TypeDescRec d;
    SymRead::ReadType(Pos(index), &d);
    return d;
  }
  static TypeInfo::TypeRef Ref(uint16_t index) {
    TypeInfo::TypeRef r;
    SymRead::DecodeTypeIndex(index, &r);
    return r;
  }
  static bool SameRef(const TypeInfo::TypeRef& a, const TypeInfo::TypeRef& b) {
    return a.kind == b.kind && a.recordPos == b.recordPos && a.low == b.low && a.high == b.high &&
           a.targetKind == b.targetKind && a.ptrWide == b.ptrWide && a.fieldListPos == b.fieldListPos;
  }
};

TEST_F(TypeRecordsKit, RecordsAgreeWithWinedumpsTypeListing) {
  std::string dump = SktRun({WINEDUMP, "dump", "-j", "debug", exe});
  if (dump.find("Fieldlist") == std::string::npos) GTEST_SKIP() << "winedump lists no types";
  std::regex head(R"(^\s+([0-9a-f]{4}) => (.*)$)");
  std::regex member(R"(^\s+(Member|Method) V1: '([^']*)'(?: type:([0-9a-f]+))?.*?(?:@(\d+))?\s*$)");
  std::regex strct(R"(Struct V1 '([^']*)' elts:(\d+) property:\S+ fieldlist-type:([0-9a-f]+) .* size:(\d+))");
  std::regex array(R"(Array V1-'[^']*'\[(\d+) type:[0-9a-f]+\] type:([0-9a-f]+))");
  std::regex pointer(R"(Pointer V1 to type:([0-9a-f]+))");
  std::regex proc(R"(Procedure V1 ret_type:([0-9a-f]+) callconv:near C attr:none \(#(\d+) )");
  std::regex modifier(R"(Modifier V1 type:([0-9a-f]+) )");
  std::map<std::string, int> checked;
  std::istringstream in(dump);
  uint16_t fieldList = 0;
  std::vector<std::pair<std::string, long>> want;
  auto checkFields = [&]() {
    if (!fieldList) return;
    std::vector<std::pair<std::string, long>> got;
    uint32_t cursor = 0;
    std::string name;
    int64_t value = 0;
    for (bool ok = SymRead::FirstField(Pos(fieldList), &cursor, 64, &name, &value); ok;
         ok = SymRead::NextField(&cursor, 64, &name, &value))
      got.emplace_back(name, long(value));
    EXPECT_EQ(got, want) << std::hex << fieldList;
    ++checked["field list"];
    fieldList = 0;
    want.clear();
  };
  for (std::string line; std::getline(in, line);) {
    std::smatch m, r;
    if (std::regex_match(line, m, member) && fieldList) {
      want.emplace_back(m[2], m[4].matched ? std::stol(m[4]) : 0);
      continue;
    }
    if (!std::regex_match(line, m, head)) continue;
    checkFields();
    uint16_t index = SktHex(m[1]);
    std::string text = m[2];
    if (text == "Fieldlist") {
      fieldList = index;
    } else if (std::regex_search(text, r, strct)) {
      SymRead::TypeDescRec d = Desc(index);
      EXPECT_EQ(d.kind, 37) << text;
      EXPECT_EQ(d.memberCount, std::stoul(r[2])) << text;
      EXPECT_EQ(d.size, std::stoul(r[4])) << text;
      EXPECT_EQ(d.fieldListPos, Pos(SktHex(r[3]))) << text;
      std::string name;
      SymRead::GetSymbolName(d.namePos, true, 64, &name);
      EXPECT_EQ(name, r[1].str()) << text;
      uint16_t udt = 0;
      EXPECT_TRUE(SymRead::FindUserType(name.c_str(), &udt)) << name;
      EXPECT_EQ(udt, index) << name;
      ++checked["structure"];
    } else if (std::regex_search(text, r, array)) {
      SymRead::TypeDescRec d = Desc(index);
      EXPECT_EQ(d.kind, 39) << text;
      EXPECT_EQ(d.size, std::stoul(r[1])) << text;
      EXPECT_TRUE(SameRef(d.elemType, Ref(SktHex(r[2])))) << text;
      unsigned esize = TypeInfo::SizeOf(d.elemType);
      EXPECT_EQ(d.elemSize, esize) << text;
      if (esize) {
        EXPECT_EQ(d.indexType.high, d.size / esize - 1) << text;
      }
      ++checked["array"];
    } else if (std::regex_search(text, r, pointer)) {
      SymRead::TypeDescRec d = Desc(index);
      EXPECT_EQ(d.kind, 36) << text;
      EXPECT_EQ(d.size, 4u) << text;
      EXPECT_TRUE(SameRef(d.targetType, Ref(SktHex(r[1])))) << text;
      ++checked["pointer"];
    } else if (std::regex_search(text, r, proc)) {
      SymRead::TypeDescRec d = Desc(index);
      EXPECT_EQ(d.kind, 2) << text;
      EXPECT_EQ(d.callConv, 7) << text;  // near C
      EXPECT_EQ(d.paramCount, std::stoul(r[2])) << text;
      EXPECT_TRUE(SameRef(d.returnType, Ref(SktHex(r[1])))) << text;
      EXPECT_EQ(Ref(index).kind, 2) << text;
      ++checked["procedure"];
    } else if (std::regex_search(text, r, modifier)) {
      EXPECT_TRUE(SameRef(Ref(index), Ref(SktHex(r[1])))) << text;
      ++checked["modifier"];
    }
  }
  checkFields();
  for (const char* what : {"structure", "array", "pointer", "procedure", "modifier", "field list"})
    EXPECT_GT(checked[what], 0) << what;
}

TEST_F(TypeRecordsKit, MemberTypesFollowTheFieldWalk) {
  uint16_t index = 0;
  ASSERT_TRUE(SymRead::FindUserType("D", &index));
  SymRead::TypeDescRec d = Desc(index);
  ASSERT_EQ(d.kind, 37);
  // d (int), then the constructor and g (member functions, read as records).
  TypeInfo::TypeRef t;
  SymRead::FirstMemberType(d.fieldListPos, &t);
  EXPECT_EQ(t.kind, 8);
  SymRead::NextMemberType(&t);
  ASSERT_EQ(t.kind, 1);
  SymRead::TypeDescRec ctor;
  SymRead::ReadType(t.recordPos, &ctor);
  EXPECT_EQ(ctor.kind, 68);
  EXPECT_EQ(ctor.classType.recordPos, Pos(index));
  EXPECT_EQ(ctor.callConv, 18);  // the converter's this-call code
  SymRead::NextMemberType(&t);
  SymRead::TypeDescRec g;
  SymRead::ReadType(t.recordPos, &g);
  EXPECT_EQ(g.kind, 68);
  EXPECT_EQ(g.paramCount, 1);
  EXPECT_EQ(g.returnType.kind, 8);
  SymRead::NextMemberType(&t);
  EXPECT_EQ(t.kind, 28);  // the end of the list
}

// The procedures of winedump's module symbol listing with their frame variables and blocks: the
// top-level entries in order ("block" for a nested block) and every frame variable of the scope.
struct SktProc {
  std::vector<std::pair<std::string, long>> top;
  std::vector<std::pair<std::string, long>> all;
};

std::map<std::string, SktProc> SktWinedumpProcs(const std::string& dump) {
  std::map<std::string, SktProc> out;
  std::regex proc(R"((Global|Local)-Proc V1: '([^']*)')");
  std::regex bprel(R"(BP-relative V1: '([^']*)' @(-?\d+))");
  std::istringstream in(dump);
  bool symbols = false;
  SktProc* cur = nullptr;
  int depth = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.find("SubSection:") != std::string::npos) {
      symbols = line.find("sstAlignSym") != std::string::npos;
      cur = nullptr;
      continue;
    }
    if (!symbols) continue;
    if (std::regex_search(line, m, proc)) {
      cur = &out[m[2]];
      depth = 1;
    } else if (!cur) {
      continue;
    } else if (std::regex_search(line, m, bprel)) {
      if (depth == 1) cur->top.emplace_back(m[1], std::stol(m[2]));
      cur->all.emplace_back(m[1], std::stol(m[2]));
    } else if (line.find("Block V1") != std::string::npos) {
      if (depth == 1) cur->top.emplace_back("block", 0);
      ++depth;
    } else if (line.find("End-Of") != std::string::npos) {
      if (--depth == 0) cur = nullptr;
    }
  }
  return out;
}

TEST_F(TypeRecordsKit, LocalsAndTheirLookupsAgreeWithWinedump) {
  std::string dump = SktRun({WINEDUMP, "dump", "-j", "debug", exe});
  std::map<std::string, SktProc> want = SktWinedumpProcs(dump);
  if (want.empty()) GTEST_SKIP() << "winedump lists no procedures";
  size_t procs = 0, blocks = 0;
  for (uint16_t m = 1; m <= SymRead::Current()->moduleCount; ++m) {
    for (const auto& p : SymRead::ModuleProcedures(m)) {
      auto w = want.find(p.name);
      ASSERT_NE(w, want.end()) << p.name;
      std::vector<std::pair<std::string, long>> top;
      SymRead::DataNodeRec node;
      node.addr = dbg::FlatAddr(0x10000);  // the frame base
      for (bool ok = SymRead::FirstLocal(p.pos, &node); ok; ok = SymRead::NextLocal(&node)) {
        std::string name;
        SymRead::GetSymbolName(node.symPos, true, 64, &name);
        if (node.entryKind == 45) {
          top.emplace_back("block", 0);
          EXPECT_EQ(node.type.kind, 29);
          EXPECT_GT(node.blockLength, 0u);
          EXPECT_GT(node.firstLine, 0);
          EXPECT_GE(node.lastLine, node.firstLine);
          ++blocks;
        } else if (node.type.kind != 0 && node.addr.offset >= 0x8000 && node.addr.offset < 0x18000) {
          top.emplace_back(name, long(node.addr.offset) - 0x10000);
        }
        node = SymRead::DataNodeRec{};
        node.addr = dbg::FlatAddr(0x10000);
      }
      // Static locals sit at their own addresses, not in the frame; winedump does not decode them.
      EXPECT_EQ(top, w->second.top) << p.name;
      // Every frame variable is found by name, the first of a name in record order.
      std::map<std::string, long> first;
      for (const auto& [name, off] : w->second.all) first.emplace(name, off);
      for (const auto& [name, off] : first) {
        int kind = 0;
        TypeInfo::TypeRef t;
        dbg::TargetAddrRec a;
        uint16_t reg = 0;
        ASSERT_TRUE(SymRead::FindLocal(p.pos, name.size(), name.c_str(), &kind, &t, &a, &reg)) << p.name << " " << name;
        EXPECT_EQ(kind, 3);
        EXPECT_EQ(int32_t(a.offset), off) << p.name << " " << name;
        std::string at;
        EXPECT_TRUE(SymRead::SymbolAtAddr(p.pos, true, false, dbg::FlatAddr(uint32_t(off)), 64, &at));
        EXPECT_EQ(at, name);
      }
      int kind = 0;
      TypeInfo::TypeRef t;
      dbg::TargetAddrRec a;
      uint16_t reg = 0;
      EXPECT_FALSE(SymRead::FindLocal(p.pos, 6, "nosuch", &kind, &t, &a, &reg));
      ++procs;
    }
  }
  EXPECT_GT(procs, 5u);
  EXPECT_GT(blocks, 0u);
}

TEST_F(TypeRecordsKit, ModuleDataGlobalsAndProceduresByName) {
  // The data walk of module 1 gives its statics, then the program's globals.
  std::vector<std::string> names;
  SymRead::DataNodeRec node;
  for (bool ok = SymRead::FirstModuleData(1, &node); ok; ok = SymRead::NextModuleData(&node)) {
    std::string name;
    SymRead::GetSymbolName(node.symPos, true, 64, &name);
    names.push_back(name + (node.entryKind == 2 ? "()" : ""));
  }
  auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("g_calls"));
  EXPECT_TRUE(has("g_watched"));
  EXPECT_FALSE(has("s_rounds"));  // another module's static
  names.clear();
  for (bool ok = SymRead::FirstModuleData(2, &node); ok; ok = SymRead::NextModuleData(&node)) {
    std::string name;
    SymRead::GetSymbolName(node.symPos, true, 64, &name);
    names.push_back(name);
  }
  EXPECT_TRUE(has("s_rounds"));
  EXPECT_TRUE(has("g_watched"));  // the global symbols follow each module's own
  uint16_t seg = 0;
  uint32_t off = 0;
  int oldKind = -1;
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "g_watched", &seg, &off, &oldKind));

  dbg::TargetAddrRec a;
  TypeInfo::TypeRef t;
  int kind = -1;
  ASSERT_TRUE(SymRead::FindGlobalSymbol(2, "g_watched", &a, &t, &kind));  // only in module 1: the hash
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(a.offset, SymRead::TranslateSegment(seg, off).offset);
  EXPECT_EQ(t.kind, 8);
  std::string at;
  EXPECT_TRUE(SymRead::SymbolAtAddr(0, false, false, a, 64, &at));
  EXPECT_EQ(at, "g_watched");
  ASSERT_TRUE(SymRead::FindGlobalSymbol(1, "ad?", &a, &t, &kind));  // wildcards, in the module
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(t.kind, 2);
  SymRead::TypeDescRec d;
  SymRead::ReadType(t.recordPos, &d);
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.paramCount, 2);

  // A method by its qualified name and type: its name becomes the public's decorated one.
  uint32_t namePos = 0;
  uint16_t gType = 0;
  for (uint16_t m = 1; m <= SymRead::Current()->moduleCount; ++m) {
    SymRead::ProcEntry e;
    for (bool ok = SymRead::FirstProcedure(m, &e); ok; ok = SymRead::NextProcedure(&e)) {
      std::string n;
      SymRead::GetSymbolName(e.namePos, true, 64, &n);
      if (n != "D::g") continue;
      FileIO::SetPos(SymRead::Current()->file, e.symbolPos + 4 + 30);
      gType = FileIO::ReadWord(SymRead::Current()->file);
      EXPECT_TRUE(e.flagsZero);
      EXPECT_EQ(e.execModelPos, 0u);
    }
  }
  ASSERT_NE(gType, 0);
  ASSERT_TRUE(SymRead::FindProcByName(4, "D::g", gType, 1, &a, &namePos));
  // The display options choose the member alone or the full name.
  std::string shown;
  SymRead::UndecorateNames = 0;
  SymRead::GetQualifiedName(namePos, 64, &shown);
  EXPECT_EQ(shown, "g");
  SymRead::UndecorateNames = 1;
  SymRead::GetQualifiedName(namePos, 64, &shown);
  EXPECT_EQ(shown, "D::g([near this,]int)");
  SymRead::UndecorateNames = 0;
  FileIO::SetPos(SymRead::Current()->file, namePos);
  std::string raw(FileIO::ReadChar(SymRead::Current()->file), '\0');
  FileIO::ReadBytes(SymRead::Current()->file, uint32_t(raw.size()), raw.data());
  EXPECT_EQ(raw, "?g@D@@QAEHH@Z");
  // The method node of D::g gets its address from the class name, its member name and its type.
  SymRead::DataNodeRec method;
  SymRead::DecodeTypeIndex(gType, &method.type);
  method.symPos = namePos;
  method.methodType = gType;
  method.addr.offset = 0xFFFFFFFFu;
  ASSERT_TRUE(SymRead::ResolveMethod(&method));
  EXPECT_EQ(method.addr.offset, a.offset);
  EXPECT_EQ(method.symPos, namePos);
  method.addr = dbg::FlatAddr(0x1234);  // known already: left as it is
  EXPECT_TRUE(SymRead::ResolveMethod(&method));
  EXPECT_EQ(method.addr.offset, 0x1234u);
  method.addr.offset = 0xFFFFFFFFu;  // no procedure of that type: a method without code
  method.methodType = uint16_t(gType + 1);
  EXPECT_TRUE(SymRead::ResolveMethod(&method));
  EXPECT_EQ(method.addr.offset, 0u);
  SymRead::DataNodeRec plain;
  SymRead::DecodeTypeIndex(0x0074, &plain.type);  // int: no method
  EXPECT_FALSE(SymRead::ResolveMethod(&plain));
  // Its signature text.
  SymRead::TypeDescRec gDesc;
  SymRead::ReadType(method.type.recordPos, &gDesc);
  std::string sig;
  EXPECT_TRUE(SymRead::ProcTypeText(gDesc, 79, &sig));
  char intName[20] = {};
  TypeInfo::NameOfKind(8, 19, intName);  // the kind's name in the current module's language
  EXPECT_EQ(sig, std::string("( ") + intName + " ) : " + intName + ";");
  EXPECT_FALSE(SymRead::FindProcByName(4, "D::g", uint16_t(gType + 1), 1, &a, &namePos));
  TypeInfo::TypeRef udt;
  ASSERT_TRUE(SymRead::FindUserType(2, "B*", &udt));
  EXPECT_EQ(udt.kind, 1);
  std::string reg;
  SymRead::RegisterName(22, 8, &reg);
  EXPECT_EQ(reg, "EBP");
  SymRead::RegisterName(34, 8, &reg);
  EXPECT_EQ(reg, "");
}

class LineIndexKit : public ::testing::Test {
 protected:
  std::string exe;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    exe = std::string(KIT_DIR) + "/hello.exe";
    FileIO::Init();
    Kernel::Init();
    dbg::TargetOps.putChar = [](uint32_t) {};
    ModTable::Init();
    DbgIni::LoadText("");
    dbg::TargetEnvKind = 3;
  }
  void TearDown() override {
    SymRead::ForgetModule();
    SymRead::CloseAll();
    ModTable::Reset();
  }
};

TEST_F(LineIndexKit, EveryDwarfRowIsFoundAndFollowedByTheNext) {
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 2);
  std::string dump = SktRun({DWARFDUMP, "--debug-line", exe});
  if (dump.empty()) GTEST_SKIP() << "llvm-dwarfdump gives nothing";
  // The rows of the line programs in order, without end_sequence rows and line 0.
  std::vector<std::pair<uint32_t, uint16_t>> rows;
  std::regex row(R"(^0x([0-9a-f]{16})\s+(\d+)\s+\d+\s+\d+\s+\d+\s+\d+\s*(.*)$)");
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row) || m[3].str().find("end_sequence") != std::string::npos) continue;
    if (std::stoul(m[2]) == 0) continue;
    rows.emplace_back(uint32_t(std::stoull(m[1], nullptr, 16)), uint16_t(std::stoul(m[2])));
  }
  ASSERT_FALSE(rows.empty());
  // A relocated program: the addresses move by the load distance.
  const uint32_t moved = 0x10000;
  bool failed = true;
  ModTable::RelocateModule(1, SymRead::Current()->imageBase + moved, &failed);
  ASSERT_FALSE(failed);
  size_t checked = 0;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    ASSERT_TRUE(SymRead::UseModule(m));
    EXPECT_TRUE(SymRead::UseModule(m));  // kept
    std::string main = SymRead::LineFileName(SymRead::MainFile());
    EXPECT_NE(main.find(m == 1 ? "HELLO.C" : "SHAPES.CPP"), std::string::npos) << main;
    const ModTable::SymModuleRec* r = ModTable::Get(m);
    uint32_t lo = r->segments[0].readStart.offset, hi = lo + r->segments[0].size;
    for (size_t i = 0; i < rows.size(); ++i) {
      auto [addr, line] = rows[i];
      if (addr < lo || addr >= hi) continue;
      // Of several rows at one address the first answers.
      if (i > 0 && rows[i - 1].first == addr) continue;
      uint16_t file = 0, found = 0;
      dbg::TargetAddrRec exact;
      SymRead::FindLineByAddr(dbg::FlatAddr(addr + moved), &file, &found, &exact);
      EXPECT_EQ(found, line) << std::hex << addr;
      EXPECT_EQ(exact.offset, addr + moved) << std::hex << addr;
      EXPECT_TRUE(SymRead::HasCodeAtLine(file, line));
      dbg::TargetAddrRec first;
      SymRead::FindAddrByLine(file, line, &first);
      EXPECT_LE(first.offset, addr + moved) << std::hex << addr;
      // The entry after it is the DWARF row after the last row at this address.
      SymRead::FindLineByAddr(dbg::FlatAddr(addr + moved), &file, &found, &exact);
      size_t next = i + 1;
      while (next < rows.size() && rows[next].first == addr) ++next;
      uint16_t nf = 0, nl = 0;
      dbg::TargetAddrRec na;
      for (size_t k = i + 1; k < next; ++k) SymRead::NextLine(&nf, &nl, &na);
      SymRead::NextLine(&nf, &nl, &na);
      if (next < rows.size() && rows[next].first >= lo && rows[next].first < hi && rows[next].first > addr) {
        EXPECT_EQ(nl, rows[next].second) << std::hex << addr;
        EXPECT_EQ(na.offset, rows[next].first + moved) << std::hex << addr;
        if (rows[next].first > addr + 1) {
          // Between two entries: the earlier one's line and address.
          SymRead::FindLineByAddr(dbg::FlatAddr(addr + moved + 1), &file, &found, &exact);
          EXPECT_EQ(found, rows[next - 1].second) << std::hex << addr;
          EXPECT_EQ(exact.offset, addr + moved) << std::hex << addr;
          // From there, the first main-file entry at or after the next row's address.
          uint16_t after = 0;
          if (SymRead::IsMainFile(file)) {
            SymRead::LineAtOrAfter(dbg::FlatAddr(rows[next].first + moved), &after);
            EXPECT_EQ(after, rows[next].second) << std::hex << addr;
          }
        }
      }
      ++checked;
    }
    // Between two entries: the earlier line; outside every file's code: line 0 and file 1.
    uint16_t file = 0, found = 9;
    dbg::TargetAddrRec exact;
    SymRead::FindLineByAddr(dbg::FlatAddr(0x7F000000), &file, &found, &exact);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(file, 1);
    EXPECT_EQ(exact.offset, 0xFFFFFFFFu);
    dbg::TargetAddrRec none;
    SymRead::FindAddrByLine(0, 60000, &none);
    EXPECT_EQ(none.offset, 0xFFFFFFFFu);
    EXPECT_FALSE(SymRead::HasCodeAtLine(0, 60000));
  }
  EXPECT_GT(checked, 100u);
}

TEST_F(LineIndexKit, ModuleAccessorsAndSourceLookups) {
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 2);
  bool failed = true;
  ModTable::RelocateModule(1, SymRead::Current()->imageBase, &failed);
  std::vector<std::string> chain;
  for (uint32_t i = ModTable::First(); (i & 0xFFFF) != ModTable::kNone; i = ModTable::Next(i)) {
    EXPECT_EQ(i >> 16, 1u);
    chain.push_back(ModTable::GetFileName(i));
  }
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_NE(chain[1].find("shapes.cpp"), std::string::npos);
  uint32_t index = 0;
  ModTable::FindBySource("C:\\elsewhere\\SHAPES.CPP", &index);
  EXPECT_EQ(index & 0xFFFF, 2u);
  EXPECT_EQ(index >> 16, 1u);
  EXPECT_NE(ModTable::GetSourceName(index).find("shapes.cpp"), std::string::npos);
  ModTable::FindByFileModule(1, 2, &index);
  EXPECT_EQ(index, 2u);
  ModTable::FindByFileModule(1, 3, &index);
  EXPECT_EQ(index, 0u);
  // Procedures: counts, starts and kinds; out of range answers nil and kind 3.
  uint16_t n = ModTable::GetProcCount(2);
  ASSERT_EQ(n, ModTable::Get(2)->procs.size());
  ModTable::ProcEntryRec rec;
  ASSERT_TRUE(ModTable::GetProcRecord(2, 0, &rec));
  EXPECT_EQ(ModTable::GetProcStart(2, 0).offset, rec.start.offset);
  EXPECT_EQ(ModTable::GetProcKind(2, n), 3);
  for (uint16_t i = 0; i < n; ++i) EXPECT_EQ(ModTable::GetProcKind(2, i), 1) << i;  // flags 0: near
  EXPECT_TRUE(TargetArith::IsNil(ModTable::GetProcStart(2, n)));
  EXPECT_FALSE(ModTable::GetProcRecord(2, n, &rec));
  // The source of an address: D::g lies in shapes.cpp, source file 1 of module 2.
  uint32_t at = 2;
  dbg::TargetAddrRec g;
  for (uint16_t p = 0; p < n; ++p)
    if (ModTable::GetProcName(2, p) == "D::g") g = ModTable::GetProcStart(2, p);
  ASSERT_TRUE(ModTable::FindSourceOfAddr(g, &at));
  EXPECT_EQ(at, 2u | 1u << 16);
  // Flags, breakpoints and address kinds; module 0 and empty answers.
  ModTable::SetSteppable(2, false);
  EXPECT_FALSE(ModTable::IsSteppable(2));
  ModTable::SetSteppable(2, true);
  EXPECT_TRUE(ModTable::IsSteppable(2));
  int head = 0;
  ModTable::SetBreakpoints(0, &head);
  EXPECT_EQ(ModTable::GetBreakpoints(0), &head);
  EXPECT_EQ(ModTable::GetBreakpoints(1), nullptr);
  EXPECT_EQ(ModTable::GetFileName(0), "");
  EXPECT_EQ(ModTable::GetAddrKind(1), dbg::AddrFlat);
  dbg::ProgramLoaded = false;
  EXPECT_EQ(ModTable::GetAddrKind(0), dbg::AddrSegmented);
  ModTable::SetSourceName(1u | 1u << 16, "C:\\src\\other.pas");
  EXPECT_EQ(ModTable::GetLanguage(1), 3);
  EXPECT_EQ(ModTable::GetSourceState(1u | 1u << 16), 0);
  // An index above the module count is an internal error.
  struct Stop {};
  Win32Dbg::SetFatalHandler([](int, const char*) { throw Stop{}; });
  EXPECT_THROW(ModTable::IsValid(3), Stop);
  Win32Dbg::SetFatalHandler(nullptr);
}

}  // namespace

namespace {

// The kit's program built without a frame pointer: its locals counted from ESP (S_REGREL32) and a
// parameter kept in ECX (S_REGISTER) as the locals walk and the lookup by name read them. The
// walk is given EBP 0x10000 as the frame, ESP 0x20000 and ECX 0x4444.
TEST(RegisterRelativeLocalsKit, TheWalkAndTheLookupReadRegisterRecords) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  ASSERT_EQ(SktOpenKit(std::string(KIT_DIR) + "/frames.exe"), 0);
  struct Want {
    const char* proc;
    const char* name;
    int kind;         // FindLocal's kind
    uint16_t reg;     // its register (kind 4 and 5)
    int32_t offset;   // its offset (kinds 3 and 5)
    uint32_t addr;    // the walk's address (0: in a register)
  };
  const Want wants[] = {
      {"realigned", "n", 3, 0, 8, 0x10008},      {"realigned", "box", 5, 21, 32, 0x20020},
      {"realigned", "scale", 5, 21, 24, 0x20018}, {"realigned", "i", 5, 21, 20, 0x20014},
      {"counted", "n", 5, 21, 12, 0x2000C},       {"counted", "sum", 5, 21, 4, 0x20004},
      {"counted", "j", 5, 21, 0, 0x20000},        {"x87_twice", "v", 4, 18, 0, 0},
  };
  SymRead::FrameRegs regs;
  regs.set(21, 0x20000);
  regs.set(18, 0x4444);
  std::map<std::string, uint32_t> procPos;
  for (uint16_t m = 1; m <= SymRead::Current()->moduleCount; ++m)
    for (const auto& p : SymRead::ModuleProcedures(m)) procPos[p.name] = p.pos;
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.proc) + " " + w.name);
    ASSERT_TRUE(procPos.count(w.proc));
    // the walk, with and without the frame's registers
    for (bool withRegs : {true, false}) {
      SymRead::DataNodeRec node;
      node.addr = dbg::FlatAddr(0x10000);
      bool seen = false;
      for (bool ok = SymRead::FirstLocal(procPos[w.proc], &node, withRegs ? &regs : nullptr); ok;
           ok = SymRead::NextLocal(&node)) {
        std::string name;
        SymRead::GetSymbolName(node.symPos, true, 64, &name);
        if (name == w.name) {
          seen = true;
          EXPECT_EQ(node.inRegister, w.kind == 4);
          if (w.kind == 4) {
            EXPECT_EQ(node.reg, w.reg);
          }
          if (w.kind == 5) {
            EXPECT_EQ(node.baseReg, w.reg);
            EXPECT_EQ(node.baseOffset, w.offset);
            EXPECT_EQ(node.addrUnknown, withRegs ? 0 : 1);
          }
          if (w.addr && (withRegs || w.kind == 3)) {
            EXPECT_EQ(node.addr.offset, w.addr);
          }
        }
        node = SymRead::DataNodeRec{};
        node.addr = dbg::FlatAddr(0x10000);
      }
      EXPECT_TRUE(seen);
    }
    int kind = 0;
    TypeInfo::TypeRef t;
    dbg::TargetAddrRec a;
    uint16_t reg = 0;
    ASSERT_TRUE(SymRead::FindLocal(procPos[w.proc], strlen(w.name), w.name, &kind, &t, &a, &reg));
    EXPECT_EQ(kind, w.kind);
    if (w.kind != 3) {
      EXPECT_EQ(reg, w.reg);
    }
    if (w.kind != 4) {
      EXPECT_EQ(int32_t(a.offset), w.offset);
    }
  }
  SymRead::CloseAll();
}

}  // namespace

namespace {

// The type texts of the C++ program's locals and the parts of its class D, against the DWARF the
// program was converted from. The texts differ from the DWARF names only by this system's own
// spellings, listed here once: records and enumerations carry their kind ("struct D",
// "enum Shade"), the boolean is "8-bit boolean", an array's dimension follows a blank, and type
// modifiers (const) are not shown.
std::string SktDwarfSpelling(std::string ours) {
  for (const char* kind : {"struct ", "class ", "union ", "enum "})
    if (ours.rfind(kind, 0) == 0) ours = ours.substr(strlen(kind));
  if (ours == "8-bit boolean") ours = "bool";
  const size_t bracket = ours.find(" [");
  if (bracket != std::string::npos) ours.erase(bracket, 1);
  return ours;
}

// The DWARF blocks (one per entry) of a dump, as name -> (tag, attribute lines).
struct SktDie {
  std::string tag, name, type;
  long offset = -1;  // DW_AT_data_member_location
  long size = -1;    // DW_AT_byte_size
};
std::vector<SktDie> SktDies(const std::string& dump) {
  std::vector<SktDie> dies;
  std::istringstream in(dump);
  const std::regex tag(R"re(^0x[0-9a-f]+:\s+(DW_TAG_\w+))re"), name(R"re(DW_AT_name\s+\("([^"]*)"\))re"),
      type(R"re(DW_AT_type\s+\(0x[0-9a-f]+ "([^"]*)"\))re"),
      offset(R"re(DW_AT_data_member_location\s+\((0x[0-9a-f]+)\))re"),
      size(R"re(DW_AT_byte_size\s+\((0x[0-9a-f]+)\))re");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, tag)) dies.push_back({m[1], "", "", -1, -1});
    else if (dies.empty()) continue;
    else if (std::regex_search(line, m, name)) dies.back().name = m[1];
    else if (std::regex_search(line, m, type)) dies.back().type = m[1];
    else if (std::regex_search(line, m, offset)) dies.back().offset = std::stol(m[1], nullptr, 16);
    else if (std::regex_search(line, m, size)) dies.back().size = std::stol(m[1], nullptr, 16);
  }
  return dies;
}

TEST(ObjectsKit, TypeTextsAndMembersAgreeWithTheDwarf) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  if (std::string(DWARFDUMP).empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  const std::string obj = std::string(KIT_DIR) + "/objects.obj", exe = std::string(KIT_DIR) + "/objects.exe";
  const std::vector<SktDie> dies = SktDies(SktRun({DWARFDUMP, "--debug-info", obj}));
  std::map<std::string, std::string> wantTypes;  // the locals of start
  std::map<std::string, long> wantMembers;       // "D::d" -> offset in its own class
  std::map<std::string, long> wantSizes;
  std::string cls;
  for (const SktDie& d : dies) {
    if (d.tag == "DW_TAG_structure_type" || d.tag == "DW_TAG_class_type") cls = d.name, wantSizes[d.name] = d.size;
    if (d.tag == "DW_TAG_variable" && !d.type.empty()) wantTypes[d.name] = d.type;
    if (d.tag == "DW_TAG_member") wantMembers[cls + "::" + d.name] = d.offset;
  }
  ASSERT_GE(wantTypes.size(), 7u);
  // The program's module current, as at a stop in it: the kind names of a flat C++ module.
  FileIO::Init();
  FileIO::SetCacheSize(64);
  Kernel::Init();
  dbg::TargetOps.putChar = [](uint32_t) {};
  ModTable::Init();
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 1);
  SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(1)));
  ModTable::SetCurrentModule(1);
  const uint8_t savedEnv = dbg::TargetEnvKind;
  dbg::TargetEnvKind = 3;
  std::map<std::string, std::string> gotTypes;
  for (const SymRead::ProcInfo& p : SymRead::ModuleProcedures(1)) {
    if (p.name != "start") continue;
    SymRead::DataNodeRec node;
    for (bool ok = SymRead::FirstLocal(p.pos, &node); ok; ok = SymRead::NextLocal(&node)) {
      if (node.entryKind == 45) continue;
      std::string name, text;
      SymRead::GetSymbolName(node.symPos, true, 64, &name);
      ValueFmt::TypeText(node, &text);
      gotTypes[name] = text;
      if (name == "d") {
        ASSERT_EQ(node.type.kind, 1);
        EXPECT_EQ(long(TypeInfo::SizeOf(node.type)), wantSizes["D"]);
        // Each member's offset within the class that declares it, as its own record gives it.
        std::map<std::string, long> gotMembers;
        std::vector<SymRead::FieldLeaf> leaves;
        for (const char* c : {"B", "V", "D", "Flags"}) {
          uint16_t index = 0;
          ASSERT_TRUE(SymRead::FindUserType(c, &index)) << c;
          SymRead::TypeDescRec rec;
          uint32_t pos = 0;
          SymRead::TypePosition(index, &pos);
          SymRead::ReadType(pos, &rec);
          EXPECT_EQ(long(rec.size), wantSizes[c]) << c;
          EXPECT_EQ(ObjParts::ClassName(pos), c);
          SymRead::ReadFieldLeaves(rec.fieldListPos, &leaves);
          for (const auto& l : leaves)
            if (l.leaf == 0x0406) gotMembers[std::string(c) + "::" + l.name] = long(l.offset);
        }
        EXPECT_EQ(gotMembers, wantMembers);
      }
    }
  }
  dbg::TargetEnvKind = savedEnv;
  SymRead::CloseAll();
  ModTable::Reset();
  // The locals of start's own scope (the loop's i lies in its nested block).
  ASSERT_EQ(gotTypes.size(), 8u);
  for (const auto& [name, text] : gotTypes) {
    ASSERT_TRUE(wantTypes.count(name)) << name;
    std::string want = wantTypes[name];
    if (want.rfind("const ", 0) == 0) want = want.substr(6);
    EXPECT_EQ(SktDwarfSpelling(text), want) << name << ": " << text;
  }
}

}  // namespace
