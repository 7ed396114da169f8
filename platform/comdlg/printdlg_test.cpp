// The print and page set-up dialogs: device blocks, page ranges, and a device context that prints.

#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"

namespace {

using namespace pf::uidriver;

// Drives PrintDlgA and PageSetupDlgA as a program would and checks what they leave in the caller's
// structure. Where a dialog appears, the test first registers callbacks with AnswerDialog, because
// the call is modal and returns only once a callback has pressed OK. The results are then read
// from the device blocks, which are the caller's to free, and from the device context.
// HostFileExists looks for the pages of a finished job on disk by opening them.
bool HostFileExists(const std::string& path) { return std::ifstream(path).good(); }

TEST(PrintDialog, ReturnDefaultNeedsEmptyBlocks) {
  PRINTDLGA pd{};
  pd.lStructSize = PRINTDLG_SIZE_32;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
  ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
  ASSERT_TRUE(pd.hDevMode && pd.hDevNames && pd.hDC);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  // wDeviceOffset counts characters from the start of the DEVNAMES block, so the name is found by
  // adding it to a char pointer.
  EXPECT_STREQ(reinterpret_cast<char*>(dn) + dn->wDeviceOffset, pf::print::PrinterName());
  GlobalUnlock(pd.hDevNames);
  EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), 0);
  DeleteDC(pd.hDC);
  // Asking again with the blocks still set is the program's error.
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
}

TEST(PrintDialog, PageRangeIsCheckedAndTheDcPrintsTwoPages) {
  DialogSession session;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_USEDEVMODECOPIES;
  pd.nMinPage = 1;
  pd.nMaxPage = 5;
  pd.nFromPage = 1;
  pd.nToPage = 5;
  std::string refused;
  AnswerMessageBox("Print", "", [&](const std::string&, const std::string& text, UINT) {
    refused = text;
    return IDOK;
  });
  AnswerDialog("Print", [&](HWND dlg) {
    ClickItem(dlg, rad3);
    SetDlgItemTextA(dlg, edt1, "2");
    SetDlgItemTextA(dlg, edt2, "9");  // past the last page: refused
    ClickItem(dlg, IDOK);
    // The refused OK leaves the dialog open, so the same callback can correct the last page to 3
    // and press OK again.
    ASSERT_TRUE(IsWindow(dlg));
    SetDlgItemTextA(dlg, edt2, "3");
    SetDlgItemTextA(dlg, edt3, "2");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
  EXPECT_NE(refused.find("between 1 and 5"), std::string::npos);
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 2);
  EXPECT_EQ(pd.nToPage, 3);
  // With PD_USEDEVMODECOPIES the 2 typed into edt3 ends up in dmCopies, and nCopies stays 1.
  EXPECT_EQ(pd.nCopies, 1);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmCopies, 2);
  GlobalUnlock(pd.hDevMode);
  ASSERT_TRUE(pd.hDC);

  DOCINFOA di{};
  di.cbSize = sizeof di;
  di.lpszDocName = "two pages";
  ASSERT_GT(StartDocA(pd.hDC, &di), 0);
  // The range includes both ends, so 2 to 3 prints two pages. The files are numbered by their
  // place in the job: the sheet reading "Page 2" is page-1.png.
  for (int page = pd.nFromPage; page <= pd.nToPage; ++page) {
    ASSERT_GT(StartPage(pd.hDC), 0);
    std::string text = "Page " + std::to_string(page);
    TextOutA(pd.hDC, 100, 100, text.c_str(), static_cast<int>(text.size()));
    Rectangle(pd.hDC, 100, 200, 600, 500);
    ASSERT_GT(EndPage(pd.hDC), 0);
  }
  ASSERT_GT(EndDoc(pd.hDC), 0);
  std::string folder = pf::print::LastJobFolder();
  EXPECT_TRUE(HostFileExists(folder + "/page-1.png"));
  EXPECT_TRUE(HostFileExists(folder + "/page-2.png"));
  EXPECT_FALSE(HostFileExists(folder + "/page-3.png"));
  DeleteDC(pd.hDC);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
}

TEST(PrintDialog, SetupChangesOrientationInTheDeviceMode) {
  DialogSession session;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_PRINTSETUP;
  AnswerDialog("Print Setup", [&](HWND dlg) {
    ClickItem(dlg, rad2);
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(PrintDlgA(&pd));
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
}

TEST(PageSetupDialog, MarginsInThousandthsOfInches) {
  DialogSession session;
  PAGESETUPDLGA psd{};
  psd.lStructSize = sizeof psd;
  psd.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
  // The unit is a thousandth of an inch: the left margin of 750 appears in the dialog as 0.75, and
  // the 1.5 typed over it comes back as 1500 while the top keeps its 1000.
  psd.rtMargin = RECT{750, 1000, 750, 1000};
  std::string left;
  AnswerDialog("Page Setup", [&](HWND dlg) {
    char buf[32] = {};
    GetDlgItemTextA(dlg, edt4, buf, sizeof buf);
    left = buf;
    SetDlgItemTextA(dlg, edt4, "1.5");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(PageSetupDlgA(&psd)) << CommDlgExtendedError();
  EXPECT_EQ(left, "0.75");
  EXPECT_EQ(psd.rtMargin.left, 1500);
  EXPECT_EQ(psd.rtMargin.top, 1000);
  EXPECT_EQ(psd.ptPaperSize.x, 8500);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

}  // namespace
