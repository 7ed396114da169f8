// The private clipboard formats: u32 length n, then n bytes, in a moveable global block.
#include "sundries/clipboard.h"

#include <appfw/modulestate.h>

#include <cstring>
#include <string>

namespace {

// Registered when first used, never while the library loads: the desktop the names belong to is
// the one the program sets up first.
UINT StreamFormat() {
  // Registering a name again gives the same number, in other processes too, so separate instances
  // can exchange data.
  static const UINT format = RegisterClipboardFormatA("Formwright Data Stream");
  return format;
}
UINT ClsidFormat() {
  static const UINT format = RegisterClipboardFormatA("Formwright Data CLSID");
  return format;
}

HWND ClipboardOwner() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// A moveable block: u32 length, then the bytes.
HGLOBAL Block(const void* bytes, ULONG n) {
  // The addition is done in SIZE_T, the type GlobalAlloc takes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4 + static_cast<SIZE_T>(n));
  if (block == nullptr) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  // Low byte first whatever the machine's order: a length of 258 is stored as 02 01 00 00.
  p[0] = static_cast<BYTE>(n);
  p[1] = static_cast<BYTE>(n >> 8);
  p[2] = static_cast<BYTE>(n >> 16);
  p[3] = static_cast<BYTE>(n >> 24);
  if (n != 0) std::memcpy(p + 4, bytes, n);
  GlobalUnlock(block);
  return block;
}

// The bytes of a block, checked against the block's size.
bool Contents(HANDLE block, std::string* out) {
  if (block == nullptr) return false;
  const SIZE_T size = GlobalSize(block);
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  if (p == nullptr) return false;
  // Checked first because size - 4 is unsigned and would wrap for a smaller block.
  bool ok = size >= 4;
  if (ok) {
    const ULONG n = static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
                    static_cast<ULONG>(p[3]) << 24;
    // GlobalSize may answer more than was asked for, so the stored length decides and need only
    // fit: a block of 10 bytes accepts 6 and refuses 7.
    ok = n <= size - 4;
    if (ok) out->assign(reinterpret_cast<const char*>(p + 4), n);
  }
  GlobalUnlock(block);
  return ok;
}

// The picture: light grey, white top and left edges, grey right and bottom edges, the caption.
HBITMAP Picture() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 160, 100);
  if (dc == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 160, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  // Right and bottom coordinates are exclusive, so each strip is one pixel wide. White is drawn
  // after grey and so wins the corners at (159, 0) and (0, 99).
  RECT right = {159, 0, 160, 100}, bottom = {0, 99, 160, 100}, top = {0, 0, 160, 1}, left = {0, 0, 1, 100};
  FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  FillRect(dc, &bottom, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, "Formwright Data", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The bitmap must be out of the device context before it can be handed to the clipboard.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

PFAPI UINT RU_StreamClipFormat() { return StreamFormat(); }
PFAPI UINT RU_ClsidClipFormat() { return ClsidFormat(); }

PFAPI BOOL RU_CopyToClipboard(CWnd*, COleStreamFile& file, REFCLSID editor) {
  if (!OpenClipboard(ClipboardOwner())) return FALSE;
  // Also makes the window that opened the clipboard its owner, so it comes before any data is set.
  EmptyClipboard();
  // The stream's whole contents, wherever its position is.
  std::string data;
  const DWORD length = file.GetLength();
  const DWORD at = file.GetPosition();
  data.resize(length);
  file.Seek(0, CFile::begin);
  UINT got = length != 0 ? file.Read(data.data(), length) : 0;
  file.Seek(static_cast<LONG>(at), CFile::begin);
  // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the end.
  data.resize(got);
  bool both = false;
  if (HGLOBAL stream = Block(data.data(), static_cast<ULONG>(data.size())); stream != nullptr) {
    // Once this succeeds the system owns the block; it is freed here only on failure.
    if (SetClipboardData(StreamFormat(), stream) == nullptr) {
      GlobalFree(stream);
    } else {
      LPOLESTR wide = nullptr;
      if (SUCCEEDED(StringFromCLSID(editor, &wide))) {
        std::string text;
        for (const OLECHAR* p = wide; *p != 0; ++p) text.push_back(static_cast<char>(*p));
        CoTaskMemFree(wide);
        // The closing zero is counted: the 38 characters of a CLSID in braces give a length of 39.
        HGLOBAL clsid = Block(text.c_str(), static_cast<ULONG>(text.size() + 1));
        if (clsid != nullptr && SetClipboardData(ClsidFormat(), clsid) != nullptr) both = true;
        else if (clsid != nullptr) GlobalFree(clsid);
      }
    }
  }
  // The picture is an extra: failing to make or set it does not change the answer.
  if (both) {
    if (HBITMAP picture = Picture(); picture != nullptr && SetClipboardData(CF_BITMAP, picture) == nullptr)
      DeleteObject(picture);
  }
  CloseClipboard();
  return both ? TRUE : FALSE;
}

PFAPI BOOL RU_ClipboardHasData(CWnd*, REFCLSID editor) {
  if (!OpenClipboard(ClipboardOwner())) return FALSE;
  bool same = false;
  std::string text;
  // The handle still belongs to the clipboard, so its bytes are copied out and it is not freed.
  if (IsClipboardFormatAvailable(ClsidFormat()) && Contents(GetClipboardData(ClsidFormat()), &text)) {
    std::u16string wide;
    for (char c : text) {
      if (c == '\0') break;
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    CLSID found;
    // Comparing the parsed identifiers, not the texts, makes the case of the hex digits
    // irrelevant.
    same = SUCCEEDED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &found)) &&
           std::memcmp(&found, &editor, sizeof found) == 0;
  }
  CloseClipboard();
  return same ? TRUE : FALSE;
}

PFAPI BOOL RU_PasteFromClipboard(CWnd*, COleStreamFile& file) {
  if (!OpenClipboard(ClipboardOwner())) return FALSE;
  std::string data;
  // Copied while the clipboard is open, since the handle may not be used after it is closed.
  const bool have = IsClipboardFormatAvailable(StreamFormat()) && Contents(GetClipboardData(StreamFormat()), &data);
  CloseClipboard();
  if (!have) return FALSE;
  // Reached only with data in hand, so a paste that finds none leaves the caller's file as it was.
  if (file.GetStream() != nullptr) file.Close();
  if (!file.CreateMemoryStream()) return FALSE;
  if (!data.empty()) file.Write(data.data(), static_cast<UINT>(data.size()));
  file.SeekToBegin();
  return TRUE;
}
