// stgview: the storages and streams of a compound file in two windows side by side, each with
// every element's size. A stream dragged from a window onto a storage (or onto an element inside
// one) in the other window goes into that storage: moved, or copied with Ctrl held. The file is
// read into memory when it opens; File Save writes it back.
//
//   stgview FILE
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pf/com.h"

namespace {

// The program lists a compound file held in memory and lets streams be moved or copied between its
// storages by drag and drop. Load copies the file into g_root, Refresh turns that into the flat
// list g_lines, and both panes paint this one list and look clicks and drops up in it. BeginDrag
// puts a stream's path into a data object, PaneTarget works out the destination, and Transfer
// changes g_root, after which Refresh has to rebuild the list. Changes reach the disk through
// Save, and g_dirty records that some are waiting.
constexpr UINT kSave = 1, kExit = 2;
constexpr int kIndent = 16, kMargin = 4;
const char kFrameClass[] = "StgView";
const char kPaneClass[] = "StgViewPane";

// One row of the panes. depth is 0 for elements of the root and sets the indent; size is drawn for
// streams alone. Elements are kept as paths and not as open storages, because an element can be
// open once at a time.
struct Line {
  int depth;
  std::string name, path, parent;  // path: "Sub/Alpha"; parent: the storage it is in ("" is the root)
  bool storage;
  uint64_t size;
};

std::string g_file;
IStorage* g_root = nullptr;  // the file's contents, on global memory
HWND g_frame = nullptr;
HWND g_panes[2] = {};
// Row i of both panes is element i. Refresh clears the list, so an index or reference into it must
// not be kept across a drop.
std::vector<Line> g_lines;
bool g_dirty = false;
CLIPFORMAT g_format = 0;
int g_lineHeight = 16;

// Maps a byte to the code unit of the same value, which Narrow undoes. The string has to outlive
// the pointer O takes from it; written as O(Wide(x)) in an argument, it lasts until the call
// returns.
std::u16string Wide(const std::string& s) {
  std::u16string w;
  for (char c : s) w += char16_t(uint8_t(c));
  return w;
}
const OLECHAR* O(const std::u16string& s) { return reinterpret_cast<const OLECHAR*>(s.c_str()); }
std::string Narrow(const OLECHAR* s) {
  std::string out;
  while (s && *s) out += char(*s < 0x100 ? *s : '?'), ++s;
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(tolower(uint8_t(c)));
  return s;
}

// Adds elements depth first, so a storage's line is followed at once by what is in it. A storage
// that cannot be opened keeps its own line with nothing below it.
void Collect(IStorage* stg, int depth, const std::string& path) {
  IEnumSTATSTG* e = nullptr;
  if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return;
  // The elements are read out first because they have to be sorted. The enumerator allocates the
  // names, and the loop below frees them after use.
  std::vector<STATSTG> items;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) items.push_back(st);
  e->Release();
  std::sort(items.begin(), items.end(),
            [](const STATSTG& a, const STATSTG& b) { return Lower(Narrow(a.pwcsName)) < Lower(Narrow(b.pwcsName)); });
  for (STATSTG& it : items) {
    std::string name = Narrow(it.pwcsName);
    std::string full = path.empty() ? name : path + "/" + name;
    bool storage = it.type == STGTY_STORAGE;
    g_lines.push_back({depth, name, full, path, storage, it.cbSize.QuadPart});
    if (storage) {
      IStorage* sub = nullptr;
      if (SUCCEEDED(stg->OpenStorage(it.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
        Collect(sub, depth + 1, full);
        sub->Release();
      }
    }
    CoTaskMemFree(it.pwcsName);
  }
}

void Refresh() {
  g_lines.clear();
  if (g_root) Collect(g_root, 0, "");
  for (HWND p : g_panes)
    if (p) InvalidateRect(p, nullptr, TRUE);
  std::string title = "stgview - " + g_file + (g_dirty ? " *" : "");
  SetWindowTextA(g_frame, title.c_str());
}

// "Sub/Alpha" gives {"Sub", "Alpha"}. The empty path of the root gives an empty list, for which
// OpenPath returns the storage it started from.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Opens the storages along `parts` from `from`; every one opened is added to `held`.
IStorage* OpenPath(IStorage* from, const std::vector<std::string>& parts, size_t begin, std::vector<IStorage*>& held) {
  IStorage* cur = from;
  for (size_t i = begin; i < parts.size(); ++i) {
    IStorage* next = nullptr;
    if (FAILED(cur->OpenStorage(O(Wide(parts[i])), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &next)))
      return nullptr;
    // Recorded before the next step can fail, so the caller can release what was opened on the
    // way. The starting storage is not added and stays the caller's.
    held.push_back(next);
    cur = next;
  }
  return cur;
}

// Moves or copies the stream at `path` into the storage at `dest`.
HRESULT Transfer(const std::string& path, const std::string& dest, bool copy) {
  std::vector<std::string> src = Split(path), dst = Split(dest);
  std::string name = src.back();
  src.pop_back();
  // For path "A/B/x" and dest "A/C", src is {A, B} and dst is {A, C}, so common becomes 1: A is
  // opened once, then B and C from it. With the root as dest, dst is empty and to is g_root
  // itself.
  size_t common = 0;
  while (common < src.size() && common < dst.size() && src[common] == dst[common]) ++common;
  // Both ends are opened through their common part once: an element is open once at most.
  std::vector<std::string> prefix(src.begin(), src.begin() + long(common));
  std::vector<IStorage*> held;
  HRESULT hr = STG_E_PATHNOTFOUND;
  IStorage* at = OpenPath(g_root, prefix, 0, held);
  IStorage* from = at ? OpenPath(at, src, common, held) : nullptr;
  IStorage* to = from ? OpenPath(at, dst, common, held) : nullptr;
  if (from && to) hr = from->MoveElementTo(O(Wide(name)), to, O(Wide(name)), copy ? STGMOVE_COPY : STGMOVE_MOVE);
  // Inner storages are released before the ones they were opened from. g_root is not in the list
  // and stays open.
  for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
  return hr;
}

// With a line height of 18, y = 40 gives (40 - 4) / 18 = 2, the third line. The margin is tested
// first because a small negative number divided this way rounds to 0 and would hit the first line.
int LineAt(HWND pane, POINT client) {
  if (client.y < kMargin) return -1;
  int i = (client.y - kMargin) / g_lineHeight;
  return i < int(g_lines.size()) ? i : -1;
}

// The drop target of a pane: takes a dragged stream of this program into the storage under the
// cursor.
class PaneTarget final : public pf::com::RefCounted<IDropTarget> {
 public:
  explicit PaneTarget(HWND pane) : pane_(pane) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IDropTarget});
  }
  // The data object is read once, here, and DragOver and Drop work from the path kept in source_.
  // Data without the format leaves source_ empty, which makes Destination refuse it.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    FORMATETC f = {g_format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    source_.clear();
    STGMEDIUM m = {};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      source_.assign(static_cast<const char*>(GlobalLock(m.hGlobal)));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    return DragOver(keys, pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    std::string dest;
    *effect = Destination(pt, &dest) ? pf::com::DefaultDropEffect(keys, *effect) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    source_.clear();
    return S_OK;
  }
  // Destination and effect are worked out again from the cursor and keys at the moment of the
  // drop. A failed transfer still returns S_OK; DROPEFFECT_NONE is what tells the source.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
    std::string dest;
    if (!Destination(pt, &dest)) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    *effect = pf::com::DefaultDropEffect(keys, *effect);
    HRESULT hr = Transfer(source_, dest, *effect == DROPEFFECT_COPY);
    if (FAILED(hr)) {
      char text[200];
      std::snprintf(text, sizeof text, "Cannot move %s: error 0x%08X.", source_.c_str(), unsigned(hr));
      MessageBoxA(g_frame, text, "stgview", MB_OK | MB_ICONEXCLAMATION);
      *effect = DROPEFFECT_NONE;
    } else {
      g_dirty = true;
    }
    Refresh();
    return S_OK;
  }

 private:
  // The storage a drop at `pt` goes into: a storage line is that storage, another line the storage
  // the element is in, below the last line the root. None when the stream is there already.
  bool Destination(POINTL pt, std::string* dest) {
    if (source_.empty()) return false;
    POINT p = {pt.x, pt.y};
    ScreenToClient(pane_, &p);
    int i = LineAt(pane_, p);
    // The top margin also gives -1, so a drop there goes to the root too.
    if (i < 0)
      *dest = "";
    else
      *dest = g_lines[size_t(i)].storage ? g_lines[size_t(i)].path : g_lines[size_t(i)].parent;
    // For "Sub/Alpha" from is "Sub"; for "Alpha" it is empty, the root. A drop into the storage
    // the stream is in is refused even with Ctrl held.
    size_t slash = source_.rfind('/');
    std::string from = slash == std::string::npos ? "" : source_.substr(0, slash);
    return *dest != from;
  }
  HWND pane_;
  std::string source_;
};

