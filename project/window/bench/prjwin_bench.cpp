// Benchmark of the project window's lists on a generated project of 20,000 members and 5,000
// debugged modules (half of them members), at the full size and at half of it so that growth can
// be read off: filling the file list in sorted place, re-sorting it by every column, typing a
// prefix, refilling the modules and clearing them, next to sorting the same rows with the same
// comparison in a plain array. Run: ninja -C out prjwin_bench && out/bin/prjwin_bench
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "filecolumns.h"
#include "prjmodules.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Figures {
  int members = 0, modules = 0;
  double fill = 0, resort = 0, plain = 0, typing = 0, refill = 0, clear = 0;
};

const char* const kExts[] = {".CPP", ".C", ".H", ".RC", ".DEF", ".LIB", ".ASM", ".JAVA"};

Figures Run(int members, int modules) {
  Figures f;
  f.members = members;
  f.modules = modules;
  roster::SetProjectFile("C:\\bench\\BIG.PRJ");
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  roster::SetProjectOpen(true);
  std::vector<CPrjFileItem*> items;
  for (int i = 0; i < members; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "dir%02d\\f%05d%s", (i * 7) % 40, (i * 7919) % members, kExts[i % 8]);
    CPrjFileItem* item = new CPrjFileItem(name);
    item->node.timeStamp = 800000000u + static_cast<uint32_t>((i * 104729) % 5000000);
    if (i % 3 == 0) item->node.flags |= kNodeParsed;
    doc->AddFileItem(doc->CurrentNamedGroup(), item);
    items.push_back(item);
  }

  filecols::SortedRows rows(filecols::kExt);
  auto t0 = Clock::now();
  for (CPrjFileItem* i : items) rows.Add(i);
  rows.At(0);
  auto t1 = Clock::now();
  f.fill = Ms(t0, t1);

  for (int c = 0; c < filecols::kColumnCount; ++c) rows.Resort(c);
  auto t2 = Clock::now();
  f.resort = Ms(t1, t2);

  // The same rows sorted by the same comparison in a plain array, tie-broken by position.
  for (int c = 0; c < filecols::kColumnCount; ++c) {
    std::vector<std::size_t> order(items.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return filecols::RowsBefore(*items[x], x, *items[y], y, c);
    });
  }
  auto t3 = Clock::now();
  f.plain = Ms(t2, t3);

  filecols::TypeAhead typing;
  long hits = 0;
  for (int round = 0; round < 100; ++round) {
    hits += typing.Char('f', rows) >= 0;
    hits += typing.Char('0', rows) >= 0;
    hits += typing.Char('9', rows) >= 0;
    typing.TimerFired();
  }
  auto t4 = Clock::now();
  f.typing = Ms(t3, t4);

  std::vector<PrjModuleRec> recs(modules);
  for (int m = 0; m < modules; ++m) {
    recs[m].module = static_cast<uint16_t>(m + 1);
    if (m % 2 == 0)
      std::snprintf(recs[m].source, sizeof recs[m].source, "%s", items[static_cast<std::size_t>(m) * 3 % items.size()]->node.name);
    else
      std::snprintf(recs[m].source, sizeof recs[m].source, "C:\\bench\\mods\\m%05d.c", m);
    std::snprintf(recs[m].symbolFile, sizeof recs[m].symbolFile, "C:\\bench\\APP%d.DLL", m % 9);
  }
  for (int pass = 0; pass < 2; ++pass) {
    auto a = Clock::now();
    CLEARMODULELIST();
    SETMODULELISTREDRAW(0);
    for (const PrjModuleRec& r : recs) ADDENTRYTOPRJMODLIST(&r);
    SETMODULELISTREDRAW(1);
    // The file list takes the module-only rows in sorted place.
    for (CPrjItem* i = doc->currentGroup->firstChild; i; i = i->next)
      if (static_cast<CPrjFileItem*>(i)->node.moduleState == 1) rows.Add(static_cast<CPrjFileItem*>(i));
    rows.At(0);
    auto b = Clock::now();
    rows.RemoveIf([](CPrjFileItem* i) { return i->node.moduleState == 1; });
    CLEARMODULELIST();
    auto c = Clock::now();
    f.refill += Ms(a, b);
    f.clear += Ms(b, c);
  }
  std::printf("  %6d members, %5d modules: fill %8.1f ms, re-sort x8 %8.1f ms (plain array x8 %8.1f ms), typing x300 %6.1f ms (%ld hits),"
              " module refill x2 %7.1f ms, clear x2 %6.1f ms\n",
              f.members, f.modules, f.fill, f.resort, f.plain, f.typing, hits, f.refill, f.clear);
  roster::SetProjectOpen(false);
  roster::DestroyProjectDocument();
  return f;
}

}  // namespace

int main() {
  std::printf("project window lists\n");
  Figures half = Run(10000, 2500);
  Figures full = Run(20000, 5000);
  std::printf("growth from half to full size: fill %.2f, re-sort %.2f, refill %.2f, clear %.2f (2.0 is linear)\n",
              full.fill / half.fill, full.resort / half.resort, full.refill / half.refill, full.clear / half.clear);
  return 0;
}
