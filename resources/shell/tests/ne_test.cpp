// The resources of 16-bit executables: a generated New Executable (MZ stub, new header, two
// segments, a resource table with a named type, ordinal types and a preloaded resource) read as
// wrestool reads it; damaged tables refused.
#include <gtest/gtest.h>
#include <pf/bytes.h>

#include <algorithm>
#include <map>

#include "atelier/container.h"
#include "pffuzz.h"
#include "pftest.h"

int PfFuzzAtelierNeRead(const uint8_t* data, size_t size);

using namespace atelier;

namespace ne_test {

using Bytes = std::vector<uint8_t>;

struct NeRes {
  uint16_t type;  // 0: the named type "MYTYPE"
  uint16_t name;  // 0: the name "HELLO"
  uint16_t flags;
  Bytes data;
};

// A small 16-bit executable; the resource data lies at multiples of 16 (alignment shift 4).
Bytes MakeNe(const std::vector<NeRes>& resources, size_t* tableAt = nullptr) {
  Bytes out(64, 0);
  out[0] = 'M';
  out[1] = 'Z';
  pf::ByteWriter w(out);
  w.PatchU32(60, 64);
  const size_t ne = 64;
  out.resize(ne + 64, 0);
  w.PatchU16(ne, 0x454E);
  w.PatchU16(ne + 0x1C, 2);      // segments
  w.PatchU16(ne + 0x22, 64);     // segment table
  w.PatchU16(ne + 0x32, 4);      // segment alignment shift
  // Segment table: two segments of 16 bytes each at sectors 20 and 21 (shift 4: offsets 320, 336).
  w.U16(20);
  w.U16(16);
  w.U16(0);
  w.U16(16);
  w.U16(21);
  w.U16(16);
  w.U16(0);
  w.U16(16);
  size_t table = out.size();
  w.PatchU16(ne + 0x24, static_cast<uint16_t>(table - ne));
  w.U16(4);  // resource alignment shift
  // Group by type, in the order given.
  std::vector<uint16_t> types;
  for (auto& r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  std::vector<std::pair<size_t, const NeRes*>> dataFixups;
  std::vector<std::pair<size_t, std::string>> nameFixups;
  for (uint16_t t : types) {
    size_t typeAt = w.size();
    w.U16(t ? static_cast<uint16_t>(0x8000 | t) : 0);
    if (!t) nameFixups.push_back({typeAt, "MYTYPE"});
    uint16_t n = 0;
    for (auto& r : resources) n += r.type == t;
    w.U16(n);
    w.U32(0);
    for (auto& r : resources) {
      if (r.type != t) continue;
      dataFixups.push_back({w.size(), &r});
      w.U16(0);
      w.U16(static_cast<uint16_t>((r.data.size() + 15) / 16));
      w.U16(r.flags);
      size_t nameAt = w.size();
      w.U16(r.name ? static_cast<uint16_t>(0x8000 | r.name) : 0);
      if (!r.name) nameFixups.push_back({nameAt, "HELLO"});
      w.U32(0);
    }
  }
  w.U16(0);
  std::map<std::string, size_t> names;
  for (auto& [at, text] : nameFixups) {
    if (!names.count(text)) {
      names[text] = w.size() - table;
      w.CountedString(text);
    }
    w.PatchU16(at, static_cast<uint16_t>(names[text]));
  }
  w.U8(0);
  w.PatchU16(ne + 0x26, static_cast<uint16_t>(w.size() - ne));  // resident names follow
  w.U8(0);
  if (tableAt) *tableAt = table;
  out.resize(320, 0);
  w.Fill(0xC0, 16);
  w.Fill(0xD0, 16);
  for (auto& [at, r] : dataFixups) {
    w.Align(16);
    w.PatchU16(at, static_cast<uint16_t>(w.size() / 16));
    w.Bytes(r->data.data(), r->data.size());
  }
  w.Align(16);
  return out;
}

bool Have(const char* tool) { return pftest::Run({"sh", "-c", std::string("command -v ") + tool}).ok(); }

std::vector<NeRes> Fixture() {
  return {{10, 1, 0x0030, Bytes{'r', 'a', 'w', 0}},
          {0, 0, 0x0070, Bytes(20, 0x55)},  // named type and name, preloaded
          {10, 2, 0x1030, Bytes{1, 2, 3}},
          {0, 7, 0x0030, Bytes{9}}};
}

TEST(NeRead, ResourcesAsWrestoolSeesThem) {
  Bytes exe = MakeNe(Fixture());
  CNEResourceFile f;
  ASSERT_TRUE(f.OpenFromBytes(exe));
  f.SetSymbolsOnly(true);
  auto l = f.Load();
  ASSERT_TRUE(l.ok()) << l.error().message;
  EXPECT_FALSE(f.Is32());
  std::vector<std::string> ids;
  for (CResourceEntry* e : f.FileEntries()) ids.push_back(e->type.GetText() + "/" + e->name.GetText());
  EXPECT_EQ(ids, (std::vector<std::string>{"10/1", "10/2", "MYTYPE/HELLO", "MYTYPE/7"}));
  CResourceEntry* hello = f.FindFileEntry(RU_CNameOrOrdinal::Named("MYTYPE"), RU_CNameOrOrdinal::Named("HELLO"));
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->memoryFlags, 0x0070);
  // Lengths count whole units of 16 bytes.
  EXPECT_EQ(StreamBytes(hello->data).size(), 32u);

  if (!Have("wrestool")) return;
  pftest::TempDir dir;
  ASSERT_TRUE(ReplaceFileSafely(dir.win("app.exe"), exe));
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  auto list = pftest::Run({"wrestool", "-l", "app.exe"}, opt);
  ASSERT_EQ(list.code, 0) << list.out;
  EXPECT_NE(list.out.find("--type=10 --name=1"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("--type='MYTYPE'"), std::string::npos) << list.out;  // it shows a name by its type's
  EXPECT_NE(list.out.find("--type='MYTYPE' --name=7"), std::string::npos) << list.out;
  for (auto [type, name] : {std::pair<std::string, std::string>{"10", "2"}, {"MYTYPE", "HELLO"}, {"MYTYPE", "7"}}) {
    auto x = pftest::Run({"wrestool", "-x", "--raw", "--type=" + type, "--name=" + name, "app.exe"}, opt);
    auto id = [](const std::string& s) {
      return s[0] >= '0' && s[0] <= '9' ? RU_CNameOrOrdinal(std::stoi(s)) : RU_CNameOrOrdinal::Named(s);
    };
    auto ours = StreamBytes(f.FindFileEntry(id(type), id(name))->data);
    EXPECT_EQ(x.out, std::string(ours.begin(), ours.end())) << type << "/" << name;
  }
}

TEST(NeRead, DamagedTablesAreRefusedAndSavingIsNotOffered) {
  size_t table = 0;
  Bytes good = MakeNe(Fixture(), &table);
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
  };
  struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"data past the end", with(table + 10, {0xFF, 0x0F})},
      {"a name offset past the table", with(table + 2, {0xF0, 0x00})},
      {"a count past the table", with(table + 4, {0xFF, 0x00})},
      {"an alignment shift of 20", with(table, {20, 0})},
  };
  for (auto& c : cases) {
    CNEResourceFile f;
    ASSERT_TRUE(f.OpenFromBytes(c.bytes));
    EXPECT_FALSE(f.Load().ok()) << c.what;
    EXPECT_TRUE(f.EditEntries().empty()) << c.what;
  }
  CNEResourceFile f;
  ASSERT_TRUE(f.OpenFromBytes(good));
  ASSERT_TRUE(f.Load());
  auto saved = f.SaveToBytes();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, kNeNotSaved);
  EXPECT_TRUE(IsNEExecutable(good));
}

TEST(NeRead, FuzzInputsReplay) {
  auto files = pftest::ReplayFuzzFolder(ATELIER_NE_FUZZ_DIR, PfFuzzAtelierNeRead);
  EXPECT_FALSE(files.empty());
}

}  // namespace ne_test
