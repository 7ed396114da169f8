// Loading files into edit buffers and saving them back, on real files: line-end detection, load
// blocks shared by lines, binary dumps (checked against hexdump), long lines, Ctrl-Z, and saves
// that come back byte for byte (checked with cmp) or refuse with the user told why.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "editprompt.h"
#include "pftest.h"
#include <filesystem>

namespace {

// Records every prompt; questions are answered from `answers` (No once they run out).
class RecordingPrompts final : public iEditPrompts {
 public:
  RecordingPrompts() : m_previous(SetEditPrompts(this)) {}
  ~RecordingPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string& text) override {
    log.push_back("ask: " + text);
    bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return yes;
  }
  void Beep(UINT) override { log.push_back("beep"); }
  void PaneMessage(const std::string& text) override { log.push_back("pane: " + text); }
  std::vector<std::string> log;
  std::vector<bool> answers;

 private:
  iEditPrompts* m_previous;
};

std::vector<std::string> LinesOf(cEditBuffer& buffer) {
  std::vector<std::string> out;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) out.push_back(l->Text());
  return out;
}

// A host tool's output, or "?" when it failed or is missing.
std::string HostRun(const std::vector<std::string>& argv) {
  pftest::RunResult r = pftest::Run(argv);
  return r.code == 0 ? r.out : "?";
}

class BufferFiles : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  RecordingPrompts prompts;
  // Writes the file and loads it into the buffer.
  void Load(cEditBuffer& buffer, const std::string& name, const std::string& content) {
    dir.write(name, content);
    ASSERT_TRUE(buffer.LoadFromFile(dir.win(name), 0)) << name;
  }
};

TEST_F(BufferFiles, LineEndsAndLinesOfSmallFiles) {
  struct {
    std::string content;
    int mode;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", kLineEndCRLF, {"a", "b", ""}},
      {"", kLineEndCR, {""}},
      {"one\ntwo", kLineEndLF, {"one", "two"}},
      {"x\ny\n", kLineEndLF, {"x", "y", ""}},
      {"a\rb\rc", kLineEndCR, {"a\rb\rc"}},
      {"a\r\nb\x1a" "junk\r\nmore\r\n", kLineEndCRLF, {"a", "b"}},
      {"\x1a" "after", kLineEndCR, {""}},
      {std::string(500, 'q'), kLineEndCR, {std::string(500, 'q')}},
      {"\t\f tab and form feed\n", kLineEndLF, {"\t\f tab and form feed", ""}},
  };
  for (auto& c : cases) {
    cEditBuffer buffer;
    Load(buffer, "t.txt", c.content);
    EXPECT_EQ(buffer.LineEndMode(), c.mode) << c.content;
    EXPECT_EQ(LinesOf(buffer), c.lines) << c.content;
    EXPECT_FALSE(buffer.Has(kBufNotEditable));
    EXPECT_FALSE(buffer.IsModified());
  }
  EXPECT_TRUE(prompts.log.empty());
}

TEST_F(BufferFiles, DetectLineEnds) {
  struct {
    std::string block;
    int mode;
  } cases[] = {
      {"ab\r\n", 2}, {"ab\rc", 1}, {"ab\nc\r\n", 3}, {"", 1}, {std::string(512, 'a'), 1},
      {std::string(513, 'a'), 4}, {"\x01\x02\x03\x04\x05" "abc\n", 4}, {"\x01\x02\x03\x04" "abc\n", 3},
      // After an odd byte a line end among the first five bytes is passed over.
      {"\x01\nab\r\ncd", 3}, {"\x01\nabc\r\ncd", 2}, {"\x80\x81\x82\x83\x84\x85\n", 4},
  };
  for (auto& c : cases) {
    cEditBuffer buffer;
    EXPECT_EQ(buffer.DetectLineEnds(c.block.data(), static_cast<uint32_t>(c.block.size())), c.mode) << c.block;
    EXPECT_EQ(buffer.Has(kBufNotEditable), c.mode == 4);
  }
}

