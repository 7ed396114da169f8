// Member buffers: a class member's text saved back through its symbol (only the writer's plain
// success completes the save), the writer's errors and the forced definition, a removed member,
// and the title that names the member and where it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edbuffer.h"
#include "editprompt.h"
#include "edmember.h"

namespace membertest {

// Installs itself as the editor's prompts while it exists and puts back the ones it displaced, so
// nested instances have to go in reverse order of creation. Messages and questions share one log,
// which keeps their order; beeps and pane messages leave no trace in it.
class MemberPrompts final : public iEditPrompts {
 public:
  MemberPrompts() : m_previous(SetEditPrompts(this)) {}
  ~MemberPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string& text) override {
    log.push_back("question: " + text);
    return yes;
  }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
  std::vector<std::string> log;
  // No is the default reply, so a forced save happens only in a test that sets this.
  bool yes = false;

 private:
  iEditPrompts* m_previous;
};

// A member Draw of cView at view.cpp line 120 whose writer answers from a list.
class FakeSymbol final : public iMemberSymbol {
 public:
  // Counts without deleting: the symbol lives on the test's stack, and refs back at 0 shows that
  // the buffers gave up what they took.
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  std::string Name() override { return "Draw"; }
  std::string DisplayName() override { return "Draw"; }
  std::string OwnerName() override { return "cView"; }
  void GetLocation(std::string* file, int32_t* line) override {
    *file = "C:\\src\\view.cpp";
    *line = 120;
  }
  bool IsGone() override { return false; }
  bool Lock(bool on) override {
    locked = on;
    return true;
  }
  bool LoadText(int32_t, cEditBuffer&) override { return true; }
  // The two details give different names, so the path check after a save can tell a definition
  // from a declaration.
  std::string MemberSpec(int32_t detail) override { return detail == kMemberDefinition ? "cView::Draw" : "cView::Draw decl"; }
  // Logs the call before answering it, so refused writes count too. Answers are used up from the
  // front and an exhausted list means 0: with {-1, 0} the first write fails and the second
  // succeeds.
  int32_t WriteBack(int32_t detail, const std::string& text, bool forced) override {
    writes.push_back(std::to_string(detail) + (forced ? " forced " : " ") + text);
    int32_t r = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return r;
  }
  bool CanForce() override { return canForce; }
  std::string LastMessage() override { return message; }
  int refs = 0;
  bool locked = false;
  bool canForce = true;
  std::string message;
  std::vector<int32_t> answers;
  std::vector<std::string> writes;
};

// Writes straight into the first line, past the editing commands, so NoteChange has to follow.
// Further lines would stay as they are.
void SetText(cEditBuffer& b, const std::string& text) {
  b.Lines().SetText(b.Lines().First(), text.data(), static_cast<uint32_t>(text.size()));
  b.NoteChange();
}

TEST(MemberBuffers, SavesGoThroughTheSymbolAndCompleteOnlyOnSuccess) {
  MemberPrompts prompts;
  // Declared outside the loop so that it outlives each case's buffer; the reference count is
  // checked after the last one has gone.
  FakeSymbol symbol;
  // One save each. said is the first prompt, empty for none, and writes is how often WriteBack
  // ran. In the fourth case the writer answers -1, the question gets a yes, and a second write
  // answers 0: saved after two writes.
  struct Case {
    int32_t detail;
    std::vector<int32_t> answers;
    bool canForce;
    const char* message;
    bool yes;
    bool saved;
    const char* said;
    size_t writes;
  } cases[] = {
      {kMemberDefinition, {0}, true, "", false, true, "", 1},
      {kMemberDefinition, {-1}, true, "", false, false, "message: An unknown error has occured. Cannot save member.", 1},
      {kMemberDeclaration, {-1}, true, "bad line", false, false, "message: Error: bad line. Cannot save member.", 1},
      {kMemberDefinition, {-1, 0}, true, "bad line", true, true, "question: Error: bad line. Save anyway?", 2},
      {kMemberDefinition, {-1}, true, "bad line", false, false, "question: Error: bad line. Save anyway?", 1},
      {kMemberDefinition, {-1}, false, "bad line", false, false, "message: Error: bad line. Cannot save member.", 1},
      // A positive code came with the writer's own message: the text did not reach the source.
      {kMemberDefinition, {3}, false, "", false, false, "message: An unknown error has occured. Cannot save member.", 1},
  };
  for (const Case& c : cases) {
    cEditBuffer buffer;
    buffer.Member().SetSymbol(&symbol, c.detail);
    SetText(buffer, "void Draw() {}  ");
    symbol.answers = c.answers;
    symbol.canForce = c.canForce;
    symbol.message = c.message;
    symbol.writes.clear();
    prompts.log.clear();
    prompts.yes = c.yes;
    EXPECT_EQ(buffer.SaveBuffer(), c.saved) << c.said;
    EXPECT_EQ(buffer.IsModified(), !c.saved);
    EXPECT_EQ(prompts.log.empty() ? "" : prompts.log.front(), c.said);
    // Stops the test on a wrong count, because the next check reads writes[0].
    ASSERT_EQ(symbol.writes.size(), c.writes) << c.said;
    // The expected entry has no "forced" in it: the first attempt is a plain one even in the case
    // that ends up forced.
    EXPECT_EQ(symbol.writes[0], std::to_string(c.detail) + " void Draw() {}") << "trailing blanks trimmed";
    if (c.saved) {
      EXPECT_EQ(buffer.Path(), c.detail == kMemberDefinition ? "cView::Draw" : "cView::Draw decl");
    }
  }
  EXPECT_EQ(symbol.refs, 0) << "every buffer let go of its symbol";
}

TEST(MemberBuffers, RemovedMemberAndTitle) {
  MemberPrompts prompts;
  FakeSymbol symbol;
  cEditBuffer buffer;
  buffer.Member().SetSymbol(&symbol, kMemberDefinition);
  // The title shows the file name without the folder that GetLocation reports.
  EXPECT_EQ(buffer.Member().Title(), "Draw  (view.cpp, Line 120)");
  SetText(buffer, "unsaved");
  // The member goes while the buffer holds unsaved text: the text stays, saving is refused.
  buffer.Member().OnMemberGone();
  // The reference is dropped at the notice itself, while the buffer is still alive.
  EXPECT_EQ(symbol.refs, 0);
  EXPECT_EQ(buffer.Lines().First()->Text(), "unsaved");
  EXPECT_TRUE(buffer.IsReadOnly());
  EXPECT_FALSE(buffer.SaveBuffer());
  ASSERT_EQ(prompts.log.size(), 1u);
  EXPECT_EQ(prompts.log[0], "message: Cannot save removed member");
  // The refusal comes before WriteBack, so the writer is not called at all.
  EXPECT_TRUE(symbol.writes.empty());
  // Without unsaved text the buffer is emptied.
  cEditBuffer clean;
  clean.Member().SetSymbol(&symbol, kMemberDeclaration);
  SetText(clean, "x");
  // SetText left the buffer modified; clearing the flag is what leads OnMemberGone to empty the
  // text here.
  clean.SetModified(false);
  clean.Member().OnMemberGone();
  // An emptied buffer still has one line, of length 0.
  EXPECT_EQ(clean.Lines().Count(), 1u);
  EXPECT_EQ(clean.Lines().First()->used, 0);
}

}  // namespace membertest