void BeginDrag(HWND pane, POINT client) {
  int i = LineAt(pane, client);
  if (i < 0 || g_lines[size_t(i)].storage) return;
  IDataObject* data = pf::com::NewDataObject();
  const std::string& path = g_lines[size_t(i)].path;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, path.size() + 1);
  std::memcpy(GlobalLock(h), path.c_str(), path.size() + 1);
  GlobalUnlock(h);
  FORMATETC f = {g_format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m = {};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = h;
  // TRUE hands the memory to the data object, so it is not freed here.
  data->SetData(&f, &m, TRUE);
  IDropSource* source = pf::com::NewDefaultDropSource();
  DWORD effect = DROPEFFECT_NONE;
  // Runs until the drag ends, and a drop on a pane calls Drop within it. That rebuilds g_lines, so
  // path must not be used after this line. effect is not looked at, because the target does the
  // moving itself.
  DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  source->Release();
  data->Release();
}

void Paint(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  RECT r;
  GetClientRect(pane, &r);
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < g_lines.size(); ++i) {
    const Line& l = g_lines[i];
    std::string text = l.storage ? l.name + "\\" : l.name;
    int y = kMargin + int(i) * g_lineHeight;
    TextOutA(dc, kMargin + l.depth * kIndent, y, text.c_str(), int(text.size()));
    if (!l.storage) {
      std::string size = std::to_string(l.size);
      SIZE ext;
      GetTextExtentPoint32A(dc, size.c_str(), int(size.size()), &ext);
      TextOutA(dc, r.right - kMargin - ext.cx, y, size.c_str(), int(size.size()));
    }
  }
  EndPaint(pane, &ps);
}

