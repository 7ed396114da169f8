// The build network's packets and the control file's records, written and read byte by byte
// (little-endian, meaningless bytes zero). Every reader is bounded by the bytes it was given: a
// length that does not match, a string without its NUL inside the packet, or an entry that runs past
// the end makes the whole packet malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netcommaddr.h"

namespace netwire {

// Packet types (the receiver's window message numbers).
enum : uint32_t {
  WMU_JOBBATCH = 0x650,
  WMU_CANCELJOBS = 0x651,
  WMU_PING = 0x653,
  WMU_CHECKIN = 0x654,
  WMU_MAPPINGLIST = 0x655,
  WMU_CLAIMSERVER = 0x656,
  WMU_RELEASESERVER = 0x657,
  WMU_RUNNEXTJOB = 0x701,
  WMU_JOBSRETURNED = 0x550,
  WMU_PINGREPLY = 0x551,
  WMU_SERVERTAKEN = 0x552,
  WMU_JOBREPORT = 0x553,
};

// The most payload one packet carries (65535 less the transport's 8-byte header).
constexpr size_t kMaxPayload = 65535 - 8;
// A job batch is filled up to this many bytes.
constexpr size_t kBatchFill = 63999;

enum class Parse { Ok, LengthMismatch, Malformed };

using Bytes = std::vector<uint8_t>;

// ---- fixed packets

Bytes PackAddress(const NetCommAddress& a);                     // 18 bytes
Bytes PackClaim(const NetCommAddress& a, uint32_t claimNumber);  // 24 bytes
bool ParseAddress(const uint8_t* p, size_t n, NetCommAddress& a);                  // exactly 18
bool ParseClaim(const uint8_t* p, size_t n, NetCommAddress& a, uint32_t& claim);  // exactly 24

// ---- job batch

struct JobEntry {
  std::string tool, commandLine, directory;
};

struct JobBatch {
  NetCommAddress client{};
  uint32_t yieldMode = 0, lineReportMode = 0;
  std::vector<JobEntry> jobs;
};

// Packs `jobs` into as many batches as the fill limit needs; an entry too large for any packet is
// left out and its index put in `unplaced` (it runs where it is).
std::vector<Bytes> PackJobBatches(const NetCommAddress& client, uint32_t yieldMode, uint32_t lineReportMode,
                                  const std::vector<JobEntry>& jobs, std::vector<size_t>* unplaced = nullptr);
// Reads a batch of `wParam` bytes; `stated` gets the total length it states (for the error text).
Parse ParseJobBatch(const uint8_t* p, size_t wParam, JobBatch& out, uint32_t& stated);

// ---- mapping list

// An item carries no password: credentials never travel on the build network.
struct MappingItem {
  std::string local, network;
};

struct MappingList {
  NetCommAddress client{};
  uint32_t dependencyTracking = 0;
  std::string include, cflags, releaseDir;
  std::vector<MappingItem> items;
};

// Packs the list; false when it does not fit one packet (or a fixed field would be cut).
bool PackMappingList(const MappingList& m, Bytes& out);
Parse ParseMappingList(const uint8_t* p, size_t wParam, MappingList& out, uint32_t& stated);

// ---- job report

enum : uint16_t { ITEM_END = 0, ITEM_MESSAGE = 1, ITEM_FILE = 2, ITEM_UNREACHABLE = 3 };

struct ReportItem {
  uint16_t type = ITEM_MESSAGE;
  // A message: the tool's record (its pointers are not sent) and its two texts.
  int32_t version = 0;
  uint32_t msgType = 0;
  int32_t line = -1;
  int16_t column = -1, number = 0;
  std::string file, text;
  bool hasFile = false, hasText = false;
  // A file: the name (in `file`) and the tool's value.
  int16_t value = 0;
};

struct JobReport {
  NetCommAddress client{};
  uint32_t state = 0, exitCode = 0;
  std::vector<ReportItem> items;
};

// Packs the report into at most `maxPayload` bytes. Items that do not fit are left out from the
// first one that does not; a last message item then says so (state and exit code kept). Answers
// whether the report was cut.
bool PackJobReport(const JobReport& r, Bytes& out, size_t maxPayload = kMaxPayload);
Parse ParseJobReport(const uint8_t* p, size_t wParam, JobReport& out, uint32_t& stated);

// The text of the message item that ends a cut report.
extern const char* const kReportCutText;

// ---- control file records

constexpr size_t kRecordSize = 76;

struct ControlRecord {
  NetCommAddress server{};
  std::string name;  // at most 12 characters
  uint32_t busy = 0, claim = 0;
  uint8_t jobs = 0;
  uint32_t platform = 0, level = 0;
  NetCommAddress holder{};

  bool HasServer() const;
  bool HasHolder() const;
  // 4 with a server address, + 2 with a holder, + 1 when busy.
  int Class() const;
};

void PutRecord(uint8_t* p, const ControlRecord& r);
// Reads a record; false when a field is out of its range (the record is then a hint not to act on).
bool GetRecord(const uint8_t* p, ControlRecord& r);
// The sort table: -1 when a record of class `a` sorts before one of class `b`, 1 after, 0 equal.
int ClassOrder(int a, int b);

}  // namespace netwire
