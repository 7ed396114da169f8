// The resources of 16-bit executables: a generated New Executable (MZ stub, new header, two
// segments, a resource table with a named type, ordinal types and a preloaded resource) read as
// wrestool reads it; damaged tables refused.
#include <gtest/gtest.h>
#include <pf/bytes.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>

#include "atelier/container.h"
#include "filetests.h"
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
  w.PatchU16(ne + 0x38, 20);     // a fast-load area from the first segment on
  w.PatchU16(ne + 0x3A, 3);
  // Segment table: two segments of 16 bytes each at sectors 20 and 21 (shift 4: offsets 320, 336);
  // relocation records follow the second.
  w.U16(20);
  w.U16(16);
  w.U16(0);
  w.U16(16);
  w.U16(21);
  w.U16(16);
  w.U16(0x0100);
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
  // The module-reference, imported-name and entry tables (empty) behind them.
  for (size_t field : {0x28, 0x2A, 0x04}) w.PatchU16(ne + field, static_cast<uint16_t>(w.size() - ne));
  w.U8(0);
  if (tableAt) *tableAt = table;
  // The non-resident names at a file offset, before the segments.
  out.resize(300, 0);
  w.PatchU32(ne + 0x2C, 300);
  w.PatchU16(ne + 0x20, 6);
  w.CountedString("DESC");
  w.U8(0);
  out.resize(320, 0);
  w.Fill(0xC0, 16);
  w.Fill(0xD0, 16);
  w.U16(1);  // one relocation record
  w.Fill(0xEE, 8);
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

TEST(NeRead, DamagedTablesAreRefused) {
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
  EXPECT_TRUE(IsNEExecutable(good));
}

struct NeHeader {
  uint32_t ne;
  uint16_t shift, tableAt, tableLength, segments, segmentTable;
};

NeHeader Header(const Bytes& b) {
  pf::ByteReader r(b);
  uint32_t ne = r.U32At(60);
  return {ne, r.U16At(ne + 0x32), r.U16At(ne + 0x24), static_cast<uint16_t>(r.U16At(ne + 0x26) - r.U16At(ne + 0x24)),
          r.U16At(ne + 0x1C), r.U16At(ne + 0x22)};
}

// The bytes of each segment with its relocation records, as the segment table places them.
std::vector<Bytes> SegmentBytes(const Bytes& b) {
  NeHeader h = Header(b);
  pf::ByteReader r(b);
  std::vector<Bytes> out;
  for (uint16_t i = 0; i < h.segments; ++i) {
    size_t at = h.ne + h.segmentTable + 8 * i;
    size_t start = size_t(r.U16At(at)) << h.shift, end = start + r.U16At(at + 2);
    if (r.U16At(at + 4) & 0x0100) end += 2 + 8 * r.U16At(end);
    out.emplace_back(b.begin() + start, b.begin() + end);
  }
  return out;
}

