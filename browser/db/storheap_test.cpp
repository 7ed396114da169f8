// The block store file and the typed stores over its streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "storheap.h"
#include "storrun.h"
#include "brmodel.h"
#include "parser/brparser.h"
#include <cstring>
#include "pftest.h"

namespace {

std::vector<std::string> g_storAsserts;
void StorRecordAssert(const char* message, const char*) { g_storAsserts.push_back(message); }

std::vector<uint8_t> StorFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void StorWriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A new database as the dictionary makes it: roots set to none.
void StorCreate(cStoreHeap* h, const std::string& path) {
  ASSERT_TRUE(h->Open(path.c_str(), 0));
  h->SetHeaderLong(kBrHeaderFileList, kBrNoBlock);
  h->SetHeaderLong(kBrHeaderContents, kBrNoBlock);
  h->SetHeaderLong(kBrHeaderOptions, kBrNoBlock);
}

// A new database with one stream opened for writing.
void StorCreateWithStream(cStoreHeap* h, const std::string& path, cBrOStreamStore* out, uint32_t* root) {
  StorCreate(h, path);
  ASSERT_TRUE(out->Open(h, root, kBrNoBlock));
}

class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_storAsserts.clear();
    m_old = BrSetAssertHook(StorRecordAssert);
  }
  void TearDown() override { BrSetAssertHook(m_old); }
  BrAssertHook m_old = nullptr;
};


TEST_F(StoreFile, CreatedAndClosedAtOnce) {
  cStoreHeap h;
  StorCreate(&h, "new.bro");
  ASSERT_TRUE(h.Close());
  std::vector<uint8_t> b = StorFileBytes("new.bro");
  ASSERT_EQ(b.size(), 8704u);
  const uint8_t magic[] = {0xDD, 0xF1, 0x1F, 0x98, 0xA1, 0x13, 0xB7, 0x12, 0xC5, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(magic), std::end(magic), b.begin()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[11])), "Pilvo Binary File Format 0.0");
  EXPECT_EQ(b[39], 0);
  for (int i = 40; i < 75; i++) EXPECT_EQ(b[i], 0xDD) << i;
  EXPECT_EQ(b[75], 0x00);
  EXPECT_EQ(b[76], 0x02);
  for (int i = 77; i < 89; i++) EXPECT_EQ(b[i], 0xFF) << i;
  for (int i = 89; i < 512; i++) EXPECT_EQ(b[i], 0xDD) << i;
  for (int i = 512; i < 8704; i++) ASSERT_EQ(b[i], 0) << i;
  // Open marks the file open on disk; a clean close marks it closed again.
  ASSERT_TRUE(h.Open("new.bro", 1));
  EXPECT_EQ(StorFileBytes("new.bro")[0], 0);
  ASSERT_TRUE(h.Close());
  EXPECT_EQ(StorFileBytes("new.bro"), b);
}

TEST_F(StoreFile, RefusedFilesStayUnchanged) {
  {
    cStoreHeap h;
    StorCreate(&h, "good.bro");
    ASSERT_TRUE(h.Close());
  }
  std::vector<uint8_t> good = StorFileBytes("good.bro");
  struct sCase {
    size_t at;
    uint8_t value;
    size_t cut;
  } cases[] = {{0, 0, 0}, {1, 0xF0, 0}, {8, 0xC4, 0}, {9, 1, 0}, {0, 0xDD, 8703}, {0, 0xDD, 100}};
  for (const sCase& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    if (c.cut) bad.resize(c.cut);
    StorWriteBytes("bad.bro", bad);
    cStoreHeap h;
    EXPECT_FALSE(h.Open("bad.bro", 1)) << c.at << " " << c.cut;
    EXPECT_FALSE(h.IsOpen());
    EXPECT_EQ(StorFileBytes("bad.bro"), bad);
  }
  // Read-only opening works and changes nothing.
  cStoreHeap h;
  EXPECT_TRUE(h.Open("good.bro", 3));
  h.Close();
  EXPECT_EQ(StorFileBytes("good.bro"), good);
  EXPECT_FALSE(h.Open("good.bro", 4));
}

