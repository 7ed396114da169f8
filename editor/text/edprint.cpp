// Printing a buffer: page settings, headers and footers (see edprint.h).
#include "edprint.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comdlgf1.h"
#include "datetime.h"
#include "edbuffer.h"
#include "editprompt.h"
#include "edpane.h"
#include "optman.h"
#include "pf/module.h"
#include "pf/print.h"
#include "quillids.h"

namespace edprint_local {

constexpr const char* kSection = "Text Editor";
constexpr int kPrintingText = 160;
// The widest a line gets after its tabs are expanded; ExpandForPrint drops what lies beyond.
constexpr int kLineColumns = 1023;
constexpr UINT kHelpPrint = 20056;

// Shared by loading, saving, the option manager and the print job. RegisterPageOptions hands out
// the addresses of its fields, so it must stay in place while the program runs.
sPageSettings g_settings;
// Called after each finished page with the "Printing" box (null when there is none) and the number
// of pages done.
std::function<void(HWND, int)> g_observer;
std::function<void(int, int, int, const std::string&)> g_recorder;

// Draws a text at a place of the current page (and tells the recorder).
void DrawText_(HDC dc, int page, int x, int y, const char* text, int n) {
  TextOutA(dc, x, y, text, n);
  if (g_recorder) g_recorder(page, x, y, std::string(text, static_cast<size_t>(n)));
}

// The application's modal state around the print dialog and the job: the owner window is
// disabled while it lasts.
class cModalGuard {
 public:
  // Without the interface the guard still disables and enables the owner window.
  cModalGuard() : m_modal(static_cast<iModalState*>(GetAppInterface(kIidModalState))) {}
  ~cModalGuard() {
    // Ends a state still open on an early return, such as when the print dialog was cancelled.
    if (m_count > 0) Leave();
    if (m_modal) m_modal->Release();
  }
  cModalGuard(const cModalGuard&) = delete;
  cModalGuard& operator=(const cModalGuard&) = delete;
  void Enter(HWND owner) {
    m_owner = owner;
    ++m_count;
    if (m_owner) EnableWindow(m_owner, FALSE);
    if (m_modal) m_modal->BeginModal();
  }
  void Leave() {
    // A Leave without an open Enter does nothing, so PrintBuffer can leave early and the
    // destructor does not end the state twice.
    if (m_count == 0) return;
    --m_count;
    if (m_owner) {
      // Enabled before SetFocus, because a disabled window cannot take the focus.
      EnableWindow(m_owner, TRUE);
      SetFocus(m_owner);
    }
    if (m_modal) m_modal->EndModal();
  }

 private:
  iModalState* m_modal;
  uint32_t m_count = 0;
  HWND m_owner = nullptr;
};

// The state of the one job that may run.
struct sJob {
  HDC dc = nullptr;
  cEditBuffer* buffer = nullptr;
  const sPageSettings* settings = nullptr;
  // Changed by the box's procedure or AbortProc while the print loop runs, hence volatile. Null
  // means the job cannot be cancelled.
  const volatile bool* cancelled = nullptr;
  HFONT font = nullptr;
  std::string fullName;
  std::string dateTime;
  int pageWidth = 0, pageHeight = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  int lineHeight = 0;
  int headerY = 0, footerY = 0;
  int page = 1;
  int lineOffset = 0;
  int pageStatus = 0;
  int pagesDone = 0;
  HWND box = nullptr;

  bool Cancelled() const { return cancelled && *cancelled; }

  void TitleLine(int y, const char* templ) {
    if (Cancelled() || !templ[0]) return;
    std::string text = edprint::ExpandTemplate(templ, fullName, dateTime, page);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // Centred over the printable width: a text 600 wide on a page of 2400 starts at 900. A text
    // wider than the page starts at 0 and runs off on the right.
    int x = (pageWidth - size.cx) / 2;
    DrawText_(dc, page, std::max(x, 0), y, text.c_str(), static_cast<int>(text.size()));
  }

  void PageBreak() {
    if (Cancelled()) return;
    // The footer is drawn before the page number goes up, so %p still gives the page being ended;
    // the header further down gets the new number.
    TitleLine(footerY, settings->footer);
    ++page;
    lineOffset = 0;
    EndPage(dc);
    ++pagesDone;
    if (g_observer) g_observer(box, pagesDone);
    pageStatus = StartPage(dc);
    if (pageStatus >= 0 && !Cancelled()) {
      // The font must be in the device context before the header, as TitleLine measures and draws
      // with whatever font is selected.
      SelectObject(dc, font);
      TitleLine(headerY, settings->header);
    }
  }

