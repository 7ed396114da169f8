// vecheck: the debug engine's own front end for native programs. It calls the engine's VE
// exports from a script of commands and writes what each answered.
//
//   vecheck SCRIPT [FOLDER]   (host paths; programs are found in FOLDER, default the script's)
//   vecheck --symbols IMAGE   the procedures, frame variables and types the engine's CodeView
//                             reader finds in IMAGE
//
// Commands, one a line (a line starting with '#' is a comment):
//   app PROGRAM [ARGS...]   VESetCurrentApp
//   start                   VEStartApp(1): run to the start function
//   index FILE              VEGetSrcInfoIndexList, VEGetSrcInfoOfIndex of its first entry
//   break LINE [linked]     VESetSrcBpt on the last index's file (in linked code of it)
//   cbreak LINE LIMIT [linked]
//                           VESetSrcCondBpt with the last linked object as its condition
//   go | step | next | out  VEGo modes 2, 0, 1, 3
//   where                   VEGetCallList and VEGetSrcInfoFromCall of each frame
//   locals [FRAME]          VEGetDataList of a frame, the values read with VEReadAppMemory
//   expand NAME             VEGetDataList of an item of the last list (or of the last expanded one)
//   globals                 VEGetGlobalDataList of frame 0's module
//   watch NAME[+N] SIZE [rw]
//                           VESetDataBpt at the address of global NAME plus N
//   bpts                    VEGetBptList
//   clear N                 VEClearBpt
//   threads                 VEGetThreadList
//   regs                    VEGetRegisterSet of the current thread
//   load DLL                VELoadLibraryInApp: the program loads DLL
//   proc NAME|#ORDINAL      VEGetProcAddressInApp in the module the last load gave
//   link OBJECT NAME        VELinkObj of an OMF object file (in FOLDER) under NAME
//   patch MODULE            VEPatchFunction of the last linked object in MODULE (a file name)
//   add                     VEAddFunction of the last linked object in the last index's file
//   eval                    VEEvaluate of the last linked object in frame 0, its value read
//   status                  VEQueryStatus
//   stop                    VEStopApp(1)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvview.h"
#include "pf/hostpath.h"
#include "pf/w32dbg.h"
#include "sleuth.h"

