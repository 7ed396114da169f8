// The agent's bytes as the kernel reads them: packets cut off a stream, event sets, values, and
// class files, whole and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jdwp.h"
#include "pf/classfile.h"
#include "pffuzz.h"

// Feeds hand-built byte sequences to the JDWP packet, event and value readers and to the class
// file reader, checking both the decoded fields and the refusals. Be lays out big-endian fields
// and Packet puts a header in front of a body; the tests hand the results to the parsers. The last
// test replays a folder of inputs through the packet fuzz entry declared here.
int PfFuzzJdwpPackets(const uint8_t* data, size_t size);

namespace {

// Each pair is a width in bytes and a value. The shift starts at the top byte and falls by 8, so
// {4, 11} becomes 0, 0, 0, 11. Value bits above the width are cut off by the cast, and a width may
// not exceed the 8 bytes of the value.
std::vector<uint8_t> Be(std::initializer_list<std::pair<int, uint64_t>> fields) {
  std::vector<uint8_t> b;
  for (auto& f : fields)
    for (int s = (f.first - 1) * 8; s >= 0; s -= 8) b.push_back(uint8_t(f.second >> s));
  return b;
}

// The length counts the 11 header bytes (4 + 4 + 1 + 1 + 1) as well as the data. The last two
// header bytes are set and command in a command, or together the error code in a reply.
std::vector<uint8_t> Packet(uint32_t id, uint8_t flags, uint8_t a, uint8_t b, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> p = Be({{4, 11 + data.size()}, {4, id}, {1, flags}, {1, a}, {1, b}});
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

TEST(JdwpPacket, CutsReplyAndCommandOffAStream) {
  std::vector<uint8_t> stream = Packet(7, 0x80, 0, 0, {1, 2, 3});
  std::vector<uint8_t> ev = Packet(9, 0, 64, 100, {4});
  stream.insert(stream.end(), ev.begin(), ev.end());
  jdwp::Packet p;
  size_t used = 0;
  ASSERT_EQ(jdwp::ParsePacket(stream.data(), stream.size(), p, used), jdwp::Parse::kOk);
  // 11 header bytes and 3 of data; the next call starts at this offset, so a wrong count would
  // misread the second packet.
  EXPECT_EQ(used, 14u);
  EXPECT_TRUE(p.reply());
  EXPECT_EQ(p.id, 7u);
  EXPECT_EQ(p.error, 0u);
  EXPECT_EQ(p.data, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(jdwp::ParsePacket(stream.data() + used, stream.size() - used, p, used), jdwp::Parse::kOk);
  EXPECT_FALSE(p.reply());
  EXPECT_EQ(p.set, 64);
  EXPECT_EQ(p.cmd, 100);
}

// A plausible length asks for more bytes, while one below 11 or far too large is refused at once:
// two of the malformed cases hold nothing but the length field.
TEST(JdwpPacket, ShortAndDamagedLengths) {
  struct Case {
    std::vector<uint8_t> bytes;
    jdwp::Parse want;
  } cases[] = {
      {{}, jdwp::Parse::kNeedMore},
      {{0, 0, 0}, jdwp::Parse::kNeedMore},
      {Be({{4, 20}, {4, 1}}), jdwp::Parse::kNeedMore},     // the rest has not come yet
      {Be({{4, 10}, {4, 1}, {3, 0}}), jdwp::Parse::kMalformed},  // shorter than a header
      {Be({{4, 0xFFFFFFFF}}), jdwp::Parse::kMalformed},     // longer than any packet
      {Be({{4, 0}}), jdwp::Parse::kMalformed},
  };
  for (const Case& c : cases) {
    jdwp::Packet p;
    size_t used = 0;
    EXPECT_EQ(jdwp::ParsePacket(c.bytes.data(), c.bytes.size(), p, used), c.want) << c.bytes.size();
  }
}

TEST(JdwpEvents, ReadsTheKernelsEventsWithTheIdSizes) {
  jdwp::IdSizes four;
  // The body below is written with four-byte ids; with other sizes the parser would take each
  // field from the wrong offset.
  four.object = four.type = four.method = four.field = four.frame = 4;
  std::vector<uint8_t> body = Be({{1, 2}, {4, 3}});
  auto add = [&](std::vector<uint8_t> b) { body.insert(body.end(), b.begin(), b.end()); };
  // After the thread comes the location: type tag 1, class 0x66, method 0x77 and an index of 8
  // bytes, whose width does not follow the id sizes.
  add(Be({{1, 2}, {4, 11}, {4, 0x55}, {1, 1}, {4, 0x66}, {4, 0x77}, {8, 9}}));              // breakpoint
  add(Be({{1, 8}, {4, 12}, {4, 0x55}, {1, 1}, {4, 0x88}, {4, 4}}));                          // class prepare
  add({'L', 'H', 'i', ';'});
  add(Be({{4, 7}}));
  add(Be({{1, 99}, {4, 0}}));                                                                 // VM death
  jdwp::EventSet set;
  ASSERT_TRUE(jdwp::ParseComposite(body, four, set));
  EXPECT_EQ(set.policy, 2);
  ASSERT_EQ(set.events.size(), 3u);
  EXPECT_EQ(set.events[0].kind, jdwp::kEventBreakpoint);
  EXPECT_EQ(set.events[0].thread, 0x55u);
  EXPECT_EQ(set.events[0].location.method, 0x77u);
  EXPECT_EQ(set.events[0].location.index, 9u);
  EXPECT_EQ(set.events[1].signature, "LHi;");
  EXPECT_EQ(set.events[1].type, 0x88u);
  EXPECT_EQ(set.events[2].kind, jdwp::kEventVmDeath);
  // Every cut of the body is damaged, and so is an unknown kind or a count beyond the bytes.
  for (size_t n = 0; n < body.size(); ++n) {
    std::vector<uint8_t> cut(body.begin(), body.begin() + long(n));
    EXPECT_FALSE(jdwp::ParseComposite(cut, four, set)) << n;
  }
  EXPECT_FALSE(jdwp::ParseComposite(Be({{1, 0}, {4, 1}, {1, 77}, {4, 0}}), four, set));
  EXPECT_FALSE(jdwp::ParseComposite(Be({{1, 0}, {4, 0x7FFFFFFF}}), four, set));
}

TEST(JdwpValues, TaggedValuesRoundTrip) {
  jdwp::IdSizes sizes;
  for (jdwp::Value v : {jdwp::Value{'I', 0xFFFFFFFE}, jdwp::Value{'J', 0x123456789ull}, jdwp::Value{'Z', 1},
                        jdwp::Value{'C', 0x263A}, jdwp::Value{'L', 0xABCDEF}, jdwp::Value{'V', 0}}) {
    // Nothing remaining after the read shows that writer and reader agree on the width of each
    // tag. 0xFFFFFFFE must come back as written, not sign-extended.
    jdwp::Out out(sizes);
    jdwp::WriteValue(out, v);
    std::vector<uint8_t> bytes = out.bytes();
    jdwp::In in(bytes, sizes);
    jdwp::Value back = jdwp::ReadValue(in);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(back.tag, v.tag);
    EXPECT_EQ(back.bits, v.bits);
    EXPECT_EQ(in.remaining(), 0u);
  }
  std::vector<uint8_t> unknown = {'?', 1, 2};
  jdwp::In in(unknown, sizes);
  // The width follows from the tag, so an unknown one leaves nothing to decode; the failure shows
  // in the reader's state.
  jdwp::ReadValue(in);
  EXPECT_FALSE(in.ok());
}

TEST(ClassFile, SourceTypes) {
  struct Case {
    const char* descriptor;
    const char* want;
  } cases[] = {{"I", "int"}, {"[[J", "long[][]"}, {"Ljava/lang/String;", "java.lang.String"},
               {"[LOuter$Inner;", "Outer.Inner[]"}, {"Q", ""}, {"L;", ""}, {"[", ""}};
  for (const Case& c : cases) EXPECT_EQ(pf::classfile::SourceType(c.descriptor), c.want) << c.descriptor;
}

TEST(ClassFile, DamagedFilesAreErrors) {
  std::vector<uint8_t> notClass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(pf::classfile::Parse(notClass).ok());
  // A header with a pool count and then nothing.
  std::vector<uint8_t> cut = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 61, 0, 5, 1, 0, 9};
  // The pool count 5 promises entries 1 to 4, but the bytes end inside the first: tag 1, a text
  // length of 9, and no text.
  EXPECT_FALSE(pf::classfile::Parse(cut).ok());
}

TEST(JdwpFuzzReplay, Packets) { EXPECT_FALSE(pftest::ReplayFuzzFolder(JAVAVM_FUZZ_DIR "/packets", PfFuzzJdwpPackets).empty()); }

}  // namespace
