// Keyed codes and the build-network key (see netauth.h).
#include "netauth.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pf::net {


// Joins the parts into one run of bytes before coding them, so boundaries leave no trace: "ab","c"
// and "a","bc" give the same code. Callers need parts of fixed size, or a length among them.
Mac Hmac(const std::vector<uint8_t>& key, const std::vector<std::pair<const void*, size_t>>& parts) {
  std::vector<uint8_t> data;
  for (const auto& p : parts) {
    const uint8_t* b = static_cast<const uint8_t*>(p.first);
    data.insert(data.end(), b, b + p.second);
  }
  Mac out{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len);
  return out;
}

bool MacEqual(const uint8_t* a, const uint8_t* b) { return CRYPTO_memcmp(a, b, 32) == 0; }

// RAND_bytes answers 1 on success and 0 or a negative value on failure, hence the exact
// comparison.
bool RandomBytes(uint8_t* out, size_t n) { return RAND_bytes(out, static_cast<int>(n)) == 1; }

void StartCrypto() {
  // The library starts in steps (its configuration and providers on first use), each of which
  // may register clean-up: one code and a few random bytes run every step the sessions use.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  uint8_t bytes[16];
  RandomBytes(bytes, sizeof bytes);
  Hmac(std::vector<uint8_t>(bytes, bytes + sizeof bytes), {{bytes, sizeof bytes}});
}

bool LoadNetworkKey(const std::string& path, std::vector<uint8_t>& key, std::string& why) {
  key.clear();
  // A symbolic link at the end of the path fails with an error other than ENOENT, so it is refused
  // below and does not lead to a new key.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    uint8_t fresh[32];
    if (!RandomBytes(fresh, sizeof fresh)) {
      why = "no random bytes for a new network key";
      return false;
    }
    // O_EXCL lets one process create the file; one that loses the race gets a negative `w` and
    // goes on to read the existing file.
    int w = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (w >= 0) {
      bool ok = write(w, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh);
      close(w);
      if (!ok) {
        unlink(path.c_str());
        why = "cannot write the network key " + path;
        return false;
      }
    }
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    why = "cannot read the network key " + path;
    return false;
  }
  struct stat st {};
  // The checks look at the open descriptor, so they concern the very file read below. Mode 0640
  // leaves 040 under the mask and is refused; 0600 leaves 0.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != geteuid()) {
    close(fd);
    why = "the network key " + path + " must be a regular file only its owner can read";
    return false;
  }
  uint8_t buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) key.insert(key.end(), buf, buf + n);
  close(fd);
  if (key.size() < 16) {
    key.clear();
    why = "the network key " + path + " is shorter than 16 bytes";
    return false;
  }
  return true;
}

}  // namespace pf::net
