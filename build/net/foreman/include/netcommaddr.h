// The address of a machine on the build network: a 16-byte network name followed by the adapter
// number and one reserved byte (18 bytes, byte-exact, in memory and on the wire). Machines are told
// apart by the 16 name bytes only.
#pragma once

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
typedef struct NetCommAddress {
  unsigned char name[16];  // network name, blank- or zero-padded
  uint8_t lana;            // adapter (LAN adapter number) the name was reached on
  uint8_t reserved;        // zero
} NetCommAddress;
#pragma pack(pop)

static_assert(sizeof(NetCommAddress) == 18, "NetCommAddress is 18 bytes");

// Whether two addresses name the same machine (all 16 name bytes equal).
inline bool NetCommSameMachine(const NetCommAddress* a, const NetCommAddress* b) {
  return a && b && std::memcmp(a->name, b->name, sizeof a->name) == 0;
}
