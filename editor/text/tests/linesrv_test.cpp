// The line server over real buffers: lines as the editor holds them, out-of-range lines, the
// buffer kept while a server holds it, one buffer per file whatever the case of its name.
#include <gtest/gtest.h>

#include <string>

#include "edbuffer.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

TEST(LineServer, ServesTheEditorsLines) {
  pftest::TempDir dir;
  dir.write("view.cpp", "int a;\r\n\tint bb;\r\nlast");
  iLineServer* server = nullptr;
  ASSERT_EQ(linesrv::OpenLineServer(dir.win("view.cpp").c_str(), &server), kQuillOk);
  ASSERT_NE(server, nullptr);
  uint32_t count = 0, longest = 0;
  server->GetLineCount(&count);
  server->GetMaxLineLength(&longest);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(longest, 8u);
  const char* text = nullptr;
  ASSERT_EQ(server->GetLine(1, &text), kQuillOk);
  const char* first = text;
  EXPECT_STREQ(text, "\tint bb;");
  ASSERT_EQ(server->GetLine(2, &text), kQuillOk);
  EXPECT_STREQ(first, "last");  // the text of one read is overwritten by the next
  for (int32_t bad : {-1, 3}) {
    text = "x";
    EXPECT_EQ(server->GetLine(bad, &text), kQuillFailed);
    EXPECT_EQ(text, nullptr);
  }
  void* other = nullptr;
  EXPECT_EQ(server->QueryInterface(kIidLineServer, &other), kQuillOk);
  static_cast<iUnknown*>(other)->Release();
  EXPECT_EQ(server->QueryInterface(7, &other), kQuillNotAvailable);
  EXPECT_EQ(other, nullptr);

  // The same file under another case is the same buffer; unsaved edits are served.
  std::string upper = dir.win("VIEW.CPP");
  cEditBuffer* buffer = linesrv::OpenBuffer(upper);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(linesrv::OpenBufferCount(), 1);
  buffer->Lines().SetText(buffer->Lines().First(), "edited", 6);
  buffer->NoteChange();
  ASSERT_EQ(server->GetLine(0, &text), kQuillOk);
  EXPECT_STREQ(text, "edited");
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(linesrv::OpenBufferCount(), 1);
  EXPECT_EQ(server->Release(), 0u);
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);

  // Missing files give no server; an empty file has no long lines.
  EXPECT_EQ(linesrv::OpenLineServer(dir.win("none.cpp").c_str(), &server), kQuillFailed);
  EXPECT_EQ(server, nullptr);
  dir.write("empty.cpp", "");
  ASSERT_EQ(linesrv::OpenLineServer(dir.win("empty.cpp").c_str(), &server), kQuillOk);
  server->GetMaxLineLength(&longest);
  server->GetLineCount(&count);
  EXPECT_EQ(longest, 0u);
  EXPECT_EQ(count, 1u);
  server->Release();
}

// A kept (persistent) buffer outlives its last reference; no longer kept, it closes once its
// users have gone, but never under a caller that still has it.
TEST(LineServer, AKeptBufferStaysOpenUntilItIsNoLongerKept) {
  pftest::TempDir dir;
  dir.write("kept.c", "int k;\r\n");
  const auto setKept = [](cEditBuffer* b, bool kept) {
    sFileTypeOptions o = b->Options();
    o.kept = kept ? 1 : 0;
    b->ImportRecord(o);
  };
  cEditBuffer* buffer = linesrv::OpenBuffer(dir.win("kept.c"));
  ASSERT_NE(buffer, nullptr);
  setKept(buffer, true);
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(linesrv::OpenBufferCount(), 1);
  EXPECT_EQ(linesrv::OpenBuffer(dir.win("kept.c")), buffer);  // the same text, not a new load
  setKept(buffer, false);
  EXPECT_EQ(linesrv::OpenBufferCount(), 1);  // the caller still has it
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);

  // Kept again and left with only the hold: it stays until the holds are dropped.
  buffer = linesrv::OpenBuffer(dir.win("kept.c"));
  setKept(buffer, true);
  setKept(buffer, false);
  setKept(buffer, true);
  linesrv::ReleaseBuffer(buffer);
  setKept(buffer, false);
  EXPECT_EQ(linesrv::OpenBufferCount(), 1);
  linesrv::UnholdAll();
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
}

}  // namespace