TEST_F(StoreFile, RunsFirstFitAndChains) {
  cStoreMap m(16, 512);
  // Free blocks 5, 7 and 8 only: a run of 2 is found at 7.
  m.SetBits(0, m.BlockCount());
  m.FreeBlock(5);
  m.FreeBlock(7);
  m.FreeBlock(8);
  EXPECT_EQ(m.FindRun(2), 7u);
  EXPECT_EQ(m.FindRun(1), 5u);
  EXPECT_EQ(m.FindRun(3), kBrNoBlock);
  EXPECT_EQ(m.FindRun(0), kBrNoBlock);

  cStoreHeap h;
  StorCreate(&h, "chain.bro");
  uint32_t a = h.AllocateRun(64);
  EXPECT_EQ(a, 0u);
  uint32_t b = h.AllocateRun(3);
  EXPECT_EQ(b, 64u);
  h.FreeBlocks(a, 64);
  EXPECT_EQ(h.AllocateRun(2), 0u);
  // Freeing a chain whose first block is free reports it and frees nothing.
  uint32_t before = h.Map().Words()[2];
  EXPECT_FALSE(h.FreeChain(10));
  EXPECT_EQ(g_storAsserts, (std::vector<std::string>{"Free block in data chain"}));
  EXPECT_EQ(h.Map().Words()[2], before);
  EXPECT_TRUE(h.FreeChain(kBrNoBlock));
  // A full map grows by a range, whose first blocks its extension takes; with no room to grow
  // it answers none and never reads beyond it.
  h.Map().SetBits(0, h.Map().BlockCount());
  EXPECT_EQ(h.AllocateRun(1), 65536u + 17u);
  EXPECT_EQ(h.ExtensionCount(), 1);
  h.Map().SetBits(0, h.Map().BlockCount());
  h.blockLimit = h.Map().BlockCount();
  EXPECT_EQ(h.AllocateRun(1), kBrNoBlock);
  EXPECT_TRUE(h.full);
  h.Close();
}

// Past its first range the map continues in extensions at the start of each further range
// (small maps here: one map block covers 4096 blocks, an extension takes 2); the file reads back
// with the same map, and an extension that is not where its range starts, lies past the end of
// the file or does not mark itself in use is refused, the file unchanged.
TEST_F(StoreFile, TheMapContinuesInExtensionsBeyondItsFirstRange) {
  constexpr uint32_t kRange = 4096;
  std::vector<uint32_t> runs;
  std::vector<uint32_t> words;
  {
    cStoreHeap h(1, 512, 1);
    StorCreate(&h, "big.bro");
    for (int i = 0; i < 140; i++) runs.push_back(h.AllocateRun(64));
    for (uint32_t r : runs) {
      ASSERT_NE(r, kBrNoBlock);
      // No run takes an extension's blocks.
      for (uint32_t k = 1; k <= 2; k++) EXPECT_TRUE(r + 64 <= k * kRange || r >= k * kRange + 2) << r;
    }
    EXPECT_EQ(h.ExtensionCount(), 2);
    EXPECT_EQ(h.HeaderLong(kBrHeaderMapExtension), kRange);
    const char mark[] = "last run";
    ASSERT_EQ(h.WriteAt(mark, sizeof mark, static_cast<int32_t>(runs.back())), static_cast<int>(sizeof mark));
    words = h.Map().Words();
    ASSERT_TRUE(h.Close());
  }
  const std::vector<uint8_t> good = StorFileBytes("big.bro");
  {
    cStoreHeap h(1, 512, 1);
    ASSERT_TRUE(h.Open("big.bro", 1));
    EXPECT_EQ(h.ExtensionCount(), 2);
    EXPECT_EQ(h.Map().Words(), words);
    char back[9] = {};
    EXPECT_EQ(h.ReadAt(back, sizeof back, static_cast<int32_t>(runs.back())), 9);
    EXPECT_STREQ(back, "last run");
    ASSERT_TRUE(h.Close());
  }
  EXPECT_EQ(StorFileBytes("big.bro"), good);
  // Where the extensions are: the header names the first, the first the second.
  const size_t data = 512 + 512;
  auto longAt = [&](size_t at) {
    return good[at] | (good[at + 1] << 8) | (good[at + 2] << 16) | (static_cast<uint32_t>(good[at + 3]) << 24);
  };
  EXPECT_EQ(longAt(kBrHeaderMapExtension), kRange);
  EXPECT_EQ(longAt(data + 512 * kRange), 2 * kRange);
  EXPECT_EQ(longAt(data + 512 * 2 * kRange), kBrNoBlock);
  struct sCase {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"first extension not at its range", kBrHeaderMapExtension, kRange + 1},
      {"second extension past the file", data + 512 * kRange, 9 * kRange},
      {"second extension named as the first", data + 512 * kRange, kRange},
      {"an extension's own blocks free", data + 512 * (kRange + 1), 0},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; i++) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    StorWriteBytes("bad.bro", bad);
    cStoreHeap h(1, 512, 1);
    EXPECT_FALSE(h.Open("bad.bro", 1));
    EXPECT_EQ(StorFileBytes("bad.bro"), bad);
  }
}

