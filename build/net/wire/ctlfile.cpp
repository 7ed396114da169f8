// The control file (see ctlfile.h).
#include "ctlfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace netwire {
namespace {

// Whether this is the process's first registration of the station in this control file: only that
// one writes over an existing record (a later one, after a job, would forget the server's holder).
bool FirstRegistration(const std::string& path, const uint8_t* name) {
  // Function-local statics, so the memory of past registrations is shared by all ControlFile
  // objects in the process; the lock covers callers on different threads.
  static std::mutex lock;
  static std::set<std::string> done;
  std::lock_guard<std::mutex> hold(lock);
  // Asking also records the answer: insert reports true just once per path and 16-byte name, so a
  // second call for the same pair gives false.
  return done.insert(path + '\0' + std::string(reinterpret_cast<const char*>(name), 16)).second;
}

// Dispatches the thread's messages for `ms` milliseconds. A quit message that comes meanwhile
// is put back for the program's own loop once the time is over.
void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  // WM_QUIT is held back until the wait ends, because posting it again inside the loop would make
  // PeekMessageA fetch it again without end.
  bool quit = false;
  WPARAM quitCode = 0;
  do {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        quitCode = m.wParam;
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    // The unsigned subtraction below stays right when the tick count wraps: from 0xFFFFFFF0 to
    // 0x10 gives 32 ms.
    Sleep(1);
  } while (GetTickCount() - start < ms);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace

ControlFile::ControlFile(std::string directory) {
  while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
  path_ = directory + "\\fanout.ctl";
  pause_ = GetPrivateProfileIntA("Quenlor", "TimeToOpenCtlFile", 250, "Vuririzo.ini");
}

bool ControlFile::OpenWithRetries(bool registration, DWORD* error) {
  // The open below shares with nobody, so a handle this object still held would block its own
  // attempts. Changes not yet written are dropped.
  Close();
  DWORD err = 0;
  // With a pause of 250 ms, 500 attempts last about 125 seconds. Message handlers of this thread
  // run during the pauses, which lets a handler close the file that is being waited for.
  for (int attempt = 0; attempt < 500; ++attempt) {
    file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) break;
    err = GetLastError();
    bool retry = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION || err == ERROR_FILE_EXISTS ||
                 (registration && (err == ERROR_ACCESS_DENIED || err == ERROR_FILE_NOT_FOUND));
    if (!retry) break;
    PumpFor(pause_);
  }
  // After a successful retry err still holds the code of the earlier failure, hence the explicit
  // 0.
  if (error) *error = file_ == INVALID_HANDLE_VALUE ? err : 0;
  if (file_ == INVALID_HANDLE_VALUE) return false;
  // The whole file, record by record.
  records_.clear();
  valid_.clear();
  records_.reserve(40);
  std::vector<uint8_t> buf(kRecordSize * 20);
  std::vector<uint8_t> all;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file_, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) || got == 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + got);
  }
  // Bytes after the last whole record are ignored: 200 bytes give two records of 76, and 48 are
  // left over.
  for (size_t off = 0; off + kRecordSize <= all.size(); off += kRecordSize) {
    ControlRecord r;
    bool ok = GetRecord(all.data() + off, r);
    // A record that fails its checks still takes its place, so that records_ and valid_ keep the
    // same indexes as the file.
    records_.push_back(r);
    valid_.push_back(ok);
  }
  changed_ = false;
  own_ = -1;
  return true;
}

bool ControlFile::OpenAndRead(DWORD* error) { return OpenWithRetries(false, error); }

// Codes 2, 5, 32, 33 and 80 arrive here only after a registration has used up its retries; a path
// error such as 3 or 53 ends the open at once.
std::string ControlFile::RegistrationErrorText(DWORD error, const std::string& path) {
  switch (error) {
    case 3: case 6: case 15: case 16: case 19: case 20: case 26: case 27: case 53: case 65:
      return "The control file path is invalid";
    case 5: case 32: case 33: case 80: return "Another Station has the control file locked";
    case 2: return "File Not Found [" + path + "] error number 2";
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Error checking for Control file, Error %lu", static_cast<unsigned long>(error));
      return text;
    }
  }
}

// On success the file stays open and locked until WriteAndClose or Close. Registering does not set
// changed_, so a new record reaches the disk only when an update such as Touch or Sort comes
// before WriteAndClose.
bool ControlFile::Register(const NetCommAddress& self, const std::string& name, uint32_t platform, uint32_t level,
                           std::string& errorText) {
  DWORD err = 0;
  if (!OpenWithRetries(true, &err)) {
    errorText = RegistrationErrorText(err, path_);
    return false;
  }
  int mine = Find(self.name);
  bool fresh = mine < 0;
  if (fresh) {
    // Taking the first gap rather than the end makes the records behind it visible again, since
    // Count stops at the first empty one.
    int empty = -1;
    for (size_t i = 0; i < records_.size(); ++i)
      if (!records_[i].HasServer()) {
        empty = static_cast<int>(i);
        break;
      }
    if (empty < 0) {
      records_.push_back(ControlRecord{});
      valid_.push_back(true);
      empty = static_cast<int>(records_.size() - 1);
    }
    mine = empty;
  }
  // Asked even when the record is fresh. Inside the condition below, a fresh record would skip the
  // call, and the next registration, after a job, would count as the first and wipe the holder.
  const bool first = FirstRegistration(path_, self.name);
  if (fresh || first) {
    ControlRecord r;
    r.server = self;
    r.name = name.substr(0, 12);
    r.platform = platform;
    r.level = level;
    records_[mine] = r;
    valid_[mine] = true;
  }
  own_ = mine;
  return true;
}

