// kitrun: compiles and runs a BASIC file with the kit and the test extension set, printing what
// the set's callbacks receive, every error, the exit code and the objects left alive.
//
//   kitrun [--late] [--entry NAME] [--arg i:N | l:N | s:TEXT]... [--check] FILE
//   kitrun --bench        the benchmark (compile 5,000 lines, loops, extension calls; python3 beside)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pf/scriptkit.h"
#include "pfi/window.h"
#include "testset/kittestset.h"

namespace {

// Returns the exit status 2 so that a caller can print the usage and leave in one statement.
int kitrunUsage() {
  std::fprintf(stderr, "usage: kitrun [--late] [--entry NAME] [--arg i:N|l:N|s:TEXT]... [--check] FILE\n"
                       "       kitrun --bench\n");
  return 2;
}

// text keeps everything after the colon for each type, and number is parsed from that same text; a
// string argument uses only text.
struct KitrunArg {
  WORD type;
  long number;
  std::string text;
};

// Runs `entry` of the compiled image with `args`; answers the kit's code.
long kitrunRun(ebHINSTANCE inst, const ebSCRIPTIMAGE& image, const std::string& entry,
               const std::vector<KitrunArg>& args) {
  ebHSCRIPT script = 0;
  long code = ebCreateScript(inst, &image, &script);
  if (code) return code;
  // Each argument takes six bytes, with its type number in the first two, low byte first, and the
  // other four zero. With two arguments the table has 12 bytes and the second type sits in bytes 6
  // and 7.
  std::vector<BYTE> types(6 * args.size(), 0);
  for (size_t k = 0; k < args.size(); ++k) {
    types[6 * k] = static_cast<BYTE>(args[k].type);
    types[6 * k + 1] = static_cast<BYTE>(args[k].type >> 8);
  }
  ebENTRY e{entry.c_str(), static_cast<WORD>(args.size()), types.data()};
  ebHTHREAD th = 0;
  code = ebCreateThread(script, &e, 4, &th);
  if (code) {
    ebDestroyScript(script);
    return code;
  }
  ebSendMessage(th, ebMSG_CLEARERROR, 0, 0);
  ebSendMessage(th, ebMSG_PUMPMESSAGES, 0, 0);
  for (size_t k = 0; k < args.size(); ++k) {
    // Positions count from 1, so args[0] goes to position 1. The write must match the declared
    // type's width: i:70000 is cut to 16 bits and arrives as 4464. A string is created on this
    // thread, which is why the arguments are filled in only after ebCreateThread.
    void* slot = ebParm(th, static_cast<WORD>(k + 1));
    if (args[k].type == ebTYPE_INTEGER) *static_cast<SHORT*>(slot) = static_cast<SHORT>(args[k].number);
    else if (args[k].type == ebTYPE_LONG) *static_cast<LONG*>(slot) = args[k].number;
    else *static_cast<ebHSTRING*>(slot) = ebCreateString(th, args[k].text.c_str());
  }
  // The code is kept rather than returned at once, so a failed run also destroys its thread and
  // then its script.
  code = ebStartThread(th);
  pf::user::InjectKey(VK_CANCEL, false);
  ebDestroyThread(th);
  ebDestroyScript(script);
  return code;
}

double kitrunSeconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Answers 0 only if every compile and run succeeded; the times are printed either way.
int kitrunBench() {
  int status = 0;
  ebHINSTANCE inst = ebInit(7, 0, &status);
  kittest::RegisterTestSet(inst);
  std::ostringstream big;
  big << "Sub main()\r\n  Dim a As Long\r\n";
  // k % 97 cycles the literal through 0 to 96, so k = 100 gives "a = a + 3 * 2 - 1". This program
  // is only compiled, never run.
  for (int k = 0; k < 4996; ++k) big << "  a = a + " << (k % 97) << " * 2 - 1\r\n";
  big << "End Sub\r\n";
  ebSCRIPTIMAGE image{};
  auto t0 = std::chrono::steady_clock::now();
  bool ok = kittest::Compile(inst, big.str(), image);
  double compile = kitrunSeconds(t0);
  kittest::FreeImage(image);
  // Mod keeps x below 100000, so the largest sum, 99,999 + 3,000,000, fits a Long.
  const char* arith =
      "Sub main()\r\n Dim i As Long, x As Long\r\n For i = 1 To 1000000\r\n  x = (x + i * 3) Mod 100000\r\n"
      " Next\r\nEnd Sub\r\n";
  // The string is emptied after every 100 appends, so the loop times short concatenations and not
  // the copying of an ever longer string.
  const char* concat2 =
      "Sub main()\r\n Dim i As Long, n As Long, s As String\r\n For i = 1 To 1000000\r\n  s = s & \"x\"\r\n"
      "  n = n + 1\r\n  If n = 100 Then\r\n   s = \"\"\r\n   n = 0\r\n  End If\r\n Next\r\nEnd Sub\r\n";
  const char* calls = "Sub main()\r\n Dim i As Long\r\n For i = 1 To 100000\r\n  TestCount\r\n Next\r\nEnd Sub\r\n";
  double times[3] = {};
  const char* srcs[3] = {arith, concat2, calls};
  for (int k = 0; k < 3; ++k) {
    // The call stands left of && so that it still runs after an earlier failure, while ok stays
    // false once it was false.
    ok = kittest::Compile(inst, srcs[k], image) && ok;
    auto t = std::chrono::steady_clock::now();
    // The measured time includes creating and destroying the script and thread, but not compiling.
    ok = kitrunRun(inst, image, "main", {}) == 0 && ok;
    times[k] = kitrunSeconds(t);
    kittest::FreeImage(image);
  }
  std::printf("kit: compile 5,000 lines %.3f s; 1,000,000 arithmetic iterations %.3f s; 1,000,000 concatenations "
              "%.3f s; 100,000 extension calls %.3f s (counted %ld)\n",
              compile, times[0], times[1], times[2], kittest::CountedCalls());
  const char* py =
      "import time\n"
      "t=time.time()\nx=0\nfor i in range(1,1000001):\n    x=(x+i*3)%100000\na=time.time()-t\n"
      "t=time.time()\ns='';n=0\nfor i in range(1,1000001):\n    s=s+'x'\n    n=n+1\n    if n==100:\n"
      "        s='';n=0\nb=time.time()-t\n"
      "c_=[0]\ndef count():\n    c_[0]+=1\n"
      "t=time.time()\nfor i in range(1,100001):\n    count()\nc=time.time()-t\n"
      "print('python3: 1,000,000 arithmetic iterations %.3f s; 1,000,000 concatenations %.3f s; 100,000 calls %.3f s'"
      "%(a,b,c))\n";
  // The program travels in an environment variable; the shell does not parse the expanded text
  // again, so its quotes and newlines reach python3 intact.
  std::string cmd = "python3 -c \"$KITRUN_PY\"";
  setenv("KITRUN_PY", py, 1);
  // Without the flush, a redirected stdout could show the kit's line after the one python3 writes.
  std::fflush(stdout);
  // The result is dropped, so a machine without python3 can still pass the benchmark.
  int rc = std::system(cmd.c_str());
  (void)rc;
  ebTerm(inst);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 1 && a[0] == "--bench") return kitrunBench();
  bool late = false, check = false;
  std::string entry = "main", file;
  std::vector<KitrunArg> args;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k] == "--late") {
      late = true;
    } else if (a[k] == "--check") {
      check = true;
    } else if (a[k] == "--entry" && k + 1 < a.size()) {
      // The next word is taken whatever it looks like, so "--entry --late" names the entry
      // "--late". As the last word, --entry has no value and ends in the usage text.
      entry = a[++k];
    } else if (a[k] == "--arg" && k + 1 < a.size()) {
      const std::string& v = a[++k];
      if (v.size() < 2 || v[1] != ':') return kitrunUsage();
      KitrunArg x{};
      if (v[0] == 'i') x.type = ebTYPE_INTEGER;
      else if (v[0] == 'l') x.type = ebTYPE_LONG;
      else if (v[0] == 's') x.type = ebTYPE_STRING;
      else return kitrunUsage();
      x.text = v.substr(2);
      // Parsing stops at the first character that is not a digit: i:12x gives 12 and i:x gives 0.
      x.number = std::strtol(x.text.c_str(), nullptr, 10);
      args.push_back(x);
    } else if (file.empty() && a[k][0] != '-') {
      file = a[k];
    } else {
      return kitrunUsage();
    }
  }
  if (file.empty()) return kitrunUsage();
  // Binary mode hands the compiler the file's line endings unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kitrun: cannot read %s\n", file.c_str());
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();

  // fputs adds no newline, so each text must bring its own.
  kittest::SetSink([](const std::string& line) { std::fputs(line.c_str(), stdout); });
  int status = -1;
  ebHINSTANCE inst = ebInit(7, 0, &status);
  if (!inst) {
    std::printf("no instance (status %d)\n", status);
    return 1;
  }
  ebSendMessage(inst, ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(&kittest::PrintError));
  if (!kittest::RegisterTestSet(inst) || (late && !kittest::RegisterLateDefinitions(inst))) {
    std::printf("registration failed\n");
    return 1;
  }
  // SendKeys types into this field; what arrived is printed after the run
  HWND field = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0, 300, 80,
                               nullptr, nullptr, nullptr, nullptr);
  // The focus decides where typed keys land. Without a window the script still runs, and only the
  // "typed" line is left out.
  if (field) {
    SetActiveWindow(field);
    SetFocus(field);
    if (getenv("KITRUN_DEBUG")) std::printf("field %p focus %p\n", (void*)field, (void*)GetFocus());
  }
  ebSCRIPTIMAGE image{};
  if (!kittest::Compile(inst, src, image)) {
    std::printf("compile failed\n");
    ebTerm(inst);
    return 1;
  }
  std::printf("compiled\n");
  int rc = 0;
  // A check runs nothing and leaves the exit status 0 whatever it answers; the answer is only
  // printed.
  if (check) {
    std::vector<BYTE> types(6 * args.size(), 0);
    for (size_t k = 0; k < args.size(); ++k) types[6 * k] = static_cast<BYTE>(args[k].type);
    ebENTRY e{entry.c_str(), static_cast<WORD>(args.size()), types.data()};
    std::printf("check %s: %ld\n", entry.c_str(), static_cast<long>(ebCheckEntry(inst, &image, &e)));
  } else {
    long code = kitrunRun(inst, image, entry, args);
    std::printf("exit %ld\n", code);
    rc = code ? 1 : 0;
  }
  kittest::FreeImage(image);
  if (field) {
    char typed[1024] = {};
    GetWindowTextA(field, typed, sizeof(typed));
    if (typed[0]) std::printf("typed: %s\n", typed);
    DestroyWindow(field);
  }
  // Counted after the script, thread and image are gone but before the instance ends, so the
  // number shows what outlived the run.
  std::printf("objects alive: %d\n", kittest::LiveObjects());
  ebTerm(inst);
  return rc;
}
