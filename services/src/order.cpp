// The Build Order and Link Order dialogs of the make options page, and the pruning of name blocks
// they share with the project manager's generators.
//
// Build Order places the project's ordered build items (sub-projects, makefiles, batch files) into
// three build steps around Compile and Link and writes the steps into the file nodes at OK. Link
// Order edits the make page's copies of the library and object link orders (blocks of names, each
// ended by a NUL, the block by an empty name) and of the prepended linker input files.
#include "order.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "roster_members.h"
#include "svc.h"

namespace svc::orderdlg {
namespace {

void BeginModal(HWND dialog) { svc::BeginHostModal(dialog); }
void EndModal(HWND dialog) { svc::EndHostModal(dialog); }

constexpr int kNameRoom = 255;  // names this long or longer are not carried into the order blocks

void NoMemory(HWND dialog) {
  MessageBoxA(dialog, "Insufficient memory to complete operation.", svc::ProductCaption(), MB_OK | MB_TASKMODAL);
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
LRESULT Count(HWND list) { return SendMessageA(list, LB_GETCOUNT, 0, 0); }
LRESULT Selected(HWND list) { return SendMessageA(list, LB_GETCURSEL, 0, 0); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(Item(dialog, id), on ? TRUE : FALSE); }

// An entry's text, or false for one of kNameRoom characters or more (or none at that index).
bool EntryText(HWND list, LRESULT index, std::string* text) {
  // A negative length is LB_ERR, for an index without an entry. 254 characters are the most that
  // pass.
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || length >= kNameRoom) return false;
  text->assign(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text->data()));
  text->resize(static_cast<size_t>(length));
  return true;
}

// Measures in the font the list draws with. If WM_GETFONT gives none, the device context's default
// font is used. The old font must be selected back before the context is released.
int TextWidth(HWND list, const char* text) {
  HDC dc = GetDC(list);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPointA(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  return size.cx;
}

// The extent only grows here, so a short name added after a long one does not cut off the
// scrolling range.
void RaiseExtent(HWND list, int width) {
  if (SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0) < width)
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
}

bool HasExtension(const char* name, const char* extension) {
  const char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '\\');
  // The last dot counts only behind the last backslash: "C:\A.LIB\FOO" has no extension. Case is
  // ignored.
  return dot && (!slash || dot > slash) && lstrcmpiA(dot, extension) == 0;
}

// ---- Build Order ----

constexpr int kPool = 8035, kAdd = 8033, kRemove = 8034;
struct Step {
  int list;
  int marker;
  int number;   // the step's number in the dialog
  int first;    // the make step of its top entry
  int most;     // the entries it holds at most (the next value would be another step's)
};
// The top entry takes the value first and the last possible one first + most - 1, which gives the
// ranges 1 to 99, 101 to 999 and 1001 to 32767. They must not overlap, since the value alone tells
// the step an item belongs to.
constexpr Step kSteps[] = {
    {8030, 200, 1, 1, 99},
    {8031, 300, 3, 101, 899},
    {8032, 400, 5, 1001, 0x7FFF - 1001 + 1},
};
// The null result doubles as the test in OrderMsgProc for whether a control is a step list.
const Step* StepOf(int list) {
  for (const Step& s : kSteps)
    if (s.list == list) return &s;
  return nullptr;
}

// The dialog's state: the step list last worked in, and the entry being moved.
struct OrderState {
  // Stays 0 until a step list sends its first notification; until then Add has no target and
  // Remove no source.
  int currentStepList = 0;
  char orderTextBuffer[520] = "";
};
OrderState g_order;

void SetDefault(HWND dialog, int id) { SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0); }

void RemoveEnabledBySelection(HWND dialog) {
  Enable(dialog, kRemove, g_order.currentStepList && Selected(Item(dialog, g_order.currentStepList)) != LB_ERR);
}

// Used once a move leaves Add or Remove disabled, because a disabled button can hold neither the
// focus nor the default.
void FocusOk(HWND dialog) {
  SetDefault(dialog, IDOK);
  SetFocus(Item(dialog, IDOK));
}

