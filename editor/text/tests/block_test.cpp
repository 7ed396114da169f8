// Blocks: their text and size in every mode (tabs by display column), and the clipboard round
// trip with the private format: a column block pastes back column-wise, other text as a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edblock.h"
#include "editprompt.h"
#include "textfixture.h"

namespace {

using texttest::FillLines;

std::string Joined(cEditBuffer& b) {
  std::string out;
  for (sLineRec* l = b.Lines().First(); l; l = l->next) out += l->Text() + (l->next ? "|" : "");
  return out;
}

TEST(Blocks, TextAndSizeOfEveryMode) {
  cEditBuffer buffer;
  buffer.SetTabSize(4);
  FillLines(buffer, {"ab", "abcdef", "abcdefghij", "\tx\ty"});
  struct {
    sEditBlock block;
    bool virtualCursor;
    const char* text;
  } cases[] = {
      {{0, 4, 2, 8, kSelectColumn}, false, "\r\nef\r\nefgh\r\n"},
      {{0, 4, 2, 8, kSelectColumn}, true, "    \r\nef  \r\nefgh\r\n"},
      {{1, 1, 1, 4, kSelectStream}, false, "bcd"},
      {{0, 1, 2, 3, kSelectStream}, false, "b\r\nabcdef\r\nabc"},
      {{1, 0, 2, 0, kSelectLine}, false, "abcdef\r\n"},
      {{3, 0, 3, 4, kSelectLine}, false, "\tx\ty\r\n"},
      // Display columns 4 to 6 of "\tx\ty" are the 'x' and the tab.
      {{3, 4, 3, 6, kSelectColumn}, false, "x\t\r\n"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(edblock::GetBlockText(buffer, c.block, c.virtualCursor), c.text);
    EXPECT_EQ(edblock::BlockSize(buffer, c.block, c.virtualCursor), std::strlen(c.text));
  }
}

TEST(Blocks, ClipboardRoundTrips) {
  texttest::RecordingPrompts prompts("message: ");
  cEditBuffer buffer;
  FillLines(buffer, {"ab", "abcdef", "abcdefghij"});
  sEditBlock column{0, 4, 2, 8, kSelectColumn};
  ASSERT_EQ(edblock::CopyBlock(buffer, &column, nullptr), 13u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const char* text = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\r\nef\r\nefgh\r\n");
  HANDLE mode = GetClipboardData(edblock::PrivateClipFormat());
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(GlobalLock(mode)), 4u);
  CloseClipboard();

  // Pasted column-wise at column 1, adding a line at the end.
  cEditBuffer target;
  FillLines(target, {"12", "34"});
  cEditPaneState pane;
  pane.cursorCol = 1;
  ASSERT_TRUE(edblock::Paste(target, &pane, nullptr));
  EXPECT_EQ(Joined(target), "12|3ef4| efgh");
  // Undoing the paste takes the pieces out again, with the line it added and its padding.
  ededit::UndoGroup(target, &pane);
  EXPECT_EQ(Joined(target), "12|34");

  // Another program's text has no private format: a stream.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::strcpy(static_cast<char*>(GlobalLock(data)), "x\r\ny");
  GlobalUnlock(data);
  SetClipboardData(CF_TEXT, data);
  CloseClipboard();
  cEditBuffer stream;
  FillLines(stream, {"ab", "cd"});
  cEditPaneState at;
  at.cursorCol = 1;
  ASSERT_TRUE(edblock::Paste(stream, &at, nullptr));
  EXPECT_EQ(Joined(stream), "ax|yb|cd");
  EXPECT_EQ(at.cursorLine, 1u);
  EXPECT_EQ(at.cursorCol, 1);

  EXPECT_EQ(edblock::CopyBlock(buffer, nullptr, nullptr), 0u);
  EXPECT_EQ(prompts.log, std::vector<std::string>{"pane: No block marked"});
}

}  // namespace
