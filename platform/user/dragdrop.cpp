// Files dropped on windows: the drop block that WM_DROPFILES carries and the calls that read it.
//
// The block is a moveable global block: a 20-byte header written field by field (offset of the
// names, drop point, non-client flag, wide flag; little-endian 32-bit words), then the names, each
// zero-terminated, and a final zero. Blocks of the wide form (made by other code) are read as well.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/services.h"
#include "user_internal.h"

namespace {

constexpr DWORD kHeaderSize = 20;

uint32_t Word(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void PutWord(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The names of a drop block (empty when the block is not one).
bool ReadDrop(HDROP drop, std::vector<std::string>* names, POINT* pt, bool* nonClient) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(drop);
  SIZE_T size = h ? GlobalSize(h) : 0;
  if (size < kHeaderSize) return false;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return false;
  uint32_t offset = Word(p);
  if (pt) *pt = {static_cast<LONG>(Word(p + 4)), static_cast<LONG>(Word(p + 8))};
  if (nonClient) *nonClient = Word(p + 12) != 0;
  bool wide = Word(p + 16) != 0;
  if (names) {
    SIZE_T at = offset;
    while (at < size) {
      std::string name;
      if (wide) {
        std::vector<WCHAR> w;
        while (at + 1 < size && (p[at] | p[at + 1])) {
          w.push_back(static_cast<WCHAR>(p[at] | (p[at + 1] << 8)));
          at += 2;
        }
        at += 2;
        if (w.empty()) break;
        int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
        name.resize(n > 0 ? n : 0);
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), name.data(), n, nullptr, nullptr);
      } else {
        const char* s = reinterpret_cast<const char*>(p + at);
        SIZE_T len = strnlen(s, size - at);
        if (len == 0) break;
        name.assign(s, len);
        at += len + 1;
      }
      names->push_back(name);
    }
  }
  GlobalUnlock(h);
  return true;
}

}  // namespace

void WINAPI DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  LONG_PTR want = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
  if (want != ex) SetWindowLongA(hwnd, GWL_EXSTYLE, want);
}

UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT max) {
  std::vector<std::string> names;
  if (!ReadDrop(drop, &names, nullptr, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index == 0xFFFFFFFF) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (max == 0) return 0;
  return static_cast<UINT>(pf::user::CopyText(name, buffer, static_cast<int>(max)));
}

BOOL WINAPI DragQueryPoint(HDROP drop, LPPOINT pt) {
  POINT p{0, 0};
  bool nonClient = false;
  if (!ReadDrop(drop, nullptr, &p, &nonClient)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (pt) *pt = p;
  return !nonClient;
}

void WINAPI DragFinish(HDROP drop) {
  if (drop) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

namespace pf::user {

bool DropFiles(HWND hwnd, POINT pt, const std::vector<std::string>& files) {
  // The shell gives a drop to the nearest window up the parent chain that takes files.
  while (hwnd && IsWindow(hwnd) && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent) MapWindowPoints(hwnd, parent, &pt, 1);
    hwnd = parent;
  }
  if (!hwnd || !IsWindow(hwnd)) return false;
  SIZE_T size = kHeaderSize + 1;
  for (const std::string& f : files) size += f.size() + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return false;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  RECT client{};
  GetClientRect(hwnd, &client);
  bool inClient = PtInRect(&client, pt);
  PutWord(p, kHeaderSize);
  PutWord(p + 4, static_cast<uint32_t>(pt.x));
  PutWord(p + 8, static_cast<uint32_t>(pt.y));
  PutWord(p + 12, inClient ? 0 : 1);
  PutWord(p + 16, 0);
  SIZE_T at = kHeaderSize;
  for (const std::string& f : files) {
    std::memcpy(p + at, f.c_str(), f.size() + 1);
    at += f.size() + 1;
  }
  GlobalUnlock(h);
  if (!PostMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0)) {
    GlobalFree(h);
    return false;
  }
  return true;
}

}  // namespace pf::user
