// The test host's engine (see hostlib.h).
#include "hostlib.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "editoriface.h"

namespace kilnhost {

// Runs one compile inside a compiler library loaded at run time and records the library's
// callbacks as lines of text. Run looks up the three exports, registers a Host as the editor
// interface and calls DOCOMPILE. The library then calls Host's methods, which format their
// arguments with Id, Visible and Hex and append the result through line to the caller's string, so
// the trace keeps the order of the calls. Some callbacks also steer the compile: they add and
// query symbols, call Halt or answer a progress report with a cancel.
std::string Hex(const unsigned char* p, size_t n, bool full) {
  std::string s;
  char b[8];
  size_t shown = (full || n <= 256) ? n : 256;
  for (size_t i = 0; i < shown; i++) {
    snprintf(b, sizeof b, "%02X", p[i]);
    if (i) s += ' ';
    s += b;
  }
  if (shown < n) {
    // A 32-bit FNV-1a hash over all n bytes, not just the unseen ones, so two long blocks that
    // differ only past byte 256 still print differently.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    snprintf(b, sizeof b, "%s", "");
    char d[64];
    snprintf(d, sizeof d, " ...(%zu bytes, fnv %08X)", n, h);
    s += d;
  }
  return s;
}

namespace {

// Escapes bytes outside printable ASCII, so a text with a line feed still takes one trace line:
// "a" and a line feed give a\x0A. Reading through unsigned char keeps bytes from 80h up from
// turning negative in the comparison and in %02X.
std::string Visible(const char* text) {
  std::string s;
  if (!text) return "(null)";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    if (*p < 32 || *p >= 127) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02X", *p);
      s += b;
    } else {
      s += static_cast<char>(*p);
    }
  }
  return s;
}

class Host : public IEditorInterface {
 public:
  Host(const Options& o, std::string& out) : o_(o), out_(out) {}

  void line(const std::string& l) {
    std::string s = l;
    // An empty search text would match at position 0 forever, hence the guard.
    if (!o_.strip.empty()) {
      size_t i;
      while ((i = s.find(o_.strip)) != std::string::npos) s.replace(i, o_.strip.size(), "$DIR");
    }
    out_ += s;
    out_ += '\n';
  }

  void maybeHalt(const char* kind) {
    std::string k = kind;
    // Counts per kind from 1, so "DEFINE:2" matches the second OnDefine. Callers write their line
    // first, which puts the halting call itself in the trace.
    int n = ++counts_[k];
    if (o_.haltAt == k + ":" + std::to_string(n) && Halt) Halt();
  }

  // Three printed forms: a quoted text for a string identifier, @NAME=5 for a name that stands for
  // a number, and the bare number when there is no name.
  static std::string Id(const NAMEORID& id) {
    if (id.lpszName && id.bIsStringID) return "\"" + Visible(id.lpszName) + "\"";
    if (id.lpszName) return "@" + Visible(id.lpszName) + "=" + std::to_string(id.nID);
    return std::to_string(id.nID);
  }

