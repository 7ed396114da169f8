// The debugged program's modules in the project window (prjmodules.h).
#include "prjmodules.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/standin.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace prjmodules {
// Merges the debugged program's modules into the open project's document. A module that matches a
// file item marks it 2; one without a match gets a row of its own, marked 1. Clearing deletes the
// rows marked 1 and resets the current group's other file rows to 0. Redraw goes through the list
// window once one is set, otherwise through the document's flag.
HWND g_list = nullptr;

void SetVirtual(FILENODE& node, const PrjModuleRec& rec) {
  // Only bit 0 counts; clearing it otherwise lets a module added again lose an earlier mark.
  if (rec.absent & 1)
    node.flags |= kNodeSymbols;
  else
    node.flags &= ~kNodeSymbols;
}

std::string Text(const char* s, std::size_t cap) { return std::string(s, strnlen(s, cap)); }
}  // namespace prjmodules

namespace prjwin {
void SetModuleListWindow(HWND list) { prjmodules::g_list = list; }
}  // namespace prjwin

LRESULT SETMODULELISTREDRAW(int on) {
  if (prjmodules::g_list) return SendMessageA(prjmodules::g_list, WM_SETREDRAW, on ? 1 : 0, 0);
  if (CProjectmDoc* d = roster::ProjectDocument()) {
    d->redraw = on != 0;
    // Stands in for the single notifications held back while redraw was off.
    if (on) d->Notify("modules");
  }
  return 0;
}

void ADDENTRYTOPRJMODLIST(const PrjModuleRec* rec) {
  CProjectmDoc* d = roster::ProjectDocument();
  if (!rec || !d || !d->currentGroup || !roster::ProjectOpen()) return;
  std::string name = prjmodules::Text(rec->source, sizeof rec->source);
  if (name.empty()) return;
  CharLowerA(name.data());
  std::string image = prjmodules::Text(rec->symbolFile, sizeof rec->symbolFile);
  if (CPrjFileItem* item = d->FindFileItem(name.c_str())) {
    // A member (or the module-only row of the same module added again): marked, and the row
    // takes the newer image name. A module-only row stays module-only, so that the next clear
    // still removes it.
    if (item->node.moduleState != 1) item->node.moduleState = 2;
    item->node.moduleId = rec->module;
    prjmodules::SetVirtual(item->node, *rec);
    item->imageName = image;
    if (d->redraw) d->Notify("module");
    return;
  }
  char full[MAX_PATH] = "";
  std::size_t n = name.size();
  // A library keeps its name as given, without a directory; other names are made absolute. The
  // length test keeps the pointer from starting before a name such as "a.c".
  if (n >= 4 && lstrcmpiA(name.c_str() + n - 4, ".lib") == 0)
    roster::CopyField(full, sizeof full, name.c_str());
  else
    QUALIFYFILENAME(name.c_str(), full);
  // Lowered again, as qualifying can put directory parts in front of the lowered name.
  CharLowerA(full);
  auto* item = new CPrjFileItem(full);
  item->node.moduleState = 1;
  item->node.moduleId = rec->module;
  prjmodules::SetVirtual(item->node, *rec);
  item->node.kind = GetFileKind(full);
  item->node.timeStamp = GETTIMESTAMP(full);
  item->imageName = image;
  d->AddFileItem(d->CurrentNamedGroup(), item);
}

void CLEARMODULELIST(void) {
  atrium::standin::Log("roster", "CLEARMODULELIST");
  CProjectmDoc* d = roster::ProjectDocument();
  if (!d || !d->currentGroup) return;
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  SETMODULELISTREDRAW(0);
  for (CPrjItem* i = d->currentGroup->firstChild; i;) {
    // Read before the item can be deleted below.
    CPrjItem* next = i->next;
    if (!i->IsGroupItem()) {
      auto* item = static_cast<CPrjFileItem*>(i);
      if (item->node.moduleState == 1) {
        d->DeleteFileItem(item);
      } else {
        item->node.moduleState = 0;
        // No module: numbers handed over are unsigned 16-bit, so -1 can't be one of them.
        item->node.moduleId = -1;
        item->node.flags &= ~kNodeSymbols;
        item->imageName.clear();
      }
    }
    i = next;
  }
  SETMODULELISTREDRAW(1);
  SetCursor(previous);
}
