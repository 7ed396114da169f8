// Tests of the trace view: its header, numbered lines and output modes.
#include "traceview.h"

#include <gtest/gtest.h>

#include "dbg/stores.h"

// The header by output mode; the lines numbered from the buffer's serials, newest last; Clear
// empties the view; pausing without a file does nothing.
TEST(TraceView, HeaderByModeLinesAndClear) {
  struct {
    int mode;
    const char* header;
  } rows[] = {{1, "Output to window only"}, {0, "No output "}, {2, ""}, {4, ""}, {5, "No output "}};
  for (const auto& r : rows) {
    TraceWin::SetOutputMode(r.mode);
    EXPECT_EQ(TraceWin::HeaderText(), r.header) << r.mode;
  }
  EXPECT_TRUE(TraceWin::SetOutputMode(5));
  EXPECT_FALSE(TraceWin::SetOutputMode(1));
  TraceWin::PauseFile();
  EXPECT_FALSE(TraceWin::IsPaused());

  TraceBuf::Init();
  for (int i = 1; i <= 7; ++i) TraceBuf::Add(11, 4, ("m" + std::to_string(i) + "  ").c_str());
  EXPECT_EQ(TraceWin::LineText(7).substr(0, 11), "[00007]  m7");
  EXPECT_EQ(TraceWin::LineText(1).substr(0, 11), "[00001]  m1");
  EXPECT_EQ(TraceWin::LineText(8), "");
  ViewRec view;
  TraceWin::Rebuild(view);
  EXPECT_EQ(view.lineCount, 7);
  EXPECT_EQ(view.currentLine, 7);
  TraceWin::Clear();
  TraceWin::Rebuild(view);
  EXPECT_EQ(view.lineCount, 0);
  EXPECT_EQ(view.currentLine, 1);
}
