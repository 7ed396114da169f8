// The Java breakpoint store: its entries, its file and the engine's refusals.
#include "dbg/javabpt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/bytes.h"
#include "pftest.h"

namespace {

std::vector<std::string> Lines() {
  std::vector<std::string> out;
  for (size_t i = 0; const JavaBptStore::Entry* e = JavaBptStore::Nth(i); ++i)
    out.push_back(e->file + "|" + e->klass + "|" + std::to_string(e->line));
  return out;
}

TEST(JavaBptStore, EntriesAreKeptOnceRemovedByClassAndDroppedWhenTheEngineRefusesThem) {
  JavaBptStore::Clear();
  EXPECT_TRUE(JavaBptStore::Add("C:\\P\\Hello.java", "", 5));
  EXPECT_TRUE(JavaBptStore::Add("c:\\p\\HELLO.JAVA", "", 5));  // the same file and line
  EXPECT_TRUE(JavaBptStore::Add("C:\\P\\Hello.java", "pkg.Hello", 9));
  EXPECT_TRUE(JavaBptStore::Add("C:\\P\\Other.java", "", 2));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C:\\P\\Other.java||2", "C:\\P\\Hello.java|pkg.Hello|9", "C:\\P\\Hello.java||5"}));
  EXPECT_TRUE(JavaBptStore::Has("c:\\p\\hello.java", 9));
  EXPECT_FALSE(JavaBptStore::Has("c:\\p\\hello.java", 6));
  // Without a class only an entry without one goes; with one only that class's.
  EXPECT_FALSE(JavaBptStore::Remove("C:\\P\\Hello.java", "", 9));
  EXPECT_TRUE(JavaBptStore::Remove("C:\\P\\Hello.java", "PKG.HELLO", 9));
  // The engine places line 5 and refuses line 2 (no code there): line 2 leaves the store.
  std::vector<int> asked;
  JavaBptStore::Apply([&](const JavaBptStore::Entry& e) {
    asked.push_back(e.line);
    return e.line != 2;
  });
  EXPECT_EQ(asked, (std::vector<int>{2, 5}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C:\\P\\Hello.java||5"}));
  JavaBptStore::Clear();
}

TEST(JavaBptStore, TheFileRoundTripsReversedAndOnlyItsOwnVersionIsRead) {
  pftest::TempDir dir;
  EXPECT_EQ(JavaBptStore::FileName("C:\\Work\\HELLOJ.PRJ"), "C:\\Work\\HELLOJ.JBP");
  EXPECT_EQ(JavaBptStore::FileName("C:\\Work.d\\HELLOJ"), "C:\\Work.d\\HELLOJ.JBP");
  const std::string name = dir.win("HELLOJ.JBP");
  EXPECT_FALSE(JavaBptStore::Load(name));  // none yet: the name is kept for the save
  JavaBptStore::Add("A.java", "", 1);
  JavaBptStore::Add("B.java", "pkg.B", 2);
  ASSERT_TRUE(JavaBptStore::Save());
  const std::vector<std::string> saved = Lines();
  ASSERT_TRUE(JavaBptStore::Load(name));
  // New entries go to the head: read back, the order is the reverse of the file's.
  EXPECT_EQ(Lines(), (std::vector<std::string>{saved[1], saved[0]}));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
    std::vector<std::string> entries;
  };
  auto file = [](uint32_t version, uint32_t count, std::vector<std::pair<std::string, std::string>> texts, bool cut = false) {
    std::vector<uint8_t> out;
    pf::ByteWriter w(out);
    w.U32(0x1234736E);
    w.U32(version);
    w.U32(count);
    for (const auto& [f, c] : texts) {
      w.TerminatedString(f);
      w.TerminatedString(c);
      w.U32(7);
    }
    if (cut) out.resize(out.size() - 2);
    return out;
  };
  const std::string longName(300, 'x');
  const std::vector<Case> cases = {
      {"version 2", file(2, 1, {{"A.java", ""}}), false, {}},
      {"cut short", file(1, 2, {{"A.java", ""}, {"B.java", ""}}, true), false, {}},
      {"more entries counted than there are", file(1, 3, {{"A.java", ""}}), false, {}},
      {"a text longer than an entry holds", file(1, 2, {{longName, "k"}, {"B.java", ""}}), true,
       {"B.java||7", std::string(259, 'x') + "|k|7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("case.JBP", std::string(c.bytes.begin(), c.bytes.end()));
    JavaBptStore::Add("stale.java", "", 1);
    EXPECT_EQ(JavaBptStore::Load(dir.win("case.JBP")), c.loads);
    EXPECT_EQ(Lines(), c.entries);
  }
  JavaBptStore::Clear();
}

}  // namespace