  void PrintLine(const sLineRec* line) {
    if (Cancelled()) return;
    std::string text = edprint::ExpandForPrint(line->text, line->used, buffer->TabSize());
    if (!text.empty()) {
      size_t ff = text.find('\f');
      if (ff != std::string::npos) {
        // The break comes before the line's whole text, wherever in the line the form feed stands.
        // A line of just a form feed draws nothing on the new page.
        PageBreak();
        if (pageStatus < 0 || Cancelled()) return;
        text.erase(ff, 1);
        if (text.empty()) return;
      }
    }
    // Full-width comparison: 16-bit values would wrap for wide lines on fine printers and let
    // the text run past the margin.
    int room = pageWidth - (left + right);
    // The longest start of the text that fits; widths grow with the length, so the search
    // halves the range instead of measuring every shorter start.
    auto fits = [&](int n) {
      SIZE size{};
      GetTextExtentPoint32A(dc, text.c_str(), n, &size);
      return size.cx <= room;
    };
    int count = static_cast<int>(text.size());
    if (count > 0 && !fits(count)) {
      int lo = 0, hi = count - 1;  // an empty start always "fits": it draws nothing
      while (lo < hi) {
        // Rounds up so that the range shrinks each time: with lo 3 and hi 4, mid is 4. Rounded
        // down it would be 3, and a fit would leave lo at 3 for good.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
      }
      count = lo;
    }
    // What does not fit in the width is cut off; it does not go on to a next line.
    if (count > 0) DrawText_(dc, page, left, top + lineOffset, text.c_str(), count);
  }

  // Moves down a line; a page break when the next line would not fit.
  bool NextLine() {
    lineOffset += lineHeight;
    // With a page of 3000, margins of 600 together and lines of 100, offset 2300 still has room
    // (2400 against 2400), while 2400 would need 2500 and breaks: 24 lines a page.
    if (pageHeight - (top + bottom) < lineOffset + lineHeight) {
      PageBreak();
      if (pageStatus < 0 || Cancelled()) return false;
    }
    return true;
  }
};

// Both handles are owned here and given to each print dialog, so the next one opens with the
// printer chosen last. They are null until a dialog has filled them.
HGLOBAL g_devMode = nullptr;
HGLOBAL g_devNames = nullptr;

// The print dialogs' blocks become the chosen printer's.
void KeepBlocks(PRINTDLGA& pd) {
  // The old block is freed just when the dialog gave back another handle; with the same handle it
  // is the block still in use.
  if (pd.hDevMode != g_devMode && g_devMode) GlobalFree(g_devMode);
  if (pd.hDevNames != g_devNames && g_devNames) GlobalFree(g_devNames);
  g_devMode = pd.hDevMode;
  g_devNames = pd.hDevNames;
}

// The logical font of a description for a device context.
LOGFONTA LogFontFor(const cFontDesc& desc, HDC dc) {
  LOGFONTA lf{};
  // A negative height asks GDI for the character height without internal leading. 8 points at 600
  // dots per inch give 8 * 600 / 72, rounded to 67, so -67.
  lf.lfHeight = -MulDiv(desc.GetSize(), GetDeviceCaps(dc, LOGPIXELSY), 72);
  // Bit 1 is bold, 2 italic and 4 underline; FontFromLogFont packs them the same way and must be
  // kept in step.
  int32_t style = desc.GetStyle();
  lf.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 2) ? 1 : 0;
  lf.lfUnderline = (style & 4) ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  cStr face;
  desc.GetFace(face);
  lstrcpynA(lf.lfFaceName, face.GetText(), LF_FACESIZE);
  return lf;
}

// A complete custom font stays; anything else becomes "Courier New", 8 points.
void EnsurePrinterFont(sPageSettings& s) {
  cStr face;
  s.font.GetFace(face);
  // The replacement is written into the settings passed in, so after PrintBuffer it stays in the
  // shared ones for later jobs.
  if (s.font.GetKind() == cFontDesc::kNamed && face.GetText()[0] && s.font.GetSize() > 0) return;
  s.font.Set(cFontDesc::kNamed, "Courier New", 8, 0, 1);
}

