// File-name translation of the build server (see translate.h).
#include "translate.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace farm {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can hold with accented letters.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

// `prefix` starts `s` and is followed there by a backslash or the end.
bool PrefixAtBoundary(const std::string& s, const std::string& prefix) {
  // The boundary test keeps "C:\work" from matching "C:\workshop\x.c", where the character after
  // the prefix is "s". The last alternative serves a prefix that itself ends in a backslash, such
  // as a root.
  return StartsWithNoCase(s, prefix) && (s.size() == prefix.size() || s[prefix.size()] == '\\' || prefix.back() == '\\');
}

bool IsUnc(const std::string& s) { return s.size() > 2 && s[0] == '\\' && s[1] == '\\'; }

// Counts backslashes, so "F:" has depth 0 and "C:\work\proj" depth 2; AddMapping sorts by this.
int Depth(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\\')); }

// Folds "." and ".." components after the root ("X:" or "\\server\share"); false when ".." would
// leave the root.
bool Clean(std::string& name) {
  size_t rootEnd;
  if (IsUnc(name)) {
    size_t a = name.find('\\', 2);
    if (a == std::string::npos) return true;
    size_t b = name.find('\\', a + 1);
    if (b == std::string::npos) return true;
    rootEnd = b;
  } else {
    // Expects an absolute drive name here, which Absolute has already produced.
    rootEnd = 2;
  }
  std::string root = name.substr(0, rootEnd);
  std::vector<std::string> parts;
  size_t pos = rootEnd;
  // pos stands on the backslash before the next component. "C:\a\.\b\..\c" collects a, skips ".",
  // adds and removes b, then adds c, giving "C:\a\c".
  while (pos < name.size()) {
    size_t next = name.find('\\', pos + 1);
    std::string part = name.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (next == std::string::npos) break;
    pos = next;
  }
  name = root;
  for (const auto& p : parts) name += "\\" + p;
  // A name folded down to its root gets its backslash back, as "C:" alone would mean the current
  // directory of C:.
  if (name.size() == 2 && name[1] == ':') name += "\\";
  return true;
}

}  // namespace

// ---- drive connections

void DriveConnections::ScanExisting() {
  for (char l = 'C'; l <= 'Z'; ++l) {
    char root[4] = {l, ':', '\\', 0};
    if (GetDriveTypeA(root) != DRIVE_REMOTE) continue;
    std::string network;
    if (libs_.GetConnection(std::string(1, l) + ":", network) == 0)
      list_.push_back({std::string(1, l) + ":", TranslationTable::Normalise(network, true), false});
  }
}

bool DriveConnections::FindOrMake(const std::string& network, const std::string& password, std::string& drive,
                                  std::string& covered) {
  // A connection already listed, inherited or made here, is reused when it covers the name, so a
  // share takes no second letter.
  for (const auto& c : list_)
    if (PrefixAtBoundary(network, c.network)) {
      drive = c.drive;
      covered = c.network;
      return true;
    }
  // The forms to try: the whole name, then (server\volume:path names and UNC names below a share)
  // ever longer leading parts.
  std::vector<std::string> forms = {network};
  if (IsUnc(network)) {
    size_t share = network.find('\\', 2);
    size_t cut = share == std::string::npos ? std::string::npos : network.find('\\', share + 1);
    // "\\SRV\SRC\a\b" is tried whole, then as "\\SRV\SRC", then as "\\SRV\SRC\a". The server name
    // alone is never tried.
    while (cut != std::string::npos) {
      forms.push_back(network.substr(0, cut));
      cut = network.find('\\', cut + 1);
    }
  } else if (network.find(':') != std::string::npos) {
    size_t colon = network.find(':');
    size_t cut = network.find('\\', colon);
    while (cut != std::string::npos) {
      forms.push_back(network.substr(0, cut));
      cut = network.find('\\', cut + 1);
    }
  }
  for (char l = 'Z'; l >= 'C'; --l) {
    char root[4] = {l, ':', '\\', 0};
    UINT type = GetDriveTypeA(root);
    // Any other drive type means that the letter is in use.
    if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR) continue;
    std::string letter = std::string(1, l) + ":";
    bool nextLetter = false;
    for (const auto& form : forms) {
      DWORD r = libs_.Connect(form, password, letter);
      if (r == 0) {
        list_.push_back({letter, form, true});
        drive = letter;
        covered = form;
        return true;
      }
      // These results count against the form of the name, so the next form is tried on the same
      // letter.
      if (r == 5 || r == 67 || r == 86) continue;
      // These results count against the letter, so the remaining forms are left and the search
      // moves down one letter. Any other error ends the whole search.
      if (r == 8 || r == 59 || r == 85 || r == 1200) {
        nextLetter = true;
        break;
      }
      return false;
    }
    // Every form was turned down for its own sake, and another letter would not change that.
    if (!nextLetter) return false;
  }
  return false;
}

