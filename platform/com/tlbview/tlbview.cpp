// tlbview: a type library's listing (the same as tlbdump's) as a tree in a window. File Open
// (Ctrl+O) chooses the library through the file dialog; a file named on the command line opens
// at the start.
//
//   tlbview [FILE]
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "listing.h"

namespace {

// Shows one type library as a tree that fills a frame window, and replaces the tree when another
// file opens. main creates the menu and both windows, opens a file given as argument and runs the
// message loop. The menu entry and Ctrl+O both arrive in FrameProc as a kOpen command and go
// through ChooseAndOpen to Open. The functions share g_frame and g_tree, and g_tree stays null
// until main has created the tree.
constexpr UINT kOpen = 1, kExit = 2;
constexpr int kTreeId = 100;
const char kFrameClass[] = "TlbView";

HWND g_frame = nullptr;
HWND g_tree = nullptr;

// Inserts a node after its earlier siblings, then its children below the new item, so the tree
// keeps the listing's order.
void AddNodes(HTREEITEM parent, const tlblist::Node& node) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  // pszText is not const, so the control is given a copy of the text instead of the node's own
  // string.
  std::string text = node.text;
  ins.item.pszText = text.data();
  HTREEITEM item = TreeView_InsertItem(g_tree, &ins);
  for (const tlblist::Node& c : node.children) AddNodes(item, c);
}

std::string BaseName(const std::string& path) {
  // Both separators count, so "C:\libs\a.tlb" and "/libs/a.tlb" each give "a.tlb".
  size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Opens a library and shows it; a library that cannot be read is said so and the shown one stays.
bool Open(const std::string& path) {
  ITypeLib* lib = nullptr;
  HRESULT hr = pf::com::LoadTypeLibFromText(path, &lib);
  // The new listing is complete before the old tree is touched, which is what lets the shown
  // library stay after a failure. Nodes hold their own strings, so lib can be released before they
  // are used.
  tlblist::Node root;
  if (SUCCEEDED(hr)) {
    hr = tlblist::List(lib, &root);
    lib->Release();
  }
  if (FAILED(hr)) {
    char text[600];
    // snprintf cuts a very long path to fit the buffer, terminator included.
    std::snprintf(text, sizeof text, "Cannot open %s: %s (0x%08X)", path.c_str(), tlblist::LoadError(hr).c_str(),
                  static_cast<unsigned>(hr));
    MessageBoxA(g_frame, text, "tlbview", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  TreeView_DeleteAllItems(g_tree);
  AddNodes(TVI_ROOT, root);
  HTREEITEM top = TreeView_GetRoot(g_tree);
  TreeView_Expand(g_tree, top, TVE_EXPAND);
  TreeView_SelectItem(g_tree, top);
  SetWindowTextA(g_frame, ("tlbview - " + BaseName(path)).c_str());
  return true;
}

void ChooseAndOpen() {
  char file[MAX_PATH] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_frame;
  // The filter is a list of name and pattern pairs with a zero after each; the literal's own
  // terminator supplies the second zero that ends the list.
  ofn.lpstrFilter = "Type Libraries (*.tlb, *.olb)\0*.tlb;*.olb\0All Files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // The result is FALSE when the user cancels, and the shown library then stays.
  if (GetOpenFileNameA(&ofn)) Open(file);
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      // The frame receives messages before the tree exists, hence the test.
      if (g_tree) MoveWindow(g_tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      // Focus given to the frame is passed on, so the arrow keys work in the tree.
      if (g_tree) SetFocus(g_tree);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kOpen) ChooseAndOpen();
      if (LOWORD(wp) == kExit) DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    MessageBoxA(nullptr, "Usage: tlbview [FILE]", "tlbview", MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  InitCommonControls();
  HINSTANCE self = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A system colour used as a class brush is given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, kExit, "E&xit");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  g_frame = CreateWindowExA(0, kFrameClass, "tlbview", WS_OVERLAPPEDWINDOW, 20, 20, 640, 480, nullptr, bar, self,
                            nullptr);
  RECT client;
  GetClientRect(g_frame, &client);
  g_tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                               TVS_SHOWSELALWAYS,
                           0, 0, client.right, client.bottom, g_frame,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)), self, nullptr);
  ShowWindow(g_frame, SW_SHOWNORMAL);
  UpdateWindow(g_frame);
  SetFocus(g_tree);
  if (argc == 2) Open(argv[1]);
  ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'O', static_cast<WORD>(kOpen)}};
  HACCEL accel = CreateAcceleratorTableA(keys, 1);
  MSG m;
  // GetMessage answers 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // A translated shortcut has already been sent as WM_COMMAND, so its key message must not be
    // dispatched as well.
    if (TranslateAcceleratorA(g_frame, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  DestroyAcceleratorTable(accel);
  return static_cast<int>(m.wParam);
}
