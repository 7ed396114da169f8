// Printer device contexts and print jobs: each printer DC paints on a sheet of paper (a surface of
// the drawing layer); EndPage writes the sheet as a PNG page into the job's folder.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "pfi/config.h"
#include "pfi/journal.h"
#include "print_internal.h"

namespace pf::print {

namespace {

// Runs the GDI print calls on printer DCs, with one Job per DC in a map shared under g_lock. The
// driver hooks create, measure and delete such a DC; StartDocA makes the job's folder and log,
// StartPage whitens the sheet, EndPage writes it as a PNG, and EndDoc or AbortDoc closes the job.
// inDoc and inPage enforce that order, and a call out of turn fails with ERROR_INVALID_PARAMETER.
// GoOn asks the program's abort procedure between steps and during encoding.
struct Job {
  HDC dc = nullptr;
  bool info = false;
  Setup setup;
  Geometry geo;
  pf::gdi::SurfaceRef sheet;
  ABORTPROC abort = nullptr;
  bool inDoc = false, inPage = false;
  int number = 0, pages = 0;
  std::string folder;
};
using JobRef = std::shared_ptr<Job>;

// Guards the map and g_lastFolder, not the fields of a Job. It is not recursive, so no holder may
// call Find.
std::mutex g_lock;
std::map<HDC, JobRef>& Jobs() {
  // Allocated once and never destroyed, so a DC deleted while the process's statics are torn down
  // still finds the map.
  static auto* m = new std::map<HDC, JobRef>;
  return *m;
}
std::string g_lastFolder;

JobRef Find(HDC dc) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = Jobs().find(dc);
  // The shared reference keeps the Job alive for the caller even if the DC is deleted meanwhile.
  return it == Jobs().end() ? nullptr : it->second;
}

// The job of a printer DC that can print (not an information context).
JobRef Printing(HDC dc) {
  JobRef j = Find(dc);
  if (!j || j->info) SetLastError(ERROR_INVALID_HANDLE);
  return j && !j->info ? j : nullptr;
}

int Fail(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

void Log(const Job& j, const std::string& line) {
  std::string path = j.folder + "/job.log";
  // Appends, creates the file for the user alone and refuses a symbolic link. A log that cannot be
  // opened does not fail the job.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string text = line + "\n";
  ssize_t n = write(fd, text.data(), text.size());
  (void)n;
  close(fd);
}

// Makes <home>/printed/<n>-<name> with the next free number (other processes of the user number
// their jobs in the same folder: mkdir decides).
bool MakeFolder(Job& j, const std::string& name) {
  std::string root = pf::HomeDir() + "/printed";
  if (mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return false;
  int next = 1;
  if (FILE* f = fopen((root + "/.last-job").c_str(), "r")) {
    // The file holds the last number used, so 7 makes the search start at 8; without a readable
    // number it starts at 1.
    if (fscanf(f, "%d", &next) == 1) ++next;
    fclose(f);
  }
  if (next < 1) next = 1;
  for (int tries = 0; tries < 10000; ++tries, ++next) {
    std::string folder = root + "/" + std::to_string(next) + "-" + name;
    if (mkdir(folder.c_str(), 0700) == 0) {
      j.number = next;
      j.folder = folder;
      if (FILE* f = fopen((root + "/.last-job").c_str(), "w")) {
        fprintf(f, "%d\n", next);
        fclose(f);
      }
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Asks the abort procedure; false (and the job aborted) when it says stop.
bool GoOn(const JobRef& j) {
  if (!j->abort) return true;
  if (j->abort(j->dc, 0)) return true;
  // The procedure may have called AbortDoc itself, which has then already cleared inDoc.
  if (j->inDoc) AbortDoc(j->dc);
  return false;
}

void ClearSheet(Job& j) {
  for (int y = 0; y < j.sheet->height; ++y) {
    uint32_t* r = j.sheet->row(y);
    std::fill(r, r + j.sheet->width, 0xFFFFFFu);
  }
}

HDC CreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR, const void* devmode, bool info) {
  if (!IsOurPrinter(driver, device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto j = std::make_shared<Job>();
  j->setup = DefaultSetup();
  if (!ApplyDevMode(j->setup, static_cast<const DEVMODEA*>(devmode))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  j->geo = GeometryOf(j->setup);
  j->info = info;
  const Geometry& g = j->geo;
  // An information context measures only: it needs no paper.
  j->sheet = info ? pf::gdi::NewSurface(1, 1, 0xFFFFFF) : pf::gdi::NewSurface(g.physWidth, g.physHeight, 0xFFFFFF);
  // The clip region is in sheet coordinates, while the POINT puts the DC's origin at the printable
  // corner. On Letter at 300 dpi, device (0, 0) is sheet pixel (75, 75), and the margins stay
  // white.
  HRGN area = CreateRectRgn(g.offsetX, g.offsetY, g.offsetX + g.width, g.offsetY + g.height);
  j->dc = pf::gdi::CreateSurfaceDC(j->sheet, POINT{g.offsetX, g.offsetY}, info ? nullptr : area);
  DeleteObject(area);
  if (!j->dc) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  Jobs()[j->dc] = j;
  return j->dc;
}

bool Caps(HDC dc, int index, int& v) {
  JobRef j = Find(dc);
  if (!j) return false;
  const Geometry& g = j->geo;
  int dpi = j->setup.dpi;
  switch (index) {
    case TECHNOLOGY: v = DT_RASPRINTER; return true;
    // Whole millimetres, rounded by MulDiv: 2400 pixels at 300 dpi give 2400 * 254 / 3000 = 203.2,
    // so 203.
    case HORZSIZE: v = MulDiv(g.width, 254, dpi * 10); return true;
    case VERTSIZE: v = MulDiv(g.height, 254, dpi * 10); return true;
    case HORZRES: v = g.width; return true;
    case VERTRES: v = g.height; return true;
    case LOGPIXELSX:
    case LOGPIXELSY: v = dpi; return true;
    case PHYSICALWIDTH: v = g.physWidth; return true;
    case PHYSICALHEIGHT: v = g.physHeight; return true;
    case PHYSICALOFFSETX: v = g.offsetX; return true;
    case PHYSICALOFFSETY: v = g.offsetY; return true;
    case BITSPIXEL: v = 24; return true;
    case PLANES: v = 1; return true;
    case NUMCOLORS: v = -1; return true;
    case ASPECTX:
    case ASPECTY: v = dpi; return true;
    case ASPECTXY: v = MulDiv(dpi, 1414, 1000); return true;
    case RASTERCAPS:
      v = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      return true;
    case 114:  // SCALINGFACTORX
    case 115:  // SCALINGFACTORY
      v = 0;
      return true;
    case 116:  // VREFRESH is a display's
    case 118:  // DESKTOPHORZRES
    case 117:  // DESKTOPVERTRES
      v = index == 118 ? g.width : index == 117 ? g.height : 0;
      return true;
  }
  return false;
}

void Deleting(HDC dc) {
  JobRef j = Find(dc);
  if (!j) return;
  // A job left open goes as if aborted.
  if (j->inDoc) AbortDoc(dc);
  std::lock_guard<std::mutex> g(g_lock);
  Jobs().erase(dc);
}

// The initializer runs when the library loads and registers the three hooks; the int exists only
// to carry it.
int g_driver = [] {
  pf::gdi::SetDeviceDriver(pf::gdi::DeviceDriver{CreatePrinterDC, Caps, Deleting});
  return 0;
}();

}  // namespace

std::string LastJobFolder() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_lastFolder;
}

}  // namespace pf::print

using namespace pf::print;

PF_BEGIN_C

int WINAPI StartDocA(HDC hdc, const DOCINFOA* di) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  // The block must reach past lpszDocName, the last field read here; later ones are not needed.
  if (j->inDoc || !di || di->cbSize < static_cast<int>(offsetof(DOCINFOA, lpszOutput))) return Fail(ERROR_INVALID_PARAMETER);
  if (!MakeFolder(*j, SafeName(di->lpszDocName))) return Fail(ERROR_ACCESS_DENIED);
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_lastFolder = j->folder;
  }
  // Set before the abort procedure is asked, so that its refusal goes through AbortDoc and is
  // logged.
  j->inDoc = true;
  j->pages = 0;
  const Geometry& geo = j->geo;
  std::string name = di->lpszDocName ? di->lpszDocName : "";
  // The log names the document as given, on one line.
  for (char& c : name)
    if (c == '\n' || c == '\r') c = ' ';
  Log(*j, "job " + std::to_string(j->number) + " \"" + name + "\" " + std::to_string(geo.physWidth) + "x" +
              std::to_string(geo.physHeight) + " " + std::to_string(j->setup.dpi) + "dpi " +
              std::to_string(j->setup.copies) + " copies");
  if (!GoOn(j)) return SP_APPABORT;
  return j->number;
}

int WINAPI StartPage(HDC hdc) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  if (!j->inDoc || j->inPage) return Fail(ERROR_INVALID_PARAMETER);
  if (!GoOn(j)) return SP_APPABORT;
  ClearSheet(*j);
  j->inPage = true;
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  if (!j->inDoc || !j->inPage) return Fail(ERROR_INVALID_PARAMETER);
  // Cleared before anything can fail: after SP_OUTOFDISK the document is still open and StartPage
  // may begin the page again.
  j->inPage = false;
  if (!GoOn(j)) return SP_APPABORT;
  bool stopped = false;
  std::vector<uint8_t> png = PagePng(*j->sheet, [&] {
    if (GoOn(j)) return true;
    // An empty answer alone would pass the write loop as success and leave an empty page file.
    stopped = true;
    return false;
  });
  if (stopped) return SP_APPABORT;
  int n = j->pages + 1;
  std::string path = j->folder + "/page-" + std::to_string(n) + ".png";
  // A page that failed halfway keeps its number, so the retry must truncate the partial file.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < png.size()) {
    ssize_t w = write(fd, png.data() + done, png.size() - done);
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  if (fd >= 0) close(fd);
  if (!ok) {
    Log(*j, "page " + std::to_string(n) + " not written");
    return SP_OUTOFDISK;
  }
  j->pages = n;
  Log(*j, "page " + std::to_string(n) + " " + std::to_string(j->sheet->width) + "x" + std::to_string(j->sheet->height));
  return 1;
}

int WINAPI EndDoc(HDC hdc) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  if (!j->inDoc) return Fail(ERROR_INVALID_PARAMETER);
  // An open page is finished first; if that fails, its code is returned and no end line is logged.
  if (j->inPage) {
    int r = EndPage(hdc);
    if (r <= 0) return r;
  }
  j->inDoc = false;
  Log(*j, "end " + std::to_string(j->pages) + " pages");
  // For three pages in a folder 7-memo the note reads "3 7-memo".
  pf::Note("print", std::to_string(j->pages) + " " + j->folder.substr(j->folder.rfind('/') + 1));
  return 1;
}

int WINAPI AbortDoc(HDC hdc) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  if (!j->inDoc) return Fail(ERROR_INVALID_PARAMETER);
  // Pages already written stay in the folder. The abort procedure is not asked here, since GoOn
  // calls this function on its refusal.
  j->inDoc = j->inPage = false;
  Log(*j, "aborted after " + std::to_string(j->pages) + " pages");
  return 1;
}

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
  JobRef j = Printing(hdc);
  if (!j) return SP_ERROR;
  // Null removes it. The procedure outlives the job and serves later documents on the same DC.
  j->abort = proc;
  return 1;
}

