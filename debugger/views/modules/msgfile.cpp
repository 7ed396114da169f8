// The command hint file (msgfile.h).
#include "msgfile.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace MsgFile {
namespace {
constexpr DWORD kRecordSize = 80;
constexpr DWORD kHintSize = 78;

struct Group {
  unsigned lower;
  int base;
  std::vector<unsigned> ids;
};

std::vector<unsigned> MfRange(unsigned from, unsigned to) {
  std::vector<unsigned> ids;
  for (unsigned id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

// The groups by their lower bounds: each covers its ids up to the next group's bound.
const std::vector<Group>& MfGroups() {
  static const std::vector<Group> groups = {
      {100, 0, {106, 107, 101, 109, 108}},
      {200, 5, {205, 206, 207, 208, 209, 211, 212, 213, 214, 215, 216, 217, 219, 220, 223, 224, 238,
                225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 250, 251, 252, 253, 254, 255, 256}},
      {300, 39, {302, 303, 304, 307, 308, 301, 310, 311, 309, 312, 313, 314, 315}},
      {400, 52, {400, 404, 405}},
      {600, 55, MfRange(601, 613)},
      {700, 68, {711, 713, 710, 714, 715, 718, 719, 720, 721, 722}},
      {1000, 78, {1050, 1055, 1100, 1150, 1200, 1250, 1350, 1400, 1410, 1420, 1430, 1500, 1650, 1700, 1750}},
      {2000, 93, {2050, 2100, 2150, 2250, 2300, 2350, 2400, 2450, 2500, 2750, 2800}},
      {3000, 104, {3050, 3100, 3150, 3200, 3250, 3350, 3450, 3500, 3550, 3600}},
      {5000, 114, {5025, 5050, 5100, 5125, 5150, 5160, 5170, 5180, 5190, 5300, 5350, 5500}},
      {6000, 126, {6050, 6100}},
      {7000, 128, {7050, 7051, 7440, 7052, 7053, 7054, 7055, 7056, 7057, 7100, 7435, 7430, 7150, 7200, 7250, 7300,
                   7350, 7400}},
      {7450, 146, {7575, 7500, 7525, 7550, 7580, 7450, 7475}},
  };
  return groups;
}

HANDLE mf_file = INVALID_HANDLE_VALUE;
}  // namespace

int RecordOf(unsigned id) {
  if (id < 100) return -1;
  const std::vector<Group>& groups = MfGroups();
  // The group is the first whose lower bound the id reaches, from the highest bound down.
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    if (id < g->lower) continue;
    for (size_t i = 0; i < g->ids.size(); ++i)
      if (g->ids[i] == id) return g->base + int(i);
    return -1;
  }
  return -1;
}

bool OpenIn(const std::string& folder) {
  Close();
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  for (const char* name : {"QOV.MSG", "qov.msg"}) {
    mf_file = CreateFileA((dir + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mf_file != INVALID_HANDLE_VALUE) return true;
  }
  return false;
}

bool Open() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  std::string folder(path, n);
  const size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return false;
  // a drive root keeps its backslash
  folder.resize(slash == 2 && folder[1] == ':' ? slash + 1 : slash);
  return OpenIn(folder);
}

void Close() {
  if (mf_file != INVALID_HANDLE_VALUE) CloseHandle(mf_file);
  mf_file = INVALID_HANDLE_VALUE;
}

bool IsOpen() { return mf_file != INVALID_HANDLE_VALUE; }

bool GetHint(unsigned id, std::string* text) {
  const int record = RecordOf(id);
  if (!IsOpen() || record < 0) return false;
  if (SetFilePointer(mf_file, LONG(DWORD(record) * kRecordSize), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return false;
  char buffer[kHintSize + 1] = {};
  DWORD got = 0;
  if (!ReadFile(mf_file, buffer, kHintSize, &got, nullptr) || got == 0) return false;
  buffer[got] = 0;
  if (text) *text = std::string(buffer, strnlen(buffer, got));
  return true;
}
}  // namespace MsgFile
