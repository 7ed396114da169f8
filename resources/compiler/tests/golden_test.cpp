// Golden cases: each file in golden/ holds the compiler arguments, the input files and the
// expected host trace with a dump of the output file. PF_UPDATE_GOLDEN=1 rewrites the expected part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "pftest.h"

namespace {

struct Case {
  std::vector<std::string> args;
  std::vector<std::string> hostArgs;
  std::vector<std::pair<std::string, std::string>> files;
  std::string expect;
  std::string head;  // everything before the expectation, kept when rewriting
};

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

// Splits a case at the "=== expect" line. Without that line the whole text becomes the head and
// the expectation stays empty, so a new case can be written without one and filled in by an update
// run. Binary mode keeps line endings as they are on disk.
Case Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  Case c;
  size_t e = text.find("=== expect\n");
  c.head = text.substr(0, e == std::string::npos ? text.size() : e);
  if (e != std::string::npos) c.expect = text.substr(e + 11);
  std::istringstream in(c.head);
  std::string line;
  std::string* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("=== file ", 0) == 0) {
      c.files.emplace_back(line.substr(9), "");
      // Points into the vector's last element; the next emplace_back may move the elements, but
      // the pointer is set anew right after it. Once it is set, lines starting with "args:" or
      // "host:" are file content.
      cur = &c.files.back().second;
    } else if (!cur && line.rfind("args:", 0) == 0) {
      c.args = Words(line.substr(5));
    } else if (!cur && line.rfind("host:", 0) == 0) {
      c.hostArgs = Words(line.substr(5));
    } else if (cur) {
      *cur += line + "\n";
    }
  }
  return c;
}

// Writes the case's files to a fresh temporary folder and compiles the first one listed, so the
// main script must come first; the others are there for it to use.
std::string Actual(const Case& c) {
  pftest::TempDir dir;
  for (auto& f : c.files) dir.write(f.first, f.second);
  kilnhost::Options extra;
  for (const std::string& h : c.hostArgs) {
    if (h.rfind("--halt-in=", 0) == 0) extra.haltAt = h.substr(10);
    else if (h.rfind("--cancel-at-progress=", 0) == 0) extra.cancelAtProgress = atoi(h.substr(21).c_str());
    else if (h.rfind("--add-symbol=", 0) == 0) {
      std::string v = h.substr(13);
      // Splits at the first '=', so "A=b=c" defines A as "b=c".
      size_t eq = v.find('=');
      extra.addSymbols.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (h.rfind("--query=", 0) == 0) {
      extra.queries.push_back(h.substr(8));
    }
  }
  kilntest::Result r = kilntest::Compile(dir, c.files.front().first, c.args, extra);
  std::string out = r.trace;
  // The marker line makes a lost or unexpected output file show up as a difference even when the
  // traces agree.
  out += r.haveOutput ? "--- output\n" + r.dump : "--- no output\n";
  return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, TraceAndOutputMatch) {
  std::string path = std::string(KILN_TEST_DATA) + "/golden/" + GetParam();
  Case c = Read(path);
  ASSERT_FALSE(c.files.empty()) << path;
  std::string actual = Actual(c);
  // An update run writes the head back unchanged with the new result after it, and returns without
  // comparing.
  if (pftest::UpdatingGoldens()) {
    std::ofstream o(path, std::ios::binary);
    o << c.head << "=== expect\n" << actual;
    return;
  }
  EXPECT_EQ(c.expect, actual) << path;
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(std::string(KILN_TEST_DATA) + "/golden"))
    if (e.path().extension() == ".case") names.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting keeps the test order the same between
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(Cases()), [](const auto& info) {
  // Drops the five characters of ".case" and replaces what GoogleTest doesn't allow in names:
  // "a-b.case" becomes "a_b". Names must stay unique, so "a-b.case" and "a_b.case" can't exist
  // together.
  std::string n = info.param.substr(0, info.param.size() - 5);
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