std::string FileNameOf(const std::string& path) {
  // The colon counts as a separator too: "C:notes.txt" gives "notes.txt".
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TextOf(HWND dlg, int id) {
  char text[64] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The "Printing" box.
struct sPrintingBox {
  volatile bool cancelled = false;
  bool selection = false;
  std::string printer;
  HBRUSH brush = nullptr;
  HWND hwnd = nullptr;
};
// Set while a job started by PrintBuffer runs, null otherwise. GDI passes an abort procedure no
// pointer of the caller's, so AbortProc finds the box through this.
sPrintingBox* g_box = nullptr;

void CentreOnDesktop(HWND window) {
  RECT desk{}, rect{};
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(window, &rect);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  SetWindowPos(window, nullptr, (desk.right - desk.left - w) / 2, (desk.bottom - desk.top - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PrintingProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages that come before WM_INITDIALOG, which stores the pointer; the cases below
  // check for that.
  auto* box = reinterpret_cast<sPrintingBox*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      box = reinterpret_cast<sPrintingBox*>(lp);
      box->brush = CreateSolidBrush(RGB(192, 192, 192));
      CentreOnDesktop(dlg);
      char text[300];
      std::snprintf(text, sizeof text, "Sending %s to %s", box->selection ? "selected text" : "file",
                    box->printer.empty() ? "Printer" : box->printer.c_str());
      SetDlgItemTextA(dlg, kPrintingText, text);
      return TRUE;
    }
    case WM_COMMAND:
      // Cancel just sets the flag, which the print loop asks between its steps. The window stays
      // until PrintBuffer destroys it.
      if (box && LOWORD(wp) == IDCANCEL) box->cancelled = true;
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      if (!box) return FALSE;
      SetBkColor(reinterpret_cast<HDC>(wp), RGB(192, 192, 192));
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
      // The dialog and its texts are painted with this brush. It has the same grey as the text
      // background set above, so no patches show behind the letters.
      return reinterpret_cast<INT_PTR>(box->brush);
    case WM_DESTROY:
      if (box && box->brush) {
        DeleteObject(box->brush);
        box->brush = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The print dialog opens over the middle of the desktop, a third of the way up, with its F1 help.
UINT_PTR CALLBACK PrintDialogHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return 0;
  if (cCommonDlgHelp* help = cCommonDlgHelp::Active()) help->Install(dlg);
  RECT desk{}, r{};
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(dlg, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // On a desktop 1080 high, a dialog of 480 would be centred at 300; 66 percent of that puts its
  // top at 198.
  MoveWindow(dlg, desk.right / 2 - w / 2, ((desk.bottom / 2 - h / 2) * 66) / 100, w, h, TRUE);
  return TRUE;
}

// Lets the "Printing" box and the application's windows work while the job runs. The program's
// quit message (its main window closed meanwhile) ends the job as Cancel does and is put back for
// the program's own loop.
BOOL CALLBACK AbortProc(HDC, int) {
  MSG msg;
  while (!(g_box && g_box->cancelled) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (g_box) g_box->cancelled = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Leaves the loop at once: without a box no flag is set, and PeekMessageA would hand over
      // the quit message just posted again and again.
      break;
    }
    // The box is modeless, so its keys, such as Escape for Cancel, work just because its messages
    // go through IsDialogMessageA first.
    if (g_box && g_box->hwnd && IsDialogMessageA(g_box->hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // GDI is told to go on even after Cancel. The job ends through the flag, which PrintOnDC sees
  // and answers with AbortDoc.
  return TRUE;
}

// The device and its names from the print dialog's DEVNAMES block.
std::string DeviceName(HGLOBAL names) {
  if (!names) return {};
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
  if (!dn) return {};
  // The offset counts characters from the start of the block. The name is copied into the string
  // while the block is still locked.
  std::string device = reinterpret_cast<const char*>(dn) + dn->wDeviceOffset;
  GlobalUnlock(names);
  return device;
}

}  // namespace edprint_local

namespace edprint {

using namespace edprint_local;

sPageSettings& PageSettings() { return edprint_local::g_settings; }

void SetTemplate(char (&field)[128], const std::string& text) {
  // At most 127 bytes are copied over the zeros, so the field keeps its terminator whatever the
  // length of the text.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), sizeof field - 1));
}

void LoadPageSettings(const std::string& iniPath) {
  if (iniPath.empty()) return;
  const char* ini = iniPath.c_str();
  sPageSettings& s = edprint_local::g_settings;
  // Read into a buffer of its own, since the field itself is passed as the default: a key missing
  // from the file leaves the setting as it is.
  char text[128];
  GetPrivateProfileStringA(kSection, "PageHeader", s.header, text, sizeof text, ini);
  SetTemplate(s.header, text);
  GetPrivateProfileStringA(kSection, "PageFooter", s.footer, text, sizeof text, ini);
  SetTemplate(s.footer, text);
  s.left = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "PageMargLeft", s.left, ini));
  s.right = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "PageMargRight", s.right, ini));
  s.top = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "PageMargTop", s.top, ini));
  s.bottom = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "PageMargBottom", s.bottom, ini));
}

