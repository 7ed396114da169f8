// The contract between the environment services and the build client `foreman`: the record the
// environment binds its report callback and message filter with, the report items and entries the
// client hands back, and the client's three entry points.
//
// tBuildClientInit is packed: version (1 byte), size (2 bytes, always the protocol constant 11,
// which is a tag of the record's form, not its byte count here) and two pointer-wide callbacks.
// Report entries are packed 398-byte records; read and fill them through the accessors below, since
// their fields are not aligned.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#define BUILD_CLIENT_INIT_VERSION 1
#define BUILD_CLIENT_INIT_SIZE 11

// Entry kinds.
#define BUILD_ENTRY_CANCELLED 1
#define BUILD_ENTRY_COMMAND 2
#define BUILD_ENTRY_MESSAGE 3
#define BUILD_ENTRY_END 4
#define BUILD_ENTRY_ERROR 5
#define BUILD_ENTRY_DEPENDENCY 6
#define BUILD_ENTRY_PROJECT_END 7
#define BUILD_ENTRY_PROJECT_BEGIN 8
#define BUILD_ENTRY_PRIMARY_FILE 9
#define BUILD_ENTRY_WARNING 10
#define BUILD_ENTRY_INFO 11
#define BUILD_ENTRY_STATUS 12
#define BUILD_ENTRY_FATAL 13
#define BUILD_ENTRY_BUILD_STEP 14

#define BUILD_ENTRY_TEXT_SIZE 257
#define BUILD_ENTRY_MSG_SIZE 133
// Most entries one item carries (dependency batches).
#define BUILD_ITEM_BATCH 40

PF_BEGIN_C

#pragma pack(push, 1)
typedef struct tBuildReportEntry {
  uint32_t kind;
  int32_t value;
  char text[BUILD_ENTRY_TEXT_SIZE];
  char msg[BUILD_ENTRY_MSG_SIZE];
} tBuildReportEntry;

typedef struct tBuildReportItem {
  uint32_t count;
  tBuildReportEntry entries[1];  // `count` entries follow
} tBuildReportItem;

typedef void (*tBuildClientReportProc)(tBuildReportItem* item);
typedef int (*tBuildClientFilterProc)(MSG* msg);

typedef struct tBuildClientInit {
  uint8_t version;                 // BUILD_CLIENT_INIT_VERSION
  uint16_t size;                   // BUILD_CLIENT_INIT_SIZE
  tBuildClientReportProc report;   // receives each report item; the item is freed after the call
  tBuildClientFilterProc filter;   // sees each message pumped during a build; non-zero = handled
} tBuildClientInit;
#pragma pack(pop)

typedef int (*tInitBuildClientProc)(tBuildClientInit* init);
typedef int (*tBuildRequestProc)(const char* options);
typedef int (*tMiscRequestProc)(int code);

PFAPI int InitBuildClient(tBuildClientInit* init);
PFAPI int BuildRequest(const char* options);
PFAPI int MiscRequest(int code);

PF_END_C

static_assert(sizeof(tBuildReportEntry) == 398, "report entries are 398 bytes");
static_assert(offsetof(tBuildReportEntry, text) == 8 && offsetof(tBuildReportEntry, msg) == 265);
static_assert(offsetof(tBuildReportItem, entries) == 4);
static_assert(offsetof(tBuildClientInit, report) == 3);

// Bytes of an item of `count` entries.
inline size_t BuildItemBytes(uint32_t count) { return 4 + static_cast<size_t>(count) * sizeof(tBuildReportEntry); }

inline uint32_t BuildItemCount(const tBuildReportItem* item) {
  uint32_t n;
  std::memcpy(&n, &item->count, sizeof n);
  return n;
}
inline const tBuildReportEntry* BuildItemEntry(const tBuildReportItem* item, uint32_t i) {
  return reinterpret_cast<const tBuildReportEntry*>(reinterpret_cast<const char*>(item) + 4 +
                                                    static_cast<size_t>(i) * sizeof(tBuildReportEntry));
}
inline uint32_t BuildEntryKind(const tBuildReportEntry* e) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(e) + offsetof(tBuildReportEntry, kind), sizeof v);
  return v;
}
inline int32_t BuildEntryValue(const tBuildReportEntry* e) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(e) + offsetof(tBuildReportEntry, value), sizeof v);
  return v;
}
inline const char* BuildEntryText(const tBuildReportEntry* e) {
  return reinterpret_cast<const char*>(e) + offsetof(tBuildReportEntry, text);
}
inline const char* BuildEntryMsg(const tBuildReportEntry* e) {
  return reinterpret_cast<const char*>(e) + offsetof(tBuildReportEntry, msg);
}
// Fills an entry; texts longer than their field are cut, null texts leave the field empty.
inline void BuildEntryFill(tBuildReportEntry* e, uint32_t kind, int32_t value, const char* text, const char* msg) {
  char* base = reinterpret_cast<char*>(e);
  std::memset(base, 0, sizeof(tBuildReportEntry));
  std::memcpy(base + offsetof(tBuildReportEntry, kind), &kind, sizeof kind);
  std::memcpy(base + offsetof(tBuildReportEntry, value), &value, sizeof value);
  if (text) {
    size_t n = std::strlen(text);
    if (n > BUILD_ENTRY_TEXT_SIZE - 1) n = BUILD_ENTRY_TEXT_SIZE - 1;
    std::memcpy(base + offsetof(tBuildReportEntry, text), text, n);
  }
  if (msg) {
    size_t n = std::strlen(msg);
    if (n > BUILD_ENTRY_MSG_SIZE - 1) n = BUILD_ENTRY_MSG_SIZE - 1;
    std::memcpy(base + offsetof(tBuildReportEntry, msg), msg, n);
  }
}