TEST_F(StoreFile, TypedEncodingAndRunLengths) {
  cStoreHeap h;
  uint32_t root = kBrNoBlock;
  {
    cBrOStreamStore out;
    StorCreateWithStream(&h, "enc.bro", &out, &root);
    cStr("abc").Write(out);
    out.WriteInt(-2);
    const uint32_t longs[] = {70000, 5};
    out.WriteLongs(longs, 2, 1);
    EXPECT_EQ(g_storAsserts.size(), 1u);
    out.WriteString("hello", 5, 1);
    ASSERT_TRUE(out.Close());
  }
  EXPECT_EQ(root, 0u);
  uint8_t raw[36] = {};
  ASSERT_EQ(h.ReadAt(raw, 36, 0), 36);
  const uint8_t want[] = {36, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          3, 0, 0, 0, 'a', 'b', 'c', 0xFE, 0xFF, 2, 0, 0, 0, 0x70, 0x11, 5, 0};
  EXPECT_TRUE(std::equal(std::begin(want), std::end(want), raw));
  // The 63 unused blocks of the run are free again.
  EXPECT_TRUE(h.Map().InUse(0));
  EXPECT_FALSE(h.Map().InUse(1));
  cBrIStreamStore in;
  ASSERT_TRUE(in.Open(&h, root));
  cStr s;
  ASSERT_TRUE(s.Read(in));
  EXPECT_STREQ(s.GetText(), "abc");
  int i = 0;
  ASSERT_TRUE(in.ReadInt(&i));
  EXPECT_EQ(i, -2);
  uint32_t got[2] = {};
  ASSERT_TRUE(in.ReadLongs(got, 2, 1));
  EXPECT_EQ(got[0], 4464u);
  char small[4];
  EXPECT_FALSE(in.ReadString(small, 4, 1));
  EXPECT_FALSE(in.Open(&h, kBrNoBlock));

  struct sCase {
    size_t bytes;
    std::vector<uint32_t> runs;
  } cases[] = {{32758, {32768}}, {32759, {32768, 11}}, {100, {110}}, {0, {10}}, {65517, {32768, 32768, 11}}};
  for (const sCase& c : cases) {
    uint32_t first = kBrNoBlock;
    cBrOStreamStore o;
    ASSERT_TRUE(o.Open(&h, &first, kBrNoBlock));
    std::vector<uint8_t> data(c.bytes);
    for (size_t k = 0; k < data.size(); k++) data[k] = static_cast<uint8_t>(k * 7);
    ASSERT_TRUE(o.WriteRaw(data.data(), static_cast<int>(data.size())));
    ASSERT_TRUE(o.Close());
    std::vector<uint32_t> runs;
    for (uint32_t r = first; r != kBrNoBlock && runs.size() < 10;) {
      uint8_t head[10];
      ASSERT_EQ(h.ReadAt(head, 10, static_cast<int32_t>(r)), 10);
      runs.push_back(head[0] | (head[1] << 8));
      r = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
    }
    EXPECT_EQ(runs, c.runs) << c.bytes;
    cBrIStreamStore i2;
    ASSERT_TRUE(i2.Open(&h, first));
    std::vector<uint8_t> back(c.bytes + 1);
    EXPECT_EQ(i2.ReadRaw(back.data(), static_cast<int>(back.size())), static_cast<int>(c.bytes));
    back.resize(c.bytes);
    EXPECT_EQ(back, data);
    // Rewriting the stream frees the old chain first.
    uint32_t again = kBrNoBlock;
    cBrOStreamStore o2;
    ASSERT_TRUE(o2.Open(&h, &again, first));
    ASSERT_TRUE(o2.Close());
    ASSERT_TRUE(h.FreeChain(again));
  }
  h.Close();
}