void SavePageSettings(const std::string& iniPath) {
  if (iniPath.empty()) return;
  const char* ini = iniPath.c_str();
  const sPageSettings& s = edprint_local::g_settings;
  WritePrivateProfileStringA(kSection, "PageHeader", s.header, ini);
  WritePrivateProfileStringA(kSection, "PageFooter", s.footer, ini);
  // Margins are stored in 1/1440 inch, the unit PrintOnDC converts to device pixels.
  WritePrivateProfileStringA(kSection, "PageMargLeft", std::to_string(s.left).c_str(), ini);
  WritePrivateProfileStringA(kSection, "PageMargRight", std::to_string(s.right).c_str(), ini);
  WritePrivateProfileStringA(kSection, "PageMargTop", std::to_string(s.top).c_str(), ini);
  WritePrivateProfileStringA(kSection, "PageMargBottom", std::to_string(s.bottom).c_str(), ini);
}

void RegisterPageOptions(iOptionManager* options) {
  if (!options) return;
  // Section 11 ("Text Editor"): "PageHeader", "PageFooter", "PageMargLeft", "PageMargRight",
  // "PageMargTop", "PageMargBottom", "PageFontFace".
  constexpr uint16_t kSectionId = 11;
  sPageSettings& s = edprint_local::g_settings;
  options->RegisterTextOption(OptionId(kSectionId, 1511), s.header, static_cast<int32_t>(sizeof s.header));
  options->RegisterTextOption(OptionId(kSectionId, 1512), s.footer, static_cast<int32_t>(sizeof s.footer));
  options->RegisterIntOption(OptionId(kSectionId, 1513), &s.left);
  options->RegisterIntOption(OptionId(kSectionId, 1514), &s.right);
  options->RegisterIntOption(OptionId(kSectionId, 1515), &s.top);
  options->RegisterIntOption(OptionId(kSectionId, 1516), &s.bottom);
  options->RegisterFontOption(OptionId(kSectionId, 1517), &s.font);
}

