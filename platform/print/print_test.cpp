// The layer's printer: device caps, a printed document as PNG pages, the abort procedure, the
// device blocks of the print dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

// Drives the printer through the public GDI and spooler calls and checks what lands on disk. Each
// test makes its own DC, mostly from a block built by Mode, and the job tests find their output
// through LastJobFolder, then read job.log and the page files with ReadFile. A file that cannot be
// opened reads as an empty string, so the checks on its content fail. The abort test steers its
// callback through the two globals g_calls and g_stopAt.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

DEVMODEA Mode(int dpi, int paper = DMPAPER_LETTER, int orientation = DMORIENT_PORTRAIT) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  // Only these three fields are marked as set, so copies and the rest keep the printer's defaults.
  dm.dmFields = DM_PRINTQUALITY | DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPrintQuality = static_cast<short>(dpi);
  dm.dmPaperSize = static_cast<short>(paper);
  dm.dmOrientation = static_cast<short>(orientation);
  return dm;
}

TEST(Printer, DeviceCaps) {
  HDC ic = CreateICA("pfprint", "Page Printer", "PNG:", nullptr);
  ASSERT_NE(ic, nullptr);
  // Letter is 8.5 by 11 inches: 2550 by 3300 pixels at 300 dpi. A quarter inch (75) on each side
  // leaves 2400 by 3150, which is 203.2 by 266.7 mm, rounded to 203 and 267.
  struct Cap {
    int index, value;
  } letter300[] = {{TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 300},    {LOGPIXELSY, 300},   {PHYSICALWIDTH, 2550},
                   {PHYSICALHEIGHT, 3300},       {PHYSICALOFFSETX, 75}, {PHYSICALOFFSETY, 75}, {HORZRES, 2400},
                   {VERTRES, 3150},              {HORZSIZE, 203},       {VERTSIZE, 267}};
  for (const Cap& c : letter300) EXPECT_EQ(GetDeviceCaps(ic, c.index), c.value) << c.index;
  EXPECT_TRUE(GetDeviceCaps(ic, RASTERCAPS) & RC_STRETCHDIB);
  DOCINFOA di{sizeof di, "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocA(ic, &di), SP_ERROR);  // an information context prints nothing
  EXPECT_TRUE(DeleteDC(ic));

  // A4 is 210 by 297 mm; landscape puts the long side across: 297 / 25.4 * 100 = 1169.3 and 210 /
  // 25.4 * 100 = 826.8.
  DEVMODEA a4 = Mode(100, DMPAPER_A4, DMORIENT_LANDSCAPE);
  HDC dc = CreateDCA(nullptr, "page printer", nullptr, &a4);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1169);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 827);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1169 - 50);
  DeleteDC(dc);

  // The display keeps its own caps; other printers are unknown.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(screen);
  EXPECT_EQ(CreateDCA("winspool", "Other Printer", nullptr, nullptr), nullptr);
  DEVMODEA shortMode{};
  // Ten bytes cannot hold a mode, so no DC is made.
  shortMode.dmSize = 10;
  EXPECT_EQ(CreateDCA("pfprint", nullptr, nullptr, &shortMode), nullptr);
}

