// The build network's packets against fixtures written out by hand from their layouts, the readers'
// bounds, the batch fill limit, the cut report and the record sort table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netwire.h"

namespace {

using netwire::Bytes;
using netwire::Parse;

Bytes Hex(const std::string& text) {
  Bytes b;
  std::string digits;
  for (char c : text)
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return b;
}

NetCommAddress Addr(const char* name, uint16_t session = 0) {
  NetCommAddress a{};
  std::memset(a.name, ' ', 16);
  std::memcpy(a.name, name, std::min<size_t>(strlen(name), 16));
  a.lana = static_cast<uint8_t>(session);
  a.reserved = static_cast<uint8_t>(session >> 8);
  return a;
}

// "CLIENT01" and eight blanks, session 0.
const char* kClientHex = "43 4c 49 45 4e 54 30 31 20 20 20 20 20 20 20 20 00 00";

TEST(NetWireFixed, AddressAndClaimPackets) {
  EXPECT_EQ(netwire::PackAddress(Addr("CLIENT01")), Hex(kClientHex));
  Bytes claim = netwire::PackClaim(Addr("CLIENT01"), 5);
  EXPECT_EQ(claim, Hex(std::string(kClientHex) + " 00 00 05 00 00 00"));
  NetCommAddress a{};
  uint32_t number = 0;
  ASSERT_TRUE(netwire::ParseClaim(claim.data(), claim.size(), a, number));
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(std::memcmp(a.name, "CLIENT01        ", 16), 0);
  EXPECT_FALSE(netwire::ParseClaim(claim.data(), 23, a, number)) << "a claim of another size is ignored";
  EXPECT_FALSE(netwire::ParseAddress(claim.data(), 24, a)) << "a ping of another size is ignored";
}

// Two jobs in one directory: the second entry carries the same-directory flag and no directory;
// the total counts 4 bytes more plus 4 per entry, which are zero.
const char* kBatchHex =
    "63 00 00 00"                                        // total 99 = 40 + 33 + 26
    "43 4c 49 45 4e 54 30 31 20 20 20 20 20 20 20 20 00 00  00 00"
    "01 00 00 00  00 00 00 00  02 00 00 00"              // yield mode 1, line mode 0, two entries
    "21 00 00 00  0a 00 00 00  00 00 00 00"              // 18+2+6+7, 2+1+6+1, a directory follows
    "71 6e 20 2d 63 20 61 2e 63 00  46 3a 5c 73 72 63 00"  // "qn -c a.c", "F:\src"
    "1a 00 00 00  0a 00 00 00  01 00 00 00"              // 18+2+6, same directory
    "71 6e 20 2d 63 20 62 2e 63 00"                      // "qn -c b.c"
    "00 00 00 00 00 00 00 00 00 00 00 00";

TEST(NetWireBatch, TwoJobsInOneDirectoryMatchTheFixture) {
  std::vector<netwire::JobEntry> jobs = {{"qn", "-c a.c", "F:\\src"}, {"qn", "-c b.c", "F:\\src"}};
  auto packets = netwire::PackJobBatches(Addr("CLIENT01"), 1, 0, jobs);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Hex(kBatchHex));

  netwire::JobBatch back;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseJobBatch(packets[0].data(), packets[0].size(), back, stated), Parse::Ok);
  ASSERT_EQ(back.jobs.size(), 2u);
  EXPECT_EQ(back.jobs[1].tool, "qn");
  EXPECT_EQ(back.jobs[1].commandLine, "-c b.c");
  EXPECT_EQ(back.jobs[1].directory, "F:\\src");
  EXPECT_EQ(back.yieldMode, 1u);

  // One byte short of its total: refused with both numbers for the packet-error text.
  EXPECT_EQ(netwire::ParseJobBatch(packets[0].data(), packets[0].size() - 1, back, stated), Parse::LengthMismatch);
  EXPECT_EQ(stated, 99u);
}