// The line-end mode of a whole file agrees with what `file` makes of it (where the file's line
// ends are all of one kind; binary data is mode 4).
TEST_F(BufferFiles, LineEndModesAgreeWithFile) {
  const std::string binary("\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11\x12\x13\x14\x15", 16);
  const std::string texts[] = {"alpha\r\nbeta\r\n", "alpha\rbeta\r", "alpha\nbeta\n", "alpha\nbeta", binary + binary};
  for (const std::string& text : texts) {
    dir.write("kind.txt", text);
    const std::string said = HostRun({"file", "-b", dir.host("kind.txt")});
    if (said == "?") GTEST_SKIP() << "no file";
    const int expected = said.find("CRLF line terminators") != std::string::npos ? kLineEndCRLF
                         : said.find("CR line terminators") != std::string::npos ? kLineEndCR
                         : said.find("text") != std::string::npos              ? kLineEndLF
                                                                                : kLineEndBinary;
    cEditBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(dir.win("kind.txt"), 0));
    EXPECT_EQ(buffer.LineEndMode(), expected) << said;
  }
}

TEST_F(BufferFiles, LinesShareTheirLoadBlock) {
  cEditBuffer buffer;
  Load(buffer, "s.txt", "alpha\r\nbeta\r\ngamma");
  sLineRec* a = buffer.Lines().First();
  sLineRec* b = a->next;
  // Each line's area runs to the next line: its text and its line end.
  EXPECT_EQ(a->text + 7, b->text);
  EXPECT_EQ(a->size, 7);
  EXPECT_EQ(b->size, 6);
  EXPECT_EQ(b->next->size, 5);
  // Editing a line gives it an area of its own; the others stay in the block.
  uint32_t freeBefore = buffer.Lines().Heap().GetTotalFree();
  ASSERT_TRUE(buffer.Lines().SetText(b, "beta, longer now", 16));
  EXPECT_EQ(b->size, (16 + 32) & ~15);
  EXPECT_EQ(a->text + 7 + 6, b->next->text);
  // The new area came from the block's unused tail; the old 6 bytes are too few to keep.
  EXPECT_EQ(freeBefore - buffer.Lines().Heap().GetTotalFree(), 48u);
}

TEST_F(BufferFiles, BinaryFilesBecomeADumpMatchingHexdump) {
  std::string bytes = "A";
  bytes += '\0';
  bytes += "B";
  for (int i = 0; i < 17; ++i) bytes += static_cast<char>(0xf0 + (i % 16));
  ASSERT_EQ(bytes.size(), 20u);
  cEditBuffer buffer;
  Load(buffer, "x.bin", bytes);
  auto lines = LinesOf(buffer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 73u);
  EXPECT_EQ(lines[1].size(), 73u);
  EXPECT_EQ(lines[0].substr(0, 17), "000000  41 00 42 ");
  EXPECT_EQ(lines[0].substr(57, 4), "A.B.");
  EXPECT_EQ(lines[1], "000010  fd fe ff f0 " + std::string(12 * 3, ' ') + " " + "...." + std::string(12, ' '));
  EXPECT_TRUE(buffer.Has(kBufNotEditable));
  EXPECT_TRUE(buffer.Has(kBufReadOnly));
  EXPECT_EQ(buffer.LineEndMode(), kLineEndBinary);
  // The hexadecimal columns agree with the host's hexdump.
  std::string host = HostRun({"hexdump", "-v", "-e", "16/1 \"%02x \" \"\\n\"", dir.host("x.bin")});
  if (host != "?") {
    std::string ours;
    for (auto& l : lines) {
      std::string hex = l.substr(8, 48);
      while (!hex.empty() && hex.back() == ' ') hex.pop_back();
      ours += hex + " \n";
    }
    std::string trimmed;
    for (size_t at = 0; at < host.size();) {
      size_t end = host.find('\n', at);
      std::string row = host.substr(at, end - at);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      trimmed += row + " \n";
      at = end + 1;
    }
    EXPECT_EQ(ours, trimmed);
  }
}