// The stream stores keep the value widths of every store (Int and UInt 16 bits, Long 32, counts
// 32) and write nothing for record tags: what is written is exactly the values, read back alike.
TEST_F(StoreFile, SameWidthsAsEveryStoreAndNoTags) {
  cStoreHeap h;
  uint32_t root = kBrNoBlock;
  {
    cBrOStreamStore out;
    StorCreateWithStream(&h, "widths.bro", &out, &root);
    EXPECT_EQ(out.BeginRecord("HASHSET"), 1);
    out.WriteInt(70000);
    out.WriteLong(-2);
    out.WriteString("ab", 2, 1);
    const uint16_t w[2] = {1, 0xBEEF};
    out.WriteWords(w, 2, 1);
    EXPECT_EQ(out.EndRecord(), 1);
    out.WriteUInt(0x1FFFF);
    out.WriteShort(-3);
    EXPECT_EQ(out.Tell(), 2 + 4 + 4 + 2 + 4 + 4 + 2 + 2);
    EXPECT_EQ(g_storAsserts.size(), 0u);
    EXPECT_EQ(out.Seek(0), 0);
    EXPECT_EQ(g_storAsserts.size(), 1u);
    ASSERT_TRUE(out.Close());
  }
  uint8_t raw[10 + 24] = {};
  ASSERT_EQ(h.ReadAt(raw, sizeof raw, static_cast<int32_t>(root)), static_cast<int>(sizeof raw));
  const uint8_t want[] = {34, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x70, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'a', 'b',
                          2, 0, 0, 0, 1, 0, 0xEF, 0xBE, 0xFF, 0xFF, 0xFD, 0xFF};
  EXPECT_TRUE(std::equal(std::begin(want), std::end(want), raw));
  cBrIStreamStore in;
  ASSERT_TRUE(in.Open(&h, root));
  int i = 0;
  long l = 0;
  char s[3] = {0};
  uint16_t w2[2] = {};
  unsigned u = 0;
  short sh = 0;
  EXPECT_EQ(in.BeginRecord("hashset"), 1);  // no tag is stored, none is checked
  EXPECT_EQ(in.ReadInt(&i), 1);
  EXPECT_EQ(i, 4464);
  EXPECT_EQ(in.ReadLong(&l), 1);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(in.ReadString(s, 2, 1), 1);
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(in.ReadWords(w2, 2, 1), 1);
  EXPECT_EQ(w2[1], 0xBEEF);
  EXPECT_EQ(in.EndRecord(), 1);
  EXPECT_EQ(in.ReadUInt(&u), 1);
  EXPECT_EQ(u, 0xFFFFu);
  EXPECT_EQ(in.ReadShort(&sh), 1);
  EXPECT_EQ(sh, -3);
  uint8_t b = 0;
  EXPECT_EQ(in.ReadByte(&b), 0);  // the stream ends with its values
  h.Close();
}

// Streams whose heads were damaged end cleanly, also when they loop.
TEST_F(StoreFile, DamagedChainsEnd) {
  cStoreHeap h;
  StorCreate(&h, "loop.bro");
  uint32_t first = kBrNoBlock;
  {
    cBrOStreamStore o;
    ASSERT_TRUE(o.Open(&h, &first, kBrNoBlock));
    std::vector<uint8_t> data(40000, 1);
    o.WriteRaw(data.data(), static_cast<int>(data.size()));
    o.Close();
  }
  std::mt19937 rng(99);
  for (int round = 0; round < 50; round++) {
    uint8_t head[10];
    h.ReadAt(head, 10, 0);
    uint8_t saved[10];
    memcpy(saved, head, 10);
    head[rng() % 10] = static_cast<uint8_t>(rng());
    if (round == 0) head[2] = head[3] = head[4] = head[5] = 0;  // a run pointing at itself
    h.WriteAt(head, 10, 0);
    cBrIStreamStore in;
    ASSERT_TRUE(in.Open(&h, first));
    std::vector<uint8_t> back(1 << 20);
    EXPECT_LE(in.ReadRaw(back.data(), static_cast<int>(back.size())), 1 << 20);
    h.WriteAt(saved, 10, 0);
  }
  h.Close();
}