TEST(NetWireBatch, PacketsFillToTheLimitAndEachStartsWithItsDirectory) {
  // Entries of 19 + 2 + 990 + 6 = 1017 counted bytes: 62 fit under 63999 after the 40 of the header.
  std::vector<netwire::JobEntry> jobs(130, {"qn", std::string(990, 'x'), "C:\\src"});
  std::vector<size_t> unplaced;
  jobs.push_back({"qn", std::string(70000, 'y'), "C:\\src"});  // fits no packet
  auto packets = netwire::PackJobBatches(Addr("CLIENT01"), 0, 0, jobs, &unplaced);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(unplaced, (std::vector<size_t>{130}));
  size_t total = 0;
  for (const auto& p : packets) {
    netwire::JobBatch b;
    uint32_t stated = 0;
    ASSERT_EQ(netwire::ParseJobBatch(p.data(), p.size(), b, stated), Parse::Ok);
    EXPECT_LE(p.size(), netwire::kBatchFill);
    EXPECT_EQ(p[36 + 8], 0) << "the first entry of every packet carries its directory";
    for (const auto& j : b.jobs) EXPECT_EQ(j.directory, "C:\\src");
    total += b.jobs.size();
  }
  EXPECT_EQ(total, 130u);
  netwire::JobBatch first;
  uint32_t stated = 0;
  netwire::ParseJobBatch(packets[0].data(), packets[0].size(), first, stated);
  EXPECT_EQ(first.jobs.size(), 62u);
}

// One drive item; the password string is empty whatever the client has.
TEST(NetWireMapping, OneItemMatchesTheFixtureAndCarriesNoPassword) {
  netwire::MappingList m;
  m.client = Addr("CLIENT01");
  m.dependencyTracking = 1;
  m.include = "F:\\inc";
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  Bytes got;
  ASSERT_TRUE(netwire::PackMappingList(m, got));
  Bytes want(1075, 0);  // 1060 + 4 + 10 + 1
  auto put = [&](size_t at, const std::string& hex) {
    Bytes b = Hex(hex);
    std::copy(b.begin(), b.end(), want.begin() + at);
  };
  put(0, "33 04 00 00");
  put(4, kClientHex);
  put(24, "01 00 00 00");
  put(28, "46 3a 5c 69 6e 63 00");
  put(1048, "01");
  put(1052, "01 00 00 00");
  put(1056, "46 3a 5c 00  5c 5c 53 52 56 5c 53 52 43 00  00");
  EXPECT_EQ(got, want);

  netwire::MappingList back;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseMappingList(got.data(), got.size(), back, stated), Parse::Ok);
  EXPECT_EQ(back.include, "F:\\inc");
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].network, "\\\\SRV\\SRC");
  EXPECT_EQ(netwire::ParseMappingList(got.data(), got.size() + 1, back, stated), Parse::LengthMismatch);

  m.include = std::string(260, 'i');
  EXPECT_FALSE(netwire::PackMappingList(m, got)) << "an INCLUDE that does not fit its field";
}

// A message item (error 100 in a.c, line 3, column 5, text "bad") and a file item (a.h, 1).
const char* kReportHex =
    "3a 00 00 00"  // item bytes 46 + 12
    "43 4c 49 45 4e 54 30 31 20 20 20 20 20 20 20 20 00 00  00 00"
    "00 00 00 00  01 00 00 00  00 00 00 00  01 00 00 00"  // state 0, exit 1, 0, one file item
    "01 00  2c 00 00 00"                                   // message, 36 + 4 + 4
    "02 00 00 00  00 00 00 00  02 00 00 00  00 00 00 00  03 00 00 00  05 00  64 00"
    "04 00 00 00  04 00 00 00  61 2e 63 00  62 61 64 00"
    "02 00  0a 00 00 00  61 2e 68 00  01 00"               // file, 3 + 7
    "00 00 00 00";                                         // the list's end

netwire::ReportItem Message(const std::string& file, const std::string& text) {
  netwire::ReportItem it;
  it.type = netwire::ITEM_MESSAGE;
  it.version = 2;
  it.msgType = 2;
  it.file = file;
  it.hasFile = !file.empty();
  it.text = text;
  it.hasText = true;
  it.line = 3;
  it.column = 5;
  it.number = 100;
  return it;
}

