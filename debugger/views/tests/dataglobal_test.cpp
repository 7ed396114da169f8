// The data module's global commands through the field editor: the number conversions' notes and
// prompts, and the tab width that is asked for, refused at 0 and logged.
#include <gtest/gtest.h>

#include <string>

#include "datawin.h"
#include "dbg/fieldedit.h"
#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "viewhost.h"

namespace {

struct GlobalCommands : ::testing::Test {
  dbg::TargetOpsTable saved;
  std::string log;
  int prompt = -1;
  const char* typed = nullptr;  // null: the prompt is cancelled

  void SetUp() override {
    saved = dbg::TargetOps;
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    dbg::TargetOps.putChar = [this](uint32_t c) { log.push_back(c == dbg::kEndOfLine ? '\n' : char(c)); };
    FieldEdit::SetPromptProc([this](int p, const std::string&, std::string* answer) {
      prompt = p;
      if (!typed) return false;
      *answer = typed;
      return true;
    });
    ViewMgr::ClearRequest();
  }
  void TearDown() override {
    FieldEdit::SetPromptProc(nullptr);
    dbg::TargetOps = saved;
    DataWin::SetTabWidth(8);
  }
};

TEST_F(GlobalCommands, ConversionsShowTheNumberInBothBases) {
  struct Case {
    bool toHex;
    const char* typed;
    int prompt;
    const char* note;  // null: nothing logged
  } cases[] = {
      {true, "255", 11, "GEconvert decimal to hex\n-- note: 255 => FFh\n"},
      {true, "0", 11, "GEconvert decimal to hex\n-- note: 0 => 0h\n"},
      {true, "65535", 11, "GEconvert decimal to hex\n-- note: 65535 => FFFFh\n"},
      {true, "65536", 11, nullptr},  // beyond a 16-bit number: the prompt ends cancelled
      {true, "FF", 11, nullptr},     // no decimal number
      {true, nullptr, 11, nullptr},  // cancelled
      {false, "ff", 10, "GEconvert hex to decimal\n-- note: FFh => 255\n"},
      {false, "FFFF", 10, "GEconvert hex to decimal\n-- note: FFFFh => 65535\n"},
      {false, "10000", 10, nullptr},
      {false, nullptr, 10, nullptr},
  };
  for (const Case& c : cases) {
    log.clear();
    prompt = -1;
    typed = c.typed;
    ViewMgr::ClearRequest();
    if (c.toHex) DataWin::ConvertDecimalToHex();
    else DataWin::ConvertHexToDecimal();
    const std::string what = std::string(c.toHex ? "to hex " : "to decimal ") + (c.typed ? c.typed : "(cancelled)");
    EXPECT_EQ(prompt, c.prompt) << what;
    EXPECT_EQ(log, c.note ? c.note : "") << what;
    EXPECT_EQ(ViewMgr::PendingRequest().pending, c.note != nullptr) << what;
    EXPECT_FALSE(ViewMgr::PendingRequest().error) << what;
  }
}

TEST_F(GlobalCommands, TabWidthIsAskedRefusedAtZeroAndLogged) {
  struct Case {
    const char* typed;
    bool changed;
    uint16_t width;   // afterwards
    bool error;       // "Tab width must be greater than zero"
    const char* log;
  } cases[] = {
      {"4", true, 4, false, "GSset tab width: 4\n"},
      {"0", false, 4, true, "-- error: Tab width must be greater than zero\n"},
      {nullptr, false, 4, false, ""},
      {"x", false, 4, false, ""},
      {"12", true, 12, false, "GSset tab width: 12\n"},
  };
  DataWin::SetTabWidth(8);
  for (const Case& c : cases) {
    log.clear();
    prompt = -1;
    typed = c.typed;
    ViewMgr::ClearRequest();
    const std::string what = c.typed ? c.typed : "(cancelled)";
    EXPECT_EQ(DataWin::AskTabWidth(), c.changed) << what;
    EXPECT_EQ(prompt, 37) << what;
    EXPECT_EQ(DataWin::TabWidth(), c.width) << what;
    EXPECT_EQ(ViewMgr::PendingRequest().pending && ViewMgr::PendingRequest().error, c.error) << what;
    EXPECT_EQ(log, c.log) << what;
  }
  // A stored width of 0 keeps the one there is.
  DataWin::SetTabWidth(0);
  EXPECT_EQ(DataWin::TabWidth(), 12);
}

}  // namespace
