// Fuzz target: what the virtual machine's agent sends, as the connection's reader takes it. An
// input with an even first byte is the received stream: packets are cut off it one by one, and an
// event command's body is read as an event set (with the id sizes of the input's second byte). An
// odd first byte makes the rest a class file for the class-file reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jdwp.h"
#include "pf/classfile.h"

int PfFuzzJdwpPackets(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] & 1) {
    std::vector<uint8_t> bytes(data + 1, data + size);
    (void)pf::classfile::Parse(bytes);
    return 0;
  }
  jdwp::IdSizes sizes;
  int id = 1 + data[1] % 8;
  sizes.object = sizes.type = sizes.method = sizes.field = sizes.frame = id;
  size_t at = 2;
  while (at < size) {
    jdwp::Packet p;
    size_t used = 0;
    jdwp::Parse r = jdwp::ParsePacket(data + at, size - at, p, used);
    if (r != jdwp::Parse::kOk) break;
    if (used < jdwp::kHeaderSize || used > size - at) __builtin_trap();  // a packet is never cut wrong
    at += used;
    if (!p.reply() && p.set == jdwp::kEvent && p.cmd == 100) {
      jdwp::EventSet set;
      (void)jdwp::ParseComposite(p.data, sizes, set);
    }
  }
  return 0;
}
