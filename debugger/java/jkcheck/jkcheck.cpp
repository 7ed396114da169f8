// jkcheck: plays the Java debug engine's side of the virtual machine kernel over its real buffers
// and semaphores, from a script of commands, and writes what each request answered.
//
//   jkcheck SCRIPT     (a host or Windows path; the transcript goes to standard output)
//
// Commands, one a line ('#' starts a comment):
//   start CLASSFILE [ARGS...]   request 1 (the class file's path relative to the script's folder)
//   index FILE [CLASS]          request 7: the class ids of a source file
//   break CLASS LINE            request 8 (the class by the id request 7 gave)
//   clear CLASS LINE            request 10
//   hits CLASS LINE             request 23
//   condbreak CLASS LINE LIMIT [EXPRESSION]
//                               request 22: stops from the LIMIT-th hit on, when EXPRESSION holds
//   go | next | step | up       requests 5, 4, 3, 18; "go&" starts a go and returns at once,
//   pause                       request 15 on the runtime channel, "wait" waits for the go
//   where                       request 2: the call list
//   locals [FRAME]              request 6 on a frame of the last call list (default 0)
//   expand NAME                 request 6 on a value of the last data list that has a handle
//   range NAME FIRST LAST       request 6 in mode 1: elements FIRST to LAST of an array value
//   noexceptions                request 16
//   threads [NAMES...]          request 11 (with names: only those threads)
//   eval EXPRESSION             the expression compiler "qj" on the frame's source file and line,
//                               then requests 20, 24 and 21
//   compile WORDS | exec WORDS  requests 14 and 19: the JDK's javac or java on the words
//   reload CLASS METHOD FILE    request 25 with the bytes of the class file FILE
//   init [TEXT]                 request 0 with the directory or remote-target text
//   thread N                    request 12: thread N of the last thread list becomes current
//   suspend N | resume N        request 13
//   exception NAME              request 17
//   release                     request 26 with every handle the data lists gave
//   stop                        request 9
//   kill                        the start reply's process handle terminated (the engine's stop
//                               while the program runs)
//   gone                        whether the last started virtual machine's process has ended
// Object ids in values are written as "#" (they change from run to run).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kerneldriver.h"
#include "pf/bytes.h"
#include "pf/cmdline.h"
#include "pf/hostpath.h"
#include "qjcall.h"

namespace {

using jkcheck::KernelDriver;


std::string MaskIds(std::string s) {
  for (size_t at = s.find("(id="); at != std::string::npos; at = s.find("(id=", at + 1)) {
    size_t end = s.find(')', at);
    if (end != std::string::npos) s.replace(at + 4, end - at - 4, "#");
  }
  return s;
}

struct Item {
  std::string name, type, value;
  uint32_t handle = 0, elements = 0;
};

bool ReadItem(pf::ByteReader& r, Item& it) {
  it.name = std::string(r.CountedString16());
  if (r.U32()) {
    std::string t(r.CountedString16());
    size_t blank = t.rfind(' ');
    it.type = blank == std::string::npos ? t : t.substr(0, blank);
  }
  if (r.U32()) {
    r.U32();  // type number
    it.value = std::string(r.CountedString16());
    r.U32();
    if (r.U32()) {
      it.elements = r.U32();
      it.handle = r.U32();
    }
  } else {
    it.value = "(not in scope)";
  }
  return r.ok();
}

struct Frame {
  uint32_t id = 0, line = 0, classId = 0, handle = 0;
  std::string method, cls, file;
};

class Check {
 public:
  explicit Check(std::string scriptDir) : dir_(std::move(scriptDir)) {}
  int Run(FILE* script);

