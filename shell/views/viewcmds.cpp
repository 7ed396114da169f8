// Command tables and conditions of the assembly, breakpoint, call, data, inspector and watch views.
#include "viewcmds.h"

#include "viewcmdtable.h"
#include "datawin.h"
#include "sym/valuefmt.h"

namespace atrium::ViewCmds {
namespace {

// Turns a menu id or a double click in a debugger view into a numeric code and decides whether
// that code may run. Constant tables give each kind its codes; Route and RouteDoubleClick look a
// code up, weigh it against the Conditions and return an Outcome without side effects. Execute
// then acts on that Outcome: it runs the code, forwards the id, swallows it or leaves it to the
// caller. Enabler works out menu states from its own context and does not consult Route, so a
// changed condition may need the same change in both places.
struct CmdCode {
  UINT id;
  int code;
  int javaCode;  // the code while Java symbols are browsed (-1: the same)
};

const CmdCode kVcAssembly[] = {{15001, 118, -1}, {15002, 119, -1}, {15003, 120, -1}, {15101, 121, -1},
                               {15103, 122, -1}, {15102, 123, -1}, {15202, 124, -1}, {15201, 125, -1}};
const CmdCode kVcBreakpoint[] = {{19001, 162, -1}, {19002, 163, -1}, {19101, 164, -1}, {19102, 165, -1},
                                 {19103, 166, -1}, {19104, 167, -1}, {19105, 168, -1}, {19106, 169, -1},
                                 {19107, 170, -1}, {19108, 171, -1}};
const CmdCode kVcCall[] = {{13001, 87, -1}, {13002, 88, -1}, {13003, 89, -1}, {13004, 90, -1},
                           {13005, 91, -1}, {13006, 92, -1}, {13102, 94, -1}};
const CmdCode kVcData[] = {
    {12001, 55, -1}, {12002, 56, -1}, {12003, 57, -1}, {12004, 58, -1}, {12005, 59, -1}, {12006, 60, -1},
    {12007, 61, -1}, {12008, 62, -1}, {12351, 63, -1}, {12352, 64, -1}, {12353, 65, -1}, {12354, 66, -1},
    {12101, 67, -1}, {12102, 68, -1}, {12103, 69, -1}, {12206, 70, -1}, {12204, 71, -1}, {12205, 72, -1},
    {12207, 73, -1}, {12208, 74, -1}, {12209, 75, -1}, {12210, 76, -1}, {12211, 77, -1}, {12212, 78, -1},
    {12213, 79, -1}, {12301, 80, -1}, {12302, 81, -1}, {12303, 82, -1}, {12401, 83, -1}, {12402, 84, -1},
    {12403, 85, -1}};
// The one table with Java codes. The inspector shares many codes with the data view: 12504 gives
// 58, as 12004 does there, but 237 while Java symbols are browsed.
const CmdCode kVcInspector[] = {
    {12501, 55, -1},  {12502, 56, -1}, {12503, 57, -1}, {12504, 58, 237}, {12505, 59, 238}, {12506, 60, 239},
    {12851, 63, -1},  {12852, 64, -1}, {12853, 65, -1}, {12854, 66, -1},  {12601, 67, 235}, {12602, 68, -1},
    {12603, 69, 236}, {12706, 70, -1}, {12704, 71, -1}, {12707, 73, -1},  {12708, 74, -1},  {12709, 75, -1},
    {12710, 76, -1},  {12711, 77, -1}, {12801, 80, -1}, {12803, 82, -1},  {12712, 86, -1}};
const CmdCode kVcWatch[] = {{19501, 172, -1}, {19601, 173, -1}, {19602, 174, -1}, {19603, 175, -1},
                            {19701, 176, -1}, {19702, 177, -1}, {19703, 178, -1}};

const CmdCode kVcProcedure[] = {{19900, 182, -1}, {19901, 183, -1}, {19902, 184, -1}, {19905, 185, -1},
                                {19906, 186, -1}, {19907, 187, -1}, {19908, 188, -1}, {19909, 189, -1},
                                {19910, 191, -1}, {19911, 192, -1}, {19912, 193, -1}, {19913, 194, -1},
                                {19914, 195, -1}, {19920, 196, -1}, {19921, 197, -1}};
const CmdCode kVcRegister[] = {{18001, 154, -1}, {18002, 155, -1}, {18003, 156, -1}, {18201, 157, -1},
                               {18202, 158, -1}, {18203, 159, -1}, {18204, 160, -1}, {18205, 161, -1}};
const CmdCode kVcSpy[] = {{15501, 213, -1}, {15502, 214, -1}, {15503, 215, -1}, {15601, 216, -1}, {15602, 217, -1},
                          {15701, 218, -1}, {15702, 219, -1}, {15703, 220, -1}, {15704, 221, -1}, {15705, 222, -1},
                          {15801, 223, -1}, {15802, 224, -1}, {15803, 225, -1}};
const CmdCode kVcLog[] = {{19801, 179, -1}, {19802, 180, -1}, {19803, 181, -1}};
const CmdCode kVcThread[] = {{17001, 145, -1}, {17002, 146, -1}, {17003, 147, -1}, {17004, 148, -1}, {17101, 149, -1},
                             {17102, 150, -1}, {17103, 151, -1}, {17104, 152, -1}, {17105, 153, -1}};

// Ties a view kind to its rows and its double click codes. A kind without an entry here gets -1
// from every code lookup.
struct KindTable {
  int kind;
  const CmdCode* rows;
  int count;
  CmdCode dbl, rdbl;  // double click and right double click (id unused; code -1 for none)
};

// Takes the array by reference, so its length comes from the type at compile time and a table can
// grow without a count to maintain; a plain pointer would not compile.
template <int N>
constexpr int VcCount(const CmdCode (&)[N]) {
  return N;
}

// The double click entries hold codes, not ids: the breakpoint view's 162 is the code of 19001 in
// its table. Code 0, as for the assembly view, is a real code; only a negative one means there is
// none.
const KindTable kVcKinds[] = {
    {kKindAssembly, kVcAssembly, VcCount(kVcAssembly), {0, 0, -1}, {0, -1, -1}},
    {kKindBreakpoint, kVcBreakpoint, VcCount(kVcBreakpoint), {0, 162, -1}, {0, -1, -1}},
    {kKindCall, kVcCall, VcCount(kVcCall), {0, 90, -1}, {0, -1, -1}},
    {kKindData, kVcData, VcCount(kVcData), {0, 58, -1}, {0, 59, -1}},
    {kKindInspector, kVcInspector, VcCount(kVcInspector), {0, 58, 237}, {0, 59, 238}},
    {kKindWatch, kVcWatch, VcCount(kVcWatch), {0, 172, -1}, {0, -1, -1}},
    {kKindProcedure, kVcProcedure, VcCount(kVcProcedure), {0, 189, -1}, {0, -1, -1}},
    {kKindRegister, kVcRegister, VcCount(kVcRegister), {0, -1, -1}, {0, -1, -1}},
    {kKindSpy, kVcSpy, VcCount(kVcSpy), {0, -1, -1}, {0, -1, -1}},
    {kKindLog, kVcLog, VcCount(kVcLog), {0, -1, -1}, {0, -1, -1}},
    {kKindThread, kVcThread, VcCount(kVcThread), {0, 145, -1}, {0, -1, -1}},
};

// The command range of every kind that has one (the module, class information and plug-in
// views have none).
struct KindRange {
  int kind;
  UINT low, high;
};
// The ranges do not overlap, and they are wider than the code tables: 15302 lies in the assembly
// range but has no row, so an id in range can still get -1 from CodeFor. Some kinds here, such as
// source and memory, have no code table at all.
const KindRange kVcRanges[] = {
    {kKindLog, 19800, 19803},       {kKindCall, 13000, 13102},        {kKindData, 12000, 12403},
    {kKindSource, 11000, 11405},    {kKindMemory, 16000, 16305},      {kKindAssembly, 15000, 15302},
    {kKindRegister, 18000, 18205},  {kKindProcedure, 19900, 19922},   {kKindClassBrowser, 18500, 18502},
    {kKindHelp, 16500, 16506},      {kKindBreakpoint, 19000, 19109},  {kKindWatch, 19500, 19703},
    {kKindTrace, 19850, 19859},     {kKindSpy, 15500, 15803},         {kKindThread, 17000, 17105},
    {kKindInspector, 12500, 12854}, {kKindGraphic, 17500, 17901},
};

const KindTable* VcFind(int kind) {
  for (const KindTable& t : kVcKinds)
    if (t.kind == kind) return &t;
  return nullptr;
}

// A Java code counts only while browsing Java and when the row has one: {12504, 58, 237} then
// gives 237, while {12501, 55, -1} stays at 55.
int VcPick(const CmdCode& row, bool javaBrowse) { return javaBrowse && row.javaCode >= 0 ? row.javaCode : row.code; }

bool VcReady(const Conditions& c) { return c.programLoaded && c.commandMode; }

// The data view's browsing codes, the only ones that run outside debugging mode.
bool VcBrowsingCode(int code) { return (code >= 55 && code <= 60) || code == 62 || (code >= 80 && code <= 82); }

}  // namespace

int CodeFor(int kind, UINT id, bool javaBrowse) {
  const KindTable* t = VcFind(kind);
  if (!t) return -1;
  for (int i = 0; i < t->count; ++i)
    if (t->rows[i].id == id) return VcPick(t->rows[i], javaBrowse);
  return -1;
}

int DoubleClickCode(int kind, bool javaBrowse) {
  const KindTable* t = VcFind(kind);
  // The plain code is tested before VcPick, so a row needs a plain code for its Java code to be
  // reached.
  return t && t->dbl.code >= 0 ? VcPick(t->dbl, javaBrowse) : -1;
}

int RightDoubleClickCode(int kind, bool javaBrowse) {
  const KindTable* t = VcFind(kind);
  return t && t->rdbl.code >= 0 ? VcPick(t->rdbl, javaBrowse) : -1;
}

bool InRange(int kind, UINT id) {
  for (const KindRange& r : kVcRanges)
    if (r.kind == kind) return id >= r.low && id <= r.high;
  return false;
}

// The order of the tests matters: the early branches serve commands that must work without a
// loaded, stopped program, and the general conditions follow. Each plain return of the untouched
// outcome means PassOn, and Run or RadioThenRun is set only with a code of 0 or more.
Outcome Route(int kind, UINT id, const Conditions& c) {
  Outcome out;
  // The expression commands of the data and inspector views belong to the main window.
  if ((kind == kKindData || kind == kKindInspector) && id >= 400 && id <= 405) {
    // Outside debugging mode the id stays PassOn, so the common view procedure gets it.
    if (c.debugMode) out.action = Action::ToMainWindow;
    return out;
  }
  // The spy and log views run their commands whenever the view is live.
  if (kind == kKindSpy || kind == kKindLog) {
    int code = CodeFor(kind, id, c.javaBrowse);
    if (code >= 0 && c.kindLive) {
      out.action = Action::Run;
      out.code = code;
    }
    return out;
  }
  // With no program loaded the breakpoint view lists the breakpoints set in source windows:
  // Clear and Clear All take them away.
  if (kind == kKindBreakpoint && !c.programLoaded && (id == 19101 || id == 19102)) {
    // This has to come before the VcReady test, which fails without a loaded program. The live
    // state is not asked for either.
    const int code = CodeFor(kind, id, c.javaBrowse);
    if (code >= 0) {
      out.action = Action::Run;
      out.code = code;
    }
    return out;
  }
  if (!VcReady(c)) return out;
  // These two kinds need debugging mode for every command, on top of a loaded program that takes
  // commands.
  if ((kind == kKindAssembly || kind == kKindRegister) && !c.debugMode) return out;
  int code = CodeFor(kind, id, c.javaBrowse);
  if (code < 0) return out;
  // A local copy, so that the cases below can waive the live condition for single commands without
  // touching the caller's conditions.
  bool live = c.kindLive;
  switch (kind) {
    case kKindBreakpoint:
      if (id >= 19103 && id <= 19106) live = true;
      break;
    case kKindData:
      // Waiving the live condition does not waive the browsing test further down. Outside
      // debugging mode 12301 has code 80 and runs, but 12007 has code 61, which is no browsing
      // code, and is swallowed.
      if (id == 12007 || (id >= 12301 && id <= 12303)) live = true;
      break;
    case kKindProcedure:
      if (id == 19921) live = true;  // All Modules runs while the view is not live
      break;
    case kKindInspector:
      // The Java watch window's Add Expression Watch asks for its expression, whatever the view
      // shows (nothing, once the program has ended: the dialog then says why it does not open).
      if (c.javaBrowse && id == 12601) live = true;
      break;
    case kKindWatch:
      if (id >= kWatchRadioFirst && id <= kWatchRadioLast) {
        // Returns before the live test, so the radio choice can be changed while the view is not
        // live.
        out.action = Action::RadioThenRun;
        out.code = code;
        return out;
      }
      break;
    default:
      break;
  }
  if (!live) return out;
  if (kind == kKindData) {
    // Swallow rather than PassOn: the command counts as taken and does not reach the common view
    // procedure.
    if (!c.debugMode && !VcBrowsingCode(code)) {
      out.action = Action::Swallow;
      return out;
    }
    if (c.javaBrowse && (id == 12206 || id == 12212 || id == 12213)) {
      out.action = Action::Swallow;
      return out;
    }
  }
  out.action = Action::Run;
  out.code = code;
  return out;
}

// Unlike Route, this makes no exception for any kind: the program must be loaded and stopped and
// the view live. A right double click in the inspector gives 59, or 238 while Java is browsed.
Outcome RouteDoubleClick(int kind, bool right, const Conditions& c) {
  Outcome out;
  if (!VcReady(c) || !c.kindLive) return out;
  if (kind == kKindAssembly && !c.debugMode) return out;
  int code = right ? RightDoubleClickCode(kind, c.javaBrowse) : DoubleClickCode(kind, c.javaBrowse);
  if (code < 0) return out;
  out.action = Action::Run;
  out.code = code;
  return out;
}

// Collects states without touching a menu; the caller applies them. A kind without a case gets
// empty lists, and only the data view fills in popups.
EnablerState Enabler(int kind, const EnablerContext& c) {
  EnablerState s;
  // Appends pairs in the order given and does not look for an earlier entry of the same id.
  auto set = [&s](std::initializer_list<UINT> ids, bool on) {
    for (UINT id : ids) s.items.emplace_back(id, on);
  };
  // A Java project open in the C++ edition. It turns off the restricted groups of the breakpoint,
  // call and data views while their other commands keep following the view's own state.
  const bool javaInCpp = c.cppEdition && c.projectOpen && c.javaProject;
  switch (kind) {
    case kKindAssembly:
      set({15001, 15002, 15003, 15103, 15101, 15102, 15201, 15202}, c.on);
      break;
    case kKindBreakpoint: {
      bool restricted = c.on && !javaInCpp;
      set({19001}, c.on);
      set({19002, 19103}, restricted);
      set({19106, 19101, 19102}, true);
      // Java breakpoints are kept as source lines without an enabled state: Enable and Disable
      // have nothing to act on there.
      set({19107, 19108}, c.on && !c.javaMenus);
      break;
    }
    case kKindCall: {
      bool restricted = c.on && !javaInCpp;
      set({13001, 13002, 13004, 13006}, c.on);
      set({13003, 13005}, restricted);
      break;
    }
    case kKindData: {
      bool shown = c.debugMode && c.on;
      if (c.javaMenus) {
        // The Java menu holds what a Java session can do: View and Evaluate!.
        s.popups.emplace_back(0, shown);
        set({12004, 12005, 12006, 400}, shown);
        break;
      }
      bool restricted = shown && !javaInCpp;
      // The one popup that stays usable for a Java project in the C++ edition: position 1 then
      // follows shown, while 0 and 2 to 6 are off. It matches 12004 to 12006, which stay enabled
      // too.
      UINT shownPopup = c.cppEdition ? 1 : 0;
      for (UINT pos : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) s.popups.emplace_back(pos, pos == shownPopup ? shown : restricted);
      set({12004, 12005, 12006}, shown);
      set({12001, 12002, 12003, 12007, 12008, 12101, 12102, 12103}, restricted);
      for (UINT id = 12204; id <= 12213; ++id) s.items.emplace_back(id, restricted);
      set({12301, 12302, 12303, 12351, 12352, 12353, 12354, 12401, 12402, 12403, 400, 404, 405}, restricted);
      break;
    }
    case kKindInspector:
      // Delete (12712) is named among both groups; the later setting, debugging mode, is the one it keeps.
      set({12801, 12803, 12504, 12505, 12501, 12502, 12503, 12506, 12854}, c.on);
      set({12851, 12852, 12853, 12601, 12602, 12603, 12706, 12704}, c.debugMode);
      for (UINT id = 12707; id <= 12712; ++id) s.items.emplace_back(id, c.debugMode);
      break;
    case kKindWatch:
      set({19501, 19602, 19603}, c.on);
      break;
    case kKindProcedure: {
      const bool any = c.on || c.projectOpen || c.debugMode;
      set({19900, 19901, 19902, 19905, 19906, 19907, 19908, 19909, 19920, 19921}, any);
      set({19910, 19911, 19912, 19913, 19914}, any && c.debugMode);
      break;
    }
    case kKindRegister:
      set({18001, 18002, 18003, 18201, 18202, 18203, 18204, 18205}, c.on && c.debugMode);
      break;
    case kKindSpy: {
      // Every spy command depends on this one. Most also need a loaded program, while 15602 and
      // 15801 ask for a live debugging state instead.
      const bool ok = !c.spyUnavailable;
      const bool loaded = ok && c.programLoaded;
      set({15701, 15702, 15703, 15704, 15705, 15803}, loaded);
      set({15501}, loaded && !c.spyLogging);
      set({15502, 15503}, loaded && c.spyLogging);
      set({15601, 15802}, loaded && !c.remoteWait);
      set({15602}, ok && c.on && c.debugMode && !c.remoteWait);
      set({15801}, ok && c.on && c.debugMode);
      break;
    }
    case kKindLog:
      set({19801, 19802, 19803}, c.on);
      break;
    case kKindThread: {
      // With a Java project open in the Java edition, 17002 to 17004 are off at all times, but
      // 17101 to 17104 only during debugging.
      const bool javaHere = c.javaEdition && c.projectOpen && c.javaProject;
      set({17001}, c.on);
      // The Java engine keeps no frozen or thawed state of a Java program's threads.
      set({17101, 17102, 17103, 17104}, c.on && !(javaHere && c.debugMode));
      set({17002, 17003, 17004}, c.on && !javaHere);
      break;
    }
    case kKindSource:
      set({11001, 11002, 11003, 11004, 11101, 11102, 11103, 11203, 11301, 11401, 11402, 11403, 11405}, c.on);
      break;
    default:
      break;
  }
  return s;
}

// The menu may be null, which just skips the check marks. The result tells the caller whether to
// hand the command on.
bool Execute(const Outcome& o, UINT id, HMENU menu, HWND mainWindow) {
  switch (o.action) {
    case Action::PassOn:
      return false;
    case Action::Swallow:
      return true;
    case Action::ToMainWindow:
      // SendMessageA returns only after the main window has handled the id. Without a main window
      // the command still counts as taken.
      if (mainWindow) SendMessageA(mainWindow, WM_COMMAND, id, 0);
      return true;
    case Action::RadioThenRun:
      if (menu) {
        // Sets or clears every id of the group, so exactly one stays checked. This happens before
        // the code runs.
        for (UINT r = kWatchRadioFirst; r <= kWatchRadioLast; ++r)
          CheckMenuItem(menu, r, MF_BYCOMMAND | (r == id ? MF_CHECKED : MF_UNCHECKED));
      }
      [[fallthrough]];
    case Action::Run:
      // The code runs before the check marks are set, because they are read from the state it may
      // just have changed.
      ViewCmdTable::Run(o.code);
      // Methods in Class and Show Char Ptrs as Strings are checked while they are on
      if (menu && id == 12008)
        CheckMenuItem(menu, id, MF_BYCOMMAND | (DataWin::MethodsShown() ? MF_CHECKED : MF_UNCHECKED));
      if (menu && (id == 12208 || id == 12708))
        CheckMenuItem(menu, id, MF_BYCOMMAND | (ValueFmt::CharPtrsAsStrings ? MF_CHECKED : MF_UNCHECKED));
      // Comes last, so the views are redrawn with the result of the command.
      ViewMgr::FlushAndUpdate();
      return true;
  }
  return false;
}

}  // namespace atrium::ViewCmds
