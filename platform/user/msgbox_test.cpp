// Tests of message boxes: default answers, queued answers and the journal of each box.
#include <windows.h>

#include <gtest/gtest.h>

#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"

// The file's helpers and tests keep their names to themselves.
namespace msgbox_test {

TEST(MessageBox, AnswersTheDefaultButtonOfEachKind) {
  struct Case { UINT type; int answer; } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.answer) << c.type;
}

TEST(MessageBox, QueuedAnswersComeFirstThenTheJournalShowsEachBox) {
  pf::ClearJournal("msgbox");
  pf::user::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Save?\nNow", "Quill", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK | MB_ICONSTOP), IDOK);
  auto boxes = pf::JournalEntries("msgbox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Quill|Save?\nNow|4");
  EXPECT_EQ(boxes[1], "Error||10");
}

}  // namespace msgbox_test