// Rewriting: the table grows, shrinks or keeps its size; the header offsets behind it and the
// segments move by its change in whole sectors, the segments and the non-resident names keep their
// bytes, preloaded data comes first and ends the fast-load area, and wrestool reads every resource
// of the new file.
TEST(NeWrite, TheTableChangesSizeAndTheSegmentsFollow) {
  const Bytes old = MakeNe(Fixture());
  const NeHeader oh = Header(old);
  const Bytes big(300, 0x42);
  struct {
    const char* what;
    int growth;  // the table's: -1 shrinks, 0 keeps its size, 1 grows
    std::function<void(CNEResourceFile&)> edit;
  } cases[] = {
      {"unchanged", 0, [](CNEResourceFile&) {}},
      {"a named resource added", 1,
       [&](CNEResourceFile& f) {
         ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal::Named("OTHER"), RU_CNameOrOrdinal::Named("ALONGERNAME"),
                                    big.data(), big.size(), 0x0030));
       }},
      {"two resources dropped", -1,
       [](CNEResourceFile& f) {
         f.DropEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1));
         f.DropEditEntry(RU_CNameOrOrdinal::Named("MYTYPE"), RU_CNameOrOrdinal(7));
       }},
  };
  pftest::TempDir dir;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNEResourceFile f;
    ASSERT_TRUE(f.OpenFromBytes(old));
    ASSERT_TRUE(f.Load());
    c.edit(f);
    auto saved = f.SaveToBytes();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const Bytes& now = saved.value();
    const NeHeader nh = Header(now);
    int d = int(nh.tableLength) - int(oh.tableLength);
    EXPECT_EQ(d % 16, 0);
    EXPECT_EQ(d < 0 ? -1 : d > 0, c.growth);
    pf::ByteReader o(old), n(now);
    for (size_t field : {0x04, 0x26, 0x28, 0x2A}) EXPECT_EQ(n.U16At(nh.ne + field), o.U16At(oh.ne + field) + d) << field;
    EXPECT_EQ(n.U32At(nh.ne + 0x2C), o.U32At(oh.ne + 0x2C) + d);
    EXPECT_EQ(Bytes(now.begin() + 300 + d, now.begin() + 306 + d), Bytes(old.begin() + 300, old.begin() + 306));
    for (uint16_t i = 0; i < 2; ++i)
      EXPECT_EQ(n.U16At(nh.ne + nh.segmentTable + 8 * i), o.U16At(oh.ne + oh.segmentTable + 8 * i) + d / 16);
    EXPECT_EQ(SegmentBytes(now), SegmentBytes(old));
    EXPECT_EQ(n.U16At(nh.ne + 0x38), 20 + d / 16);

    // The preloaded resource lies right behind the segment data (and its relocations), before
    // every other, and the fast-load area ends with it.
    CNEResourceFile back;
    ASSERT_TRUE(back.OpenFromBytes(now));
    back.SetSymbolsOnly(true);
    ASSERT_TRUE(back.Load());
    size_t segmentEnd = (size_t(21 + d / 16) << 4) + 16 + 10;
    size_t preload = 0, others = SIZE_MAX;
    pf::ByteReader t(now.data() + nh.ne + nh.tableAt, nh.tableLength);
    t.Skip(2);
    while (uint16_t type = t.U16()) {
      uint16_t count = t.U16();
      t.Skip(4);
      for (uint16_t i = 0; i < count; ++i) {
        size_t at = size_t(t.U16()) << 4;
        t.Skip(2);
        uint16_t flags = t.U16();
        t.Skip(6);
        if (flags & 0x0040) preload = at;
        else others = std::min(others, at);
      }
      (void)type;
    }
    EXPECT_EQ(preload, (segmentEnd + 15) / 16 * 16);
    EXPECT_GT(others, preload);
    EXPECT_EQ(n.U16At(nh.ne + 0x3A), (preload + 32) / 16 - n.U16At(nh.ne + 0x38));
    for (CResourceEntry* e : f.FileEntries()) {
      CResourceEntry* b = back.FindFileEntry(e->type, e->name);
      ASSERT_NE(b, nullptr) << e->type.GetText() << "/" << e->name.GetText();
      Bytes want = StreamBytes(e->data);
      want.resize((want.size() + 15) / 16 * 16, 0);
      EXPECT_EQ(StreamBytes(b->data), want);
      EXPECT_EQ(b->memoryFlags, e->memoryFlags);
    }
    EXPECT_EQ(back.FileEntries().size(), f.FileEntries().size());

    if (!Have("wrestool")) continue;
    ASSERT_TRUE(ReplaceFileSafely(dir.win("app.exe"), now));
    pftest::RunOptions opt;
    opt.cwd = dir.host();
    opt.err = pftest::RunOptions::kWithOut;
    for (CResourceEntry* e : back.FileEntries()) {
      auto text = [](const RU_CNameOrOrdinal& v) { return v.HasName() ? v.NameText() : v.GetText(); };
      auto x = pftest::Run({"wrestool", "-x", "--raw", "--type=" + text(e->type), "--name=" + text(e->name), "app.exe"}, opt);
      ASSERT_EQ(x.code, 0) << x.out;
      Bytes ours = StreamBytes(e->data);
      EXPECT_EQ(x.out, std::string(ours.begin(), ours.end())) << text(e->type) << "/" << text(e->name);
    }
  }
}