TEST(Printer, TwoPageDocumentAsPngPages) {
  DEVMODEA dm = Mode(100);
  HDC dc = CreateDCA("pfprint", "Page Printer", nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  // The name carries a path step, slashes and characters unfit for file names, to show that none
  // of them reaches the folder.
  DOCINFOA di{sizeof di, "../Report: March/April <draft>", nullptr, nullptr, 0};
  int job = StartDocA(dc, &di);
  ASSERT_GT(job, 0);
  std::string folder = pf::print::LastJobFolder();
  EXPECT_EQ(folder, pftest::LayerHome() + "/printed/" + std::to_string(job) + "-Report_March_April_draft");

  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  // 14 points at 100 dpi are 19 pixels; the minus sign asks for character height instead of cell
  // height.
  HFONT font = CreateFontA(-MulDiv(14, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                           FIXED_PITCH | FF_MODERN, "Courier New");
  HGDIOBJ oldFont = SelectObject(dc, font);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    SelectObject(dc, font);
    std::string title = "Page " + std::to_string(page) + " of the printed report";
    TextOutA(dc, 0, 0, title.c_str(), static_cast<int>(title.size()));
    if (page == 1) {
      RECT r{100, 200, 400, 350};
      FillRect(dc, &r, blue);
      Ellipse(dc, 450, 200, 700, 450);
    } else {
      for (int i = 0; i < 10; ++i) {
        MoveToEx(dc, 0, 200 + i * 40, nullptr);
        LineTo(dc, GetDeviceCaps(dc, HORZRES) - 1, 200 + i * 40);
      }
      TextOutA(dc, 0, 700, "The end.", 8);
    }
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  // A font still selected into a DC must not be deleted, so the old one goes back first.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteObject(blue);
  DeleteDC(dc);

  for (int page = 1; page <= 2; ++page) {
    std::string bytes = ReadFile(folder + "/page-" + std::to_string(page) + ".png");
    ASSERT_FALSE(bytes.empty());
    // Unpacked, the page is 1100 rows of 1 + 850 * 3 bytes, about 2.8 million.
    EXPECT_LT(bytes.size(), 200000u);  // mostly white paper takes little room
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), w, h, px));
    EXPECT_EQ(w, 850);
    EXPECT_EQ(h, 1100);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);  // the margin is paper
    // Device point (x, y) is (x + 25, y + 25) on the sheet.
    uint32_t inside = px[static_cast<size_t>(25 + 250) * w + 25 + 200] & 0xFFFFFF;
    // Point (200, 250) lies in the blue rectangle of page 1. On page 2 it falls between the lines
    // at 240 and 280, so blue there would mean the sheet was not cleared.
    EXPECT_EQ(inside, page == 1 ? 0x0000FFu : 0xFFFFFFu);
    if (getenv("PF_KEEP_PNG")) {
      std::ofstream(std::string(getenv("PF_KEEP_PNG")) + "-" + std::to_string(page) + ".png", std::ios::binary) << bytes;
    }
  }
  std::string log = ReadFile(folder + "/job.log");
  // Unlike the folder, the log keeps the name as given.
  EXPECT_NE(log.find("job " + std::to_string(job) + " \"../Report: March/April <draft>\" 850x1100 100dpi"), std::string::npos) << log;
  EXPECT_NE(log.find("page 2 850x1100\nend 2 pages\n"), std::string::npos) << log;
}

// An ABORTPROC gets no user data, so the count and the stopping call live in globals.
int g_calls = 0;
int g_stopAt = 0;
BOOL CALLBACK CountingAbort(HDC, int code) {
  EXPECT_EQ(code, 0);
  // Counting starts at 1, so a g_stopAt of 0 never stops.
  return ++g_calls != g_stopAt;
}

