// The type records of the test kit's converted program, checked record by record against the type
// listing of winedump (an independent CodeView reader): structures, arrays, pointers, procedures,
// modifiers and the members of field lists.
#include <windows.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sym/symread.h"

#include <gtest/gtest.h>

namespace {

std::string SktRun(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

uint16_t SktHex(const std::string& s) { return uint16_t(std::stoul(s, nullptr, 16)); }

class TypeRecordsKit : public ::testing::Test {
 protected:
  std::string exe;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    exe = std::string(KIT_DIR) + "/hello.exe";
    FileIO::Init();
    FileIO::SetCacheSize(64);
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 0, 1, 0, &modules, &result);
    ASSERT_EQ(result, 0);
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
  std::string dump = SktRun(std::string(WINEDUMP) + " dump -j debug " + exe);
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
      if (esize) EXPECT_EQ(d.indexType.high, d.size / esize - 1) << text;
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

}  // namespace