// Moves the pool's selected item into the step list last worked in. All checks come before the
// first change, so a refused move leaves both lists as they were.
void MoveToStep(HWND dialog) {
  const Step* step = StepOf(g_order.currentStepList);
  HWND pool = Item(dialog, kPool);
  const LRESULT from = Selected(pool);
  if (!step || from == LB_ERR) return;
  HWND list = Item(dialog, step->list);
  // One entry more would be given a value outside the step's range when WriteSteps numbers the
  // list.
  if (Count(list) >= step->most) {
    char text[160];
    std::snprintf(text, sizeof text, "Build step %d cannot hold more than %d files.", step->number, step->most);
    MessageBoxA(dialog, text, svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return;
  }
  // The length leaves out the NUL, so 519 characters are the most the buffer takes; a longer entry
  // stays where it is.
  if (SendMessageA(pool, LB_GETTEXTLEN, static_cast<WPARAM>(from), 0) >= static_cast<LRESULT>(sizeof g_order.orderTextBuffer))
    return;
  SendMessageA(pool, LB_GETTEXT, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(g_order.orderTextBuffer));
  SendMessageA(pool, LB_DELETESTRING, static_cast<WPARAM>(from), 0);
  // The item goes in before the selected entry. Without a selection the index is -1, which makes
  // LB_INSERTSTRING append at the end.
  const LRESULT before = Selected(list);
  SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(before), reinterpret_cast<LPARAM>(g_order.orderTextBuffer));
  WidenListExtent(list, g_order.orderTextBuffer);
  if (Count(pool) > 0) {
    Enable(dialog, kAdd, true);
    // The next item is selected at once, so that Add can be pressed repeatedly to empty the pool
    // from the top.
    SendMessageA(pool, LB_SETCURSEL, 0, 0);
  } else {
    Enable(dialog, kAdd, false);
    FocusOk(dialog);
  }
  RemoveEnabledBySelection(dialog);
}

// The way back from MoveToStep. The text is copied into the shared buffer before the entry is
// deleted, and LB_ADDSTRING leaves its place in the pool to the list's own sorting.
void MoveToPool(HWND dialog) {
  if (!g_order.currentStepList) return;
  HWND list = Item(dialog, g_order.currentStepList);
  HWND pool = Item(dialog, kPool);
  const LRESULT from = Selected(list);
  if (from == LB_ERR) return;
  if (SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(from), 0) >= static_cast<LRESULT>(sizeof g_order.orderTextBuffer))
    return;
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(g_order.orderTextBuffer));
  SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(from), 0);
  SendMessageA(pool, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_order.orderTextBuffer));
  if (Selected(list) != LB_ERR) {
    Enable(dialog, kRemove, true);
  } else {
    Enable(dialog, kRemove, false);
    FocusOk(dialog);
  }
  Enable(dialog, kAdd, Selected(pool) != LB_ERR);
}

