// Shared helpers of the compiler's tests: compiles run in this process (see harness.h).
#include "harness.h"

#include <fstream>
#include <sstream>

#include "pfi/paths.h"

namespace kilntest {

std::string Library() {
  return pf::ToWindows(pftest::ProgramDir()) + "\\kiln.dll";
}

// Entries that Parse stored before it failed are still listed, and the BAD FILE line then follows
// them.
std::string Dump(const std::vector<unsigned char>& bytes, bool form16) {
  std::vector<resfile::Entry> entries;
  std::string error;
  bool ok = resfile::Parse(bytes, form16, entries, error);
  std::string out;
  for (const auto& e : entries) out += resfile::Line(e, form16, false) + "\n";
  if (!ok) out += "BAD FILE: " + error + "\n";
  return out;
}

Result Compile(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args,
               const kilnhost::Options& extra, const std::string& output) {
  // The library, strip and args fields of `extra` are overwritten here, so a caller can't set them
  // through it.
  kilnhost::Options o = extra;
  o.library = Library();
  o.strip = dir.win();
  o.args = args;
  bool form16 = true;
  for (const std::string& a : args)
    if (a == "-32") form16 = false;
  o.args.push_back(dir.win(script));
  Result r;
  r.code = kilnhost::Run(o, r.trace);
  // `output` only says which file to read back and isn't passed to the compiler, so a caller who
  // names another file must name it in `args` too. Without it, "t.rc" gives "t.res".
  std::string out = output;
  if (out.empty()) out = script.substr(0, script.rfind('.')) + ".res";
  std::ifstream f(dir.host(out), std::ios::binary);
  if (f) {
    r.haveOutput = true;
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    r.bytes.assign(s.begin(), s.end());
    r.dump = Dump(r.bytes, form16);
  }
  return r;
}

}  // namespace kilntest