 private:
  void Say(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
  }
  void Messages() {
    for (auto& m : k_.TakeMessages()) Say("  message " + std::to_string(m.first) + ": " + m.second);
  }
  std::vector<uint8_t> Ask(KernelDriver::Channel c, const std::vector<uint8_t>& req) {
    std::vector<uint8_t> r = k_.Request(c, req);
    // The kernel's messages of a request come before its reply.
    Messages();
    if (r.empty()) Say("  the kernel has ended");
    return r;
  }
  static std::vector<uint8_t> Words(uint8_t cmd, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(cmd);
    for (uint32_t v : words) w.U32(v);
    return b;
  }
  static std::string StopText(uint8_t c) {
    switch (c) {
      case 0: return "0";
      case 1: return "1 (failed)";
      case 2: return "2 (step finished)";
      case 3: return "3 (stopped at a breakpoint)";
      case 5: return "5 (stopped at an exception)";
      case 6: return "6 (stopped by a break)";
      case 7: return "7 (the program ended)";
      case 16: return "16 (busy)";
      default: return std::to_string(c);
    }
  }
  void Command(const std::string& verb, const std::string& rest);
  void Where();
  // The call list as the engine keeps it: fetched again unless the kernel says it is unchanged.
  void RefreshFrames();
  void ReadFrames(pf::ByteReader& rr);
  void Data(uint32_t handle, const std::string& what, uint32_t mode = 0, uint32_t first = 0, uint32_t last = 0);
  void Eval(const std::string& expr);
  uint32_t Load(const std::string& expr, const std::string& source, uint32_t line, std::string& error);
  uint32_t ClassIdOf(const std::string& cls);

  std::string dir_;  // the script's folder (Windows form)
  KernelDriver k_;
  std::map<std::string, uint32_t> classIds_;
  std::vector<Frame> frames_;
  std::vector<Item> items_;
  std::vector<uint32_t> handles_;
  DWORD pid_ = 0;
  HANDLE process_ = nullptr;
  std::string classFolder_;
  std::thread go_;
  uint8_t goCode_ = 0;
  int loads_ = 0;
};

int Check::Run(FILE* script) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string programDir = exe;
  programDir.resize(programDir.rfind('\\'));
  pf::Result<bool> open = k_.Open(programDir);
  if (!open) {
    Say("link: " + open.error().message);
    return 1;
  }
  Say("link: the kernel serves");
  char line[4096];
  while (std::fgets(line, sizeof line, script)) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' ')) l.pop_back();
    size_t s = l.find_first_not_of(" \t");
    if (s == std::string::npos || l[s] == '#') continue;
    l = l.substr(s);
    size_t blank = l.find(' ');
    std::string verb = l.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : l.substr(blank + 1);
    Say("> " + l);
    Command(verb, rest);
    Messages();
  }
  if (go_.joinable()) go_.join();
  k_.Close();
  Messages();
  Say("end: the kernel has ended");
  return 0;
}

uint32_t Check::ClassIdOf(const std::string& cls) {
  auto it = classIds_.find(cls);
  if (it != classIds_.end()) return it->second;
  std::string file = cls + ".java";
  std::vector<uint8_t> b;
  pf::ByteWriter w(b);
  w.U8(7);
  w.U32(uint32_t(file.size()));
  w.U32(uint32_t(cls.size()));
  w.TerminatedString(file);
  w.TerminatedString(cls);
  // While a go is outstanding the runtime channel serves.
  std::vector<uint8_t> r = k_.Request(go_.joinable() ? KernelDriver::kRuntime : KernelDriver::kOrdinary, b);
  pf::ByteReader rr(r);
  if (rr.U8() != 0 || rr.U32() == 0) return 0;
  rr.U32();
  rr.CountedString16();
  uint32_t id = rr.U32();
  classIds_[cls] = id;
  return id;
}

