// Benchmark of the build client (not a test): a generated project of N sources (default 2,000)
// whose fixture compiles each report 30 dependency files and one warning, built through foreman.DLL
// with -t -yl and a caller that records every entry, against the same N fixture runs back to back
// through the tool runner with a callbacks record that only counts. Prints both times, the
// client's share per entry and per command.
//
//   foreman_bench FIXTURE_DIR [N]     (FIXTURE_DIR: Windows path of the fixture tools)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "buildclient.h"
#include "runhouse.h"

namespace {

size_t g_entries = 0;
size_t g_items = 0;
// Raised by BenchReport on the end entry; the message loop in main stops on it.
bool g_ended = false;
std::vector<tBuildReportEntry> g_recorded;

// Copies each entry by value, because the item is freed once this callback returns. The copying
// runs inside the timed build, so its cost counts towards the client's share.
void BenchReport(tBuildReportItem* item) {
  uint32_t n = BuildItemCount(item);
  ++g_items;
  for (uint32_t i = 0; i < n; ++i) {
    const tBuildReportEntry* e = BuildItemEntry(item, i);
    g_recorded.push_back(*e);
    ++g_entries;
    if (BuildEntryKind(e) == BUILD_ENTRY_END) g_ended = true;
  }
}
int BenchFilter(MSG*) { return 0; }

// One counter shared by the six callbacks below, which do nothing else, so the runner pass carries
// almost no cost of its own for receiving reports.
size_t g_runnerReports = 0;
int CountProgress(LONG) { ++g_runnerReports; return 0; }
void CountOutput(const char*) { ++g_runnerReports; }
void CountMessage(const tToolMsg*) { ++g_runnerReports; }
void CountTarget(const char*, tTargetType) { ++g_runnerReports; }
void CountFile(const char*, int) { ++g_runnerReports; }
void CountActivity(const tToolData*) { ++g_runnerReports; }

void Write(const std::string& name, const std::string& text) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD w = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(f);
}

// Points the runner's row at the fixture DLL. The entry is looked up under the name the row
// already holds, so the fixture has to export that same name.
void Preload(const char* row, const std::string& path) {
  tToolRow* r = _FindDll(row);
  r->module = LoadLibraryA(path.c_str());
  if (r->module) r->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(r->module, r->entryName));
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: foreman_bench FIXTURE_DIR [N]\n");
    return 2;
  }
  std::string fixtures = argv[1];
  int n = argc > 2 ? std::atoi(argv[2]) : 2000;
  char name[32];
  std::string make = "all:";
  std::string rules;
  // For i = 7 this writes S0007.CPP, adds S0007.obj to the "all" target and gives it a rule that
  // runs "QN -c -oS0007.obj S0007.cpp". The runner loop below builds the same command text, and
  // the two must stay alike for the times to be comparable.
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "S%04d", i);
    Write(std::string(name) + ".CPP", "//deps 30\n//warn bench\nint x;\n");
    make += std::string(" ") + name + ".obj";
    rules += std::string(name) + ".obj: " + name + ".cpp\n\tQN -c -o" + name + ".obj " + name + ".cpp\n\n";
  }
  Write("B.MAK", make + "\n\n" + rules);
  Preload("qn", fixtures + "\\QND.DLL");

  HMODULE client = LoadLibraryA("foreman.DLL");
  auto init = reinterpret_cast<tInitBuildClientProc>(GetProcAddress(client, "InitBuildClient"));
  auto request = reinterpret_cast<tBuildRequestProc>(GetProcAddress(client, "BuildRequest"));
  // Static because the client keeps using the record after InitBuildClient returns. 1 and 11 are
  // the protocol's version and size tag, not a byte count.
  static tBuildClientInit record{1, 11, &BenchReport, &BenchFilter};
  if (!init || init(&record) != 0) {
    std::fprintf(stderr, "foreman.DLL not bound\n");
    return 2;
  }
  // The clock starts after loading and binding, so neither is part of the client's time.
  auto start = std::chrono::steady_clock::now();
  request("-c\"/f B.MAK\" -t -yl");
  MSG msg;
  // g_ended is tested before GetMessageA, which would otherwise block once the build is over and
  // no message comes. A quit message (0) or an error (-1) also ends the loop.
  while (!g_ended && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  double client_s = Seconds(start);

  // Removes the objects of the first pass so that the second also starts without them. This
  // happens between the two timed spans.
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "S%04d", i);
    DeleteFileA((std::string(name) + ".obj").c_str());
  }
  tToolCallbacks counting{TOOL_CALLBACKS_VERSION, &CountProgress, &CountOutput, &CountMessage, &CountTarget,
                          &CountFile, &CountActivity, stkNormal, yieldOften, reportByFile};
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "S%04d", i);
    std::string tool = "QN", text = std::string("-c -o") + name + ".obj " + name + ".cpp";
    // The count passed below is 2: the closing null is not included.
    char* args[] = {tool.data(), text.data(), nullptr};
    _RunDll(_FindDll("qn"), 2, args, &counting);
  }
  double runner_s = Seconds(start);

  // With 2,000 sources, 2.5 s through the client and 2.0 s through the runner leave 0.5 s, or 250
  // us per command.
  double share = client_s - runner_s;
  std::printf("sources %d, entries %zu in %zu items, runner reports %zu\n", n, g_entries, g_items, g_runnerReports);
  std::printf("through foreman: %.3f s; the same fixture runs through the runner: %.3f s\n", client_s, runner_s);
  std::printf("client's share: %.3f s, %.2f us per entry, %.1f us per command\n", share, share * 1e6 / g_entries,
              share * 1e6 / n);
  return 0;
}
