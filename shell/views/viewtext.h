// The character-output procedure of view text: one line of at most 255 characters with tab stops.
#pragma once

namespace atrium::ViewText {

// The tab width of view text now (the data module's, command 710).
int CurrentTabWidth();

struct LineContext {
  char line[256] = {};
  int length = 0;
  int firstTabColumn = 0;  // columns before it move there on a tab
  int tabWidth = CurrentTabWidth();
};

// Appends a character (a tab advances to the next stop); the length stops growing at 255, and
// every further character takes the last slot.
void PutChar(LineContext& ctx, char ch);

}  // namespace atrium::ViewText
