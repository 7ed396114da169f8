// Printing on the layer's page printer: header and footer lines from their templates, margins in
// device units, pages by the line height, form feeds, long lines cut at the right margin, the
// lines of a block, and the print dialog with the "Printing" box whose Cancel abandons the job.
// The printed pages are PNG files of the job's folder; the first page of the long job is copied to
// $QUILLTEXT_SNAPSHOTS (default /tmp/quilltext-snapshots) as print-page-1.png.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comdlgf1.h"
#include "edbuffer.h"
#include "editprompt.h"
#include "textfixture.h"
#include "edpane.h"
#include "edprint.h"
#include "pftest.h"
#include "pf/print.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"

namespace printtest {

using texttest::FillLines;

struct Drawn {
  int page, x, y;
  std::string text;
};

class PrintRecorder {
 public:
  PrintRecorder() {
    edprint::SetDrawRecorder([this](int page, int x, int y, const std::string& text) { drawn.push_back({page, x, y, text}); });
  }
  ~PrintRecorder() {
    edprint::SetDrawRecorder(nullptr);
    edprint::SetPageObserver(nullptr);
  }
  std::vector<Drawn> drawn;
  // The texts drawn at the left margin (the body lines) of a page.
  std::vector<std::string> Body(int page, int left) const {
    std::vector<std::string> out;
    for (const Drawn& d : drawn)
      if (d.page == page && d.x == left) out.push_back(d.text);
    return out;
  }
};



std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

sPageSettings InchMargins() {
  sPageSettings s;
  s.left = s.right = s.top = s.bottom = 1440;
  edprint::SetTemplate(s.header, "[%f %d]");
  edprint::SetTemplate(s.footer, "[Page %p]");
  s.font.Set(cFontDesc::kNamed, "Courier New", 10, 0, 1);
  return s;
}

std::string Shots() {
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

HDC PrinterDC() { return CreateDCA(pf::print::DriverName(), pf::print::PrinterName(), nullptr, nullptr); }

// The width of a text in the job's font, measured on a DC of the printer.
int TextWidth(const sPageSettings& s, const std::string& text) {
  HDC dc = PrinterDC();
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(s.font.GetSize(), GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lstrcpyA(lf.lfFaceName, "Courier New");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size.cx;
}

TEST(PrintTemplates, CodesExpandAndStrayPercentSignsDisappear) {
  struct {
    const char* templ;
    const char* out;
  } cases[] = {
      {"[%f %d]", "[C:\\src\\a.cpp 12/17/26 10:30:00]"},
      {"[Page %p]", "[Page 7]"},
      {"%F/%D/%P", "C:\\src\\a.cpp/12/17/26 10:30:00/7"},
      {"Page %p of %x", "Page 7 of "},
      {"100%", "100"},
      {"%%p", "p"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(edprint::ExpandTemplate(c.templ, "C:\\src\\a.cpp", "12/17/26 10:30:00", 7), c.out) << c.templ;
  // The expansion is cut at 255 bytes.
  EXPECT_EQ(edprint::ExpandTemplate("%f%f", std::string(200, 'n'), "", 1).size(), 255u);
  // Tabs go to the buffer's tab stops; at most 1023 columns.
  EXPECT_EQ(edprint::ExpandForPrint("a\tb\t\tc", 6, 4), "a   b       c");
  EXPECT_EQ(edprint::ExpandForPrint("\t", 1, 8), "        ");
  std::string wide(3000, 'w');
  EXPECT_EQ(edprint::ExpandForPrint(wide.data(), 3000, 8).size(), 1023u);
}

TEST(PrintJob, HeaderCentredFooterNumberedMarginsInDeviceUnitsAndPagesByLineHeight) {
  PrintRecorder rec;
  cEditBuffer buffer;
  buffer.SetPath("C:\\src\\print.cpp");
  std::vector<std::string> lines;
  for (int i = 1; i <= 150; ++i) lines.push_back("line " + std::to_string(i) + "\tint value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";");
  FillLines(buffer, lines);
  sPageSettings s = InchMargins();
  HDC dc = PrinterDC();
  ASSERT_NE(dc, nullptr);
  int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_EQ(edprint::PrintOnDC(dc, buffer, {}, s, "print.cpp", nullptr), edprint::kPrintDone);
  DeleteDC(dc);

  // 1440 twips at 300 dots per inch: the text starts 300 device units in and down.
  std::vector<std::string> page1 = rec.Body(1, 300);
  ASSERT_FALSE(page1.empty());
  EXPECT_EQ(page1[0], "line 1  int value_1 = 7;");
  int lineHeight = 0, pages = 0;
  for (const Drawn& d : rec.drawn) {
    if (d.page == 1 && d.x == 300 && d.text == "line 2  int value_2 = 14;") lineHeight = d.y - 300;
    pages = std::max(pages, d.page);
  }
  ASSERT_GT(lineHeight, 0);
  int perPage = (height - 600) / lineHeight;  // lines while another one fits
  EXPECT_EQ(static_cast<int>(page1.size()), perPage);
  EXPECT_EQ(pages, (150 + perPage - 1) / perPage);
  const std::string& next = lines[static_cast<size_t>(perPage)];
  EXPECT_EQ(rec.Body(2, 300).front(), edprint::ExpandForPrint(next.data(), static_cast<uint32_t>(next.size()), 8));

  // Every page: the header centred above the top margin, "[Page N]" centred in the bottom one.
  for (int page = 1; page <= pages; ++page) {
    int headers = 0, footers = 0;
    for (const Drawn& d : rec.drawn) {
      if (d.page != page || d.x == 300) continue;
      int centreOff = 2 * d.x + TextWidth(s, d.text) - width;
      EXPECT_LE(std::abs(centreOff), 1) << d.text;
      if (d.text.rfind("[C:\\src\\print.cpp ", 0) == 0) {
        ++headers;
        EXPECT_EQ(d.y, (300 - lineHeight) / 2);
      } else if (d.text == "[Page " + std::to_string(page) + "]") {
        ++footers;
        EXPECT_EQ(d.y, height - 150 - lineHeight / 2);
      } else {
        ADD_FAILURE() << "unexpected text " << d.text;
      }
    }
    EXPECT_EQ(headers, 1) << page;
    EXPECT_EQ(footers, 1) << page;
  }

  // The pages as the printer wrote them.
  std::string folder = pf::print::LastJobFolder();
  std::string log = ReadText(folder + "/job.log");
  EXPECT_NE(log.find("end " + std::to_string(pages) + " pages"), std::string::npos) << log;
  struct stat st{};
  ASSERT_EQ(stat((folder + "/page-1.png").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 1000);
  std::string shots = Shots();
  std::ifstream from(folder + "/page-1.png", std::ios::binary);
  std::ofstream(shots + "/print-page-1.png", std::ios::binary) << from.rdbuf();
}

TEST(PrintJob, MarginsFollowThePrintersResolution) {
  cEditBuffer buffer;
  FillLines(buffer, {"text"});
  sPageSettings s = InchMargins();
  s.left = 720;
  for (int dpi : {150, 300, 600}) {
    PrintRecorder rec;
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PRINTQUALITY;
    dm.dmPrintQuality = static_cast<short>(dpi);
    HDC dc = CreateDCA(pf::print::DriverName(), pf::print::PrinterName(), nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), dpi);
    EXPECT_EQ(edprint::PrintOnDC(dc, buffer, {}, s, "dpi", nullptr), edprint::kPrintDone);
    DeleteDC(dc);
    bool found = false;
    for (const Drawn& d : rec.drawn)
      if (d.text == "text") {
        found = true;
        EXPECT_EQ(d.x, dpi / 2) << dpi;  // 720 twips: half an inch
        EXPECT_EQ(d.y, dpi) << dpi;      // 1440 twips: an inch
      }
    EXPECT_TRUE(found) << dpi;
  }
}

// Margins that leave no room across the page, or not a line's height down it, start no job and
// draw nothing; margins that leave a line's room print it.
TEST(PrintJob, MarginsWithNoRoomForALineStartNoJob) {
  cEditBuffer buffer;
  FillLines(buffer, {"text"});
  struct Case {
    int32_t left, right, top, bottom;
    edprint::ePrintOutcome outcome;
  } cases[] = {
      {7200, 7200, 720, 720, edprint::kPrintNoRoom},    // 5 + 5 inches across a letter page
      {720, 720, 7920, 7560, edprint::kPrintNoRoom},    // 5.5 + 5.25 inches down it
      {43200, 0, 0, 0, edprint::kPrintNoRoom},          // the largest margin Page Setup takes
      {5040, 5040, 6480, 6480, edprint::kPrintDone},    // 3.5 + 3.5 across, 4.5 + 4.5 down: room left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    sPageSettings s = InchMargins();
    s.left = c.left;
    s.right = c.right;
    s.top = c.top;
    s.bottom = c.bottom;
    PrintRecorder rec;
    HDC dc = CreateDCA(pf::print::DriverName(), pf::print::PrinterName(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(edprint::PrintOnDC(dc, buffer, {}, s, "room", nullptr), c.outcome);
    DeleteDC(dc);
    EXPECT_EQ(rec.drawn.empty(), c.outcome == edprint::kPrintNoRoom);
  }
}

TEST(PrintJob, FormFeedStartsAPageAndLongLinesAreCutAtTheRightMargin) {
  PrintRecorder rec;
  cEditBuffer buffer;
  sPageSettings s = InchMargins();
  std::string longLine(400, 'x');
  longLine += "END";
  FillLines(buffer, {"first", "\fsecond", "\f", "third", longLine});
  HDC dc = PrinterDC();
  int width = GetDeviceCaps(dc, HORZRES);
  EXPECT_EQ(edprint::PrintOnDC(dc, buffer, {}, s, "ff", nullptr), edprint::kPrintDone);
  DeleteDC(dc);
  EXPECT_EQ(rec.Body(1, 300), std::vector<std::string>{"first"});
  EXPECT_EQ(rec.Body(2, 300), std::vector<std::string>{"second"});
  // A line holding only a form feed gives an empty page and prints nothing.
  ASSERT_EQ(rec.Body(3, 300).size(), 2u);
  EXPECT_EQ(rec.Body(3, 300)[0], "third");
  std::string cut = rec.Body(3, 300)[1];
  EXPECT_EQ(cut, std::string(cut.size(), 'x'));
  EXPECT_LE(TextWidth(s, cut), width - 600);
  EXPECT_GT(TextWidth(s, cut + "x"), width - 600);
  EXPECT_NE(ReadText(pf::print::LastJobFolder() + "/job.log").find("end 3 pages"), std::string::npos);
}

TEST(PrintJob, ABlockPrintsTheWholeLinesItSpans) {
  cEditBuffer buffer;
  FillLines(buffer, {"one", "two", "three", "four", "five", "six", "seven", "eight"});
  sPageSettings s = InchMargins();
  struct {
    sEditBlock block;
    std::vector<std::string> lines;
  } cases[] = {
      // From the middle of line 3 to offset 0 of line 7: lines 3 to 6; to offset 5: 3 to 7.
      {{2, 2, 6, 0, kSelectStream}, {"three", "four", "five", "six"}},
      {{2, 2, 6, 5, kSelectStream}, {"three", "four", "five", "six", "seven"}},
      {{1, 0, 2, 0, kSelectLine}, {"two"}},
      {{3, 2, 4, 0, kSelectColumn}, {"four", "five"}},
  };
  for (auto& c : cases) {
    PrintRecorder rec;
    edprint::sPrintRange range;
    range.selection = true;
    range.block = c.block;
    HDC dc = PrinterDC();
    EXPECT_EQ(edprint::PrintOnDC(dc, buffer, range, s, "block", nullptr), edprint::kPrintDone);
    DeleteDC(dc);
    EXPECT_EQ(rec.Body(1, 300), c.lines) << c.block.startLine << "-" << c.block.endLine;
  }
}

TEST(PrintDialog, PrintingBoxNamesThePrinterAndCancelAbandonsTheJob) {
  pf::uidriver::DialogSession session;
  texttest::RecordingPrompts prompts;
  PrintRecorder rec;
  cEditBuffer buffer;
  std::vector<std::string> lines(400, "text");
  FillLines(buffer, lines);
  edprint::PageSettings() = InchMargins();
  std::string boxText;
  bool selectionOffered = true;
  int32_t helpContext = -2;
  pf::uidriver::AnswerDialog("Print", [&](HWND dlg) {
    selectionOffered = IsWindowEnabled(GetDlgItem(dlg, 1057)) != FALSE;  // "S&election"
    // F1 while the dialog is up asks for the print dialog's help.
    if (cCommonDlgHelp* help = cCommonDlgHelp::Active()) helpContext = help->Context();
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, Shots() + "/print-dialog.png"));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  // The application's window stays disabled while the job runs and comes back afterwards.
  HWND frame = CreateWindowA("STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(frame);
  bool frameEnabledDuringJob = true;
  edprint::SetPageObserver([&](HWND box, int pages) {
    ASSERT_NE(box, nullptr);
    if (pages != 1) return;
    frameEnabledDuringJob = IsWindowEnabled(frame) != FALSE;
    char text[128] = {};
    GetDlgItemTextA(box, 160, text, sizeof text);
    boxText = text;
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(box, Shots() + "/printing-box.png"));
    pf::uidriver::ClickItem(box, IDCANCEL);
  });
  EXPECT_FALSE(edprint::PrintBuffer(buffer, nullptr, nullptr));
  EXPECT_FALSE(frameEnabledDuringJob);
  EXPECT_TRUE(IsWindowEnabled(frame));
  DestroyWindow(frame);
  EXPECT_FALSE(selectionOffered);
  EXPECT_EQ(helpContext, 20056);
  EXPECT_EQ(cCommonDlgHelp::Active(), nullptr);
  EXPECT_EQ(boxText, "Sending file to Page Printer");
  EXPECT_NE(ReadText(pf::print::LastJobFolder() + "/job.log").find("aborted after 1 pages"), std::string::npos);
  // Cancel stops at the next page break: page 2 was begun, nothing after it.
  int last = 0;
  for (const Drawn& d : rec.drawn) last = std::max(last, d.page);
  EXPECT_LE(last, 2);
  EXPECT_TRUE(prompts.log.empty());
}

// The program's quit message while the job runs (its main window closed meanwhile) abandons the
// job as Cancel does, and is kept, with its code, for the program's own loop.
TEST(PrintDialog, AQuitWhileTheJobRunsAbandonsItAndIsKeptForTheProgramsLoop) {
  pf::uidriver::DialogSession session;
  texttest::RecordingPrompts prompts;
  PrintRecorder rec;
  cEditBuffer buffer;
  std::vector<std::string> lines(400, "text");
  FillLines(buffer, lines);
  edprint::PageSettings() = InchMargins();
  pf::uidriver::AnswerDialog("Print", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDOK); });
  HWND frame = CreateWindowA("STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(frame);
  edprint::SetPageObserver([&](HWND, int pages) {
    if (pages == 1) PostQuitMessage(6);
  });
  EXPECT_FALSE(edprint::PrintBuffer(buffer, nullptr, nullptr));
  MSG quit{};
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 6u);
  EXPECT_TRUE(IsWindowEnabled(frame));
  DestroyWindow(frame);
  EXPECT_NE(ReadText(pf::print::LastJobFolder() + "/job.log").find("aborted after 1 pages"), std::string::npos);
  int last = 0;
  for (const Drawn& d : rec.drawn) last = std::max(last, d.page);
  EXPECT_LE(last, 2);
  EXPECT_TRUE(prompts.log.empty());
}

TEST(PrintDialog, SelectionChosenInTheDialogPrintsTheBlockAndCancelPrintsNothing) {
  pf::uidriver::DialogSession session;
  texttest::RecordingPrompts prompts;
  cEditBuffer buffer;
  FillLines(buffer, {"one", "two", "three", "four"});
  edprint::PageSettings() = InchMargins();
  sEditBlock block{1, 1, 3, 0, kSelectStream};
  {
    PrintRecorder rec;
    std::string boxText;
    pf::uidriver::AnswerDialog("Print", [&](HWND dlg) {
      pf::uidriver::ClickItem(dlg, 1057);
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    edprint::SetPageObserver([&](HWND box, int) {
      char text[128] = {};
      GetDlgItemTextA(box, 160, text, sizeof text);
      boxText = text;
    });
    EXPECT_TRUE(edprint::PrintBuffer(buffer, &block, nullptr));
    EXPECT_EQ(boxText, "Sending selected text to Page Printer");
    EXPECT_EQ(rec.Body(1, 300), (std::vector<std::string>{"two", "three"}));
  }
  {
    PrintRecorder rec;
    pf::uidriver::AnswerDialog("Print", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
    EXPECT_FALSE(edprint::PrintBuffer(buffer, &block, nullptr));
    EXPECT_TRUE(rec.drawn.empty());
  }
  EXPECT_TRUE(prompts.log.empty());
}

TEST(PrintSettings, TheOptionsFileKeepsTemplatesAndMarginsAndTemplatesAreCutAt127) {
  pftest::TempDir dir;
  sPageSettings& s = edprint::PageSettings();
  sPageSettings saved = s;
  edprint::SetTemplate(s.header, "Listing %f");
  edprint::SetTemplate(s.footer, std::string(200, 'f'));
  EXPECT_EQ(std::string(s.footer).size(), 127u);
  s.left = 1440;
  s.right = 360;
  s.top = 0;
  s.bottom = 2880;
  edprint::SavePageSettings(dir.win("opts.ini"));
  s = sPageSettings{};
  EXPECT_STREQ(s.header, "[%f %d]");
  EXPECT_STREQ(s.footer, "[Page %p]");
  EXPECT_EQ(s.top, 720);
  edprint::LoadPageSettings(dir.win("opts.ini"));
  EXPECT_STREQ(s.header, "Listing %f");
  EXPECT_EQ(std::string(s.footer), std::string(127, 'f'));
  EXPECT_EQ(s.left, 1440);
  EXPECT_EQ(s.right, 360);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.bottom, 2880);
  std::string ini = ReadText(dir.host("opts.ini"));
  EXPECT_NE(ini.find("PageMargBottom=2880"), std::string::npos) << ini;
  s = saved;
}

class StampView final : public iEditPaneView {
 public:
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

TEST(PrintStamp, TypesTheDateAndTimeAtTheCursorAsOneUndoableInsertion) {
  texttest::RecordingPrompts prompts;
  HWND frame = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  {
    cEditBuffer buffer;
    FillLines(buffer, {"ab", "cd"});
    // A named buffer: an untitled one would take the next "Unnamed" number from the pane scripts.
    buffer.SetPath("C:\\stamp.txt");
    StampView view;
    cEditPane pane(&view, &buffer, frame);
    pane.MoveCursorTo(0, 1);
    std::string before = edprint::DateTimeText();
    ASSERT_TRUE(edprint::StampPane(&pane));
    std::string after = edprint::DateTimeText();
    std::string line = buffer.Lines().First()->Text();
    EXPECT_TRUE(line == "a" + before + "b" || line == "a" + after + "b") << line;
    EXPECT_EQ(pane.State().cursorCol, line.size() - 1);
    pane.Undo();
    EXPECT_EQ(buffer.Lines().First()->Text(), "ab");
    // A marked block is replaced (typing replaces the selection).
    pane.MarkBlock(kSelectStream, 1, 0, 1, 2);
    ASSERT_TRUE(edprint::StampPane(&pane));
    std::string second = buffer.Lines().First()->next->Text();
    EXPECT_TRUE(second == before || second == after) << second;
    buffer.SetFlag(kBufReadOnly, true);
    EXPECT_FALSE(edprint::StampPane(&pane));
    EXPECT_EQ(prompts.log, std::vector<std::string>{"beep"});
  }
  DestroyWindow(frame);
}

}  // namespace printtest
