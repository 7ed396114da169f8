// Printing a buffer: the page settings (header and footer templates, margins in twips, the
// printer font), the print job on a printer device context (header and footer lines, margins in
// device units, form feeds starting pages, long lines cut at the right margin, whole lines of a
// block), the "Printing" box whose Cancel abandons the job, and the `Print` and `Stamp` verbs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "apphost.h"
#include "edblock.h"

class cEditBuffer;
struct iOptionManager;
class cEditPane;

// The editor's page settings ("PageHeader", "PageFooter", "PageMarg*", "PageFontFace").
struct sPageSettings {
  char header[128] = "[%f %d]";
  char footer[128] = "[Page %p]";
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 720;
  int32_t bottom = 720;
  cFontDesc font;  // unset: "Courier New", 8 points at the first job
};

namespace edprint {

// The editor-wide page settings.
sPageSettings& PageSettings();
// Reads and writes them in section "Text Editor" of an options file (an empty path: nothing).
void LoadPageSettings(const std::string& iniPath);
void SavePageSettings(const std::string& iniPath);
// Registers them with an option manager (section "Text Editor"), so that the application's
// options file keeps them.
void RegisterPageOptions(iOptionManager* options);
// Copies `text` into a settings field of 128 bytes, cut at 127.
void SetTemplate(char (&field)[128], const std::string& text);

// A header or footer template expanded: "%f" the buffer's full name, "%d" the date and time,
// "%p" the page number (either case); "%" before anything else gives nothing, a "%" at the end
// ends the text; the result is at most 255 bytes.
std::string ExpandTemplate(const char* templ, const std::string& fullName, const std::string& dateTime, int page);
// The date and time text of the header and footer codes (date, a space, time), now.
std::string DateTimeText();
// A line as printed: tabs expanded to the buffer's tab width, at most 1023 columns.
std::string ExpandForPrint(const char* text, uint32_t n, uint32_t tabSize);

// What to print: the whole buffer, or the lines a block spans (whole lines; a block ending at
// offset 0 of a line leaves that line out).
struct sPrintRange {
  bool selection = false;
  sEditBlock block;
};

// One job on a printer DC that the caller made and still owns; `cancelled` is read at every page
// break and line. Answers what happened; margins that leave no room for a line of the font on the
// page start no job (kPrintNoRoom).
enum ePrintOutcome { kPrintDone, kPrintCancelled, kPrintPageFailed, kPrintStartFailed, kPrintNoFont, kPrintNoRoom };
ePrintOutcome PrintOnDC(HDC dc, cEditBuffer& buffer, const sPrintRange& range, const sPageSettings& settings,
                        const std::string& docName, const volatile bool* cancelled);

// The `Print` verb on a pane: the print dialog (template "Text Print"), the job with the
// "Printing" box, messages for failures. False when nothing was printed.
bool PrintPane(cEditPane* pane);
// The same for a buffer with the pane's block (null: none marked); `focusBack` gets the focus
// when the "Printing" box cannot be made.
bool PrintBuffer(cEditBuffer& buffer, const sEditBlock* block, HWND focusBack);
// The `Stamp` verb: the date and time typed at the pane's cursor.
bool StampPane(cEditPane* pane);

// The printer the user chose with the print set-up or the print dialog (its device blocks, kept
// for the next dialog), and a device context for it (null when there is none to be had).
void RunPrintSetup(HWND owner);
HDC CreateChosenPrinterDC();
// The print font for a printer DC, and back from what the font dialog chose.
LOGFONTA LogFontForDC(const cFontDesc& desc, HDC dc);
cFontDesc FontFromLogFont(const LOGFONTA& lf, HDC dc);

// For tests: called after each page is finished with the "Printing" box and the pages done.
void SetPageObserver(std::function<void(HWND printingBox, int pages)> observer);
// For tests: every text drawn, with its page (1-based) and place in device units.
void SetDrawRecorder(std::function<void(int page, int x, int y, const std::string& text)> recorder);

}  // namespace edprint
