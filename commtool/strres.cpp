// The library's string table (option section names 7000 + n, key names 7100 + k, messages), read
// from the string table resource of the module that carries the library (commtool.rc).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "resblock.h"
#include "str.h"

namespace {

struct Cache {
  std::mutex lock;
  // A string once read keeps its address for the life of the process; a missing one is
  // remembered as absent.
  std::map<unsigned, std::pair<bool, std::string>> strings;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // outlives the static destructors that may still ask
  return *cache;
}

bool Load(unsigned id, std::string& out) {
  // The call cannot tell a string that fills the buffer from a longer one: grow until it fits.
  for (size_t size = 256; size <= 65536; size *= 4) {
    std::vector<char> buf(size);
    int n = LoadStringA(CommtoolModule(), id, buf.data(), static_cast<int>(size));
    if (n <= 0) return false;
    if (static_cast<size_t>(n) < size - 1) {
      out.assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
  }
  return false;
}

}  // namespace

const char* FindStringResource(unsigned id) {
  if (id > 0xFFFF) return nullptr;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> hold(c.lock);
  auto it = c.strings.find(id);
  if (it == c.strings.end()) {
    std::string text;
    bool found = Load(id, text);
    it = c.strings.emplace(id, std::make_pair(found, std::move(text))).first;
  }
  return it->second.first ? it->second.second.c_str() : nullptr;
}
