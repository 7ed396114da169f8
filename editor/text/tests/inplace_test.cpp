// Large files seen in place by their loads: the same lines as a reading load gives under every
// rule of the load's blocks, the text kept exactly while another process rewrites, replaces or
// truncates the file, and saves over the file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ebundo.h"
#include "edbuffer.h"
#include "edcompare.h"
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
    if (!empty) {
      EXPECT_EQ(buffer.Lines().Heap().FileViewMapped(), inPlace) << name;
    }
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

// The first line of each load block after the first, as the load cuts a text of plain lines (no
// Ctrl-Z, no line over 32k) into blocks: each is the line carried over from the block before and
// the next 32,767 bytes, and ends after its last line feed, or after the one before that when
// its bytes end with a line feed.
std::vector<uint32_t> BlockEdges(const std::string& text) {
  std::vector<uint32_t> edges;
  size_t blockAt = 0, carried = 0;
  uint32_t lines = 0;
  for (;;) {
    const size_t got = std::min<size_t>(32767, text.size() - blockAt - carried);
    if (got < 32767) break;
    const std::string_view block(text.data() + blockAt, carried + got);
    const size_t last = block.rfind('\n');
    const size_t cut = last + 1 < block.size() ? last + 1 : block.rfind('\n', last - 1) + 1;
    lines += static_cast<uint32_t>(std::count(block.begin(), block.begin() + static_cast<long>(cut), '\n'));
    edges.push_back(lines);
    blockAt += cut;
    carried = block.size() - cut;
  }
  return edges;
}

std::vector<std::string> BackwardLines(cEditBuffer& buffer) {
  std::vector<std::string> out;
  for (sLineRec* l = buffer.Lines().Last(); l; l = l->prev) out.push_back(l->Text());
  std::reverse(out.begin(), out.end());
  return out;
}

// The lines of blocks not reached yet are made when a link or a line number first reaches them,
// in any order: the text, the areas and the line numbers are the reading load's.
TEST_F(InPlaceLoads, LinesOfBlocksMadeInAnyOrderAreTheReadLines) {
  const std::string content = GeneratedLines(1300000, "\r\n", 21);
  const std::vector<uint32_t> edges = BlockEdges(content);
  ASSERT_GT(edges.size(), 30u);
  dir.write("order.txt", content);
  cEditBuffer read;
  const sLoaded expected = Load(read, "order.txt", false);
  const uint32_t mid = edges[edges.size() / 2];
  struct {
    const char* what;
    std::vector<uint32_t> first;  // lines asked for by number before the walks
  } orders[] = {
      {"nothing asked first", {}},
      {"a block edge in the middle, both sides", {mid, mid - 1}},
      {"the lines either side of every edge, from the end", {}},
      {"the last line of the second block, then the first of the third", {edges[1] - 1, edges[1]}},
  };
  for (uint32_t e : edges) {
    orders[2].first.insert(orders[2].first.begin(), e);
    orders[2].first.insert(orders[2].first.begin(), e - 1);
  }
  for (auto& order : orders) {
    SCOPED_TRACE(order.what);
    cEditBuffer seen;
    InPlacePrompts prompts;
    cEditBuffer::SetInPlaceLoadsFrom(1u << 20);
    ASSERT_TRUE(seen.LoadFromFile(dir.win("order.txt"), 0));
    ASSERT_TRUE(seen.Lines().Heap().FileViewMapped());
    EXPECT_EQ(seen.Lines().Count(), expected.lines.size());
    EXPECT_GT(seen.Lines().PendingLines(), 0u);
    for (uint32_t n : order.first) {
      sLineRec* l = seen.Lines().LineAt(n);
      ASSERT_NE(l, nullptr) << n;
      EXPECT_EQ(l->Text(), expected.lines[n]) << n;
      EXPECT_EQ(l->index, n);
      // Its neighbours across a block's edge are the lines before and after it.
      if (n) {
        EXPECT_EQ(l->prev->Text(), expected.lines[n - 1]) << n;
      }
      EXPECT_EQ(l->next->Text(), expected.lines[n + 1]) << n;
    }
    // The walk back from the last line meets every line, and so does the walk forward.
    EXPECT_TRUE(BackwardLines(seen) == expected.lines);
    EXPECT_TRUE(LoadedOf(seen, prompts) == expected);
    EXPECT_EQ(seen.Lines().PendingLines(), 0u);
    uint32_t i = 0;
    for (sLineRec* l = seen.Lines().First(); l; l = l->next, ++i) ASSERT_EQ(l->index, i);
    EXPECT_FALSE(seen.Lines().EnsureIndexes());
  }
}