LRESULT CALLBACK PaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_LBUTTONDOWN:
      BeginDrag(h, POINT{SHORT(LOWORD(lp)), SHORT(HIWORD(lp))});
      return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// WM_CLOSE uses the result to keep the window open when saving fails. g_dirty is cleared before
// Refresh, which then takes the star off the title.
bool Save() {
  IStorage* file = nullptr;
  HRESULT hr = StgCreateDocfile(O(Wide(g_file)), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file);
  if (SUCCEEDED(hr)) {
    hr = g_root->CopyTo(0, nullptr, nullptr, file);
    file->Release();
  }
  if (FAILED(hr)) {
    char text[400];
    std::snprintf(text, sizeof text, "Cannot save %s: error 0x%08X.", g_file.c_str(), unsigned(hr));
    MessageBoxA(g_frame, text, "stgview", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  g_dirty = false;
  Refresh();
  return true;
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kSave) Save();
      if (LOWORD(wp) == kExit) PostMessageA(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      if (g_dirty) {
        int answer = MessageBoxA(h, "Save changes to the file?", "stgview", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL || (answer == IDYES && !Save())) return 0;
      }
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// The file, copied into a compound file on global memory.
HRESULT Load(const std::string& file) {
  IStorage* disk = nullptr;
  HRESULT hr = StgOpenStorage(O(Wide(file)), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &disk);
  if (FAILED(hr)) return hr;
  ILockBytes* bytes = nullptr;
  hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  // The docfile keeps its own reference to bytes, so the one held here can be dropped right after.
  if (SUCCEEDED(hr)) hr = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &g_root);
  if (bytes) bytes->Release();
  if (SUCCEEDED(hr)) hr = disk->CopyTo(0, nullptr, nullptr, g_root);
  // Closing the file here leaves it free for Save to open with exclusive sharing.
  disk->Release();
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(OleInitialize(nullptr))) return 1;
  if (argc != 2) {
    MessageBoxA(nullptr, "Usage: stgview FILE", "stgview", MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  g_file = argv[1];
  if (HRESULT hr = Load(g_file); FAILED(hr)) {
    char text[400];
    std::snprintf(text, sizeof text, "Cannot open %s: error 0x%08X.", g_file.c_str(), unsigned(hr));
    MessageBoxA(nullptr, text, "stgview", MB_OK | MB_ICONSTOP);
    return 1;
  }
  g_format = CLIPFORMAT(RegisterClipboardFormatA("Stgview Element"));
  HINSTANCE self = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = PaneProc;
  wc.lpszClassName = kPaneClass;
  RegisterClassA(&wc);
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, kSave, "&Save\tCtrl+S");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, kExit, "E&xit");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  g_frame = CreateWindowExA(0, kFrameClass, "stgview", WS_OVERLAPPEDWINDOW, 20, 20, 640, 320, nullptr, bar, self, nullptr);
  RECT client;
  GetClientRect(g_frame, &client);
  // A client width of 624 gives (624 - 12) / 2 = 306 for a pane: the left one starts at 4, the
  // right one at 314 and ends at 620, a margin from the edge.
  int paneWidth = (client.right - 3 * kMargin) / 2, paneHeight = client.bottom - 2 * kMargin;
  const char* names[2] = {"Left", "Right"};
  for (int i = 0; i < 2; ++i) {
    g_panes[i] = CreateWindowExA(WS_EX_CLIENTEDGE, kPaneClass, names[i], WS_CHILD | WS_VISIBLE,
                                 kMargin + i * (paneWidth + kMargin), kMargin, paneWidth, paneHeight, g_frame,
                                 reinterpret_cast<HMENU>(UINT_PTR(100 + i)), self, nullptr);
    auto* target = new PaneTarget(g_panes[i]);
    RegisterDragDrop(g_panes[i], target);  // the registration holds it from here on
    target->Release();
  }
  HDC dc = GetDC(g_panes[0]);
  TEXTMETRICA tm;
  // Paint selects no font, so the default font measured here is the one it draws with. LineAt
  // divides by the same height.
  if (GetTextMetricsA(dc, &tm)) g_lineHeight = tm.tmHeight + 2;
  ReleaseDC(g_panes[0], dc);
  Refresh();
  ShowWindow(g_frame, SW_SHOWNORMAL);
  UpdateWindow(g_frame);
  ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'S', WORD(kSave)}};
  HACCEL accel = CreateAcceleratorTableA(keys, 1);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Ctrl+S becomes a WM_COMMAND for the frame, and a message used that way must not be
    // dispatched again.
    if (TranslateAcceleratorA(g_frame, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  for (HWND p : g_panes) RevokeDragDrop(p);
  DestroyAcceleratorTable(accel);
  // The storage has to be released while OLE is still initialised.
  if (g_root) g_root->Release();
  OleUninitialize();
  return int(m.wParam);
}
