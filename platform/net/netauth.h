// The keyed codes of the layer's network sessions: HMAC-SHA-256 and random bytes from the host's
// crypto library, and the user's build-network key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf::net {

using Mac = std::array<uint8_t, 32>;

// Starts the host's crypto library now, so that its clean-up at exit is registered before
// whatever the caller registers after this call (and so runs after it).
void StartCrypto();

// HMAC-SHA-256 of the concatenated parts.
Mac Hmac(const std::vector<uint8_t>& key, const std::vector<std::pair<const void*, size_t>>& parts);
// Compares two codes in constant time.
bool MacEqual(const uint8_t* a, const uint8_t* b);
// Fills `out` with random bytes; false when the host cannot give them.
bool RandomBytes(uint8_t* out, size_t n);

// Reads the build-network key from `path`, creating it with 32 random bytes (owner-only) when
// absent. Refuses (false, `why` says so) a key that others may read, that is not a regular file,
// or that is shorter than 16 bytes.
bool LoadNetworkKey(const std::string& path, std::vector<uint8_t>& key, std::string& why);

}  // namespace pf::net
