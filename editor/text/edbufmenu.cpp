// The buffer commands' menu lists (see the header).
#include "edbufmenu.h"

#include <cstdio>
#include <string>

#include "edbufcmd.h"
#include "edbuffer.h"
#include "edpane.h"
#include "winutil.h"

namespace edbufmenu {

namespace {

void RemoveFrom(HMENU menu, int position) {
  if (position < 0) position = 0;
  while (::GetMenuItemCount(menu) > position)
    if (!::DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION)) break;
}

std::string Shortened(const std::string& path) {
  cStr text(path.c_str());
  CompactPath(text, kShownPathLength, 0, 0);
  return text.GetText() ? text.GetText() : "";
}

bool OpenInABuffer(const std::string& path) {
  bool open = false;
  cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
    if (!b->Has(kBufDestroyed) && _stricmp(b->Path().c_str(), path.c_str()) == 0) open = true;
  });
  return open;
}

// Only files on fixed drives are looked for: a removable or network drive may be slow or gone.
bool MissingOnFixedDrive(const std::string& path) {
  if (path.size() < 3 || path[1] != ':') return false;
  const std::string root = path.substr(0, 3);
  if (::GetDriveTypeA(root.c_str()) != DRIVE_FIXED) return false;
  return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && !OpenInABuffer(path);
}

std::string Numbered(int n, const std::string& text) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "&%d ", n);
  return prefix + text;
}

}  // namespace

void FillRecentFiles(HMENU menu, int position) {
  if (!menu) return;
  RemoveFrom(menu, position);
  const std::vector<std::string> history = edbufcmd::FileHistory();
  if (history.empty()) return;
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < kRecentFilesShown && i < static_cast<int>(history.size()); ++i) {
    const std::string& path = history[static_cast<size_t>(i)];
    const UINT grey = MissingOnFixedDrive(path) ? MF_GRAYED : 0;
    ::AppendMenuA(menu, MF_STRING | grey, kOpenRecentFirst + static_cast<UINT>(i), Numbered(i + 1, Shortened(path)).c_str());
  }
}

std::vector<cEditPane*> BufferPanes() {
  std::vector<cEditPane*> panes;
  for (cEditPane* pane = cEditPane::FirstPaneOf(nullptr); pane; pane = cEditPane::NextPaneOf(pane, nullptr))
    if (pane->Buffer() && !pane->Orphaned() && !pane->Buffer()->Has(kBufDestroyed)) panes.push_back(pane);
  return panes;
}

void FillBufferWindows(HMENU menu, int position) {
  if (!menu) return;
  RemoveFrom(menu, position);
  const std::vector<cEditPane*> panes = BufferPanes();
  if (panes.empty()) return;
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  cEditPane* current = cEditPane::Current();
  for (int i = 0; i < kBufferWindowsShown && i < static_cast<int>(panes.size()); ++i) {
    cEditPane* pane = panes[static_cast<size_t>(i)];
    const cEditBuffer* buffer = pane->Buffer();
    const bool fileBuffer = !buffer->Member().IsMember() && !buffer->Path().empty();
    const std::string title = fileBuffer ? Shortened(pane->Title()) : pane->Title();
    const UINT check = pane == current ? MF_CHECKED : 0;
    ::AppendMenuA(menu, MF_STRING | check, kGotoBufferPaneFirst + static_cast<UINT>(i), Numbered(i + 1, title).c_str());
  }
}

}  // namespace edbufmenu
