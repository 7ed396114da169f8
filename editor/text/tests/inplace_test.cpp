// Large files seen in place by their loads: the same lines as a reading load gives under every
// rule of the load's blocks, the text kept exactly while another process rewrites, replaces or
// truncates the file, and saves over the file itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "ededit.h"
#include "editprompt.h"
#include "pftest.h"

namespace {

class InPlacePrompts final : public iEditPrompts {
 public:
  InPlacePrompts() : m_previous(SetEditPrompts(this)) {}
  ~InPlacePrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

// What a load gave: every line's text and area, the line-end mode, the flags a load sets, and the
// messages it showed.
struct sLoaded {
  std::vector<std::string> lines;
  std::vector<uint32_t> sizes;
  int lineEnds = 0;
  bool editable = true;
  std::vector<std::string> messages;
  bool operator==(const sLoaded&) const = default;
};

sLoaded LoadedOf(cEditBuffer& buffer, const InPlacePrompts& prompts) {
  sLoaded out;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) {
    out.lines.push_back(l->Text());
    out.sizes.push_back(l->size);
  }
  out.lineEnds = buffer.LineEndMode();
  out.editable = !buffer.Has(kBufNotEditable);
  out.messages = prompts.log;
  return out;
}

// C-like lines of varied lengths with the given line end, about `bytes` long.
std::string GeneratedLines(size_t bytes, const std::string& eol, uint32_t seed = 1) {
  std::string s;
  while (s.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    s += "    value_" + std::to_string(seed % 1000) + " = step(" + std::string(seed % 97, 'x') + ");" + eol;
  }
  return s;
}

class InPlaceLoads : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  void TearDown() override { cEditBuffer::SetInPlaceLoadsFrom(1u << 20); }
  // Loads the file reading it, or seeing it in place (checked to be so, unless the text came out
  // empty: an empty text is one line of its own).
  sLoaded Load(cEditBuffer& buffer, const std::string& name, bool inPlace) {
    InPlacePrompts prompts;
    cEditBuffer::SetInPlaceLoadsFrom(inPlace ? 1u << 20 : UINT64_MAX);
    EXPECT_TRUE(buffer.LoadFromFile(dir.win(name), 0)) << name;
    const bool empty = buffer.Lines().Count() == 1 && buffer.Lines().First()->used == 0;
    if (!empty) EXPECT_EQ(buffer.Lines().Heap().FileViewMapped(), inPlace) << name;
    return LoadedOf(buffer, prompts);
  }
};

TEST_F(InPlaceLoads, GiveTheLinesAReadingLoadGives) {
  const std::string crlf = GeneratedLines(1200000, "\r\n");
  const std::string lf = GeneratedLines(1100000, "\n", 7);
  std::string pageExact = GeneratedLines(1 << 20, "\n", 3);
  pageExact.resize((1 << 20) + 3 * 4096 - 1);
  pageExact += '\n';
  std::string blockExact = GeneratedLines(32767 * 40, "\r\n", 5);
  blockExact.resize(32767 * 40);
  std::string zeroes;  // lines of 20,000 bytes with a zero byte early: blocks with a line feed past it
  while (zeroes.size() < 1100000) zeroes += "ab" + std::string(1, '\0') + std::string(19997, 'z') + "\n";
  std::string fullBlocks;  // lines that fill the 32,767-byte blocks to their last byte
  while (fullBlocks.size() < 1100000) fullBlocks += std::string(32765, 'f') + "\r\n";
  struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"CR LF lines ending in a line end", crlf},
      {"LF lines, the last without one", lf.substr(0, lf.size() - 1)},
      {"a last line ending in a lone CR", lf + "last\r"},
      {"a line over 32k in the middle", lf.substr(0, 300000) + std::string(40000, 'L') + "\n" + lf.substr(300000)},
      {"a line over 64k at the end", lf + std::string(70000, 'E')},
      {"zero bytes before the line feeds", zeroes},
      {"a Ctrl-Z ending the text", crlf.substr(0, 700001) + "\x1a" + crlf.substr(700001)},
      {"a Ctrl-Z on the long line's cut", lf.substr(0, 200000) + std::string(32766, 'c') + "\x1a" + std::string(9, 'd') + "\n" + lf},
      {"a size that fills its last page", pageExact},
      {"a size of whole blocks", blockExact},
      {"lines filling whole blocks", fullBlocks},
      {"tabs, form feeds and high bytes", crlf.substr(0, 600) + "\t\f\xe9\xff\x01 x\r\n" + crlf},
      {"LF lines, then CR LF ones", lf + crlf},
      {"a Ctrl-Z right after a line feed", lf.substr(0, lf.find('\n', 500000) + 1) + "\x1a" + lf},
      {"a Ctrl-Z as the first byte", "\x1a" + crlf},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("rules.txt", c.content);
    cEditBuffer read, seen;
    const sLoaded expected = Load(read, "rules.txt", false);
    const sLoaded got = Load(seen, "rules.txt", true);
    EXPECT_EQ(got.lines.size(), expected.lines.size());
    EXPECT_TRUE(got == expected);
    // What the rules wrote into the text (the cut's line feed) never reached the file.
    EXPECT_TRUE(dir.read("rules.txt") == c.content);
  }
}