// An ordinal name and a name of the same digits in one type keep their own data; what does not fit
// the table's 16-bit fields, and a file that is not a 16-bit executable, are refused.
TEST(NeWrite, DistinctResourcesAndRefusals) {
  const Bytes old = MakeNe(Fixture());
  {
    CNEResourceFile f;
    ASSERT_TRUE(f.OpenFromBytes(old));
    ASSERT_TRUE(f.Load());
    const uint8_t a[] = {'o', 'r', 'd'}, b[] = {'t', 'x', 't'};
    ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(300), RU_CNameOrOrdinal(3), a, 3, 0x30));
    ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(300), RU_CNameOrOrdinal::Named("3"), b, 3, 0x30));
    auto saved = f.SaveToBytes();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    CNEResourceFile back;
    ASSERT_TRUE(back.OpenFromBytes(saved.value()));
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(StreamBytes(back.FindEditEntry(RU_CNameOrOrdinal(300), RU_CNameOrOrdinal(3))->data)[0], 'o');
    EXPECT_EQ(StreamBytes(back.FindEditEntry(RU_CNameOrOrdinal(300), RU_CNameOrOrdinal::Named("3"))->data)[0], 't');
  }
  struct {
    const char* what;
    Bytes data;
    std::string name;
    const char* message;
  } cases[] = {
      {"a name of 256 characters", Bytes{1}, std::string(256, 'N'), kNeCannotHold},
      {"data beyond 65535 units", Bytes((size_t(0xFFFF) << 4) + 1, 7), "BIG", kNeCannotHold},
  };
  for (auto& c : cases) {
    CNEResourceFile f;
    ASSERT_TRUE(f.OpenFromBytes(old));
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named(c.name), c.data.data(), c.data.size(), 0));
    auto saved = f.SaveToBytes();
    ASSERT_FALSE(saved.ok()) << c.what;
    EXPECT_EQ(saved.error().message, c.message) << c.what;
  }
  // Resources saved through the 16-bit writer into a 32-bit executable: refused, the file as it was.
  pftest::TempDir dir;
  Bytes pe = old;
  pe[64] = 'P';
  pe[65] = 'E';
  ASSERT_TRUE(ReplaceFileSafely(dir.win("pe.exe"), pe));
  CNEResourceFile f;
  const uint8_t data[] = {1};
  ASSERT_TRUE(f.CreateStorage());
  ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), data, 1, 0x30));
  ASSERT_TRUE(f.OpenForWrite(dir.win("pe.exe")));
  auto saved = f.Save();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, kNotNewExecutable);
  EXPECT_EQ(dir.read("pe.exe"), std::string(pe.begin(), pe.end()));
}

TEST(NeWrite, ASaveFailingHalfWayLeavesTheExecutable) {
  pftest::TempDir dir;
  const Bytes old = MakeNe(Fixture());
  ASSERT_TRUE(ReplaceFileSafely(dir.win("app.exe"), old));
  CNEResourceFile f;
  ASSERT_TRUE(f.OpenForRead(dir.win("app.exe")));
  ASSERT_TRUE(f.Load());
  const uint8_t data[] = {1, 2, 3};
  ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(9), data, 3, 0x30));
  filetests::HalfWriter half;
  f.SetFileWriter(&half);
  ASSERT_TRUE(f.OpenForWrite(dir.win("app.exe")));
  EXPECT_FALSE(f.Save().ok());
  EXPECT_EQ(dir.read("app.exe"), std::string(old.begin(), old.end()));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.host())) files += e.path().filename() != "app.exe";
  EXPECT_EQ(files, 0);
}

// The console program on a 16-bit executable: listed, a resource replaced by a bigger one in the
// executable itself, listed and extracted again; wrestool reads the new file.
TEST(NeWrite, ResfileReplacesAResourceInTheExecutable) {
  pftest::TempDir dir;
  ASSERT_TRUE(ReplaceFileSafely(dir.win("app.exe"), MakeNe(Fixture())));
  dir.write("new.bin", std::string(200, 'n'));
  filetests::ResfileTranscript session(dir);
  auto step = [&](std::vector<std::string> args) { session.Step(std::move(args)); };
  step({"list", "app.exe"});
  step({"replace", "app.exe", "RCDATA", "2", "new.bin"});
  step({"list", "app.exe"});
  step({"extract", "app.exe", "RCDATA", "2", "again.bin"});
  step({"extract", "app.exe", "MYTYPE", "HELLO", "hello.bin"});
  pftest::ExpectGolden(session.text, std::string(ATELIER_TEST_DATA) + "/golden/resfile_ne.txt");
  EXPECT_EQ(dir.read("again.bin").substr(0, 200), std::string(200, 'n'));
  EXPECT_EQ(dir.read("hello.bin").substr(0, 20), std::string(20, 0x55));
  if (!Have("wrestool")) return;
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  auto x = pftest::Run({"wrestool", "-x", "--raw", "--type=10", "--name=2", "app.exe"}, opt);
  EXPECT_EQ(x.out.substr(0, 200), std::string(200, 'n'));
}

TEST(NeRead, FuzzInputsReplay) {
  auto files = pftest::ReplayFuzzFolder(ATELIER_NE_FUZZ_DIR, PfFuzzAtelierNeRead);
  EXPECT_FALSE(files.empty());
}

}  // namespace ne_test