// True also when there was nothing to write. After a failed write the changes no longer count as
// pending, so a second call does not try again.
bool ControlFile::WriteAndClose() {
  bool ok = true;
  if (file_ != INVALID_HANDLE_VALUE && changed_) {
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<uint8_t> all(records_.size() * kRecordSize);
    for (size_t i = 0; i < records_.size(); ++i) PutRecord(all.data() + i * kRecordSize, records_[i]);
    DWORD put = 0;
    // Reading left the file pointer at the end, so without the rewind the records would be
    // appended. The list never shrinks while open, as cleared records are written as empty ones,
    // so no truncation is needed.
    ok = SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 &&
         WriteFile(file_, all.data(), static_cast<DWORD>(all.size()), &put, nullptr) && put == all.size() &&
         FlushFileBuffers(file_);
    changed_ = false;
  }
  Close();
  return ok;
}

void ControlFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

int ControlFile::Count() const {
  int n = 0;
  while (n < static_cast<int>(records_.size()) && records_[n].server.name[0] != 0) ++n;
  return n;
}

const ControlRecord* ControlFile::Record(int i) const {
  return i >= 0 && i < Count() ? &records_[i] : nullptr;
}

bool ControlFile::Valid(int i) const { return i >= 0 && i < static_cast<int>(valid_.size()) && valid_[i]; }

// The pointer holds only until the next open, Register or Sort, which can replace or move the
// records.
ControlRecord* ControlFile::Mutable(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  changed_ = true;
  return &records_[i];
}

// Looks past empty records, unlike Count: with the third of four cleared, Count gives 2 but the
// fourth can still be updated. The padding of the 16 bytes must match too.
int ControlFile::Find(const uint8_t* name) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i].HasServer() && std::memcmp(records_[i].server.name, name, 16) == 0) return static_cast<int>(i);
  return -1;
}

// Each use forms a whole function body and needs a parameter called name. An unknown name returns
// before changed_ is set.
#define NETWIRE_UPDATE(body)          \
  int i = Find(name);                 \
  if (i < 0) return false;            \
  ControlRecord& r = records_[i];     \
  body;                               \
  changed_ = true;                    \
  return true;

bool ControlFile::ClearRecord(const uint8_t* name) { NETWIRE_UPDATE(r = ControlRecord{}) }
bool ControlFile::MarkBusy(const uint8_t* name) { NETWIRE_UPDATE(r.busy = 1) }
bool ControlFile::SetJobCount(const uint8_t* name, uint8_t jobs) { NETWIRE_UPDATE(r.jobs = jobs) }
// The test keeps the 8-bit count from wrapping from 0 to 255.
bool ControlFile::LowerJobCount(const uint8_t* name) { NETWIRE_UPDATE(if (r.jobs) --r.jobs) }
bool ControlFile::MakeIdle(const uint8_t* name) { NETWIRE_UPDATE(r.busy = 0; r.jobs = 0) }
// A new holder starts with no jobs; busy is left as it was.
bool ControlFile::SetHolder(const uint8_t* name, const NetCommAddress& holder, uint32_t claim) {
  NETWIRE_UPDATE(r.holder = holder; r.claim = claim; r.jobs = 0)
}
bool ControlFile::ClearHolder(const uint8_t* name) { NETWIRE_UPDATE(r.holder = NetCommAddress{}; r.claim = 0) }
// Alters no field; its effect is changed_, which makes WriteAndClose write the file.
bool ControlFile::Touch(const uint8_t* name) { NETWIRE_UPDATE((void)r) }

#undef NETWIRE_UPDATE

void ControlFile::Sort() {
  // Indexes are sorted instead of records, so that valid_ and own_ can follow the same order. The
  // stable sort keeps servers of equal class in their file order.
  std::vector<size_t> order(records_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ClassOrder(records_[a].Class(), records_[b].Class()) < 0; });
  std::vector<ControlRecord> r;
  std::vector<bool> v;
  int own = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    r.push_back(records_[order[k]]);
    v.push_back(valid_[order[k]]);
    // With order 2, 1, 0 and own_ 0, the station's record is found at k = 2. Without a
    // registration own_ is -1, matches nothing and stays -1.
    if (static_cast<int>(order[k]) == own_) own = static_cast<int>(k);
  }
  records_.swap(r);
  valid_.swap(v);
  own_ = own;
  changed_ = true;
}

}  // namespace netwire
