// A custom-control library for the tests: "Dial Control" (class DialControl, registered while the
// library is loaded: a round face with its text, tick marks with DLS_TICKS) with two control
// types, a style dialog that asks whether the dial has tick marks (Yes ticks it, makes it 8 dialog
// units wider and renames it "Ticked dial"; No changes nothing), and the style names of its flags.
#include <windows.h>

#include <pf/module.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Offers a control library's three functions, information, style dialog and flag names, together
// with the window class they describe. Records pass through global memory as packed little-endian
// fields at fixed offsets, written and read by the small helpers below. The tick bit ties the
// parts together: DialStyle sets it in the style record, DialFlags names it and DialProc draws by
// it. DialEntry has to register the class before a window of it can be created.
constexpr uint32_t kTicks = 0x0002;

// Fills the field with zeros and copies at most n - 1 characters, so a terminator always remains;
// n must be at least 1. The caller's pointer moves to the next field.
void PutFixed(uint8_t*& p, const char* text, size_t n) {
  std::memset(p, 0, n);
  std::strncpy(reinterpret_cast<char*>(p), text, n - 1);
  p += n;
}

// Writes the low byte first, at any alignment, and advances the pointer: 0x50000001 becomes 01 00
// 00 50.
void PutU32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

// The top byte is made unsigned before the shift, which would otherwise reach the sign bit of an
// int. Unlike the writers it does not advance.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

HGLOBAL WINAPI DialInfo() {
  // A header of 132 bytes and two type records of 38 (four numbers of 4 and a text of 22), 208 in
  // all. The caller receives the block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 132 + 2 * 38);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  if (!p) return block;
  PutU32(p, 0x0100);
  PutU32(p, 2);
  PutFixed(p, "DialControl", 20);
  PutFixed(p, "Dial Control", 94);
  // The fields so far take 4 + 4 + 20 + 94 = 122 bytes; the skipped ten complete the header and
  // stay zero from the allocation.
  p += 10;
  struct {
    uint32_t type, cx, cy, style;
    const char* description;
  } types[] = {{0, 40, 40, 0x50000000, "Round dial"}, {1, 60, 20, 0x50000001, "Flat dial"}};
  for (const auto& t : types) {
    PutU32(p, t.type);
    PutU32(p, t.cx);
    PutU32(p, t.cy);
    PutU32(p, t.style);
    PutFixed(p, t.description, 22);
  }
  GlobalUnlock(block);
  return block;
}

typedef DWORD(CALLBACK* StrToIdProc)(LPSTR);
typedef WORD(CALLBACK* IdToStrProc)(WORD, LPSTR, WORD);

// Edits the caller's style record in place and returns TRUE only when it changed it. The offsets
// used are 8 for the width, 16 for the ID, 20 for the style and 44 for the title.
BOOL WINAPI DialStyle(HWND owner, HGLOBAL block, StrToIdProc, IdToStrProc idToString) {
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  if (!p) return FALSE;
  char id[64] = "";
  if (idToString) idToString(static_cast<WORD>(GetU32(p + 16)), id, sizeof id);
  std::string question = std::string("Tick marks on \"") + reinterpret_cast<const char*>(p + 44) + "\"?\n(" + id + ")";
  if (MessageBoxA(owner, question.c_str(), "Dial Control Style", MB_YESNO) != IDYES) {
    GlobalUnlock(block);
    return FALSE;
  }
  // PutU32 and PutFixed advance the pointer they are given, so each field gets a local copy and p
  // stays at the start of the record.
  uint8_t* style = p + 20;
  uint32_t s = GetU32(style) | kTicks;
  PutU32(style, s);
  uint8_t* cx = p + 8;
  PutU32(cx, GetU32(p + 8) + 8);
  uint8_t* title = p + 44;
  PutFixed(title, "Ticked dial", 94);
  GlobalUnlock(block);
  return TRUE;
}

WORD WINAPI DialFlags(WORD flags, LPSTR buffer, WORD length) {
  const char* names = flags & kTicks ? "DLS_TICKS" : "";
  // Must come before the copy: with a length of 0, length - 1 would be a huge count.
  if (!buffer || length == 0) return 0;
  std::strncpy(buffer, names, length - 1);
  // strncpy adds no terminator when the text fills the space. A length of 5 gives "DLS_" and
  // returns 4.
  buffer[length - 1] = '\0';
  return static_cast<WORD>(std::strlen(buffer));
}

const char kClass[] = "DialControl";

LRESULT CALLBACK DialProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    SelectObject(dc, oldBrush);
    if (GetWindowLongA(h, GWL_STYLE) & kTicks) {
      const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      // Three short marks near the left edge, in the middle and near the right edge; in a client
      // area 40 wide they are at x = 3, 20 and 36.
      for (int x : {r.left + 3, cx, r.right - 4}) {
        MoveToEx(dc, x, r.top + 2, nullptr);
        LineTo(dc, x, r.top + 6);
      }
      MoveToEx(dc, cx, cy, nullptr);
      LineTo(dc, r.right - 6, r.top + 6);
    }
    char text[128] = "";
    GetWindowTextA(h, text, sizeof text);
    // Asks its own window, so the font kept by WM_SETFONT below comes back; with none set the
    // result is null and the device context keeps its default font.
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0))) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(h, &ps);
    return 0;
  }
  if (msg == WM_SETFONT) {
    SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(wp));
    return 0;
  }
  if (msg == WM_GETFONT) return GetWindowLongPtrA(h, GWLP_USERDATA);
  return DefWindowProcA(h, msg, wp, lp);
}

BOOL DialEntry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    WNDCLASSA wc{};
    // A global class can be used by other modules of the process without naming this library's
    // instance.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DialProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    // A failed registration returns FALSE, which makes loading the library fail.
    return RegisterClassA(&wc) != 0;
  }
  // The class refers to DialProc, whose code goes away with the library.
  if (reason == DLL_PROCESS_DETACH) UnregisterClassA(kClass, module);
  return TRUE;
}

}  // namespace

PF_DLL_ENTRY(DialEntry)

PF_EXPORTS_BEGIN
PF_EXPORT_NAME_ONLY("DIALInfo", DialInfo)
PF_EXPORT_NAME_ONLY("DIALStyle", DialStyle)
PF_EXPORT_NAME_ONLY("DIALFlags", DialFlags)
PF_EXPORTS_END