TEST_F(BufferFiles, AFirstBlockOf600BytesWithoutLineEndIsBinary) {
  cEditBuffer buffer;
  Load(buffer, "long.txt", std::string(600, 'z'));
  EXPECT_EQ(buffer.LineEndMode(), kLineEndBinary);
  EXPECT_EQ(buffer.Lines().Count(), 38u);  // 600 / 16 rounded up
}

TEST_F(BufferFiles, ALineOver32kIsCutAndTheBufferReadOnly) {
  cEditBuffer buffer;
  Load(buffer, "big.txt", "short\n" + std::string(40000, 'x') + "\n");
  std::vector<size_t> lengths;
  for (auto& l : LinesOf(buffer)) lengths.push_back(l.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{5, 32766, 7233, 0}));
  ASSERT_EQ(prompts.log.size(), 1u);
  EXPECT_EQ(prompts.log[0], "message: The file " + buffer.Path() +
                                " contains a line that is greater than the maximum 32k. This file will not be editable.");
  EXPECT_TRUE(buffer.Has(kBufNotEditable));
  EXPECT_TRUE(buffer.Has(kBufReadOnly));
  // A line of 100000 bytes is cut again and again, still with one message.
  prompts.log.clear();
  cEditBuffer second;
  Load(second, "bigger.txt", "short\n" + std::string(100000, 'y') + "\nend");
  lengths.clear();
  for (auto& l : LinesOf(second)) lengths.push_back(l.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{5, 32766, 32766, 32766, 1699, 3}));
  EXPECT_EQ(prompts.log.size(), 1u);
}

TEST_F(BufferFiles, LargeFilesLoadAcrossBlocks) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + (i % 7 ? "\r\n" : "\t;\r\n");
  cEditBuffer buffer;
  Load(buffer, "many.txt", content);
  auto lines = LinesOf(buffer);
  ASSERT_EQ(lines.size(), 20001u);
  EXPECT_EQ(lines[12345], "line 12345");
  EXPECT_EQ(lines[14], "line 14\t;");
  EXPECT_EQ(buffer.Lines().LineAt(19999)->index, 19999u);
  buffer.NoteChange();
  buffer.SetRemoveTrailingSpaces(false);
  ASSERT_TRUE(buffer.SaveBuffer());
  EXPECT_EQ(dir.read("many.txt"), content);
}