// The decoder, written on its own from the file layout, reads a database with two streams and
// finds the map marking exactly the blocks of their runs.
TEST_F(StoreFile, DecoderAgreesWithTheMap) {
  {
    cStoreHeap h;
    StorCreate(&h, "two.bro");
    uint32_t files = kBrNoBlock, contents = kBrNoBlock;
    cBrOStreamStore a;
    ASSERT_TRUE(a.Open(&h, &files, kBrNoBlock));
    std::vector<uint8_t> big(70000, 3);
    ASSERT_TRUE(a.WriteRaw(big.data(), static_cast<int>(big.size())));
    ASSERT_TRUE(a.Close());
    cBrOStreamStore b;
    ASSERT_TRUE(b.Open(&h, &contents, kBrNoBlock));
    ASSERT_TRUE(b.WriteString("x", 1, 1));
    ASSERT_TRUE(b.Close());
    h.SetHeaderLong(kBrHeaderFileList, files);
    h.SetHeaderLong(kBrHeaderContents, contents);
    ASSERT_TRUE(h.Close());
  }
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "no python3";
  pftest::RunOptions shown;
  shown.err = pftest::RunOptions::kWithOut;
  pftest::RunResult two = pftest::Run({"python3", BRDB_DECODER, "--raw", "two.bro"}, shown);
  EXPECT_EQ(two.code, 0) << two.out;
  // A block marked in use that no run reaches is found.
  std::vector<uint8_t> b = StorFileBytes("two.bro");
  b[512 + 100] = 1;
  StorWriteBytes("stray.bro", b);
  EXPECT_NE(pftest::Run({"python3", BRDB_DECODER, "--raw", "stray.bro"}).code, 0);
}

// Members go to a stream of their own and come back only when asked for.
TEST_F(StoreFile, MemberStreamsRoundTripAndLoadLazily) {
  cBrDictionary dict;
  cBrFileData* file = dict.AddFile("m.h");
  {
    cBrFileParser p(&dict, file, false);
    cBrTextLineSource src{cStr("class M { public: int a; virtual void f(int x) = 0; int g() { return 1; } };\n"
                               "int M::h(char c) { return c; }\nclass N { int n; };\n")};
    p.SetSource(&src);
    p.Parse();
  }
  cStoreHeap h;
  StorCreate(&h, "members.bro");
  dict.store = &h;
  cBrType* m = dict.FindType("M");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->SaveMembers());
  EXPECT_FALSE(m->membersChanged);
  EXPECT_NE(m->memberStream, kBrNoBlock);
  uint32_t stream = m->memberStream;
  // Unchanged members are not rewritten.
  ASSERT_TRUE(m->SaveMembers());
  EXPECT_EQ(m->memberStream, stream);

  cBrDictionary again;
  again.AddFile("m.h");
  again.store = &h;
  cBrType* copy = again.FindOrCreateType(cStr("M"), 2);
  copy->memberStream = stream;
  copy->membersLoaded = false;
  EXPECT_EQ(again.memberStreamsRead, 0);
  const auto& got = copy->GetMembers();
  EXPECT_EQ(again.memberStreamsRead, 1);
  copy->GetMembers();
  EXPECT_EQ(again.memberStreamsRead, 1);
  ASSERT_EQ(got.size(), m->Members().size());
  for (size_t i = 0; i < got.size(); i++) {
    const cBrSymbol* a = m->Members()[i];
    const cBrSymbol* b = got[i];
    EXPECT_STREQ(a->text.GetText(), b->text.GetText());
    EXPECT_EQ(a->nameOffset, b->nameOffset);
    EXPECT_EQ(a->nameLength, b->nameLength);
    EXPECT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->storage, b->storage);
    EXPECT_EQ(a->access, b->access);
    EXPECT_EQ(a->inlineCode, b->inlineCode);
    EXPECT_EQ(a->extent.start, b->extent.start);
    EXPECT_EQ(a->declarations.size(), b->declarations.size());
    EXPECT_EQ(a->file ? a->file->id : 0u, b->file ? b->file->id : 0u);
  }
  // A stream cut short fails the load and keeps what was read.
  cBrDictionary cut;
  cut.store = &h;
  uint8_t head[10];
  ASSERT_EQ(h.ReadAt(head, 10, static_cast<int32_t>(stream)), 10);
  uint8_t shortHead[10];
  memcpy(shortHead, head, 10);
  shortHead[0] = 30;
  shortHead[1] = 0;
  h.WriteAt(shortHead, 10, static_cast<int32_t>(stream));
  cBrType* broken = cut.FindOrCreateType(cStr("M"), 2);
  broken->memberStream = stream;
  broken->membersLoaded = false;
  EXPECT_FALSE(broken->LoadMembers());
  EXPECT_TRUE(broken->membersLoaded);
  h.WriteAt(head, 10, static_cast<int32_t>(stream));
  h.Close();
}

}  // namespace
