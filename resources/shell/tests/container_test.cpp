// The container's index and lists: the earliest of equal entries found, moved and dropped entries
// invisible to iteration, keys shared by different resources, streams in the storage.
#include <gtest/gtest.h>

#include "atelier/container.h"

using namespace atelier;

namespace container_test {

// A long pass shows its message at the first resource and every tenth after it, with the type and
// the name as texts; other "%" signs stay as they are.
TEST(ResourceProgress, TheFirstStepAndEveryTenthShowTheMessageWithTypeAndName) {
  std::vector<std::string> shown;
  CResourceProgress loading([&](const std::string& text) { shown.push_back(text); }, "Loading resource: %1, %2...");
  for (int i = 0; i < 25; ++i)
    loading.Step(i == 20 ? RU_CNameOrOrdinal::Named("DLGINIT") : RU_CNameOrOrdinal(10),
                 i == 10 ? RU_CNameOrOrdinal::Named("IDR_MAIN") : RU_CNameOrOrdinal(100 + i));
  EXPECT_EQ(shown, (std::vector<std::string>{"Loading resource: 10, 100...", "Loading resource: 10, IDR_MAIN...",
                                             "Loading resource: DLGINIT, 120..."}));
  shown.clear();
  CResourceProgress preparing([&](const std::string& text) { shown.push_back(text); }, "Preparing resource: %1 %2 (%3, 100%)");
  preparing.Step(RU_CNameOrOrdinal(6), RU_CNameOrOrdinal(65535));
  preparing.Step(RU_CNameOrOrdinal(6), RU_CNameOrOrdinal(2));
  EXPECT_EQ(shown, (std::vector<std::string>{"Preparing resource: 6 65535 (%3, 100%)"}));
}

// A container with no disk form: the tests fill its lists directly.
class MemoryFile : public CResourceFile {
 public:
  using CResourceFile::FileList;
  pf::Result<void> ReadRaw() override { return {}; }
  pf::Result<std::vector<uint8_t>> WriteRaw() override { return std::vector<uint8_t>{}; }
};

std::vector<uint8_t> B(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

CResourceEntry* Add(MemoryFile& f, const RU_CNameOrOrdinal& t, const RU_CNameOrOrdinal& n, std::string_view bytes) {
  auto r = f.AddFileEntry(t, n, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x30);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : nullptr;
}

TEST(EntryList, HashKeyFromLengthsAndOrdinals) {
  struct {
    RU_CNameOrOrdinal type, name;
    uint16_t key;
  } cases[] = {
      {RU_CNameOrOrdinal(5), RU_CNameOrOrdinal(100), static_cast<uint16_t>((5 << 4) | 100)},
      {RU_CNameOrOrdinal::Named("MYDATA"), RU_CNameOrOrdinal::Named("AB"), static_cast<uint16_t>((6 << 4) | 2)},
      {RU_CNameOrOrdinal(0x1234), RU_CNameOrOrdinal(1), static_cast<uint16_t>(0x2341)},  // low 16 bits
  };
  for (auto& c : cases) EXPECT_EQ(CResourceEntryList::HashKey(c.type, c.name), c.key);
}

TEST(Container, FindReturnsTheEarliestAndIgnoresCase) {
  MemoryFile f;
  ASSERT_TRUE(f.CreateStorage());
  CResourceEntry* first = Add(f, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("Data"), "one");
  CResourceEntry* second = Add(f, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("DATA"), "two");
  // Same key (type 10, a name of length 4 against ordinal 4 << 0): told apart all the same.
  CResourceEntry* ordinal = Add(f, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(4), "three");
  ASSERT_EQ(CResourceEntryList::HashKey(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(4)),
            CResourceEntryList::HashKey(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("data")));
  EXPECT_EQ(f.FindFileEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("data")), first);
  EXPECT_EQ(f.FindFileEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(4)), ordinal);
  EXPECT_EQ(f.FileEntries().size(), 3u);

  // Moving reaches the earlier entry only; the later one stays in the file list.
  CResourceEntry* moved = f.MoveToEditList(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("data"));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(StreamBytes(moved->data), B("one"));
  EXPECT_EQ(moved->memoryFlags, 0x30);
  EXPECT_EQ(first->data, nullptr);
  auto left = f.FileEntries();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], second);
  // The emptied entry is still the one found, before the later entry of the same name.
  EXPECT_EQ(f.FileList().Find(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("data")), first);
  EXPECT_EQ(f.FindFileEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("data")), nullptr);

  f.DropEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("DATA"));
  EXPECT_TRUE(f.EditEntries().empty());
}

TEST(Container, CopyMakesAStreamInsideTheStorage) {
  MemoryFile f;
  ASSERT_TRUE(f.CreateStorage());
  Add(f, RU_CNameOrOrdinal(14), RU_CNameOrOrdinal(1), "group");
  CResourceEntry* a = f.CopyToEditList(RU_CNameOrOrdinal(14), RU_CNameOrOrdinal(1));
  CResourceEntry* b = f.CopyToEditList(RU_CNameOrOrdinal(14), RU_CNameOrOrdinal(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(SetStreamBytes(a->data, bytes, sizeof bytes));
  EXPECT_EQ(StreamBytes(a->data).size(), 5u);
  EXPECT_TRUE(StreamBytes(b->data).empty());
  // The source keeps its data: the conversion decides what to drop.
  EXPECT_NE(f.FindFileEntry(RU_CNameOrOrdinal(14), RU_CNameOrOrdinal(1)), nullptr);
  IEnumSTATSTG* e = nullptr;
  ASSERT_EQ(f.Storage()->EnumElements(0, nullptr, 0, &e), S_OK);
  int streams = 0;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    ++streams;
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(f.CopyToEditList(RU_CNameOrOrdinal(99), RU_CNameOrOrdinal(1)), nullptr);
}

TEST(Container, StatusTextsOfLoadAndSave) {
  MemoryFile f;
  std::vector<std::string> texts;
  f.SetStatusSink([&](const std::string& t) { texts.push_back(t); });
  ASSERT_TRUE(f.OpenFromBytes({}));
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(f.SaveToBytes());
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading resources...", "Repacking...", "Ready",
                                             "Repacking resources before saving", "Saving resources..."}));
}

}  // namespace container_test
