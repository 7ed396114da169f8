// Benchmark of the OMF tools: a library of 2,000 modules with 20,000 publics is built by the
// librarian, listed, 100 of its modules are replaced, and every public is looked up through the
// dictionary. Prints the time of each step. Run: omf_bench [modules] [publics-per-module]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib_writer.h"
#include "librarian.h"
#include "toolio.h"

namespace {

// Writes small object modules and response files into a temporary directory, then drives the
// librarian in process through three timed steps: build, list and replace. The finished library is
// read back and each public is looked up in it, which checks the result as well as timing it. The
// librarian's output is discarded except for error messages, which go to stderr, so console
// printing does not weigh on the times. Making the input files and reading the library stay
// outside the timed spans. A librarian step that fails ends the run at once.
class QuietIo : public omf::ToolIo {
 public:
  void Output(const std::string&) override {}
  void Message(const tToolMsg& m) override {
    if (m.msgType == eMsgError) std::fprintf(stderr, "error: %s\n", m.msgText);
  }
  void File(const char*, int) override {}
  void Activity(const tToolData&) override {}
  void CmdLine(int, char**) override {}
  bool Progress(long) override { return false; }
  bool ReadStdinLine(std::string&) override { return false; }
  bool StdinEnded() override { return true; }
  bool BreakRaised() override { return false; }
};

using Bytes = std::vector<uint8_t>;

Bytes Record(uint8_t type, const Bytes& content) {
  Bytes r;
  // Room for the type byte, two length bytes and the checksum besides the content.
  r.reserve(content.size() + 4);
  r.push_back(type);
  r.push_back(uint8_t(content.size() + 1));
  r.push_back(uint8_t((content.size() + 1) >> 8));
  for (uint8_t b : content) r.push_back(b);
  uint8_t sum = 0;
  for (uint8_t b : r) sum = uint8_t(sum + b);
  // Makes all bytes of the record add up to zero modulo 256.
  r.push_back(uint8_t(-sum));
  return r;
}

void AddName(Bytes& b, const std::string& s) {
  // The length is a single byte, so names must stay within 255 characters.
  b.push_back(uint8_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// An object module with a header, segment names, the publics and some code bytes.
Bytes MakeObject(const std::string& name, const std::vector<std::string>& publics, int generation) {
  Bytes obj, c;
  AddName(c, name + ".c");
  obj = Record(0x80, c);
  c.clear();
  for (const char* n : {"", "_TEXT", "CODE"}) AddName(c, n);
  Bytes r = Record(0x96, c);
  obj.insert(obj.end(), r.begin(), r.end());
  // Group index 0 and segment index 1 come once, ahead of all the publics of the record.
  c = {0x00, 0x01};
  uint16_t offset = 0;
  for (auto& p : publics) {
    AddName(c, p);
    c.push_back(uint8_t(offset));
    c.push_back(uint8_t(offset >> 8));
    c.push_back(0);
    // Publics lie 16 bytes apart. The 16-bit offset wraps to 0 after 4,096 of them, which matters
    // only for large values of the second argument.
    offset = uint16_t(offset + 16);
  }
  r = Record(0x90, c);
  obj.insert(obj.end(), r.begin(), r.end());
  c = {0x01, 0x00, 0x00};  // LEDATA: segment 1, offset 0, then the code bytes
  // The generation adds to the code size: 200 bytes in the first build and 201 in a replacement,
  // so a replaced module differs from the old one in length.
  c.resize(c.size() + 200 + size_t(generation), 0x90);
  r = Record(0xA0, c);
  obj.insert(obj.end(), r.begin(), r.end());
  r = Record(0x8A, {0x00});
  obj.insert(obj.end(), r.begin(), r.end());
  return obj;
}

void Write(const std::string& host, const Bytes& b) {
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

int Lib(const std::vector<std::string>& words) {
  std::vector<std::string> args{"lib"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must neither change nor go away until the
  // librarian returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  QuietIo io;
  return archivist::RunLibrarian(int(args.size()), argv.data(), io);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int modules = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int perModule = argc > 2 ? std::atoi(argv[2]) : 10;
  char hostTemplate[] = "/tmp/omf_bench_XXXXXX";
  if (!mkdtemp(hostTemplate)) return 1;
  const std::string host = hostTemplate;
  // Drive C: is taken to show the host's root directory, so the same directory has a host name for
  // the streams and a Windows name for the librarian.
  std::string win = "C:" + host;
  for (char& ch : win)
    if (ch == '/') ch = '\\';
  if (!SetCurrentDirectoryA(win.c_str())) return 1;

  auto name = [](int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "m%04d", i);
    return std::string(buffer);
  };
  std::vector<std::string> publics;
  std::string response = "bench.lib\n";
  for (int m = 0; m < modules; ++m) {
    std::vector<std::string> mine;
    for (int p = 0; p < perModule; ++p) mine.push_back("_fn_" + name(m) + "_" + std::to_string(p));
    // Publics are stored module by module, `perModule` to each; the replace step relies on this
    // order to find a module's names again.
    publics.insert(publics.end(), mine.begin(), mine.end());
    Write(host + "/" + name(m) + ".obj", MakeObject(name(m), mine, 0));
    // Each line but the last ends in "&" to carry the command on, and the last ends in ";". Two
    // modules give "+m0000 &" and "+m0001;".
    response += "+" + name(m) + (m + 1 < modules ? " &\n" : ";\n");
  }
  Write(host + "/build.rsp", Bytes(response.begin(), response.end()));

  auto t = std::chrono::steady_clock::now();
  if (Lib({"/batch", "@build.rsp"}) != 0) return 1;
  double build = Seconds(t);

  t = std::chrono::steady_clock::now();
  if (Lib({"bench.lib,", "bench.lst;"}) != 0) return 1;
  double list = Seconds(t);

  std::string replace = "bench.lib\n";
  // Takes every twentieth module and stops below 2,000, so the default run replaces m0000, m0020
  // and so on to m1980, 100 in all.
  for (int m = 0; m < modules && m < 100 * 20; m += 20) {
    // Cuts the module's own names out of the common list: with 10 publics each, module 20 owns
    // entries 200 to 209. The replacement thus defines the same publics as before.
    std::vector<std::string> mine(publics.begin() + m * perModule, publics.begin() + (m + 1) * perModule);
    Write(host + "/" + name(m) + ".obj", MakeObject(name(m), mine, 1));
    // The test for "&" repeats the loop's own condition for the next step, so that ";" falls on
    // the last module written.
    replace += "-+" + name(m) + (m + 20 < modules && m + 20 < 2000 ? " &\n" : ";\n");
  }
  Write(host + "/replace.rsp", Bytes(replace.begin(), replace.end()));
  t = std::chrono::steady_clock::now();
  if (Lib({"@replace.rsp"}) != 0) return 1;
  double replaced = Seconds(t);

  std::ifstream in(host + "/bench.lib", std::ios::binary);
  std::vector<uint8_t> lib((std::istreambuf_iterator<char>(in)), {});
  // The clock starts after the library is in memory, so the time covers the dictionary searches
  // alone.
  t = std::chrono::steady_clock::now();
  long missing = 0;
  for (auto& p : publics)
    if (omf::LookupInLibrary(lib, p, false) < 0) ++missing;
  double lookup = Seconds(t);

  // The block count is the 16-bit word at byte 7 of the library header, after the type byte, the
  // length word and the four-byte dictionary offset.
  std::printf("modules %d, publics %zu, library %zu bytes, %u dictionary blocks\n", modules, publics.size(), lib.size(),
              unsigned(lib[7] | lib[8] << 8));
  std::printf("build    %8.3f s\nlist     %8.3f s\nreplace  %8.3f s (100 modules)\nlookup   %8.3f s (%zu publics, %ld not found)\n",
              build, list, replaced, lookup, publics.size(), missing);
  std::system(("rm -rf '" + host + "'").c_str());
  // A public that is not found makes the run fail, even though the times have been printed.
  return missing ? 1 : 0;
}