void Check::Command(const std::string& verb, const std::string& rest) {
  auto run = [&](uint8_t cmd) {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {cmd});
    if (!r.empty()) Say("  " + StopText(r[0]));
  };
  if (verb == "start") {
    std::string text = rest.rfind("sun.applet.", 0) == 0 ? rest : dir_ + "\\" + rest;
    std::string path = text.substr(0, text.find(".class"));
    if (path.rfind('\\') != std::string::npos) classFolder_ = path.substr(0, path.rfind('\\'));
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(1);
    w.U8(0);
    w.U8(uint8_t(text.size()));
    w.TerminatedString(text);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (r.empty()) return;
    pf::ByteReader rr(r);
    uint8_t code = rr.U8();
    rr.U8();
    pid_ = rr.U32();
    if (process_) CloseHandle(process_);
    process_ = reinterpret_cast<HANDLE>(uintptr_t(rr.U32()));
    Say("  " + StopText(code) + (code == 3 ? std::string(pid_ ? ", the virtual machine's process id is given" : ", no process id") : ""));
  } else if (verb == "index") {
    size_t blank = rest.find(' ');
    std::string file = rest.substr(0, blank), cls = blank == std::string::npos ? "" : rest.substr(blank + 1);
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(7);
    w.U32(uint32_t(file.size()));
    w.U32(uint32_t(cls.size()));
    w.TerminatedString(file);
    w.TerminatedString(cls);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    pf::ByteReader rr(r);
    uint8_t code = rr.U8();
    uint32_t n = rr.U32();
    rr.U32();
    Say("  " + std::to_string(code) + ", " + std::to_string(n) + " class(es)");
    for (uint32_t i = 0; i < n && rr.ok(); ++i) {
      std::string name(rr.CountedString16());
      uint32_t id = rr.U32();
      classIds_[name] = id;
      Say("  class " + name + " (id " + std::to_string(id) + ")");
    }
  } else if (verb == "break" || verb == "clear" || verb == "hits") {
    size_t blank = rest.find(' ');
    std::string cls = rest.substr(0, blank);
    uint32_t line = uint32_t(std::strtoul(rest.c_str() + blank + 1, nullptr, 10));
    uint32_t id = ClassIdOf(cls);
    uint8_t cmd = verb == "break" ? 8 : verb == "clear" ? 10 : 23;
    std::vector<uint8_t> r = Ask(go_.joinable() ? KernelDriver::kRuntime : KernelDriver::kOrdinary, Words(cmd, {id, line}));
    if (r.empty()) return;
    if (cmd == 23 && r[0] == 0) {
      pf::ByteReader rr(r);
      rr.U8();
      Say("  0, hit " + std::to_string(rr.U32()) + " time(s)");
    } else {
      Say("  " + std::to_string(r[0]));
    }
  } else if (verb == "condbreak") {
    // CLASS LINE LIMIT [EXPRESSION]: request 22, the condition compiled for that line.
    std::vector<std::string> w = pf::SplitCommandLine(rest);
    if (w.size() < 3) return Say("  usage: condbreak CLASS LINE LIMIT [EXPRESSION]");
    uint32_t line = uint32_t(std::strtoul(w[1].c_str(), nullptr, 10)), limit = uint32_t(std::strtoul(w[2].c_str(), nullptr, 10));
    size_t at = 0;
    for (int k = 0; k < 3 && at != std::string::npos; ++k) {
      at = rest.find_first_not_of(' ', at);
      if (at != std::string::npos) at = rest.find(' ', at);
    }
    if (at != std::string::npos) at = rest.find_first_not_of(' ', at);
    std::string expr = at == std::string::npos ? "" : rest.substr(at);
    uint32_t cond = 0;
    if (!expr.empty()) {
      std::string error;
      cond = Load(expr, classFolder_ + "\\" + w[0] + ".java", line, error);
      if (!cond) return Say("  " + error);
    }
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, Words(22, {ClassIdOf(w[0]), line, limit, cond}));
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "go") {
    run(5);
  } else if (verb == "go&") {
    go_ = std::thread([this] {
      std::vector<uint8_t> r = k_.Request(KernelDriver::kOrdinary, {5});
      goCode_ = r.empty() ? 255 : r[0];
    });
    Say("  running");
  } else if (verb == "pause") {
    // The go may not have reached the kernel yet: a break refused meanwhile is asked again.
    for (int tries = 0; tries < 200; ++tries) {
      std::vector<uint8_t> r = Ask(KernelDriver::kRuntime, {15});
      if (r.empty()) return;
      if (r[0] == 0) {
        Say("  0");
        return;
      }
      Sleep(20);
    }
    Say("  1 (no run to break)");
  } else if (verb == "wait") {
    if (go_.joinable()) go_.join();
    Say("  " + StopText(goCode_));
  } else if (verb == "next") {
    run(4);
  } else if (verb == "step") {
    run(3);
  } else if (verb == "up") {
    run(18);
  } else if (verb == "where") {
    Where();
  } else if (verb == "locals") {
    size_t n = rest.empty() ? 0 : std::strtoul(rest.c_str(), nullptr, 10);
    RefreshFrames();
    if (n >= frames_.size()) return Say("  no frame " + std::to_string(n));
    Data(frames_[n].handle, "frame " + std::to_string(n));
  } else if (verb == "expand") {
    for (const Item& it : items_)
      if (it.name == rest && it.handle) return Data(it.handle, rest);
    Say("  no value " + rest + " to expand");
  } else if (verb == "range") {
    std::vector<std::string> a = pf::SplitCommandLine(rest);
    if (a.size() != 3) return Say("  usage: range NAME FIRST LAST");
    for (const Item& it : items_)
      if (it.name == a[0] && it.handle)
        return Data(it.handle, a[0], 1, uint32_t(std::strtoul(a[1].c_str(), nullptr, 10)),
                    uint32_t(std::strtoul(a[2].c_str(), nullptr, 10)));
    Say("  no value " + a[0] + " to expand");
  } else if (verb == "noexceptions") {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {16});
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "threads") {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {11});
    pf::ByteReader rr(r);
    uint8_t code = rr.U8();
    uint32_t n = rr.U32(), current = rr.U32();
    // With names given, only those threads are listed (the VM's own threads vary).
    std::vector<std::string> only = pf::SplitCommandLine(rest);
    if (only.empty()) Say("  " + std::to_string(code) + ", " + std::to_string(n) + " thread(s)");
    else Say("  " + std::to_string(code));
    for (uint32_t i = 0; i < n && rr.ok(); ++i) {
      std::string name(rr.CountedString16()), group(rr.CountedString16());
      if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
      Say(std::string(i == current ? "  * " : "    ") + name + " (group " + group + ")");
    }
  } else if (verb == "eval") {
    Eval(rest);
  } else if (verb == "compile" || verb == "exec") {
    // Requests 14 and 19: the words joined by single blanks.
    std::vector<std::string> words = pf::SplitCommandLine(rest);
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(verb == "compile" ? 14 : 19);
    w.U8(uint8_t(words.size()));
    w.U8(uint8_t(text.size()));
    w.TerminatedString(text);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "reload") {
    // CLASS METHOD CLASSFILE: request 25 with the class file's bytes.
    std::vector<std::string> a = pf::SplitCommandLine(rest);
    if (a.size() != 3) return Say("  usage: reload CLASS METHOD CLASSFILE");
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileA((dir_ + "\\" + a[2]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      char buf[65536];
      DWORD got = 0;
      while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.insert(bytes.end(), buf, buf + got);
      CloseHandle(f);
    }
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(25);
    w.U32(uint32_t(a[0].size()));
    w.U32(uint32_t(a[1].size()));
    w.U32(uint32_t(bytes.size()));
    w.Bytes(a[0]);
    w.Bytes(a[1]);
    w.Bytes(bytes.data(), bytes.size());
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "init") {
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(0);
    w.U32(uint32_t(rest.size()));
    w.TerminatedString(rest);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (!r.empty()) Say(std::string("  ") + (r[0] ? "the virtual machine is initialised" : "not initialised"));
  } else if (verb == "thread") {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, Words(12, {uint32_t(std::strtoul(rest.c_str(), nullptr, 10))}));
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "suspend" || verb == "resume") {
    uint32_t n = uint32_t(std::strtoul(rest.c_str(), nullptr, 10));
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, Words(13, {n, verb == "resume" ? 1u : 0u}));
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "exception") {
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(17);
    w.U32(uint32_t(rest.size()));
    w.TerminatedString(rest);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "release") {
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(26);
    w.U32(uint32_t(handles_.size()));
    for (uint32_t h : handles_) w.U32(h);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    if (!r.empty()) Say("  " + std::to_string(r[0]) + ", " + std::to_string(handles_.size()) + " handle(s) released");
    handles_.clear();
  } else if (verb == "stop") {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {9});
    if (!r.empty()) Say("  " + std::to_string(r[0]));
  } else if (verb == "kill") {
    // As the engine's stop does while the program runs: the process ends by its handle.
    Say(process_ && TerminateProcess(process_, 1) ? "  terminated" : "  no process to terminate");
  } else if (verb == "gone") {
    if (!pid_) return Say("  no virtual machine was started");
    // By the start reply's handle, and by the process id.
    bool ended = process_ && WaitForSingleObject(process_, 10000) == WAIT_OBJECT_0;
    HANDLE byId = OpenProcess(SYNCHRONIZE, FALSE, pid_);
    if (byId) {
      ended = ended && WaitForSingleObject(byId, 0) == WAIT_OBJECT_0;
      CloseHandle(byId);
    }
    Say(ended ? "  the virtual machine's process has ended" : "  the virtual machine's process is still there");
  } else {
    Say("  unknown command " + verb);
  }
}