std::string ExpandTemplate(const char* templ, const std::string& fullName, const std::string& dateTime, int page) {
  std::string out;
  // %f gives the name, %d the date and time, %p the page, in either case. Another code, %% among
  // them, prints nothing, and a single % at the end is dropped. One code may add a long name past
  // the limit, so the result is cut to 255 afterwards.
  for (const char* p = templ; *p && out.size() < 255; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    char code = p[1];
    if (!code) break;
    ++p;
    if (code == 'f' || code == 'F') out += fullName;
    else if (code == 'd' || code == 'D') out += dateTime;
    else if (code == 'p' || code == 'P') out += std::to_string(page);
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

std::string DateTimeText() {
  cDateTime now;
  now.SetNow();
  cStr date, time;
  now.GetDateText(&date);
  now.GetTimeText(&time);
  return std::string(date.GetText()) + " " + time.GetText();
}

std::string ExpandForPrint(const char* text, uint32_t n, uint32_t tabSize) {
  // Keeps the division below from failing on a tab size of 0.
  if (tabSize == 0) tabSize = 1;
  std::string out;
  uint32_t column = 0;
  for (uint32_t i = 0; i < n && column < kLineColumns; ++i) {
    if (text[i] == '\t') {
      // A tab moves just the column; the spaces are filled in before the next character. With size
      // 4, "a\tb" has column 1 after the 'a' and 4 after the tab, which gives "a   b".
      column = std::min<uint32_t>((column / tabSize + 1) * tabSize, kLineColumns);
      continue;
    }
    if (out.size() < column) out.resize(column, ' ');
    out += text[i];
    ++column;
  }
  if (out.size() < column) out.resize(column, ' ');
  return out;
}

void RunPrintSetup(HWND owner) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.hDevMode = g_devMode;
  pd.hDevNames = g_devNames;
  pd.Flags = PD_PRINTSETUP | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES;
  PrintDlgA(&pd);
  KeepBlocks(pd);
}

// Uses the printer chosen in a dialog, or else the default one. Null when either block is missing
// or the device cannot be opened; the caller deletes the device context.
HDC CreateChosenPrinterDC() {
  HGLOBAL names = g_devNames ? g_devNames : pf::print::DefaultDevNames();
  HGLOBAL mode = g_devMode ? g_devMode : pf::print::DefaultDevMode();
  HDC dc = nullptr;
  auto* dn = names ? static_cast<DEVNAMES*>(GlobalLock(names)) : nullptr;
  auto* dm = mode ? static_cast<DEVMODEA*>(GlobalLock(mode)) : nullptr;
  if (dn && dm) {
    const char* base = reinterpret_cast<const char*>(dn);
    dc = CreateDCA(base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset, dm);
  }
  if (dn) GlobalUnlock(names);
  if (dm) GlobalUnlock(mode);
  // Default blocks were fetched for this call alone and are freed; the kept ones belong to
  // g_devNames and g_devMode.
  if (names && names != g_devNames) GlobalFree(names);
  if (mode && mode != g_devMode) GlobalFree(mode);
  return dc;
}

LOGFONTA LogFontForDC(const cFontDesc& desc, HDC dc) { return LogFontFor(desc, dc); }

// The way back from LogFontFor: a height of -67 at 600 dots per inch gives 67 * 72 / 600, rounded
// to 8 points. The sign is dropped, and the size is held within 1 to 254.
cFontDesc FontFromLogFont(const LOGFONTA& lf, HDC dc) {
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  int points = dpi > 0 ? MulDiv(height, 72, dpi) : 8;
  int32_t style = (lf.lfWeight >= FW_BOLD ? 1 : 0) | (lf.lfItalic ? 2 : 0) | (lf.lfUnderline ? 4 : 0);
  cFontDesc out;
  out.Set(cFontDesc::kNamed, lf.lfFaceName, std::clamp(points, 1, 254), style, 1);
  return out;
}

void SetPageObserver(std::function<void(HWND, int)> observer) { g_observer = std::move(observer); }
void SetDrawRecorder(std::function<void(int, int, int, const std::string&)> recorder) {
  edprint_local::g_recorder = std::move(recorder);
}

// Works on any device context, which stays the caller's, and needs neither dialog nor box. The
// page break and the cancel flag are handled through sJob, so the line loops below just test its
// state.
ePrintOutcome PrintOnDC(HDC dc, cEditBuffer& buffer, const sPrintRange& range, const sPageSettings& settings,
                        const std::string& docName, const volatile bool* cancelled) {
  sJob job;
  job.dc = dc;
  job.buffer = &buffer;
  job.settings = &settings;
  job.cancelled = cancelled;
  job.box = g_box ? g_box->hwnd : nullptr;
  job.fullName = buffer.DisplayName();
  job.dateTime = DateTimeText();

  LOGFONTA lf = LogFontFor(settings.font, dc);
  job.font = CreateFontIndirectA(&lf);
  if (!job.font) return kPrintNoFont;

  // The page and the font's line, measured before a job starts: margins that leave no room for a
  // line would print empty pages.
  HGDIOBJ previous = SelectObject(dc, job.font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  job.lineHeight = tm.tmHeight + tm.tmExternalLeading;
  job.pageHeight = GetDeviceCaps(dc, VERTRES);
  job.pageWidth = GetDeviceCaps(dc, HORZRES);
  uint32_t dpiX = static_cast<uint32_t>(GetDeviceCaps(dc, LOGPIXELSX));
  uint32_t dpiY = static_cast<uint32_t>(GetDeviceCaps(dc, LOGPIXELSY));
  // From 1/1440 inch to pixels: a margin of 720 at 600 dots per inch gives 300.
  job.left = static_cast<int>(static_cast<uint32_t>(settings.left) * dpiX / 1440);
  job.right = static_cast<int>(static_cast<uint32_t>(settings.right) * dpiX / 1440);
  job.top = static_cast<int>(static_cast<uint32_t>(settings.top) * dpiY / 1440);
  job.bottom = static_cast<int>(static_cast<uint32_t>(settings.bottom) * dpiY / 1440);
  // The old font goes back before the checks, because a font must not be deleted while it is
  // selected into a device context. The end of the function keeps the same order.
  SelectObject(dc, previous);
  if (job.pageWidth - (job.left + job.right) <= 0 || job.pageHeight - (job.top + job.bottom) < job.lineHeight) {
    DeleteObject(job.font);
    return kPrintNoRoom;
  }

  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = docName.c_str();
  if (StartDocA(dc, &info) <= 0) {
    DeleteObject(job.font);
    return kPrintStartFailed;
  }
  if (StartPage(dc) <= 0) {
    // The document was already opened, so it has to be aborted before returning.
    AbortDoc(dc);
    DeleteObject(job.font);
    return kPrintStartFailed;
  }
  previous = SelectObject(dc, job.font);

  // Centred in the top margin: a margin of 300 and a line of 100 give 100. A margin smaller than
  // the line would give a negative place, and the header then starts at 0.
  job.headerY = (job.top - job.lineHeight) / 2;
  if (job.headerY < 0 || job.headerY > job.top) job.headerY = 0;
  job.footerY = job.pageHeight - job.bottom / 2 - job.lineHeight / 2;
  if (job.footerY > job.pageHeight - job.lineHeight) job.footerY = job.pageHeight - job.bottom;
  job.TitleLine(job.headerY, settings.header);

  cLineList& lines = buffer.Lines();
  // The selection loop compares line->index with the block's end, so the indexes must be up to
  // date before it starts.
  lines.EnsureIndexes();
  if (!range.selection) {
    for (sLineRec* line = lines.First(); line; line = line->next) {
      job.PrintLine(line);
      if (job.pageStatus < 0 || job.Cancelled()) break;
      if (!job.NextLine()) break;
    }
  } else {
    const sEditBlock& b = range.block;
    sLineRec* line = lines.LineAt(b.startLine);
    bool stopped = false;
    // Whole lines are printed, even when the block starts in the middle of one. The last line is
    // left to the code after the loop, so that no NextLine follows it and opens a page for
    // nothing.
    for (; line && line->index < b.endLine; line = line->next) {
      job.PrintLine(line);
      if (job.pageStatus < 0 || job.Cancelled() || !job.NextLine()) {
        stopped = true;
        break;
      }
    }
    // A column block spans whole lines: its last line is printed whatever its column.
    bool lastToo = b.endCol != 0 || b.mode == kSelectColumn;
    if (!stopped && line && line->index == b.endLine && lastToo) job.PrintLine(line);
  }

  ePrintOutcome outcome = kPrintDone;
  if (job.Cancelled()) {
    AbortDoc(dc);
    outcome = kPrintCancelled;
  } else if (job.pageStatus >= 0) {
    // PageBreak closes the pages before; the last one gets its footer and its end here.
    job.TitleLine(job.footerY, settings.footer);
    EndPage(dc);
    ++job.pagesDone;
    if (g_observer) g_observer(job.box, job.pagesDone);
    EndDoc(dc);
  } else {
    outcome = kPrintPageFailed;
  }
  SelectObject(dc, previous);
  DeleteObject(job.font);
  return outcome;
}

bool PrintPane(cEditPane* pane) {
  if (!pane || !pane->Buffer()) return false;
  sEditBlock block;
  bool marked = pane->BlockMarked() && pane->GetBlock(&block);
  return PrintBuffer(*pane->Buffer(), marked ? &block : nullptr, pane->Window());
}

bool PrintBuffer(cEditBuffer& buffer, const sEditBlock* block, HWND focusBack) {
  bool blockMarked = block != nullptr;

  cModalGuard guard;
  // No owner to disable yet: PrintDlgA disables its own owner window while it is up.
  guard.Enter(nullptr);
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = GetActiveWindow();
  pd.hInstance = pf::ThisModule();
  pd.lpPrintTemplateName = "Text Print";
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE | PD_ENABLEPRINTTEMPLATE |
             PD_ENABLEPRINTHOOK | (blockMarked ? PD_SELECTION : PD_NOSELECTION);
  pd.lpfnPrintHook = &PrintDialogHook;
  pd.nCopies = 1;
  pd.hDevMode = g_devMode;
  pd.hDevNames = g_devNames;
  BOOL ok = FALSE;
  {
    // F1 while the dialog is up shows the print dialog's help.
    cCommonDlgHelp help(&pd.lpfnPrintHook, edprint_local::kHelpPrint);
    ok = PrintDlgA(&pd);
  }
  KeepBlocks(pd);
  if (!ok || !pd.hDC) {
    if (pd.hDC) DeleteDC(pd.hDC);
    return false;
  }
  guard.Leave();
  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));

  sPrintingBox box;
  box.printer = DeviceName(pd.hDevNames);
  // Decided by the flags the dialog gives back, since the user may choose to print everything
  // although a block is marked.
  box.selection = blockMarked && (pd.Flags & PD_SELECTION);
  HDC dc = pd.hDC;

  sPageSettings& settings = edprint_local::g_settings;
  EnsurePrinterFont(settings);
  std::string docName = buffer.Path().empty() ? buffer.DisplayName() : FileNameOf(buffer.Path());

  sPrintRange range;
  range.selection = box.selection;
  if (block) range.block = *block;

  HWND owner = GetActiveWindow();
  // Entered again with a window this time: AbortProc dispatches messages during the job, and a
  // disabled owner takes no typing or clicks meanwhile.
  guard.Enter(owner);
  box.hwnd = CreateDialogParamA(pf::ThisModule(), "Printing", owner, &PrintingProc,
                                reinterpret_cast<LPARAM>(&box));
  if (!box.hwnd) {
    guard.Leave();
    SetCursor(oldCursor);
    GetEditPrompts()->Message("Can't create Abort dialog box.", MB_ICONEXCLAMATION);
    if (focusBack) SetFocus(focusBack);
    DeleteDC(dc);
    return false;
  }
  ShowWindow(box.hwnd, SW_SHOW);
  SetCursor(oldCursor);
  // Set before the job so that AbortProc can find the box, and cleared right after it, as the box
  // lives on this function's stack.
  g_box = &box;
  SetAbortProc(dc, &AbortProc);

  ePrintOutcome outcome = PrintOnDC(dc, buffer, range, settings, docName, &box.cancelled);
  g_box = nullptr;
  if (outcome == kPrintStartFailed) GetEditPrompts()->Message("Unable to start print job", MB_ICONSTOP);
  if (outcome == kPrintNoRoom)
    GetEditPrompts()->Message("The margins leave no room for the text on the page. Make them smaller in Page Setup.",
                              MB_ICONEXCLAMATION);
  // The owner is enabled and focused again before the box goes.
  guard.Leave();
  // The window must go before `box` does: its WM_DESTROY handler still reads the structure to free
  // the brush.
  DestroyWindow(box.hwnd);
  DeleteDC(dc);
  return outcome == kPrintDone;
}