TEST_F(BufferFiles, SavesComeBackByteForByte) {
  struct {
    const char* name;
    std::string content;
    std::string saved;
  } cases[] = {
      {"crlf.txt", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lf.txt", "one\ntwo", "one\ntwo"},
      {"lfend.txt", "one\ntwo\n", "one\ntwo\n"},
      {"cr.txt", "a\rb\rc", "a\rb\rc"},
      {"blank.txt", "a  \r\nb\t \r\n c\r\n", "a\r\nb\r\n c\r\n"},
      {"empty.txt", "", ""},
      {"tabs.c", "\tint x;\n\t\treturn;\n", "\tint x;\n\t\treturn;\n"},
  };
  for (auto& c : cases) {
    cEditBuffer buffer;
    Load(buffer, c.name, c.content);
    buffer.NoteChange();
    ASSERT_TRUE(buffer.SaveBuffer()) << c.name;
    EXPECT_EQ(dir.read(c.name), c.saved) << c.name;
    EXPECT_FALSE(buffer.IsModified());
    EXPECT_EQ(buffer.ChangeCount(), 0u);
    if (c.content == c.saved) {
      dir.write(std::string("orig-") + c.name, c.content);
      // The host's cmp agrees that the file is byte for byte what it was.
      if (pftest::HaveTool("cmp")) {
        EXPECT_EQ(pftest::Run({"cmp", dir.host(c.name), dir.host(std::string("orig-") + c.name)}).code, 0) << c.name;
      }
    }
  }
  // An unmodified buffer writes nothing.
  cEditBuffer buffer;
  Load(buffer, "keep.txt", "x  \n");
  EXPECT_TRUE(buffer.SaveBuffer());
  EXPECT_EQ(dir.read("keep.txt"), "x  \n");
  // No temporary files are left beside the saved ones.
  for (const auto& entry : std::filesystem::directory_iterator(dir.host()))
    EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
  EXPECT_TRUE(prompts.log.empty());
}

// Lines still in their load blocks are written as they stand there, the others line by line: a
// file of several blocks with mixed line ends (a lone LF and CR CR LF in a CR LF file), lines
// edited, shortened in place, made longer and cut back, saved with and without trimming, comes
// back as its lines with the buffer's line end between them.
TEST_F(BufferFiles, SavesOfLoadedAndEditedLinesAcrossBlocks) {
  for (bool trim : {false, true}) {
    std::string content;
    for (int i = 0; i < 9000; ++i) {
      content += "line " + std::to_string(i) + (i % 11 == 0 ? "  " : i % 13 == 0 ? "\t" : "");
      content += i % 997 == 5 ? "\n" : i % 991 == 7 ? "\r\r\n" : "\r\n";
    }
    content += "last line ";
    cEditBuffer buffer;
    Load(buffer, "mixed.txt", content);
    ASSERT_EQ(buffer.LineEndMode(), kLineEndCRLF);
    cLineList& lines = buffer.Lines();
    uint32_t index = 0;
    for (sLineRec* l = lines.First(); l; l = l->next, ++index) {
      if (index % 101 == 3) {
        lines.SetText(l, "edited  ", 8);
      } else if (index % 103 == 4 && l->used > 3) {
        lines.DeleteRange(l, 2, l->used);
      } else if (index % 107 == 6) {
        std::string longer = l->Text() + " and more";
        lines.SetText(l, longer.data(), static_cast<uint32_t>(longer.size()));
        lines.SetText(l, "cut", 3);  // a short text in a larger area of its own
      } else if (index % 109 == 8) {
        lines.SetText(l, "keep\r\nold", 9);
        lines.SetText(l, "keep", 4);  // a line end's bytes after the text, inside the line's area
      }
    }
    std::string expected;
    for (sLineRec* l = lines.First(); l; l = l->next) {
      std::string t = l->Text();
      if (trim)
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
      expected += t + (l->next ? "\r\n" : "");
    }
    buffer.NoteChange();
    buffer.SetRemoveTrailingSpaces(trim);
    ASSERT_TRUE(buffer.SaveBuffer()) << trim;
    EXPECT_EQ(dir.read("mixed.txt"), expected) << trim;
  }
}

TEST_F(BufferFiles, MissingFiles) {
  cEditBuffer buffer;
  EXPECT_FALSE(buffer.LoadFromFile(dir.win("none.txt"), 0));
  EXPECT_TRUE(buffer.Has(kBufLoadFailed));
  EXPECT_EQ(LinesOf(buffer), std::vector<std::string>{""});
  cEditBuffer created;
  ASSERT_TRUE(created.LoadFromFile(dir.win("new.txt"), 1));
  EXPECT_EQ(LinesOf(created), std::vector<std::string>{""});
  EXPECT_FALSE(dir.exists("new.txt"));
  ASSERT_TRUE(created.Lines().SetText(created.Lines().First(), "hello", 5));
  created.NoteChange();
  ASSERT_TRUE(created.SaveBuffer());
  EXPECT_EQ(dir.read("new.txt"), "hello");
}

TEST_F(BufferFiles, SaveRefusalsLeaveFileAndBufferAsTheyWere) {
  // Read-only on disk.
  {
    cEditBuffer buffer;
    Load(buffer, "ro.txt", "old\n");
    SetFileAttributesA(buffer.Path().c_str(), FILE_ATTRIBUTE_READONLY);
    buffer.NoteChange();
    EXPECT_FALSE(buffer.SaveBuffer());
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0], "message: " + buffer.Path() + " could not be saved.\nThe file is read only on disk.");
    EXPECT_TRUE(buffer.IsModified());
    SetFileAttributesA(buffer.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // Changed on disk: No keeps both; Yes overwrites.
  prompts.log.clear();
  {
    cEditBuffer buffer;
    Load(buffer, "disk.txt", "mine\n");
    ASSERT_TRUE(buffer.Lines().SetText(buffer.Lines().First(), "edited", 6));
    buffer.NoteChange();
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    reinterpret_cast<ULARGE_INTEGER*>(&later)->QuadPart += 10ull * 10000000;
    dir.write("disk.txt", "theirs\n");
    HANDLE h = CreateFileA(buffer.Path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    EXPECT_FALSE(buffer.SaveBuffer());
    EXPECT_EQ(prompts.log, std::vector<std::string>{"ask: The file has changed on disk. Overwrite?"});
    EXPECT_EQ(dir.read("disk.txt"), "theirs\n");
    EXPECT_TRUE(buffer.IsModified());
    prompts.answers = {true};
    EXPECT_TRUE(buffer.SaveBuffer());
    EXPECT_EQ(dir.read("disk.txt"), "edited\n");
  }
  // The folder went away: the save fails, nothing was written, the buffer stays modified.
  prompts.log.clear();
  {
    cEditBuffer buffer;
    Load(buffer, "gone/f.txt", "text\n");
    pftest::RemoveTree(dir.host("gone"));
    buffer.NoteChange();
    EXPECT_FALSE(buffer.SaveBuffer());
    EXPECT_EQ(prompts.log, std::vector<std::string>{"message: " + buffer.Path() +
                                                    " could not be saved.\nFailed to open the file."});
    EXPECT_TRUE(buffer.IsModified());
  }
}

}  // namespace

namespace {

// The text size the heap's statistics give: never below the bytes of the text (the unused end of
// a chunk counts in it), records of lines and undo steps left out of it.
TEST_F(BufferFiles, TheTextSizeCountsTextsButNotTheRecords) {
  const std::string big(40000, 'y');
  for (const std::string& content : {std::string(), std::string("a\r\nb\r\n"), std::string("one line"),
                                     big + "\r\n" + big + "\r\n" + big}) {
    cEditBuffer buffer;
    Load(buffer, "t.txt", content);
    uint64_t text = 0;
    for (sLineRec* l = buffer.Lines().First(); l; l = l->next) text += l->used;
    const cBufferHeap& heap = buffer.Lines().Heap();
    EXPECT_GE(buffer.GetTextSize(), text) << content.size();
    EXPECT_LE(buffer.GetTextSize(), heap.GetTotalSize() + 16) << content.size();
  }
  cEditBuffer buffer;
  Load(buffer, "u.txt", "alpha\r\nbeta\r\n");
  // A line's own area taken from the free list is text now; a new line's record is none.
  uint32_t before = buffer.GetTextSize(), free = buffer.Lines().Heap().GetTotalFree();
  ASSERT_TRUE(buffer.Lines().SetText(buffer.Lines().First(), "alpha and more", 14));
  EXPECT_EQ(buffer.GetTextSize() - before, free - buffer.Lines().Heap().GetTotalFree());
  before = buffer.GetTextSize();
  free = buffer.Lines().Heap().GetTotalFree();
  sLineRec* added = buffer.Lines().NewLine();
  ASSERT_NE(added, nullptr);
  buffer.Lines().InsertAfter(buffer.Lines().First(), added);
  EXPECT_EQ(buffer.GetTextSize() + sizeof(sLineRec), before + (free - buffer.Lines().Heap().GetTotalFree()));
}

}  // namespace