// The frames of a call-list reply, after its code byte.
void Check::ReadFrames(pf::ByteReader& rr) {
  uint32_t n = rr.U32();
  rr.U8();
  frames_.clear();
  for (uint32_t i = 0; i < n && rr.ok(); ++i) {
    Frame f;
    f.id = rr.U32();
    f.method = rr.CountedString16();
    f.cls = rr.CountedString16();
    f.file = rr.CountedString16();
    f.line = rr.U32();
    f.classId = rr.U32();
    f.handle = rr.U32();
    frames_.push_back(f);
  }
}

void Check::Where() {
  std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {2});
  if (r.empty()) return;
  pf::ByteReader rr(r);
  uint8_t code = rr.U8();
  if (code != 0) return Say("  " + std::to_string(code) + (code == 3 ? " (unchanged)" : ""));
  ReadFrames(rr);
  Say("  0, " + std::to_string(frames_.size()) + " frame(s)");
  for (size_t i = 0; i < frames_.size(); ++i)
    Say("  [" + std::to_string(i + 1) + "] " + frames_[i].cls + "." + frames_[i].method + " (" + frames_[i].file + ":" +
        std::to_string(frames_[i].line) + ")");
}

void Check::RefreshFrames() {
  std::vector<uint8_t> r = k_.Request(KernelDriver::kOrdinary, {2});
  if (r.empty() || r[0] != 0) return;
  pf::ByteReader rr(r);
  rr.U8();
  ReadFrames(rr);
}