TEST_F(InPlaceLoads, ABinaryFileIsItsDumpAsWhenRead) {
  std::string bytes(1100000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  dir.write("data.bin", bytes);
  cEditBuffer read, seen;
  InPlacePrompts prompts;
  cEditBuffer::SetInPlaceLoadsFrom(UINT64_MAX);
  ASSERT_TRUE(read.LoadFromFile(dir.win("data.bin"), 0));
  cEditBuffer::SetInPlaceLoadsFrom(1u << 20);
  ASSERT_TRUE(seen.LoadFromFile(dir.win("data.bin"), 0));
  EXPECT_FALSE(seen.Lines().Heap().HoldsFileView());
  EXPECT_TRUE(LoadedOf(seen, prompts) == LoadedOf(read, prompts));
  EXPECT_TRUE(seen.Has(kBufNotEditable));
}

TEST_F(InPlaceLoads, TheTextStaysWhenAnotherProcessChangesTheFile) {
  for (const char* tool : {"dd", "cp", "truncate"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string content = GeneratedLines(2500000, "\r\n", 11);
  const std::string file = dir.host("shared.cpp");
  const std::string other = dir.write("other.cpp", "int other;\r\n");
  struct {
    const char* what;
    std::vector<std::string> argv;
  } cases[] = {
      {"overwritten in place", {"dd", "if=" + other, "of=" + file, "bs=1", "seek=1000000", "conv=notrunc", "status=none"}},
      {"cut short", {"dd", "if=/dev/null", "of=" + file, "bs=1", "seek=5000", "status=none"}},
      {"replaced by a copy", {"cp", other, file}},
      {"emptied", {"truncate", "-s", "0", file}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("shared.cpp", content);
    cEditBuffer buffer;
    const sLoaded before = Load(buffer, "shared.cpp", true);
    pftest::RunOptions quick;
    quick.timeoutSeconds = 30;  // a writer no one answers waits 45 s
    pftest::RunResult run = pftest::Run(c.argv, quick);
    if (!run.ok() && c.argv[0] == "truncate") run = pftest::Run(c.argv, quick);  // it does not wait: told to try again
    ASSERT_TRUE(run.ok());
    EXPECT_NE(dir.read("shared.cpp"), content);
    EXPECT_FALSE(buffer.Lines().Heap().FileViewMapped());
    InPlacePrompts none;
    EXPECT_TRUE(LoadedOf(buffer, none) == before);
    // The text is still the buffer's to edit and save.
    ASSERT_TRUE(ededit::InsertChars(buffer, 5, 0, "// ", 3));
    EXPECT_EQ(ededit::Line(buffer, 5)->Text(), "// " + before.lines[5]);
  }
}

TEST_F(InPlaceLoads, ASaveOverTheFileKeepsTheTextAndWritesTheEdits) {
  const std::string content = GeneratedLines(3000000, "\r\n", 13);
  dir.write("saved.cpp", content);
  cEditBuffer buffer;
  buffer.SetRemoveTrailingSpaces(false);
  const sLoaded before = Load(buffer, "saved.cpp", true);
  const uint32_t last = static_cast<uint32_t>(before.lines.size()) - 2;
  ASSERT_TRUE(ededit::InsertChars(buffer, 1, 4, "first ", 6));
  ASSERT_TRUE(ededit::InsertChars(buffer, last, 0, "last ", 5));
  buffer.NoteChange();
  {
    InPlacePrompts prompts;
    const bool saved = buffer.SaveBuffer();
    EXPECT_TRUE(prompts.log.empty()) << prompts.log.front();
    ASSERT_TRUE(saved);
  }
  // The text went into the buffer's own memory before the file was replaced.
  EXPECT_TRUE(buffer.Lines().Heap().HoldsFileView());
  EXPECT_FALSE(buffer.Lines().Heap().FileViewMapped());
  std::string expected;
  for (size_t i = 0; i < before.lines.size(); ++i) {
    std::string line = before.lines[i];
    if (i == 1) line.insert(4, "first ");
    if (i == last) line.insert(0, "last ");
    expected += line + (i + 1 < before.lines.size() ? "\r\n" : "");
  }
  EXPECT_TRUE(dir.read("saved.cpp") == expected);
  InPlacePrompts none;
  sLoaded after = LoadedOf(buffer, none);
  EXPECT_EQ(after.lines[1], before.lines[1].substr(0, 4) + "first " + before.lines[1].substr(4));
  EXPECT_EQ(after.lines[last], "last " + before.lines[last]);
  // A reload sees the saved file in place.
  ASSERT_TRUE(buffer.Reload());
  EXPECT_TRUE(buffer.Lines().Heap().FileViewMapped());
  EXPECT_EQ(ededit::Line(buffer, last)->Text(), "last " + before.lines[last]);
  EXPECT_EQ(buffer.Lines().Count(), before.lines.size());
}

}  // namespace