// Edits at the edges of blocks not made yet (typing, Enter, Delete and Backspace across an edge, a
// block of lines deleted over several blocks), each undone: the text follows the same edits on a
// read buffer, and undoing each gives the file's lines back.
TEST_F(InPlaceLoads, EditsAtTheEdgesOfBlocksNotMadeYetAndTheirUndo) {
  SetUndoLevels(300);
  const std::string content = GeneratedLines(1300000, "\n", 23);
  const std::vector<uint32_t> edges = BlockEdges(content);
  ASSERT_GT(edges.size(), 30u);
  dir.write("edits.txt", content);
  const uint32_t e1 = edges[10], e2 = edges[20], e3 = edges[25];
  struct sEdit {
    const char* what;
    std::function<void(cEditBuffer&, cEditPaneState&)> apply;
  };
  auto at = [](cEditPaneState& p, uint32_t line, uint16_t col) {
    p.cursorLine = line;
    p.cursorCol = col;
  };
  const std::vector<sEdit> edits = {
      {"Delete joining a block's last line with the next block's first",
       [&](cEditBuffer& b, cEditPaneState& p) {
         at(p, e3 - 1, ededit::Line(b, e3 - 1)->used);
         ededit::DeleteChar(b, &p);
       }},
      {"Enter at the end of a block's last line",
       [&](cEditBuffer& b, cEditPaneState& p) {
         at(p, e2 - 1, ededit::Line(b, e2 - 1)->used);
         ededit::Enter(b, &p);
       }},
      {"typing on the first line of a block",
       [&](cEditBuffer& b, cEditPaneState& p) {
         at(p, e1, 2);
         ededit::TypeChar(b, &p, 'T');
       }},
      {"Backspace at the start of a block's first line",
       [&](cEditBuffer& b, cEditPaneState& p) {
         at(p, e1 + 0, 0);
         ededit::Backspace(b, &p);
       }},
      {"a block of lines over several edges deleted",
       [&](cEditBuffer& b, cEditPaneState& p) {
         const uint32_t from = edges[4] - 2;
         uint32_t chars = 0;
         for (uint32_t n = from; n < edges[7] + 3; ++n) chars += ededit::Line(b, n)->used + 1u;
         cEditPaneState block;
         block.cursorLine = from;
         block.hasAnchor = true;
         block.anchorLine = edges[7] + 3;
         block.selectionShown = true;
         std::string text = ededit::TextForward(b, from, 0, chars);
         b.Lines().Undo().SetGroup(NextUndoGroup());
         ededit::RecordUndo(b, &block, kUndoBlockDeleted, text.data(), static_cast<uint32_t>(text.size()));
         ededit::DeleteForward(b, from, 0, chars);
         (void)p;
       }},
  };
  InPlacePrompts prompts;
  cEditBuffer reference;
  const sLoaded original = Load(reference, "edits.txt", false);
  // Each edit on fresh loads, the in-place one with its blocks not made (but the first and last).
  for (const sEdit& edit : edits) {
    SCOPED_TRACE(edit.what);
    cEditBuffer read, seen;
    cEditBuffer::SetInPlaceLoadsFrom(UINT64_MAX);
    ASSERT_TRUE(read.LoadFromFile(dir.win("edits.txt"), 0));
    cEditBuffer::SetInPlaceLoadsFrom(1u << 20);
    ASSERT_TRUE(seen.LoadFromFile(dir.win("edits.txt"), 0));
    ASSERT_GT(seen.Lines().PendingLines(), 0u);
    cEditPaneState readPane, seenPane;
    edit.apply(read, readPane);
    edit.apply(seen, seenPane);
    EXPECT_EQ(seen.Lines().Count(), read.Lines().Count());
    EXPECT_EQ(seenPane.cursorLine, readPane.cursorLine);
    EXPECT_EQ(seenPane.cursorCol, readPane.cursorCol);
    EXPECT_TRUE(BackwardLines(seen) == BackwardLines(read));
    const std::vector<std::string> edited = LoadedOf(read, prompts).lines;
    EXPECT_TRUE(LoadedOf(seen, prompts).lines == edited);
    EXPECT_FALSE(edited == original.lines);
    ededit::UndoGroup(read, &readPane);
    ededit::UndoGroup(seen, &seenPane);
    EXPECT_TRUE(LoadedOf(seen, prompts).lines == original.lines);
    EXPECT_TRUE(LoadedOf(read, prompts).lines == original.lines);
  }
}

}  // namespace