void Check::Data(uint32_t handle, const std::string& what, uint32_t mode, uint32_t first, uint32_t last) {
  std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, Words(6, {handle, mode, first, last}));
  if (r.empty()) return;
  pf::ByteReader rr(r);
  uint8_t code = rr.U8();
  if (code) return Say("  " + std::to_string(code));
  uint32_t n = rr.U32();
  Say("  0, " + std::to_string(n) + " value(s) of " + what);
  std::vector<Item> items;
  for (uint32_t i = 0; i < n; ++i) {
    Item it;
    if (!ReadItem(rr, it)) return Say("  damaged reply");
    if (it.handle) handles_.push_back(it.handle);
    Say("  " + it.type + " " + it.name + " = " + MaskIds(it.value));
    items.push_back(it);
  }
  // A range of an array keeps the list it came from, so that another range can follow.
  if (mode == 0) items_ = std::move(items);
}

// The expression road: "qj" compiles the expression for the source file's line into a fresh
// folder, the class file is read, removed, and loaded (request 20). The class id, or 0 with the
// error text.
uint32_t Check::Load(const std::string& expr, const std::string& source, uint32_t line, std::string& error) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string out = std::string(tmp) + "jkcheck" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++loads_);
  CreateDirectoryA(out.c_str(), nullptr);
  std::vector<std::string> args = {"qj", "-d", out, "-XE" + expr, "-XL" + std::to_string(line), source};
  std::string compileError;
  const int result = qjcall::Compile(qjcall::BesideProgram(), args, &compileError);
  std::string file = out + "\\$debug$.class";
  std::vector<uint8_t> bytes;
  if (result == 0) {
    HANDLE f = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      char buf[65536];
      DWORD got = 0;
      while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.insert(bytes.end(), buf, buf + got);
      CloseHandle(f);
    }
  }
  DeleteFileA(file.c_str());
  RemoveDirectoryA(out.c_str());
  if (result != 0) {
    // The compiler's own message; the loader's texts as they are.
    error = result < 0 ? compileError : "compiler: " + compileError;
    return 0;
  }
  if (bytes.empty()) {
    error = "cannot open expression class";
    return 0;
  }
  std::vector<uint8_t> b;
  pf::ByteWriter w(b);
  w.U8(20);
  w.U32(uint32_t(bytes.size()));
  w.Bytes(bytes.data(), bytes.size());
  std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
  pf::ByteReader lr(r);
  if (lr.U8() != 0) {
    error = "error loading expression class";
    return 0;
  }
  return lr.U32();
}

