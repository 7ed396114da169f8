// A small writer of help files for the tests and the test host: a file of the help viewer's
// format with an internal directory and, when keywords are given, a keyword index ("|KWBTREE"),
// both as B-trees (leaves chained, one index page above them when there are several).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace helpfilekit {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutAt32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A B-tree internal file: its leaves packed from the entries in order, chained, and an index page
// above them when there is more than one.
inline Bytes Tree(const std::vector<Bytes>& entries, uint32_t pageSize) {
  std::vector<Bytes> leaves;
  std::vector<uint32_t> counts;
  Bytes page;
  uint32_t count = 0;
  for (const Bytes& e : entries) {
    if (8 + page.size() + e.size() > pageSize && count) {
      leaves.push_back(page);
      counts.push_back(count);
      page.clear();
      count = 0;
    }
    page.insert(page.end(), e.begin(), e.end());
    ++count;
  }
  leaves.push_back(page);
  counts.push_back(count);
  const uint32_t levels = leaves.size() > 1 ? 2 : 1;
  Bytes pages;
  for (size_t i = 0; i < leaves.size(); ++i) {
    Bytes p;
    Put16(p, 0);
    Put16(p, counts[i]);
    Put16(p, i == 0 ? 0xFFFF : static_cast<uint32_t>(i - 1));
    Put16(p, i + 1 < leaves.size() ? static_cast<uint32_t>(i + 1) : 0xFFFF);
    p.insert(p.end(), leaves[i].begin(), leaves[i].end());
    p.resize(pageSize, 0);
    pages.insert(pages.end(), p.begin(), p.end());
  }
  uint32_t root = 0;
  if (levels == 2) {
    Bytes p;
    Put16(p, 0);
    Put16(p, static_cast<uint32_t>(leaves.size() - 1));
    Put16(p, 0);  // the first child: the leftmost leaf
    p.resize(pageSize, 0);
    root = static_cast<uint32_t>(leaves.size());
    pages.insert(pages.end(), p.begin(), p.end());
  }
  Bytes tree;
  Put16(tree, 0x293B);
  Put16(tree, 0x0002);
  Put16(tree, pageSize);
  const char structure[16] = "z4";
  tree.insert(tree.end(), structure, structure + 16);
  Put16(tree, 0);
  Put16(tree, 0);
  Put16(tree, root);
  Put16(tree, 0xFFFF);
  Put16(tree, static_cast<uint32_t>(pages.size() / pageSize));
  Put16(tree, levels);
  Put32(tree, static_cast<uint32_t>(entries.size()));
  tree.insert(tree.end(), pages.begin(), pages.end());
  Bytes file;
  Put32(file, static_cast<uint32_t>(tree.size()));
  Put32(file, static_cast<uint32_t>(tree.size()));
  file.push_back(0);
  file.insert(file.end(), tree.begin(), tree.end());
  return file;
}

inline Bytes NameEntry(const std::string& name, size_t extra, uint32_t value) {
  Bytes e(name.begin(), name.end());
  e.push_back(0);
  if (extra == 6) Put16(e, 1);
  Put32(e, value);
  return e;
}

// A help file holding a keyword index of the keywords (none: no index at all).
inline Bytes HelpFile(const std::vector<std::string>* keywords, uint32_t kwPageSize = 2048, uint32_t magic = 0x00035F3F) {
  Bytes file;
  Put32(file, magic);
  Put32(file, 0);  // the directory's offset, filled in below
  Put32(file, 0);
  Put32(file, 0);
  std::vector<Bytes> dir;
  dir.push_back(NameEntry("|CONTEXT", 4, 16));
  if (keywords) {
    std::vector<Bytes> entries;
    for (const std::string& k : *keywords) entries.push_back(NameEntry(k, 6, 0));
    const Bytes index = Tree(entries, kwPageSize);
    dir.push_back(NameEntry("|KWBTREE", 4, static_cast<uint32_t>(file.size())));
    file.insert(file.end(), index.begin(), index.end());
  }
  dir.push_back(NameEntry("|SYSTEM", 4, 16));
  PutAt32(file, 4, static_cast<uint32_t>(file.size()));
  const Bytes directory = Tree(dir, 1024);
  file.insert(file.end(), directory.begin(), directory.end());
  return file;
}

}  // namespace helpfilekit