  void OnResourceCompiled(const NAMEORID& type, const NAMEORID& name, void* data, ULONG size, USHORT flags,
                          void* symbols, ULONG count, RESOURCEPOSITION* pos) override {
    char b[64];
    std::string l = "RESOURCE type=" + Id(type) + " name=" + Id(name);
    snprintf(b, sizeof b, " flags=0x%04X len=%u syms=[", flags, static_cast<unsigned>(size));
    l += b;
    if (count) {
      // The symbols arrive as a global memory handle holding count NUL-terminated names back to
      // back; the step past each NUL finds the next one. With a count of 0 the handle is not
      // touched.
      const char* s = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(symbols)));
      for (ULONG i = 0; i < count; i++) {
        if (i) l += ',';
        l += Visible(s);
        s += strlen(s) + 1;
      }
      GlobalUnlock(static_cast<HGLOBAL>(symbols));
    }
    l += "]";
    if (pos) {
      snprintf(b, sizeof b, " pos=%u-%u", static_cast<unsigned>(pos->dwStart), static_cast<unsigned>(pos->dwEnd));
      l += b;
      l += " file=" + Visible(pos->lpszFileName);
      l += " ref=" + Visible(pos->lpszReferencedFile);
    }
    l += " data=";
    if (size) {
      const unsigned char* p = static_cast<const unsigned char*>(GlobalLock(static_cast<HGLOBAL>(data)));
      l += Hex(p, size, o_.fullData);
      GlobalUnlock(static_cast<HGLOBAL>(data));
    }
    line(l);
    maybeHalt("RESOURCE");
  }
  void OnDefine(char* name, char* body, RESOURCEPOSITION* pos) override {
    char b[64];
    snprintf(b, sizeof b, "|%u-%u|", static_cast<unsigned>(pos->dwStart), static_cast<unsigned>(pos->dwEnd));
    line("DEFINE " + Visible(name) + "|" + Visible(body) + b + Visible(pos->lpszFileName));
    maybeHalt("DEFINE");
  }
  void PreCompile() override {
    line("PRECOMPILE");
    // Symbols are added before the queries run, so a query can ask about one added here. A result
    // of -1 also stands for a function pointer that is null.
    for (auto& a : o_.addSymbols) {
      int r = AddSymbol ? AddSymbol(const_cast<char*>(a.first.c_str()), const_cast<char*>(a.second.c_str())) : -1;
      line("ADDSYMBOL " + a.first + "=" + a.second + " -> " + std::to_string(r));
    }
    for (auto& q : o_.queries) {
      char* value = nullptr;
      int d = IsSymbolDefined ? IsSymbolDefined(const_cast<char*>(q.c_str())) : -1;
      int r = QuerySymbolTable ? QuerySymbolTable(const_cast<char*>(q.c_str()), &value) : -1;
      line("QUERY " + q + " defined=" + std::to_string(d) + " -> " + std::to_string(r) + " " +
           (value ? "|" + Visible(value) + "|" : std::string("(null)")));
    }
    maybeHalt("PRECOMPILE");
  }
  void PostCompile() override { line("POSTCOMPILE"); }
  int ReportProgress(LONG l) override {
    line("PROGRESS " + std::to_string(l));
    // Answers 1 for the one report whose number equals cancelAtProgress. The count is raised
    // before the comparison, so the default of 0 does not match the first report, which is number
    // 1.
    return ++progress_ == o_.cancelAtProgress ? 1 : 0;
  }
  void ReportOutput(char* text) override { line("OUTPUT " + Visible(text)); }
  void ReportMessage(tToolMsg* m) override {
    line("MSG " + std::to_string(m->msgType) + " " + std::to_string(m->msgNumber) + " " + Visible(m->fileName) + ":" +
         std::to_string(m->lineNumber) + " " + Visible(m->msgText));
    maybeHalt("MSG");
  }
  void ReportTarget(char* name) override { line("TARGET " + Visible(name)); }
  void ReportFile(char* name, int depth) override { line("FILE " + Visible(name) + " " + std::to_string(depth)); }
  void ReportActivity(tToolData* d) override {
    line("ACTIVITY " + Visible(d->Activity) + "|" + Visible(d->Title) + "|" + std::to_string(d->ToolVersion));
  }

 private:
  const Options& o_;
  std::string& out_;
  int progress_ = 0;
  std::vector<std::pair<std::string, int>> countsStore_;
  struct Counts {
    std::vector<std::pair<std::string, int>> v;
    int& operator[](const std::string& k) {
      for (auto& p : v)
        if (p.first == k) return p.second;
      // A new kind starts at 0, so maybeHalt's increment makes its first call number 1. The
      // returned reference holds only until the next insertion.
      v.emplace_back(k, 0);
      return v.back().second;
    }
  } counts_;
};

}  // namespace

int Run(const Options& o, std::string& out) {
  HMODULE lib = LoadLibraryA(o.library.c_str());
  if (!lib) {
    out += "LOAD FAILED " + o.library + "\n";
    return -1;
  }
  auto setEditor = reinterpret_cast<tSetEditorInterfaceProc>(GetProcAddress(lib, "SETEDITORINTERFACE"));
  auto setCallbacks = reinterpret_cast<tSetCallbacksProc>(GetProcAddress(lib, "SETCALLBACKS"));
  auto doCompile = reinterpret_cast<tDoCompileProc>(GetProcAddress(lib, "DOCOMPILE"));
  if (!setEditor || !setCallbacks || !doCompile) {
    out += "EXPORT MISSING\n";
    FreeLibrary(lib);
    return -1;
  }
  int result;
  {
    // The inner block destroys the host and the argument storage before FreeLibrary, yet keeps
    // them alive throughout doCompile, which works with pointers to them.
    Host host(o, out);
    tToolCallbacks callbacks{};
    callbacks.version = 2;
    setEditor(&host);
    setCallbacks(&callbacks);
    std::vector<std::string> argStore;
    argStore.push_back(o.library);
    for (const std::string& a : o.args) argStore.push_back(a);
    // Pointers are taken only once argStore is complete: a later push_back could move the strings
    // and leave these pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    // The closing null follows the convention of main and is not counted: two arguments give argc
    // 3 and four pointers.
    argv.push_back(nullptr);
    result = doCompile(static_cast<int>(argStore.size()), argv.data());
    host.line("RESULT " + std::to_string(result));
  }
  FreeLibrary(lib);
  return result;
}

}  // namespace kilnhost
