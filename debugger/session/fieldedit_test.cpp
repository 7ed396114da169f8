// The in-place field editor: a field of at most four digits edited through a scripted input box.
#include "dbg/fieldedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace {

struct FeField {
  std::string text = "old", buffer;
  std::vector<std::string> calls;
  bool commitAnswer = true;
  size_t width = 4;
  bool digitsOnly = true;
  FieldEdit::FieldProcs procs;
  FieldEdit::FieldObject object;
  FeField() {
    procs.redraw = [this] {
      calls.push_back("redraw");
      ViewOut::PutString(nullptr, uint16_t(text.size() - 1), text.c_str());
      ViewOut::PutChar(nullptr, 1);  // the text ends at a control character
      ViewOut::PutString(nullptr, 1, "zz");
    };
    procs.start = [this] { calls.push_back("start"); };
    procs.acceptKey = [this](char k) { return !digitsOnly || (k >= '0' && k <= '9'); };
    procs.wouldOverflow = [this](uint16_t count) { return count >= width; };
    procs.insert = [this](uint16_t at, char k) {
      calls.push_back("insert " + std::to_string(at) + " " + k);
      buffer.resize(at);
      buffer += k;
    };
    procs.commit = [this] {
      calls.push_back("commit " + buffer);
      if (commitAnswer) text = buffer;
      return commitAnswer;
    };
    object.procs = &procs;
  }
};

class FieldEditing : public ::testing::Test {
 protected:
  std::vector<std::string> shown;  // what the input box was given
  void TearDown() override {
    FieldEdit::SetPromptProc(nullptr);
    ViewOut::SetCharProc(nullptr);
  }
  // The input box answers OK with the text, or Cancel when `ok` is false.
  void Answer(bool ok, const std::string& text) {
    FieldEdit::SetPromptProc([this, ok, text](int prompt, const std::string& captured, std::string* answer) {
      shown.push_back(std::to_string(prompt) + " " + captured);
      *answer = text;
      return ok;
    });
  }
};

TEST_F(FieldEditing, TheAnswerReachesTheFieldKeyByKey) {
  struct Case {
    const char* what;
    bool ok;
    std::string answer;
    bool commits;
    bool accepted;
    std::vector<std::string> calls;  // after the capture's redraw
    std::string text;
  };
  const Case cases[] = {
      {"digits", true, "12", true, true, {"start", "insert 0 1", "insert 1 2", "commit 12"}, "12"},
      // A rejected key cancels for the moment; the closing Enter still commits what was inserted.
      {"a rejected key", true, "1x2", true, true, {"start", "insert 0 1", "insert 1 2", "commit 12"}, "12"},
      {"too long", true, "123456", true, true,
       {"start", "insert 0 1", "insert 1 2", "insert 2 3", "insert 3 4", "commit 1234"}, "1234"},
      // An empty answer is a blank, which the field rejects; Enter with nothing inserted redraws.
      {"empty", true, "", true, true, {"start", "redraw"}, "old"},
      {"commit refused", true, "7", false, false, {"start", "insert 0 7", "commit 7"}, "old"},
      {"cancelled", false, "12", true, false, {"start"}, "old"},
  };
  for (const Case& c : cases) {
    FeField f;
    f.commitAnswer = c.commits;
    Answer(c.ok, c.answer);
    shown.clear();
    bool accepted = !c.accepted;
    EXPECT_EQ(FieldEdit::Run(7, &f.object, &accepted), c.accepted) << c.what;
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(shown, std::vector<std::string>{"7 old"}) << c.what;
    ASSERT_FALSE(f.calls.empty());
    EXPECT_EQ(f.calls.front(), "redraw") << c.what;  // the capture
    EXPECT_EQ(std::vector<std::string>(f.calls.begin() + 1, f.calls.end()), c.calls) << c.what;
    EXPECT_EQ(f.text, c.text) << c.what;
    EXPECT_EQ(FieldEdit::CurrentState(), c.accepted ? FieldEdit::Accepted : c.ok && !c.commits ? FieldEdit::Editing
                                                                                              : FieldEdit::Cancelled)
        << c.what;
  }
}

TEST_F(FieldEditing, CaptureAndAnswerStayWithinTheFieldsLengthAndTheViewOutputIsRestored) {
  FeField f;
  f.text = std::string(200, 'c');
  f.width = 1000;
  f.digitsOnly = false;
  Answer(true, std::string(200, 'a'));
  std::string elsewhere;
  ViewOut::SetCharProc([&](void*, char c) { elsewhere += c; });
  EXPECT_TRUE(FieldEdit::Run(1, &f.object, nullptr));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "1 " + std::string(FieldEdit::kMaxText, 'c'));
  EXPECT_EQ(f.buffer, std::string(FieldEdit::kMaxText, 'a'));
  EXPECT_EQ(elsewhere, "");
  ViewOut::PutChar(nullptr, 'q');
  EXPECT_EQ(elsewhere, "q");

  // Without an input box every prompt is cancelled.
  FieldEdit::SetPromptProc(nullptr);
  FeField g;
  bool accepted = true;
  EXPECT_FALSE(FieldEdit::Run(2, &g.object, &accepted));
  EXPECT_FALSE(accepted);
  EXPECT_EQ(g.text, "old");
}

}  // namespace
