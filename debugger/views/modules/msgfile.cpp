// The command hint file (msgfile.h).
#include "msgfile.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace MsgFile {
namespace {
// Records have a fixed size, so a hint is found by multiplying. Only the first 78 of a record's 80
// bytes are read.
constexpr DWORD kRecordSize = 80;
constexpr DWORD kHintSize = 78;

// An id's record is base plus its position in ids. The order in ids is therefore the order of the
// records in the file and must not be sorted.
struct Group {
  unsigned lower;
  int base;
  std::vector<unsigned> ids;
};

// The groups by their lower bounds: each covers its ids up to the next group's bound.
const std::vector<Group>& MfGroups() {
  // The bounds must rise from group to group, as RecordOf searches them from the top. Each base is
  // the previous base plus the previous group's number of ids: the group at 100 has 5 ids, so the
  // next base is 5, and that one's 34 ids make the third 39. Adding an id shifts the bases of the
  // groups after it.
  static const std::vector<Group> groups = {
      {100, 0, {106, 107, 101, 109, 108}},
      {200, 5, {205, 206, 207, 208, 209, 211, 212, 213, 214, 215, 216, 217, 219, 220, 223, 224, 238,
                225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 250, 251, 252, 253, 254, 255, 256}},
      {300, 39, {302, 303, 304, 307, 308, 301, 310, 311, 309, 312, 313, 314, 315}},
      {400, 52, {400, 404, 405}},
      {600, 55, {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613}},
      {700, 68, {711, 713, 710, 714, 715, 718, 719, 720, 721, 722}},
      {1000, 78, {1050, 1055, 1100, 1150, 1200, 1250, 1350, 1400, 1410, 1420, 1430, 1500, 1650, 1700, 1750}},
      {2000, 93, {2050, 2100, 2150, 2250, 2300, 2350, 2400, 2450, 2500, 2750, 2800}},
      {3000, 104, {3050, 3100, 3150, 3200, 3250, 3350, 3450, 3500, 3550, 3600}},
      {5000, 114, {5025, 5050, 5100, 5125, 5150, 5160, 5170, 5180, 5190, 5300, 5350, 5500}},
      {6000, 126, {6050, 6100}},
      {7000,
       128,
       {7050, 7051, 7440, 7052, 7053, 7054, 7055, 7056, 7057, 7100, 7435, 7430, 7150, 7200, 7250, 7300, 7350, 7400}},
      {7450, 146, {7575, 7500, 7525, 7550, 7580, 7450, 7475}},
      {9300, 153, {9300}},
      {11000, 154, {11301, 11001, 11002, 11003, 11004, 11401, 11402, 11103, 11101, 11102, 11203}},
      {12000, 165, {12301, 12302, 12303, 12004, 12005, 12001, 12002, 12003, 12006, 12007, 12008, 12351, 12352, 12354,
                    12353, 12402, 12401, 12403, 12101, 12102, 12103, 12209, 12210, 12204, 12211, 12207, 12208, 12206}},
      {13000, 193, {13001, 13002, 13005, 13004, 13006}},
      {14000, 198, {14001, 14002, 14003, 14004, 14005, 14006, 14101, 14102, 14104, 14103, 14105,
                    14202, 14205, 14203, 14206, 14201, 14204, 14301, 14302, 14304, 14303}},
      {15000, 219, {15001, 15002, 15003, 15103, 15101, 15102, 15201, 15202}},
      {15500, 227, {15501, 15502, 15503, 15601, 15602, 15801, 15802, 15803, 15701, 15705, 15703, 15702, 15704}},
      {16000,
       240,
       {16001, 16002, 16003, 16004, 16005, 16006, 16007, 16008, 16009, 16010, 16011, 16101, 16102, 16103, 16301, 16303,
        16302, 16304}},
      {17500, 258, {17701, 17702, 17703, 17801, 17802, 17803, 17901}},
      {18000, 265, {18001, 18002, 18003, 18201, 18202, 18203, 18204, 18205}},
      {18500, 273, {18500, 18501, 18502}},
      {19000, 276, {19001, 19002, 19106, 19103, 19101, 19102, 19107, 19108}},
      {19500, 284, {19501, 19602, 19603, 19701, 19702, 19703}},
      {19800, 290, {19801, 19802, 19803}},
      {19900,
       293,
       {19900, 19901, 19902, 19905, 19906, 19907, 19908, 19909, 19911, 19910, 19912, 19913, 19914, 19920, 19921}},
  };
  return groups;
}

// The one open hint file; INVALID_HANDLE_VALUE means closed, and IsOpen and Close rely on it.
HANDLE mf_file = INVALID_HANDLE_VALUE;
}  // namespace

// Id 207 falls in the group at 200, position 2, giving record 5 + 2 = 7. Id 7440 belongs to the
// group at 7000, not 7450, and gives 128 + 2 = 130. An unlisted id such as 210 gives -1.
int RecordOf(unsigned id) {
  if (id < 100) return -1;
  const std::vector<Group>& groups = MfGroups();
  // The group is the first whose lower bound the id reaches, from the highest bound down.
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    if (id < g->lower) continue;
    for (size_t i = 0; i < g->ids.size(); ++i)
      if (g->ids[i] == id) return g->base + int(i);
    // No lower group is tried: the bounds make this the only group that may hold the id.
    return -1;
  }
  return -1;
}

bool OpenIn(const std::string& folder) {
  // A file already open is closed first, or its handle would be lost when mf_file is overwritten.
  // If neither name opens, the file stays closed.
  Close();
  std::string dir = folder;
  // An empty folder gets no separator, so the bare name is looked up relative to the current
  // directory.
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
  // A return value equal to the buffer size means the path was cut off, so it is refused rather
  // than searched in a wrong folder.
  if (n == 0 || n >= sizeof path) return false;
  std::string folder(path, n);
  const size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return false;
  // a drive root keeps its backslash
  folder.resize(slash == 2 && folder[1] == ':' ? slash + 1 : slash);
  return OpenIn(folder);
}

// Resetting the handle makes a second call harmless, which OpenIn needs because it closes before
// each opening.
void Close() {
  if (mf_file != INVALID_HANDLE_VALUE) CloseHandle(mf_file);
  mf_file = INVALID_HANDLE_VALUE;
}

bool IsOpen() { return mf_file != INVALID_HANDLE_VALUE; }

// Seeks to the record and reads it: id 207 is record 7, at byte 560. Returns false for a closed
// file, an unknown id or a failed read, and then leaves text untouched.
bool GetHint(unsigned id, std::string* text) {
  const int record = RecordOf(id);
  if (!IsOpen() || record < 0) return false;
  if (SetFilePointer(mf_file, LONG(DWORD(record) * kRecordSize), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return false;
  char buffer[kHintSize + 1] = {};
  DWORD got = 0;
  // Reading at or past the end of the file succeeds with 0 bytes, so the count has to be tested as
  // well as the result.
  if (!ReadFile(mf_file, buffer, kHintSize, &got, nullptr) || got == 0) return false;
  buffer[got] = 0;
  // The hint ends at its first zero byte or after the bytes read; trailing blanks are kept. A null
  // text merely asks whether the hint can be read.
  if (text) *text = std::string(buffer, strnlen(buffer, got));
  return true;
}
}  // namespace MsgFile