namespace {

// A null from the engine becomes an empty string here, since building a std::string from a null
// pointer is undefined. Callers can therefore compare and print the result without a check of
// their own.
std::string Text(VEStrRef r) {
  const char* t = VEGetRefString(r);
  return t ? t : "";
}
// Cuts after the last slash of either kind, so host paths and Windows names both work:
// C:\kit\tp.cpp gives tp.cpp. A name without a separator comes back unchanged, and main relies on
// that to recognise a script given by its bare name.
std::string FilePart(const std::string& s) {
  size_t at = s.find_last_of("\\/");
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The attribute lets the compiler check each call's arguments against its format: the format is
// parameter 1 and the values start at parameter 2.
void Out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The flush after each call puts the text out before the next engine call begins, so the output
// shows how far a script got even if that call hangs or crashes.
void Out(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  std::vprintf(fmt, a);
  va_end(a);
  std::fflush(stdout);
}

// No newline is added because the engine's lines bring their own.
void OnLine(const char* line) { Out("engine: %s", line); }

// Only whether the entry is nonzero is printed, never the address. Starting at 0 makes an entry
// that the engine does not fill in count as none.
void OnLinked(VEObjHandleRec* handle) {
  uint32_t entry = 0;
  VEGetFunctionEntryPoint(handle, &entry);
  Out("patch callback: %s\n", entry ? "an object with its entry in the program" : "an object without entry");
}

// Names the answers of both VEStartApp and VEGo. Command also tests two of the numbers directly:
// after 1 and 7 it does not print a frame.
const char* StopName(int code) {
  switch (code) {
    case 0: return "not started";
    case 1: return "failed";
    case 2: return "step finished";
    case 3: return "breakpoint";
    case 4: return "data breakpoint";
    case 5: return "exception";
    case 6: return "break";
    case 7: return "ended";
    case 8: return "no transport";
    default: return "?";
  }
}

// CodeView register numbers of the 32-bit registers.
const char* RegName(uint32_t r) {
  // The order is that of the register numbers, which begin at 17: 17 is EAX, 19 is EDX, 24 is EDI.
  // RegValue's array must keep the same order, or a value would be printed beside the wrong name.
  static const char* names[] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
  return r >= 17 && r <= 24 ? names[r - 17] : "?";
}
// A number outside 17 to 24 gives 0, which looks the same as a register holding 0; RegName shows a
// question mark for it.
uint32_t RegValue(uint32_t r, const w32dbg::CONTEXT& c) {
  const uint32_t v[8] = {c.Eax, c.Ecx, c.Edx, c.Ebx, c.Esp, c.Ebp, c.Esi, c.Edi};
  return r >= 17 && r <= 24 ? v[r - 17] : 0;
}

// Runs one script as a session in which commands build on earlier ones through the fields: index
// sets file_ for break, cbreak and add; link sets linked_ for cbreak, patch, add and eval; load
// sets module_ for proc; locals and globals fill items_ for expand. An error code from the engine
// is printed and the script goes on.
class Check {
 public:
  explicit Check(std::string folder) : folder_(std::move(folder)) {}

  // The result is 0 whatever the engine answered, so a caller has to judge a script by its output
  // and not by the exit status. The callbacks are registered before the first command so that they
  // cover the whole script.
  int Run(std::istream& in) {
    VEInitDebug(34);
    VERegisterInfoCallBack(OnLine);
    VERegisterPatchCallBack(OnLinked);
    std::string line;
    while (std::getline(in, line)) {
      // A comment is a line of its own ("#ORDINAL" is an argument).
      if (size_t first = line.find_first_not_of(" \t"); first != std::string::npos && line[first] == '#') continue;
      std::istringstream words(line);
      std::string cmd;
      // A blank line yields no word and is passed over without being echoed.
      if (!(words >> cmd)) continue;
      Out("> %s\n", line.c_str());
      Command(cmd, words);
    }
    // Bit 0 of the status means there is still a program to stop, so a script that ends without a
    // stop command does not leave its program behind.
    if (VEQueryStatus() & 1) VEStopApp(1);
    // Records are kept until here because file_ points at one of them for as long as commands run.
    for (VESrcInfoRec* r : records_) VEFreeSrcInfo(r);
    VEFreeDataList(&items_);
    VEFreeDataList(&expanded_);
    VEFreeObjHandle(&linked_);
    VERegisterInfoCallBack(nullptr);
    VERegisterPatchCallBack(nullptr);
    return 0;
  }

 private:
  // The stream w already stands behind the command's name. A missing or malformed number leaves 0
  // and makes the later reads fail too: "watch count rw" gives size 0 and an empty rw, because rw
  // was tried as the size.
  void Command(const std::string& cmd, std::istringstream& w) {
    if (cmd == "app") {
      // The arguments are joined again with single spaces, so runs of blanks in the script line do
      // not reach the program.
      std::string prog, rest, word;
      w >> prog;
      while (w >> word) rest += (rest.empty() ? "" : " ") + word;
      std::string path = pf::WindowsFileName(folder_ + "/" + prog);
      Out("VESetCurrentApp %s: %d\n", prog.c_str(), VESetCurrentApp(path.c_str(), rest.c_str(), nullptr));
    } else if (cmd == "start") {
      // With -1 as the starting value, a detail that the engine leaves alone can be told from a
      // detail of 0.
      VEStopRec s{-1, -1};
      int r = VEStartApp(1, &s);
      Out("VEStartApp(1): %d (%s), detail %d\n", r, StopName(r), s.detail);
    } else if (cmd == "index") {
      std::string file;
      w >> file;
      int n = 0;
      VESrcIndexRec* list = VEGetSrcInfoIndexList(file.c_str(), nullptr, &n);
      Out("VEGetSrcInfoIndexList %s: %d\n", file.c_str(), n);
      for (VESrcIndexRec* e = list; e; e = e->next)
        Out("  %s in module %s of %s\n", FilePart(Text(e->fileName)).c_str(), FilePart(Text(e->className)).c_str(),
            FilePart(Text(e->modulePath)).c_str());
      // Only the first entry is followed up, though all are listed. With an empty list file_ keeps
      // the file of an earlier index command. The list must outlive this block, as its key is read
      // here.
      if (list) {
        VESrcInfoRec* rec = VENewSrcInfo();
        int r = VEGetSrcInfoOfIndex(&list->key, rec);
        Out("VEGetSrcInfoOfIndex: %d, kind %u, %s\n", r, rec->kind, FilePart(Text(rec->fileName)).c_str());
        records_.push_back(rec);
        file_ = rec;
      }
      VEFreeSrcInfoIndexList(list);
    } else if (cmd == "break") {
      int line = 0;
      std::string where;
      w >> line >> where;
      const int inc = where == "linked";
      Out("VESetSrcBpt line %d%s: %d\n", line, inc ? " (linked)" : "", VESetSrcBpt(0, file_, line, 1, inc));
    } else if (cmd == "cbreak") {
      int line = 0, limit = 0;
      std::string where;
      w >> line >> limit >> where;
      const int inc = where == "linked";
      Out("VESetSrcCondBpt line %d%s limit %d: %d\n", line, inc ? " (linked)" : "", limit,
          VESetSrcCondBpt(file_, line, 1, inc, limit, nullptr, linked_));
    } else if (cmd == "go" || cmd == "step" || cmd == "next" || cmd == "out") {
      int mode = cmd == "go" ? 2 : cmd == "step" ? 0 : cmd == "next" ? 1 : 3;
      VEStopRec s{-1, -1};
      int r = VEGo(mode, &s);
      Out("VEGo(%d): %d (%s), detail %s\n", mode, r, StopName(r), Detail(r, s.detail).c_str());
      // After an end or a failure there is no stopped frame to show. Any other answer is followed
      // by the innermost frame alone.
      if (r != 7 && r != 1) Where(true);
    } else if (cmd == "where") {
      Where(false);
    } else if (cmd == "locals") {
      int frame = 0;
      w >> frame;
      VECallEntryRec* calls = nullptr;
      int n = 0;
      VEGetCallList(&calls, &n);
      if (frame >= n) {
        Out("no frame %d\n", frame);
        return;
      }
      // Both lists are dropped together, so that expand cannot find names of the frame shown
      // before. A frame number beyond the call list has returned above and leaves the old lists
      // usable.
      VEFreeDataList(&items_);
      VEFreeDataList(&expanded_);
      int r = VEGetDataList(calls[frame].context, &items_);
      Out("VEGetDataList frame %d (%s): %d\n", frame, Text(calls[frame].method).c_str(), r);
      Items(items_);
    } else if (cmd == "expand") {
      std::string name;
      w >> name;
      // The list of locals or globals is searched before the expanded one, so a name found in both
      // means the outer item. Items without a handle are passed over, as they have nothing to
      // expand.
      for (VEDataItemRec* list : {items_, expanded_})
        for (VEDataItemRec* it = list; it; it = it->next)
          if (Text(it->name) == name && it->handle) {
            VEDataItemRec* sub = nullptr;
            int r = VEGetDataList(it->handle, &sub);
            Out("VEGetDataList %s: %d\n", name.c_str(), r);
            Items(sub);
            // The old list may hold the very item whose handle was just used, so it is freed only
            // after the new list has been fetched. The return must follow, because the loops'
            // pointers may now be stale.
            VEFreeDataList(&expanded_);
            expanded_ = sub;
            return;
          }
      Out("no item %s to expand\n", name.c_str());
    } else if (cmd == "globals") {
      VEFreeDataList(&items_);
      VEFreeDataList(&expanded_);
      VECallEntryRec* calls = nullptr;
      int n = 0;
      VEGetCallList(&calls, &n);
      if (!n) return Out("no call list\n");
      VEObjHandleRec ctx = *calls[0].context;
      int r = VEGetGlobalDataList(&ctx, &items_);
      Out("VEGetGlobalDataList: %d\n", r);
      Items(items_);
    } else if (cmd == "watch") {
      std::string spec, rw;
      int size = 0;
      w >> spec >> size >> rw;
      uint32_t plus = 0;
      // "buf+4" becomes the name buf and the decimal offset 4. The digits are taken before resize
      // cuts them off.
      if (size_t p = spec.find('+'); p != std::string::npos) {
        plus = uint32_t(std::stoul(spec.substr(p + 1)));
        spec.resize(p);
      }
      // The address comes from the module of frame 0, so a watch needs a call list; without one
      // the answer is 0 and the name is reported as unknown.
      uint32_t at = GlobalAddress(spec);
      if (!at) return Out("no global %s\n", spec.c_str());
      int r = VESetDataBpt(at + plus, size, rw == "rw", 1);
      Out("VESetDataBpt %s+%u (%08X) size %d%s: %d\n", spec.c_str(), plus, at + plus, size, rw == "rw" ? " rw" : "", r);
    } else if (cmd == "bpts") {
      VEBptEntryRec* b = nullptr;
      int n = 0;
      int r = VEGetBptList(&b, &n);
      Out("VEGetBptList: %d, %d\n", r, n);
      for (int i = 0; i < n; ++i) {
        // A data breakpoint shows w4 as its size and a nonzero w5 as rw, while a code breakpoint
        // shows the function it lies in.
        if (b[i].data)
          Out("  %d data %08X size %u%s%s\n", i, b[i].address, b[i].w4, b[i].w5 ? " rw" : "",
              b[i].enabled ? "" : " disabled");
        else
          Out("  %d code %08X in %s%s\n", i, b[i].address, Text(b[i].function).c_str(), b[i].enabled ? "" : " disabled");
      }
    } else if (cmd == "clear") {
      int n = 0;
      w >> n;
      Out("VEClearBpt %d: %d\n", n, VEClearBpt(n));
    } else if (cmd == "threads") {
      VEThreadEntryRec* t = nullptr;
      int n = 0, cur = 0;
      int r = VEGetThreadList(&t, &n, &cur);
      Out("VEGetThreadList: %d, %d thread%s, current %d\n", r, n, n == 1 ? "" : "s", cur);
      // The current thread is given as a position in this list, not as a system thread id, which
      // is why it is compared with i.
      for (int i = 0; i < n; ++i) Out("  %d suspend count %u%s\n", i, t[i].group, i == cur ? " (current)" : "");
    } else if (cmd == "regs") {
      w32dbg::CONTEXT c{};
      c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
      int r = VEGetRegisterSet(Current(), &c);
      Out("VEGetRegisterSet: %d, EIP %08X%s\n", r, c.Eip, Symbolic(c.Eip).c_str());
    } else if (cmd == "load") {
      std::string dll;
      w >> dll;
      uint32_t error = 0;
      int r = VELoadLibraryInApp(dll.c_str(), &module_, &error);
      Out("VELoadLibraryInApp %s: %d, module %s, error %u\n", dll.c_str(), r, module_ ? "loaded" : "none", error);
    } else if (cmd == "proc") {
      std::string name;
      w >> name;
      uint32_t address = 0, error = 0;
      const char* arg = name.c_str();
      // "#12" passes the number 12 itself in the pointer's place, the way GetProcAddress takes an
      // ordinal. The text in name is still used for the output.
      if (!name.empty() && name[0] == '#') arg = reinterpret_cast<const char*>(uintptr_t(std::stoul(name.substr(1))));
      int r = VEGetProcAddressInApp(module_, arg, &address, &error);
      Out("VEGetProcAddressInApp %s: %d, %s, error %u\n", name.c_str(), r, address ? "found" : "none", error);
    } else if (cmd == "link") {
      std::string file, name;
      w >> file >> name;
      std::ifstream f(folder_ + "/" + file, std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration. A file that
      // cannot be opened gives no bytes, which shows as "(0 bytes)" in the line printed below.
      std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      VEFreeObjHandle(&linked_);
      int r = VELinkObj(bytes.data(), int(bytes.size()), name.c_str(), &linked_);
      uint32_t entry = 0;
      VEGetFunctionEntryPoint(linked_, &entry);
      Out("VELinkObj %s (%zu bytes): %d, %s\n", file.c_str(), bytes.size(), r, entry ? "entry in the program" : "no entry");
    } else if (cmd == "patch") {
      std::string module;
      w >> module;
      Out("VEPatchFunction %s: %d\n", module.c_str(), VEPatchFunction(linked_, 1, module.c_str()));
    } else if (cmd == "add") {
      Out("VEAddFunction: %d\n", VEAddFunction(linked_, file_));
    } else if (cmd == "eval") {
      VECallEntryRec* calls = nullptr;
      int n = 0;
      VEGetCallList(&calls, &n);
      VEExprResultRec r{};
      int code = VEEvaluate(linked_, n ? int(calls[0].frameBase) : 0, &r);
      std::string v;
      uint32_t size = BasicSize(r.type);
      int64_t value = 0;
      // The result's typeName serves as the address of the value in the program. The value has
      // room for eight bytes, so larger types and types of unknown size are printed without one.
      if (code == 0 && size && size <= 8 && VEReadAppMemory(r.typeName, &value, int(size)) == 0) {
        // Keeps only the bytes of the type, for size 2 the mask FFFF. Size 8 is left out because a
        // shift by 64 bits is undefined.
        if (size < 8) value = int64_t(uint64_t(value) & ((uint64_t(1) << (8 * size)) - 1));
        // Four bytes are shown as signed whatever the type, so FFFFFFFF prints as -1. Smaller
        // values stay unsigned: a byte FF prints as 255.
        if (size == 4) value = int32_t(uint32_t(value));
        v = " = " + std::to_string(value);
      }
      Out("VEEvaluate: %d, type %04X%s\n", code, r.type, v.c_str());
      VEFreeExprResult(&r);
    } else if (cmd == "status") {
      Out("VEQueryStatus: %d\n", VEQueryStatus());
    } else if (cmd == "stop") {
      int r = VEStopApp(1);
      Out("VEStopApp(1): %d, status %d\n", r, VEQueryStatus());
    } else {
      Out("unknown command %s\n", cmd.c_str());
    }
  }

  // With stop code 5 the detail is an exception code, readable only in hex: as a plain int,
  // C0000005 would print as a negative number.
  std::string Detail(int code, int detail) {
    char t[32];
    if (code == 5) snprintf(t, sizeof t, "0x%08X", unsigned(detail));
    else snprintf(t, sizeof t, "%d", detail);
    return t;
  }

  // Gives the position that VEGetRegisterSet expects, or 0 if the engine reports no current
  // thread.
  int Current() {
    VEThreadEntryRec* t = nullptr;
    int n = 0, cur = 0;
    VEGetThreadList(&t, &n, &cur);
    return cur;
  }

  // This is no general lookup: a name is given only if the address is the one frame 0 stands at,
  // and otherwise the text is empty.
  std::string Symbolic(uint32_t address) {
    VECallEntryRec* calls = nullptr;
    int n = 0;
    VEGetCallList(&calls, &n);
    return n && calls[0].frameId == address ? " (" + Text(calls[0].method) + ")" : "";
  }

  // With top set, only the innermost frame is printed and the count line is left out, as after a
  // go or a step. An empty call list then prints nothing.
  void Where(bool top) {
    VECallEntryRec* calls = nullptr;
    int n = 0;
    int r = VEGetCallList(&calls, &n);
    if (!top) Out("VEGetCallList: %d, %d frame%s\n", r, n, n == 1 ? "" : "s");
    for (int i = 0; i < (top ? std::min(n, 1) : n); ++i) {
      VESrcInfoRec* rec = VENewSrcInfo();
      int line = 0, inc = 0;
      int s = VEGetSrcInfoFromCall(i, rec, &line, &inc);
      std::string fn = Text(calls[i].method);
      if (s == 0)
        Out("  #%d %s at %s:%d%s\n", i, fn.empty() ? "?" : fn.c_str(), FilePart(Text(rec->fileName)).c_str(), line,
            inc ? " (linked)" : "");
      else
        Out("  #%d %s (no source)\n", i, fn.empty() ? "?" : fn.c_str());
      VEFreeSrcInfo(rec);
    }
  }

  // Uses a list of its own, so a watch leaves the items that expand searches untouched. If several
  // globals share the name, the last one wins, since the loop does not stop at a match. 0 means
  // not found.
  uint32_t GlobalAddress(const std::string& name) {
    VECallEntryRec* calls = nullptr;
    int n = 0;
    VEGetCallList(&calls, &n);
    if (!n) return 0;
    VEObjHandleRec ctx = *calls[0].context;
    VEDataItemRec* list = nullptr;
    uint32_t at = 0;
    if (VEGetGlobalDataList(&ctx, &list) == 0)
      for (VEDataItemRec* it = list; it; it = it->next)
        if (Text(it->name) == name) at = it->typeName;
    VEFreeDataList(&list);
    return at;
  }

  void Items(VEDataItemRec* list) {
    w32dbg::CONTEXT c{};
    // Both groups are needed: ESP and EBP come with the control registers and the other six with
    // the integer ones, and an item may live in any of the eight.
    c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    VEGetRegisterSet(Current(), &c);
    for (VEDataItemRec* it = list; it; it = it->next) {
      std::string name = Text(it->name);
      if (name.empty()) name = "[]";
      char where[48];
      uint64_t value = 0;
      bool known = false;
      uint32_t size = BasicSize(it->type);
      // A nonzero value field means the item lives in registers, and typeName then holds a
      // register number in its low byte instead of an address. A nonzero expandable is the
      // register of the upper half: 19 with 17 prints EDX:EAX, and EDX supplies bits 32 to 63.
      if (it->value) {
        if (it->expandable)
          snprintf(where, sizeof where, "%s:%s", RegName(it->expandable), RegName(it->typeName & 0xFF));
        else
          snprintf(where, sizeof where, "%s", RegName(it->typeName & 0xFF));
        value = RegValue(it->typeName & 0xFF, c);
        if (it->expandable) value |= uint64_t(RegValue(it->expandable, c)) << 32;
        known = it->type < 4096;
      } else {
        snprintf(where, sizeof where, "%08X", it->typeName);
        // Only basic types of at most eight bytes are read, which is what value can hold. If the
        // read fails the item is still listed, but without a value.
        if (it->type < 4096 && size && size <= 8) known = VEReadAppMemory(it->typeName, &value, int(size)) == 0;
      }
      // A register always delivers 32 bits, so a one-byte item in EAX holding 12345678 must be cut
      // to 78.
      if (known && size && size < 8) value &= (uint64_t(1) << (8 * size)) - 1;
      std::string v;
      if (known) {
        char t[32];
        // Types 76, 74 and 12 are printed as signed decimals and the rest in hex: FFFFFFFF is -1
        // as type 74 but 0xFFFFFFFF as type 75.
        if (it->type == 0x76 && size == 8) snprintf(t, sizeof t, " = %lld", static_cast<long long>(value));
        else if (it->type == 0x74 || it->type == 0x12) snprintf(t, sizeof t, " = %d", int32_t(uint32_t(value)));
        else snprintf(t, sizeof t, " = 0x%llX", static_cast<unsigned long long>(value));
        v = t;
      }
      // The plus sign marks the items that have a handle, which are those that expand accepts.
      Out("  %-10s type %04X at %s%s%s\n", name.c_str(), it->type, where, v.c_str(), it->handle ? " +" : "");
    }
  }

  // Sizes of the CodeView basic types the kit's programs use.
  static uint32_t BasicSize(uint32_t t) {
    // Numbers from 4096 (hex 1000) refer to type records in the image and not to basic types. The
    // answer 0 means an unknown size, and callers then show no value.
    if (t >= 4096) return 0;
    // These bits hold the pointer mode, so they are tested before the base type: 0474 is a pointer
    // and takes 4 bytes, whatever it points to.
    if (t & 0x0700) return 4;
    switch (t & 0xFF) {
      case 0x10: case 0x20: case 0x30: case 0x70: return 1;
      case 0x11: case 0x21: case 0x31: case 0x71: case 0x72: case 0x73: return 2;
      case 0x12: case 0x22: case 0x32: case 0x74: case 0x75: case 0x40: return 4;
      case 0x13: case 0x23: case 0x33: case 0x76: case 0x77: case 0x41: return 8;
      default: return 0;
    }
  }

  std::string folder_;
  // Owns every record made by index; Run frees them at the end.
  std::vector<VESrcInfoRec*> records_;
  // Points into records_ and is not freed on its own. It is null until an index command finds an
  // entry.
  VESrcInfoRec* file_ = nullptr;
  VEDataItemRec* items_ = nullptr;
  VEDataItemRec* expanded_ = nullptr;  // the last expanded item's list
  uint32_t module_ = 0;
  // Owned here: the next link command frees it before linking, and Run frees the last one.
  VEObjHandleRec* linked_ = nullptr;
};

// The procedures (address, length, name), their frame variables and the types, as the engine's
// reader finds them.
int Symbols(const char* image) {
  std::ifstream f(image, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "vecheck: cannot open %s\n", image);
    return 2;
  }
  sleuth::CvView cv;
  // An empty string means the image was loaded; anything else is the reason it was not. Exit
  // status 1 stands for that case, 2 for a file that cannot be opened.
  std::string why = cv.Load(std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
  if (!why.empty()) {
    std::fprintf(stderr, "vecheck: %s: %s\n", image, why.c_str());
    return 1;
  }
  for (const sleuth::CvProc& p : cv.Procedures()) {
    auto s = cv.SymbolAt(p.record, p.module);
    auto base = cv.SegmentBase(p.segment);
    // A procedure whose symbol or segment cannot be resolved has no name or address to print, so
    // it is left out.
    if (!s || !base) continue;
    std::printf("proc %s %08X %u type %04X\n", s->name.c_str(), *base + p.start, p.length, s->type);
    uint16_t kind;
    std::string_view b;
    uint32_t next, end = cv.ModuleSymbols(p.module).second;
    int depth = 0;
    // The walk starts at the procedure's own record, which raises depth to 1. Each block adds one
    // and each end record takes one away, so procedure, block, end, end runs 1, 2, 1, 0 and stops
    // there. Variables of inner blocks are therefore listed too. The end of the module's symbols
    // bounds the walk if no closing record comes.
    for (uint32_t at = p.record; at < end && cv.Record(at, &kind, &b, &next); at = next) {
      // Reads a little-endian field, giving 0 if it would run past the record. The 32-bit form is
      // signed, so FFFFFFF8 prints as ebp-8.
      auto u16 = [&](size_t o) { return o + 2 <= b.size() ? uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8) : 0; };
      auto i32 = [&](size_t o) { return int32_t(uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16); };
      if (kind == sleuth::kS_GPROC32 || kind == sleuth::kS_LPROC32 || kind == sleuth::kS_BLOCK32) ++depth;
      else if (kind == sleuth::kS_END && --depth <= 0) break;
      else if (kind == sleuth::kS_BPREL32)
        std::printf("  local %s ebp%+d type %04X\n", sleuth::CvView::Name(b.substr(6)).c_str(), i32(0), u16(4));
      else if (kind == sleuth::kS_REGREL32)
        std::printf("  local %s reg%u%+d type %04X\n", sleuth::CvView::Name(b.substr(8)).c_str(), u16(6), i32(0), u16(4));
      else if (kind == sleuth::kS_REGISTER)
        std::printf("  local %s register %u type %04X\n", sleuth::CvView::Name(b.substr(4)).c_str(), u16(2), u16(0));
    }
  }
  for (int i = 0; i < cv.TypeCount(); ++i) {
    // Numbering of type records begins at hex 1000, so the sixth record, i = 5, is type 1005.
    uint16_t t = uint16_t(0x1000 + i);
    std::string_view r = cv.TypeRecord(t);
    // The leaf is the record's first two bytes, low byte first; a record too short for it shows 0.
    uint16_t leaf = r.size() >= 2 ? uint16_t(uint8_t(r[0]) | uint8_t(r[1]) << 8) : 0;
    std::printf("type %04X leaf %04X class %d size %u\n", t, leaf, cv.ClassCode(t), cv.TypeSize(t));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // This must come before the script form, which also accepts two arguments and would take
  // "--symbols" for the script's name.
  if (argc == 3 && std::strcmp(argv[1], "--symbols") == 0) return Symbols(argv[2]);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: vecheck SCRIPT [FOLDER] | vecheck --symbols IMAGE\n");
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::fprintf(stderr, "vecheck: cannot open %s\n", argv[1]);
    return 2;
  }
  // A bare script name gives the current folder and kit/run.txt gives kit. For /run.txt the folder
  // is empty, which still works because file names are appended after a slash.
  std::string folder = argc == 3 ? argv[2] : FilePart(argv[1]) == argv[1] ? "." : std::string(argv[1]).substr(0, std::string(argv[1]).find_last_of('/'));
  Check check(folder);
  return check.Run(script);
}