void StepListNotified(HWND dialog, int id, int code) {
  // Set before anything else, because MoveToPool and RemoveEnabledBySelection below work on the
  // current list.
  g_order.currentStepList = id;
  Enable(dialog, kAdd, Selected(Item(dialog, kPool)) != LB_ERR);
  if (code == LBN_DBLCLK) {
    MoveToPool(dialog);
    return;
  }
  // When a step list gets the focus the other two lose their selection, so that Remove can refer
  // to one entry only.
  if (code == LBN_SETFOCUS) {
    for (const Step& s : kSteps)
      if (s.list != id) SendMessageA(Item(dialog, s.list), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDefault(dialog, kRemove);
  }
  if (code == LBN_SELCHANGE && Selected(Item(dialog, id)) != LB_ERR) SetDefault(dialog, kRemove);
  RemoveEnabledBySelection(dialog);
  // The marker beside the current list stays visible when the focus moves on to the pool, showing
  // where Add will put an item.
  for (const Step& s : kSteps) ShowWindow(Item(dialog, s.marker), s.list == id ? SW_SHOW : SW_HIDE);
}

void PoolNotified(HWND dialog, int code) {
  HWND pool = Item(dialog, kPool);
  // With nothing in the pool there is nothing to add, and the buttons stay as the last move left
  // them.
  if (Count(pool) <= 0) return;
  Enable(dialog, kAdd, g_order.currentStepList != 0);
  if (code == LBN_DBLCLK && g_order.currentStepList) MoveToStep(dialog);
  if (code == LBN_SETFOCUS) {
    // Reaching the pool by keyboard selects its first item, so that Add has something to move.
    if (Selected(pool) == LB_ERR) SendMessageA(pool, LB_SETCURSEL, 0, 0);
    SetDefault(dialog, kAdd);
  }
  if (code == LBN_SELCHANGE && Selected(pool) != LB_ERR) SetDefault(dialog, kAdd);
}

void WriteSteps(HWND dialog) {
  std::string name;
  HWND pool = Item(dialog, kPool);
  // Items left in the pool get 0, which takes them out of any step they were in before.
  for (LRESULT i = 0, n = Count(pool); i < n; ++i)
    if (EntryText(pool, i, &name)) SETMAKESTEP(name.c_str(), 0);
  for (const Step& s : kSteps) {
    HWND list = Item(dialog, s.list);
    for (LRESULT i = 0, n = Count(list); i < n; ++i)
      if (EntryText(list, i, &name)) {
        svc::Trace("build order: SETMAKESTEP(\"%s\", %d)", name.c_str(), s.first + static_cast<int>(i));
        // The position in the list becomes the order within the step: the third entry of list 8031
        // gets 101 + 2 = 103. An entry that EntryText refuses is passed over but still uses up its
        // value.
        SETMAKESTEP(name.c_str(), s.first + static_cast<int>(i));
      }
  }
  svc::Trace("build order: UPDATECURRENTPROJECT(8)");
  UPDATECURRENTPROJECT(8);
}

// ---- Link Order ----

constexpr int kLibraries = 1004, kObjects = 1003, kLibraryOrder = 1001, kObjectOrder = 1002;
constexpr int kLinkAdd = 1005, kLinkRemove = 1006, kPrepended = 1007;
constexpr int kLinkLists[] = {kLibraries, kLibraryOrder, kObjects, kObjectOrder};

struct LinkState {
  int activeLinkList = 0;
  // Owned by the caller, which passes the pointer in when the dialog is created. The blocks inside
  // are replaced by StoreLinkOrder.
  LinkOrderCopies* copies = nullptr;
};
LinkState g_link;

// Falls back to the project's libraries while no list has sent a notification.
int ActiveLinkList() {
  for (int id : kLinkLists)
    if (g_link.activeLinkList == id) return id;
  return kLibraries;
}

// Moves the selected entries between a project list and its order list: libraries go between
// kLibraries and kLibraryOrder, objects between kObjects and kObjectOrder. The active list is the
// source.
void MoveSelected(HWND dialog, bool add) {
  const int source = ActiveLinkList();
  const int target = add ? (source == kLibraries ? kLibraryOrder : kObjectOrder)
                         : (source == kLibraryOrder ? kLibraries : kObjects);
  HWND from = Item(dialog, source);
  HWND to = Item(dialog, target);
  const LRESULT count = SendMessageA(from, LB_GETSELCOUNT, 0, 0);
  // This also covers LB_ERR, which is negative.
  if (count <= 0) return;
  std::vector<int> picked;
  try {
    picked.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    NoMemory(dialog);
    return;
  }
  const LRESULT got = SendMessageA(from, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(picked.data()));
  picked.resize(got > 0 ? static_cast<size_t>(got) : 0);
  SendMessageA(from, WM_SETREDRAW, FALSE, 0);
  SendMessageA(to, WM_SETREDRAW, FALSE, 0);
  std::string text;
  // The entries are all copied before any is deleted, because the picked indexes hold only while
  // the source list is unchanged.
  for (int index : picked) {
    const LRESULT length = SendMessageA(from, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) continue;
    text.assign(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(from, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    SendMessageA(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Deleted from the highest index down. With 1 and 3 picked, deleting 1 first would shift the
  // other entry to 2 and the wrong one would go.
  for (auto it = picked.rbegin(); it != picked.rend(); ++it) SendMessageA(from, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
  SendMessageA(from, WM_SETREDRAW, TRUE, 0);
  SendMessageA(to, WM_SETREDRAW, TRUE, 0);
  // Turning redrawing on again does not paint what changed meanwhile, so both lists are
  // invalidated.
  InvalidateRect(from, nullptr, TRUE);
  InvalidateRect(to, nullptr, TRUE);
  // An index of -1 applies the change to all entries of a multiple-selection list.
  SendMessageA(from, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
}

void LinkListNotified(HWND dialog, int id, int code) {
  g_link.activeLinkList = id;
  // Clearing the other three lists keeps the selection in one list, the one MoveSelected takes as
  // its source.
  for (int other : kLinkLists)
    if (other != id) SendMessageA(Item(dialog, other), LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
  // Add fits the two project lists and Remove the two order lists. A double click moves in the
  // direction that fits the list.
  const bool projectList = id == kLibraries || id == kObjects;
  Enable(dialog, kLinkAdd, projectList);
  Enable(dialog, kLinkRemove, !projectList);
  if (code == LBN_DBLCLK && SendMessageA(Item(dialog, id), LB_GETSELCOUNT, 0, 0) > 0) MoveSelected(dialog, projectList);
}

void InitLinkOrder(HWND dialog) {
  g_link.activeLinkList = 0;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (!n->name) continue;
    if (HasExtension(n->name, ".LIB"))
      SendMessageA(Item(dialog, kLibraries), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->name));
    else if (HasExtension(n->name, ".OBJ"))
      SendMessageA(Item(dialog, kObjects), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->name));
  }
  // Must come before the listed names are taken out below: the widths are measured on the project
  // lists while these still hold all the names.
  SetLinkOrderExtents(dialog);
  LinkOrderCopies& c = *g_link.copies;
  // Names that left the project are pruned first, so that they do not turn up in the order lists.
  RemoveObsoleteFiles(c.libraryOrder);
  RemoveObsoleteFiles(c.objectOrder);
  FillListFromMultiString(Item(dialog, kLibraryOrder), c.libraryOrder);
  FillListFromMultiString(Item(dialog, kObjectOrder), c.objectOrder);
  // What is already ordered is taken off the project side, so a name is offered on one side and
  // not on both.
  RemoveListedNames(Item(dialog, kLibraries), Item(dialog, kLibraryOrder));
  RemoveListedNames(Item(dialog, kObjects), Item(dialog, kObjectOrder));
  // One less than the buffer, which leaves room for the NUL.
  SendDlgItemMessageA(dialog, kPrepended, EM_LIMITTEXT, sizeof c.prepended - 1, 0);
  SetDlgItemTextA(dialog, kPrepended, c.prepended);
}

// Runs at OK only, so Cancel leaves the caller's copies without the dialog's moves. The old blocks
// are released with free and must therefore come from malloc, as those of ListToMultiString do. An
// empty list is stored as a null pointer.
void StoreLinkOrder(HWND dialog) {
  LinkOrderCopies& c = *g_link.copies;
  std::free(c.libraryOrder);
  c.libraryOrder = ListToMultiString(dialog, kLibraryOrder);
  std::free(c.objectOrder);
  c.objectOrder = ListToMultiString(dialog, kObjectOrder);
  GetDlgItemTextA(dialog, kPrepended, c.prepended, sizeof c.prepended);
}

}  // namespace
}  // namespace svc::orderdlg

using namespace svc::orderdlg;
using svc::S;

// ---- name blocks and lists ----

char* RemoveObsoleteFiles(char* block) {
  if (!block) return nullptr;
  char* write = block;
  // Packs the names in place. write is never ahead of read, so nothing unread is overwritten and
  // the closing NUL fits: of "A.LIB", "B.LIB", "C.LIB" with B.LIB gone from the project, "C.LIB"
  // moves down behind "A.LIB". The allocation keeps its size.
  for (char* read = block; *read;) {
    const size_t size = std::strlen(read) + 1;
    bool member = false;
    for (FILENODE* n = GETFIRSTFILENODE(); n && !member; n = GETNEXTFILENODE())
      member = n->name && lstrcmpiA(n->name, read) == 0;
    if (member) {
      // The old and new places can overlap when a long name moves by less than its own length,
      // hence memmove.
      if (write != read) std::memmove(write, read, size);
      write += size;
    }
    read += size;
  }
  *write = '\0';
  return block;
}

// Builds a block of names in list order, which the caller must release with free. Null is returned
// for an empty list and also when memory runs out, after a message.
char* ListToMultiString(HWND dialog, int listId) {
  HWND list = GetDlgItem(dialog, listId);
  const LRESULT count = Count(list);
  if (count <= 0) return nullptr;
  size_t room = 1024, used = 0;
  char* block = static_cast<char*>(std::malloc(room));
  std::string name;
  for (LRESULT i = 0; block && i < count; ++i) {
    if (!EntryText(list, i, &name)) continue;
    // Room is needed for the name, its NUL and the NUL that closes the block, with one byte to
    // spare. With 1000 bytes used, a name of 22 characters asks for 1025 and the block grows to
    // 2048.
    while (block && used + name.size() + 3 > room) {
      room += 1024;
      char* grown = static_cast<char*>(std::realloc(block, room));
      // A failed realloc leaves the old block allocated, so it is freed here; the null pointer
      // then ends both loops.
      if (!grown) std::free(block);
      block = grown;
    }
    if (!block) break;
    std::memcpy(block + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  if (!block) {
    NoMemory(dialog);
    return nullptr;
  }
  block[used] = '\0';
  return block;
}

// Counts the closing NUL too: "A" and "BC" take 2 + 3 bytes and 1 more, 6 in all. An empty block
// has size 1. The pointer must not be null.
size_t MultiStringSize(const char* block) {
  const char* p = block;
  while (*p) p += std::strlen(p) + 1;
  return static_cast<size_t>(p - block) + 1;
}

void FillListFromMultiString(HWND list, const char* block) {
  if (!block) return;
  for (const char* p = block; *p; p += std::strlen(p) + 1) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
}

// For each name in listB one equal entry of listA is removed, without regard to case. If listA has
// a name twice and listB has it once, one stays.
void RemoveListedNames(HWND listA, HWND listB) {
  std::string name;
  for (LRESULT i = 0, n = Count(listB); i < n; ++i) {
    if (!EntryText(listB, i, &name)) continue;
    for (LRESULT j = Count(listA) - 1; j >= 0; --j) {
      std::string other;
      if (EntryText(listA, j, &other) && lstrcmpiA(other.c_str(), name.c_str()) == 0) {
        SendMessageA(listA, LB_DELETESTRING, static_cast<WPARAM>(j), 0);
        break;
      }
    }
  }
}

int WidestListEntry(HWND dialog, int listId) {
  HWND list = GetDlgItem(dialog, listId);
  int widest = 0;
  std::string name;
  for (LRESULT i = 0, n = Count(list); i < n; ++i)
    if (EntryText(list, i, &name)) widest = std::max(widest, TextWidth(list, name.c_str()));
  return widest;
}

// An order list is given the width of its project list, since the names it can receive come from
// there.
void SetLinkOrderExtents(HWND dialog) {
  const int libraries = WidestListEntry(dialog, kLibraries);
  const int objects = WidestListEntry(dialog, kObjects);
  RaiseExtent(GetDlgItem(dialog, kLibraries), libraries);
  RaiseExtent(GetDlgItem(dialog, kLibraryOrder), libraries);
  RaiseExtent(GetDlgItem(dialog, kObjects), objects);
  RaiseExtent(GetDlgItem(dialog, kObjectOrder), objects);
}

void WidenListExtent(HWND list, const char* text) { RaiseExtent(list, TextWidth(list, text)); }

// ---- the dialogs ----

INT_PTR CALLBACK OrderMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // The state is global, so a step list remembered from an earlier opening must be cleared
      // before notifications arrive.
      g_order = OrderState{};
      svc::orderdlg::BeginModal(dialog);
      CenterDialog(dialog);
      svc::orderdlg::Enable(dialog, kAdd, false);
      svc::orderdlg::Enable(dialog, kRemove, false);
      for (const Step& s : kSteps) ShowWindow(Item(dialog, s.marker), SW_HIDE);
      // The lists are passed as the pool and then the three steps in the order of kSteps.
      ENUMERATEBUILDLIST(Item(dialog, kPool), Item(dialog, 8030), Item(dialog, 8031), Item(dialog, 8032));
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    case WM_CLOSE:
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const int code = HIWORD(wp);
      if (StepOf(id)) {
        StepListNotified(dialog, id, code);
      } else if (id == kPool) {
        PoolNotified(dialog, code);
      } else if (id == kAdd) {
        MoveToStep(dialog);
      } else if (id == kRemove) {
        MoveToPool(dialog);
      } else if (id == IDOK || id == IDCANCEL) {
        // The steps are read from the list boxes, so they are written while the dialog still
        // exists. Cancel leaves the file nodes as they were.
        if (id == IDOK) WriteSteps(dialog);
        svc::orderdlg::EndModal(dialog);
        EndDialog(dialog, id == IDOK ? 1 : 0);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The creation parameter is the LinkOrderCopies to edit. It must stay valid until the dialog ends.
INT_PTR CALLBACK LinkOrderDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      g_link = LinkState{};
      g_link.copies = reinterpret_cast<LinkOrderCopies*>(lp);
      svc::orderdlg::BeginModal(dialog);
      CenterDialog(dialog);
      // Without copies there is nothing to edit; the dialog ends as if cancelled, after matching
      // its BeginModal.
      if (!g_link.copies) {
        svc::orderdlg::EndModal(dialog);
        EndDialog(dialog, 0);
        return TRUE;
      }
      InitLinkOrder(dialog);
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      bool list = false;
      for (int l : kLinkLists) list = list || l == id;
      if (list) {
        LinkListNotified(dialog, id, HIWORD(wp));
      } else if (id == kLinkAdd || id == kLinkRemove) {
        MoveSelected(dialog, id == kLinkAdd);
      } else if (id == IDOK || id == IDCANCEL) {
        if (id == IDOK) StoreLinkOrder(dialog);
        svc::orderdlg::EndModal(dialog);
        EndDialog(dialog, id == IDOK ? 1 : 0);
        // Drops the borrowed pointer, which the caller may release once the dialog has returned.
        g_link = LinkState{};
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