TEST(Printer, AbortProcedureAndAbortDoc) {
  DEVMODEA dm = Mode(72);
  HDC dc = CreateDCA("pfprint", nullptr, nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  // Out of order.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  g_calls = 0;
  g_stopAt = 0;
  EXPECT_EQ(SetAbortProc(dc, CountingAbort), 1);
  DOCINFOA di{sizeof di, "counted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // Six for this job: StartDocA, StartPage, EndPage, and three while the 792 rows are encoded.
  int perPage = g_calls;
  EXPECT_GE(perPage, 3);  // at the start of the job, at the start and the end of the page
  // The procedure says stop while the second page is written: the job ends there.
  g_stopAt = g_calls + 2;
  // This is call g_stopAt - 1 and passes; the refusal comes with EndPage's first question, before
  // any encoding.
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  std::string folder = pf::print::LastJobFolder();
  std::string log = ReadFile(folder + "/job.log");
  EXPECT_NE(log.find("aborted after 1 pages"), std::string::npos) << log;
  EXPECT_FALSE(std::ifstream(folder + "/page-2.png").good());

  // AbortDoc by the program, and a DC deleted in the middle of a job.
  SetAbortProc(dc, nullptr);
  // The same DC takes a new job after an abort, with its page count back at 0.
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(AbortDoc(dc), 1);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_NE(ReadFile(pf::print::LastJobFolder() + "/job.log").find("aborted after 0 pages"), std::string::npos);
  ASSERT_GT(StartDocA(dc, &di), 0);
  std::string last = pf::print::LastJobFolder();
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_NE(ReadFile(last + "/job.log").find("aborted after 0 pages"), std::string::npos);
  // The deleted DC is gone from the job map, so the handle is refused.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
}

TEST(Printer, EscapesAndOldStyleJob) {
  DEVMODEA dm = Mode(72);
  HDC dc = CreateDCA("pfprint", nullptr, nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  int code = GETPHYSPAGESIZE;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
  code = 4242;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
  POINT p{};
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &p), 1);
  // 8.5 and 11 inches at 72 dpi; the quarter-inch offset below is 18.
  EXPECT_EQ(p.x, 612);
  EXPECT_EQ(p.y, 792);
  EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &p), 1);
  EXPECT_EQ(p.x, 18);
  // The length 5 exceeds the text, and the name ends at its null. This also starts the first page.
  EXPECT_GT(Escape(dc, STARTDOC, 5, "old", nullptr), 0);
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  std::string log = ReadFile(pf::print::LastJobFolder() + "/job.log");
  // NEWFRAME wrote the first page and opened the second, which ENDDOC finished.
  EXPECT_NE(log.find("end 2 pages"), std::string::npos) << log;
  DeleteDC(dc);
}

TEST(Printer, DialogBlocksAndPrinterList) {
  // A global memory handle: it must be locked before use, and is freed here by the caller.
  HGLOBAL hdm = pf::print::DefaultDevMode();
  ASSERT_NE(hdm, nullptr);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(hdm));
  EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Page Printer");
  EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(dm->dmPrintQuality, 300);
  // The block the dialog hands back makes the DC it describes.
  dm->dmPrintQuality = 150;
  HDC dc = CreateDCA(nullptr, reinterpret_cast<const char*>(dm->dmDeviceName), nullptr, dm);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
  DeleteDC(dc);
  GlobalUnlock(hdm);
  GlobalFree(hdm);

  HGLOBAL hdn = pf::print::DefaultDevNames();
  ASSERT_NE(hdn, nullptr);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(hdn));
  const char* base = reinterpret_cast<const char*>(dn);
  EXPECT_STREQ(base + dn->wDriverOffset, "pfprint");
  EXPECT_STREQ(base + dn->wDeviceOffset, "Page Printer");
  EXPECT_STREQ(base + dn->wOutputOffset, "PNG:");
  EXPECT_EQ(dn->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(hdn);
  GlobalFree(hdn);

  EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, const_cast<LPSTR>("Page Printer"), nullptr, nullptr, 0),
            static_cast<LONG>(sizeof(DEVMODEA)));
  DEVMODEA in = Mode(600), out{};
  EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmPrintQuality, 600);
  EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, const_cast<LPSTR>("Nobody"), &out, nullptr, DM_OUT_BUFFER), -1);

  DWORD needed = 0, count = 0;
  // The first call has no buffer and only reports the size; the second fills it.
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_4A*>(buf.data())->pPrinterName, "Page Printer");

  char device[128];
  // The old win.ini form of the default printer: device, driver, port.
  GetProfileStringA("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Page Printer,pfprint,PNG:");
  char name[64];
  DWORD size = sizeof name;
  EXPECT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, "Page Printer");
}

}  // namespace
