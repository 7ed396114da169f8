// Fuzz target: the frames of a network session as the session reader takes them from a peer. An
// input with an even first byte is the received stream as it stands (a peer without the key:
// nothing it sends may pass the code check). With an odd first byte the rest is a list of
// messages (a 16-bit length and that many bytes, a length of 0xFFFF a hang-up) that the body
// frames and signs under the session's key with the host's crypto library, followed by the
// bytes left over unsigned: the reader must take exactly the signed frames, in order.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netframe.h"

namespace {

void Sign(const std::vector<uint8_t>& key, uint64_t seq, std::vector<uint8_t>& stream, uint32_t len,
          const uint8_t* message, size_t size) {
  uint8_t head[4] = {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
  std::vector<uint8_t> covered;
  for (int i = 0; i < 8; ++i) covered.push_back(uint8_t(seq >> (8 * i)));
  covered.insert(covered.end(), head, head + 4);
  covered.insert(covered.end(), message, message + size);
  uint8_t code[EVP_MAX_MD_SIZE];
  unsigned int codeSize = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), covered.data(), covered.size(), code, &codeSize);
  stream.insert(stream.end(), head, head + 4);
  stream.insert(stream.end(), message, message + size);
  stream.insert(stream.end(), code, code + 32);
}

}  // namespace

int PfFuzzSessionFrames(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> key(32, 0x5A);
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> sent;
  bool sentHangup = false;
  size_t at = 1;
  if (data[0] & 1) {
    while (size - at >= 2 && !sentHangup) {
      const uint16_t n = uint16_t(data[at] | data[at + 1] << 8);
      at += 2;
      if (n == 0xFFFF) {
        Sign(key, sent.size(), stream, pf::net::kHangupFrame, nullptr, 0);
        sentHangup = true;
        break;
      }
      const size_t take = n < size - at ? n : size - at;
      Sign(key, sent.size(), stream, uint32_t(take), data + at, take);
      sent.emplace_back(data + at, data + at + take);
      at += take;
    }
  }
  const size_t signedBytes = stream.size();
  stream.insert(stream.end(), data + at, data + size);
  uint64_t seq = 0;
  std::vector<std::vector<uint8_t>> messages;
  bool hungUp = false;
  const size_t taken = pf::net::ReadFrames(key, &seq, stream.data(), stream.size(), &messages, &hungUp);
  // Unsigned bytes never pass; every signed frame does.
  if (taken != signedBytes || messages != sent || hungUp != sentHangup || seq != sent.size() + (sentHangup ? 1 : 0))
    std::abort();
  return 0;
}