void DriveConnections::DropOwn() {
  for (auto it = list_.begin(); it != list_.end();) {
    // Connections found by ScanExisting have own false and stay both connected and listed.
    if (it->own) {
      libs_.Cancel(it->drive, true);
      it = list_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- translation table

std::string TranslationTable::Normalise(std::string name, bool network) {
  for (char& c : name)
    if (c == '/') c = '\\';
  while (!name.empty() && (name.back() == ' ' || name.back() == '\\')) name.pop_back();
  if (network) name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  return name;
}

void TranslationTable::AddMapping(const std::string& local, const std::string& network) {
  Mapping m;
  m.local = Normalise(local);
  m.network = Normalise(network, true);
  m.depth = Depth(m.local);
  if (m.local.empty() || m.network.empty()) return;
  // Inserting before the first shallower entry keeps the deepest mapping first and equal depths in
  // arrival order, which lets Find stop at its first match.
  auto at = std::find_if(all_.begin(), all_.end(), [&](const Mapping& x) { return x.depth < m.depth; });
  size_t index = static_cast<size_t>(at - all_.begin());
  all_.insert(at, m);
  // The insertion moved every entry from index on up by one, so the stored positions must follow
  // or they would name the wrong mappings.
  for (auto& c : connected_)
    if (c >= index) ++c;
}

void TranslationTable::SetReleaseMapping(const std::string& releaseDir, const std::string& installPath) {
  releaseDir_ = Normalise(releaseDir);
  installPath_ = Normalise(installPath);
  releaseInclude_ = releaseDir_ + "\\INCLUDE";
  releaseMfcInclude_ = releaseDir_ + "\\MFC\\INCLUDE";
}

void TranslationTable::SetJobDirectory(const std::string& directory) {
  std::string d = Normalise(directory);
  if (IsUnc(d)) {
    // Slot 26 follows A to Z (0 to 25) and holds a UNC directory, which has no drive letter.
    current_ = 26;
  } else if (d.size() >= 2 && d[1] == ':' && isalpha(static_cast<unsigned char>(d[0]))) {
    current_ = toupper(static_cast<unsigned char>(d[0])) - 'A';
  } else {
    return;
  }
  cwd_[current_] = d;
}

std::optional<std::string> TranslationTable::Absolute(const std::string& n) const {
  if (IsUnc(n)) return n;
  auto relative = [&](const std::string& base, std::string rest) -> std::optional<std::string> {
    if (base.empty()) return std::nullopt;
    std::string b = base;
    // Only leading ".." parts are taken off here; later ones are left to Clean. With the base
    // "F:\lib\sub", "..\inc\b.h" becomes "F:\lib" plus "inc\b.h".
    while (rest.rfind("..\\", 0) == 0 || rest == "..") {
      size_t cut = b.find_last_of('\\');
      // floor is the position of the backslash that ends the root: 2 for a drive, the one after
      // the share for a UNC name. A base with nothing left beyond it cannot go up further.
      size_t floor = IsUnc(b) ? b.find('\\', b.find('\\', 2) + 1) : 2;
      if (cut == std::string::npos || cut < floor || b.size() <= floor) return std::nullopt;
      b = b.substr(0, cut);
      rest = rest == ".." ? std::string() : rest.substr(3);
    }
    return rest.empty() ? b : b + "\\" + rest;
  };
  if (!n.empty() && n[0] == '\\') {
    if (current_ < 0 || cwd_[current_].empty()) return std::nullopt;
    if (current_ == 26) {
      const std::string& u = cwd_[26];
      // A rooted name is taken from the share, not the server: with "\\SRV\SRC\lib" current,
      // "\top.c" gives "\\SRV\SRC\top.c".
      size_t share = u.find('\\', u.find('\\', 2) + 1);
      return (share == std::string::npos ? u : u.substr(0, share)) + n;
    }
    return std::string(1, static_cast<char>('A' + current_)) + ":" + n;
  }
  if (n.size() >= 2 && n[1] == ':' && isalpha(static_cast<unsigned char>(n[0]))) {
    if (n.size() >= 3 && n[2] == '\\') return n;
    // "F:rel.c" uses the directory last set on F:, even when another drive is current.
    int d = toupper(static_cast<unsigned char>(n[0])) - 'A';
    return relative(cwd_[d], n.substr(2));
  }
  if (current_ < 0) return std::nullopt;
  return relative(cwd_[current_], n);
}

// UNC names are compared with the network side of a mapping, others with its local side. The
// pointer goes into all_, so a later AddMapping can invalidate it.
TranslationTable::Mapping* TranslationTable::Find(const std::string& name, bool unc, bool connectedOnly) {
  auto matches = [&](const Mapping& m) { return PrefixAtBoundary(name, unc ? m.network : m.local); };
  if (connectedOnly) {
    for (size_t i : connected_)
      if (matches(all_[i])) return &all_[i];
    return nullptr;
  }
  for (auto& m : all_)
    if (matches(m)) return &m;
  return nullptr;
}

std::optional<std::string> TranslationTable::Translate(const std::string& raw, const std::string& openMode) {
  std::string n = Normalise(raw);
  if (n.find_first_of("\"*<>?|") != std::string::npos) return std::nullopt;
  std::optional<std::string> abs = Absolute(n);
  if (!abs) return std::nullopt;
  std::string name = *abs;
  // Folding must come before the prefix comparisons, or "C:\work\..\x" would pass as a name below
  // "C:\work".
  if (!Clean(name)) return std::nullopt;
  // "r" and "rb" count as reading; "r+" can write and so goes through the mappings.
  bool reading = openMode.find('r') != std::string::npos && openMode.find('+') == std::string::npos;
  if (!releaseDir_.empty() && reading && StartsWithNoCase(name, releaseDir_) &&
      (PrefixAtBoundary(name, releaseInclude_) || PrefixAtBoundary(name, releaseMfcInclude_))) {
    // With "F:\vtx" mapped to "C:\vantorix", "F:\VTX\mfc\include\afx.h" loses its first 6
    // characters and becomes "C:\vantorix\mfc\include\afx.h". No connection is needed.
    std::string out = installPath_ + name.substr(releaseDir_.size());
    // MAX_PATH includes the terminating null, so 259 characters is the longest result.
    if (out.size() >= MAX_PATH) return std::nullopt;
    return out;
  }
  bool unc = IsUnc(name);
  Mapping* m = Find(name, unc, true);
  if (!m) {
    m = Find(name, unc, false);
    // A name no mapping covers is not reached, a network name no more than a local one: only the
    // network names the holder listed are connected.
    if (!m) return std::nullopt;
    std::string drive, covered;
    // On failure the mapping stays unconnected, so the next name that needs it tries again.
    if (!connections_.FindOrMake(m->network, "", drive, covered)) return std::nullopt;
    m->replacement = drive;
    // If only "\\SRV\PROJ" could be connected, as X:, for a mapping to "\\SRV\PROJ\a", the
    // replacement becomes "X:\a".
    if (covered.size() < m->network.size()) m->replacement += m->network.substr(covered.size());
    m->connected = true;
    size_t index = static_cast<size_t>(m - all_.data());
    // Removing the index before adding it keeps each mapping in the list once.
    connected_.erase(std::remove(connected_.begin(), connected_.end(), index), connected_.end());
    connected_.push_back(index);
  }
  const std::string& prefix = unc ? m->network : m->local;
  if (!PrefixAtBoundary(name, prefix)) return std::nullopt;
  std::string rest = name.substr(prefix.size());
  if (!rest.empty() && rest[0] != '\\') rest = "\\" + rest;
  std::string out = m->replacement + rest;
  if (out.size() == 2) out += "\\";
  if (out.size() >= MAX_PATH) return std::nullopt;
  return out;
}

}  // namespace farm
