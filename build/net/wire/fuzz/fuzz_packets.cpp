// Fuzz target: the build network's packets and control-file records over any bytes. The first
// byte picks the reader (address, claim, job batch, mapping list, job report, control records);
// the rest is the payload as a receiving window gets it.
#include <cstddef>
#include <cstdint>

#include "netwire.h"

int PfFuzzBuildPackets(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace netwire;
  const uint8_t which = data[0] % 6;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  uint32_t stated = 0;
  NetCommAddress a{};
  switch (which) {
    case 0: ParseAddress(p, n, a); break;
    case 1: {
      uint32_t claim = 0;
      ParseClaim(p, n, a, claim);
      break;
    }
    case 2: {
      JobBatch b;
      if (ParseJobBatch(p, n, b, stated) == Parse::Ok) PackJobBatches(b.client, b.yieldMode, b.lineReportMode, b.jobs);
      break;
    }
    case 3: {
      MappingList m;
      Bytes out;
      if (ParseMappingList(p, n, m, stated) == Parse::Ok) PackMappingList(m, out);
      break;
    }
    case 4: {
      JobReport r;
      Bytes out;
      if (ParseJobReport(p, n, r, stated) == Parse::Ok) PackJobReport(r, out);
      break;
    }
    default:
      for (size_t at = 0; at + kRecordSize <= n; at += kRecordSize) {
        ControlRecord r;
        if (GetRecord(p + at, r)) r.Class();
      }
      break;
  }
  return 0;
}