bool StampPane(cEditPane* pane) {
  if (!pane || !pane->Buffer()) return false;
  cEditBuffer& buffer = *pane->Buffer();
  if (buffer.IsReadOnly()) {
    GetEditPrompts()->Beep(MB_OK);
    return false;
  }
  if (pane->BlockMarked()) {
    sEditBlock block;
    // With typingReplaces on, the stamp takes the block's place, as typing would; otherwise the
    // block is just unmarked and the stamp goes in at its start.
    if (EditPaneOptions().typingReplaces) {
      pane->DeleteBlock();
    } else if (pane->GetBlock(&block)) {
      uint16_t offset = block.startCol;
      // In a column block startCol is a display column, so it is turned into an offset on the line
      // before the cursor goes there.
      if (block.mode == kSelectColumn)
        offset = edblock::ColumnToOffset(ededit::Line(buffer, block.startLine), block.startCol, buffer.TabSize());
      pane->UnmarkBlock(true);
      pane->MoveCursorTo(block.startLine, offset);
    }
  }
  // Inserts through the pane's own state, not a copy, and the cursor found there afterwards is
  // then passed to MoveCursorTo.
  if (!edblock::InsertText(buffer, &pane->State(), DateTimeText(), kSelectStream)) return false;
  pane->MoveCursorTo(pane->State().cursorLine, pane->State().cursorCol);
  pane->Invalidate(4, false, true, false);
  return true;
}

}  // namespace edprint