void Check::Eval(const std::string& expr) {
  // The frame's source file and line, as the session gives them to the expression compiler.
  RefreshFrames();
  if (frames_.empty()) return Say("  no frame");
  std::string error;
  uint32_t id = Load(expr, classFolder_ + "\\" + frames_[0].file, frames_[0].line, error);
  if (!id) return Say("  " + error);
  std::vector<uint8_t> range = Ask(KernelDriver::kOrdinary, Words(24, {id}));
  pf::ByteReader rg(range);
  uint8_t rc = rg.U8();
  uint32_t first = rg.U32(), last = rg.U32();
  std::vector<uint8_t> v = Ask(KernelDriver::kOrdinary, Words(21, {id}));
  pf::ByteReader vr(v);
  uint8_t code = vr.U8();
  if (code == 19) {
    vr.U32();
    return Say("  19, exception " + std::string(vr.CountedString16()));
  }
  if (code) return Say("  " + std::to_string(code) + " (cannot evaluate expression)");
  std::string lines = rc == 0 ? " (lines " + std::to_string(first) + "-" + std::to_string(last) + ")" : "";
  if (!vr.U32()) return Say("  0, <void>" + lines);
  Item it;
  ReadItem(vr, it);
  Say("  0, " + it.name + " = " + MaskIds(it.value) + " (" + it.type + ")" + lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jkcheck SCRIPT\n");
    return 2;
  }
  std::string name = argv[1];
  if (!name.empty() && name[0] == '/') name = pf::WindowsFileName(name);
  FILE* script = std::fopen(name.c_str(), "r");
  if (!script) {
    std::fprintf(stderr, "jkcheck: cannot open %s\n", argv[1]);
    return 2;
  }
  char full[MAX_PATH];
  if (!GetFullPathNameA(name.c_str(), sizeof full, full, nullptr)) std::snprintf(full, sizeof full, "%s", name.c_str());
  std::string dir = full;
  size_t slash = dir.find_last_of("\\/");
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  Check check(dir);
  int code = check.Run(script);
  std::fclose(script);
  return code;
}