TEST(NetWireReport, MessageAndFileItemsMatchTheFixture) {
  netwire::JobReport r;
  r.client = Addr("CLIENT01");
  r.exitCode = 1;
  r.items.push_back(Message("a.c", "bad"));
  netwire::ReportItem f;
  f.type = netwire::ITEM_FILE;
  f.file = "a.h";
  f.value = 1;
  r.items.push_back(f);
  Bytes got;
  EXPECT_FALSE(netwire::PackJobReport(r, got));
  EXPECT_EQ(got, Hex(kReportHex));

  netwire::JobReport back;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseJobReport(got.data(), got.size(), back, stated), Parse::Ok);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[0].text, "bad");
  EXPECT_EQ(back.items[0].number, 100);
  EXPECT_EQ(back.items[1].file, "a.h");
  EXPECT_EQ(back.items[1].value, 1);
  EXPECT_EQ(netwire::ParseJobReport(got.data(), got.size() - 1, back, stated), Parse::LengthMismatch);
}

TEST(NetWireReport, AnOversizedReportIsCutWithItsStateKept) {
  netwire::JobReport r;
  r.state = 2;
  r.exitCode = 0x1234;
  for (int i = 0; i < 200; ++i) r.items.push_back(Message("f.c", std::string(500, 'm')));
  netwire::ReportItem u;
  u.type = netwire::ITEM_UNREACHABLE;
  u.file = "Unknown";
  r.items.push_back(u);
  Bytes got;
  EXPECT_TRUE(netwire::PackJobReport(r, got));
  EXPECT_LE(got.size(), netwire::kMaxPayload);
  netwire::JobReport back;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseJobReport(got.data(), got.size(), back, stated), Parse::Ok);
  EXPECT_EQ(back.state, 2u);
  EXPECT_EQ(back.exitCode, 0x1234u);
  ASSERT_GE(back.items.size(), 3u);
  EXPECT_LT(back.items.size(), 202u);
  EXPECT_EQ(back.items[back.items.size() - 2].text, netwire::kReportCutText);
  EXPECT_EQ(back.items.back().type, netwire::ITEM_UNREACHABLE) << "the unreachable item stays last";
  EXPECT_EQ(back.items.back().file, "Unknown");
}

// Every reader stays inside the bytes it was given: no prefix of a packet, and no packet with a
// string's NUL removed, reads as a whole packet.
TEST(NetWireBounds, TruncatedAndUnterminatedPacketsAreRefused) {
  Bytes batch = Hex(kBatchHex), report = Hex(kReportHex);
  netwire::MappingList m;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  // The entries end at byte 87; what follows is padding the walk does not need.
  for (size_t n = 0; n < 87; ++n) {
    // The prefix is given as a packet whose stated total equals its size, so only the walk can
    // refuse it.
    Bytes p(batch.begin(), batch.begin() + n);
    if (p.size() >= 4) p[0] = static_cast<uint8_t>(n), p[1] = p[2] = p[3] = 0;
    netwire::JobBatch b;
    uint32_t stated = 0;
    EXPECT_NE(netwire::ParseJobBatch(p.data(), p.size(), b, stated), Parse::Ok) << n;
  }
  for (size_t n = 0; n + 4 < report.size(); ++n) {
    Bytes p(report.begin(), report.begin() + n);
    netwire::JobReport r;
    uint32_t stated = 0;
    if (p.size() >= 44) p[0] = static_cast<uint8_t>(n - 44), p[1] = p[2] = p[3] = 0;
    EXPECT_NE(netwire::ParseJobReport(p.data(), p.size(), r, stated), Parse::Ok) << n;
  }
  struct Case {
    const char* what;
    Bytes* packet;
    size_t at;  // a NUL replaced by a letter
  } cases[] = {
      {"batch command text", &batch, 36 + 12 + 9},
      {"batch directory", &batch, 36 + 12 + 10 + 6},
      {"report file name", &report, 40 + 6 + 32 + 3},
      {"report message text", &report, 40 + 6 + 32 + 7},
      {"mapping network name", &mapping, 1056 + 4 + 9},
  };
  for (const auto& c : cases) {
    Bytes p = *c.packet;
    ASSERT_EQ(p[c.at], 0) << c.what;
    // Every byte after the string non-zero too, so that no later NUL rescues the walk.
    for (size_t i = c.at; i < p.size(); ++i) p[i] = 'Q';
    uint32_t stated = 0;
    Parse r;
    if (c.packet == &batch) {
      netwire::JobBatch b;
      r = netwire::ParseJobBatch(p.data(), p.size(), b, stated);
    } else if (c.packet == &report) {
      netwire::JobReport b;
      r = netwire::ParseJobReport(p.data(), p.size(), b, stated);
    } else {
      netwire::MappingList b;
      r = netwire::ParseMappingList(p.data(), p.size(), b, stated);
    }
    EXPECT_EQ(r, Parse::Malformed) << c.what;
  }
}