int WINAPI Escape(HDC hdc, int code, int cjIn, LPCSTR in, LPVOID out) {
  // Find rather than Printing, so an information context can ask for sizes; the job escapes are
  // still refused by the functions they call.
  JobRef j = Find(hdc);
  if (!j) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  switch (code) {
    case QUERYESCSUPPORT: {
      if (!in || cjIn < static_cast<int>(sizeof(int))) return 0;
      int asked;
      memcpy(&asked, in, sizeof asked);
      switch (asked) {
        case QUERYESCSUPPORT: case NEWFRAME: case ABORTDOC: case SETABORTPROC: case STARTDOC: case ENDDOC:
        case GETPHYSPAGESIZE: case GETPRINTINGOFFSET: case GETSCALINGFACTOR: case SETCOPYCOUNT:
          return 1;
      }
      return 0;
    }
    case NEWFRAME: {
      int r = EndPage(hdc);
      // The next page opens at once, so ENDDOC right after NEWFRAME writes that page too, blank if
      // nothing was drawn.
      return r > 0 ? StartPage(hdc) : r;
    }
    case ABORTDOC: return AbortDoc(hdc);
    case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
      // The old form: the document name and its length; the first page starts with it.
      std::string name = in && cjIn > 0 ? std::string(in, strnlen(in, static_cast<size_t>(cjIn))) : std::string();
      DOCINFOA di{sizeof di, name.c_str(), nullptr, nullptr, 0};
      int r = StartDocA(hdc, &di);
      return r > 0 ? StartPage(hdc) : r;
    }
    case ENDDOC: return EndDoc(hdc);
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
    case GETSCALINGFACTOR: {
      if (!out) return SP_ERROR;
      POINT p{0, 0};
      if (code == GETPHYSPAGESIZE) p = {j->geo.physWidth, j->geo.physHeight};
      if (code == GETPRINTINGOFFSET) p = {j->geo.offsetX, j->geo.offsetY};
      memcpy(out, &p, sizeof p);
      return 1;
    }
    case SETCOPYCOUNT: {
      if (in && cjIn >= static_cast<int>(sizeof(int))) {
        int copies;
        memcpy(&copies, in, sizeof copies);
        // A count outside 1 to 999 is ignored, and out then reports the count still in force.
        if (copies >= 1 && copies <= 999) j->setup.copies = copies;
      }
      if (out) memcpy(out, &j->setup.copies, sizeof(int));
      return 1;
    }
  }
  return 0;  // not offered
}

PF_END_C