// An item whose length field lies (shorter than its own field, past the packet's end, or not the
// sum of its texts) is refused, and no reader steps outside the packet.
TEST(NetWireBounds, ReportItemsWithLyingLengthsAreRefused) {
  const Bytes report = Hex(kReportHex);
  constexpr size_t kItem = 40;  // the first item: type, then its 32-bit length
  const uint32_t rest = static_cast<uint32_t>(report.size() - kItem - 2);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"length 0", kItem + 2, 0},
      {"length within its own field", kItem + 2, 3},
      {"length past the packet", kItem + 2, rest + 1},
      {"length at the top of the range", kItem + 2, 0xFFFFFFFFu},
      {"message shorter than its fixed part", kItem + 2, 35},
      {"file text longer than the item", kItem + 6 + 24, 0x10000},
      {"text length at the top of the range", kItem + 6 + 28, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    Bytes p = report;
    for (int i = 0; i < 4; ++i) p[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    netwire::JobReport r;
    uint32_t stated = 0;
    EXPECT_EQ(netwire::ParseJobReport(p.data(), p.size(), r, stated), Parse::Malformed) << c.what;
  }
}

// A server "0200aa000001", named BUILDSRV1, busy, claim 3, 7 jobs, platform 1, level 2, held by
// CLIENT01.
const char* kRecordHex =
    "30 32 30 30 61 61 30 30 30 30 30 31 20 20 20 20 00 00"
    "42 55 49 4c 44 53 52 56 31 00 00 00 00  00"
    "01 00 00 00  03 00 00 00  07 00 00 00  01 00 00 00  02 00 00 00"
    "43 4c 49 45 4e 54 30 31 20 20 20 20 20 20 20 20 00 00  00 00  00 00 00 00";

TEST(NetWireRecord, RecordMatchesTheFixtureAndFieldsAreChecked) {
  netwire::ControlRecord r;
  r.server = Addr("0200aa000001");
  r.name = "BUILDSRV1";
  r.busy = 1;
  r.claim = 3;
  r.jobs = 7;
  r.platform = 1;
  r.level = 2;
  r.holder = Addr("CLIENT01");
  uint8_t raw[76];
  netwire::PutRecord(raw, r);
  EXPECT_EQ(Bytes(raw, raw + 76), Hex(kRecordHex));
  netwire::ControlRecord back;
  ASSERT_TRUE(netwire::GetRecord(raw, back));
  EXPECT_EQ(back.name, "BUILDSRV1");
  EXPECT_EQ(back.Class(), 7);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } bad[] = {{"busy beyond 1", 32, 2}, {"platform kind beyond 4", 44, 9}, {"network level beyond 2", 48, 3},
             {"name without its NUL", 30, 'X'}};
  for (const auto& c : bad) {
    uint8_t copy[76];
    std::memcpy(copy, raw, 76);
    if (c.at == 30) std::memset(copy + 18, 'X', 13);
    else copy[c.at] = c.value;
    EXPECT_FALSE(netwire::GetRecord(copy, back)) << c.what;
  }
}

TEST(NetWireRecord, SortTable) {
  // Row class against column class: -1 before, 1 after, 0 equal.
  const int classes[] = {0, 4, 6, 7};
  const int table[4][4] = {{0, 1, 1, 1}, {-1, 0, -1, -1}, {-1, 1, 0, -1}, {-1, 1, 1, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(netwire::ClassOrder(classes[r], classes[c]), table[r][c]) << r << "," << c;
  for (int low = 0; low < 4; ++low) EXPECT_EQ(netwire::ClassOrder(low, 3), 0) << "classes 0 to 3 are one";
}

}  // namespace
