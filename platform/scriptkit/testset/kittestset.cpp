// The test extension set: every callback prints what the kit passed, by position.
#include "kittestset.h"

#include <cstdio>
#include <map>
#include <memory>

#include "pfi/window.h"

namespace kittest {

namespace {

// Holding the sink in a function-local static means it exists on first use, whatever the order in
// which globals are initialized.
std::function<void(const std::string&)>& tsSink() {
  static std::function<void(const std::string&)> s;
  return s;
}
// Without a sink the line is dropped. The line break is added here, so callers pass their text
// without one.
void tsOut(const std::string& line) {
  if (tsSink()) tsSink()(line + "\n");
}

// refs follows the kit's addref and release operations and starts at 1; the object is destroyed
// when it reaches 0. messages counts the calls of Message and is what Count returns.
struct tsObject {
  int serial;
  std::string cls;
  int refs;
  int messages;
  std::string name;
};

// The key is the object's own address, which is also the pointer handed to the kit. The unique_ptr
// keeps that address fixed while the map changes.
std::map<void*, std::unique_ptr<tsObject>>& tsObjects() {
  static std::map<void*, std::unique_ptr<tsObject>> m;
  return m;
}
int g_tsSerial = 0;
long g_tsCounted = 0;

// Position 0 is the result and arguments start at 1. The characters are copied while the string is
// locked, because the pointer is not used after the unlock; a null pointer gives "".
std::string tsString(ebHTHREAD th, ebARGS args, WORD pos) {
  ebHSTRING h = ebGetString(args, pos);
  char* p = ebLockString(th, h);
  std::string s = p ? p : "";
  ebUnlockString(th, h);
  return s;
}

// Makes a new kit string and stores its handle at the position: 0 sets a function's result, a
// higher one writes back to a by-reference argument.
void tsSetString(ebHTHREAD th, ebARGS args, WORD pos, const std::string& s) {
  ebSetString(args, pos, ebCreateString(th, s.c_str()));
}

void* tsCreate(const std::string& cls) {
  auto o = std::make_unique<tsObject>();
  o->serial = ++g_tsSerial;
  o->cls = cls;
  o->refs = 1;
  o->messages = 0;
  // The address is taken before the move below, which leaves o empty.
  void* key = o.get();
  tsOut("create " + cls + " #" + std::to_string(o->serial));
  tsObjects()[key] = std::move(o);
  return key;
}

// The pointer is only compared with the keys and never followed, so one that was released or never
// created gives null instead of a read of freed memory.
tsObject* tsFind(void* p) {
  auto it = tsObjects().find(p);
  return it == tsObjects().end() ? nullptr : it->second.get();
}

// Commands and functions of the set (ids as the editor gives verbs: 0x1000 + verb id).
void WINAPI tsVerbs(ebHTHREAD th, WORD id, DWORD count, ebARGS args) {
  switch (id) {
    case 0x1001:
      tsOut("TestShow \"" + tsString(th, args, 1) + "\"");
      break;
    // This id and 0x2002 come from RegisterLateDefinitions, which passes no callback of its own
    // but uses the set name that was registered with this one.
    case 0x2001:
      tsOut("TestShow (late) \"" + tsString(th, args, 1) + "\"");
      break;
    case 0x2002:
      tsOut("TestLate " + std::to_string(ebGetLong(args, 1)));
      break;
    case 0x1002:
      // The command declares two parameters, so position 3 lies past them and the line shows what
      // the kit returns there.
      tsOut("TestPair count " + std::to_string(count) + ": " + std::to_string(ebGetInt(args, 1)) + ", " +
            std::to_string(ebGetLong(args, 2)) + " beyond " + std::to_string(ebGetLong(args, 3)));
      break;
    case 0x1003:
      tsOut("TestAdd count " + std::to_string(count) + ": " + std::to_string(ebGetLong(args, 1)) + ", " +
            std::to_string(ebGetLong(args, 2)));
      ebSetLong(args, 0, ebGetLong(args, 1) + ebGetLong(args, 2));
      break;
    case 0x1004: {
      std::string a = tsString(th, args, 1), b = tsString(th, args, 2);
      tsOut("TestConcat \"" + a + "\", \"" + b + "\"");
      tsSetString(th, args, 0, a + b);
      break;
    }
    case 0x1005: {
      LONG n = ebGetLong(args, 1);
      std::string s = tsString(th, args, 2);
      // The line is printed before the write-back and so shows the incoming values. Both
      // parameters are declared by reference: 5 and "a" come back to the script as 10 and "a!".
      tsOut("TestSwap " + std::to_string(n) + ", \"" + s + "\"");
      ebSetLong(args, 1, n * 2);
      tsSetString(th, args, 2, s + "!");
      break;
    }
    case 0x1006:
      tsOut("TextGotoLine " + std::to_string(ebGetLong(args, 1)));
      break;
    case 0x1007:
      tsOut("BufferSaveAllFiles count " + std::to_string(count));
      break;
    case 0x1008:
      // Prints nothing, so that a benchmark measures the call and not the output.
      ++g_tsCounted;
      break;
    case 0x100A:
      tsOut("TestPressBreak");
      // The key is injected from inside the callback, so it arrives while the script is still
      // running.
      pf::user::InjectKey(VK_CANCEL, true);
      break;
    case 0x100C: {
      // the pointer attached to the thread (the editor's verb executor)
      char buf[64];
      // The pointer is asked of the thread, not of the instance.
      std::snprintf(buf, sizeof buf, "TestExecutor %p", reinterpret_cast<void*>(ebSendMessage(th, ebMSG_GETPOINTER, 0, 0)));
      tsOut(buf);
      break;
    }
    case 0x100B: {
      std::string line = "TestOptional count " + std::to_string(count) + ":";
      // All three positions are read whatever the count, so the line also shows what the kit
      // supplies for arguments the script left out.
      for (WORD p = 1; p <= 3; ++p) line += " " + std::to_string(ebGetLong(args, p));
      tsOut(line);
      break;
    }
    default:
      tsOut("unknown command " + std::to_string(id));
      break;
  }
}

// One callback serves two kinds of id. For the class ids 100 and 101, third is an operation: 0
// creates, 1 adds a reference, 2 releases one. For member ids it is the argument count, or for the
// property Name the choice between writing and reading. Apart from creation, position 1 holds the
// object, so a member's own arguments start at 2; results go to position 0.
void WINAPI tsObjectsCallback(ebHTHREAD th, WORD id, DWORD third, ebARGS args) {
  if (id == 100 || id == 101) {
    const char* cls = id == 100 ? "TESTOBJECT" : "TEST2OBJECT";
    if (third == 0) {
      ebSetObject(args, 0, tsCreate(cls));
      return;
    }
    tsObject* o = tsFind(ebGetObject(args, 1));
    if (!o) {
      tsOut("bad object in operation " + std::to_string(third));
      return;
    }
    if (third == 1) {
      ++o->refs;
      tsOut("addref #" + std::to_string(o->serial) + " -> " + std::to_string(o->refs));
    } else if (third == 2) {
      --o->refs;
      tsOut("release #" + std::to_string(o->serial) + " -> " + std::to_string(o->refs));
      // Erasing destroys the object, so o must not be used after this. The release line is printed
      // first because it still needs the serial.
      if (o->refs == 0) tsObjects().erase(ebGetObject(args, 1));
    }
    return;
  }
  tsObject* o = tsFind(ebGetObject(args, 1));
  if (!o) {
    tsOut("member " + std::to_string(id) + " without an object");
    return;
  }
  // Prefixes the member lines, for example "TESTOBJECT #1".
  std::string who = o->cls + " #" + std::to_string(o->serial);
  switch (id) {
    case 201:
      ++o->messages;
      tsOut(who + ".Message " + std::to_string(ebGetLong(args, 2)));
      break;
    case 202:
      ebSetLong(args, 0, o->messages);
      break;
    case 203:
      // The new object starts with one reference and lives in the same map, so it counts in
      // LiveObjects until its release operation brings it to 0.
      ebSetObject(args, 0, tsCreate("TEST2OBJECT"));
      break;
    case 204: {
      // the structure's kit data: ix, iy (16-bit), lval (32-bit), sval (string handle)
      BYTE* d = static_cast<BYTE*>(ebGetObject(args, 2));
      if (!d) {
        tsOut(who + ".TestStruct without data");
        break;
      }
      // The values are put together from bytes, low byte first: 0x2C, 0x01 is 0x012C, or 300. The
      // cast to SHORT restores the sign, so 0xFF, 0xFF is -1.
      SHORT ix = static_cast<SHORT>(d[0] | d[1] << 8), iy = static_cast<SHORT>(d[2] | d[3] << 8);
      // The top byte is widened to DWORD before the shift, since a byte of 0x80 or more shifted by
      // 24 would not fit a signed int.
      LONG lval = static_cast<LONG>(d[4] | d[5] << 8 | d[6] << 16 | static_cast<DWORD>(d[7]) << 24);
      ebHSTRING h = static_cast<ebHSTRING>(d[8] | d[9] << 8);
      char* text = ebLockString(th, h);
      std::string s = text ? text : "";
      ebUnlockString(th, h);
      tsOut(who + ".TestStruct " + std::to_string(ix) + ", " + std::to_string(iy) + ", " + std::to_string(lval) +
            ", \"" + s + "\"");
      // The changed members are written back into the same data, so the script can see them: 3, 4,
      // 5, "a" becomes 4, 8, 1005, "a?". The line above was printed with the old values.
      ix = static_cast<SHORT>(ix + 1);
      iy = static_cast<SHORT>(iy * 2);
      lval += 1000;
      ebHSTRING n = ebCreateString(th, (s + "?").c_str());
      d[0] = static_cast<BYTE>(ix);
      d[1] = static_cast<BYTE>(ix >> 8);
      d[2] = static_cast<BYTE>(iy);
      d[3] = static_cast<BYTE>(iy >> 8);
      // Stores the low byte first, matching the read above: k = 0 puts bits 0 to 7 in d[4], k = 3
      // puts bits 24 to 31 in d[7].
      for (int k = 0; k < 4; ++k) d[4 + k] = static_cast<BYTE>(lval >> (8 * k));
      d[8] = static_cast<BYTE>(n);
      d[9] = static_cast<BYTE>(n >> 8);
      break;
    }
    case 205: {
      std::string line = who + ".TestDefault count " + std::to_string(third) + ":";
      // Positions 2 to 5 are the four possible arguments. The command may be called with two, so
      // the rest show the kit's values for omitted ones.
      for (WORD p = 2; p <= 5; ++p) line += " " + std::to_string(ebGetLong(args, p));
      tsOut(line);
      break;
    }
    case 206:
      tsOut(who + ".Pair count " + std::to_string(third) + ": " + std::to_string(ebGetLong(args, 2)) + ", " +
            std::to_string(ebGetLong(args, 3)) + " beyond " + std::to_string(ebGetLong(args, 4)));
      // Puts both arguments in one number so that their order shows: 2 and 3 give 23.
      ebSetLong(args, 0, ebGetLong(args, 2) * 10 + ebGetLong(args, 3));
      break;
    case 207:
      // A third value of 1 is an assignment with the new value at position 2; otherwise the
      // property is read into position 0.
      if (third == 1) {
        o->name = tsString(th, args, 2);
        tsOut(who + ".Name = \"" + o->name + "\"");
      } else {
        tsSetString(th, args, 0, o->name);
      }
      break;
    case 208: {
      // a plain structure of 16-bit members: kit data and native layout are one
      WORD* w = static_cast<WORD*>(ebGetObject(args, 2));
      tsOut(who + ".Plain " + std::to_string(w ? w[0] : 0) + ", " + std::to_string(w ? w[1] : 0));
      // The sum replaces the second member and wraps at 16 bits: 65535 and 2 leave 1.
      if (w) w[1] = static_cast<WORD>(w[0] + w[1]);
      break;
    }
    case 301:
      tsOut(who + ".T2Message");
      break;
    default:
      tsOut(who + " unknown member " + std::to_string(id));
      break;
  }
}

// Builds the packed type list for object members: two bytes per type, low byte first, followed for
// classes and structures by the pointer to the name. A plain type takes 2 bytes, a named one 10
// where pointers have 8.
std::vector<BYTE> tsPacked(std::initializer_list<std::pair<WORD, const char*>> types) {
  std::vector<BYTE> out;
  for (const auto& t : types) {
    out.push_back(static_cast<BYTE>(t.first));
    out.push_back(static_cast<BYTE>(t.first >> 8));
    // Flags such as ebTYPE_BYREF are masked off first, otherwise a by-reference structure would
    // not match and its name would be left out.
    WORD low = t.first & ebTYPE_MASK;
    if (low == ebTYPE_APPOBJECT || low == ebTYPE_STRUCT) {
      const char* p = t.second;
      // The bytes copied are those of the pointer, not of the text, so the name must outlive the
      // use of the list. The callers pass string literals, which do.
      const BYTE* b = reinterpret_cast<const BYTE*>(&p);
      out.insert(out.end(), b, b + sizeof(p));
    }
  }
  return out;
}

// Ends the prototype list t, registers the resulting block and frees it at once, whether or not
// the registration succeeded. Each registration therefore needs a new list from ebProtoBegin.
bool tsRegister(ebHINSTANCE inst, ebHPROTO t, ebEXTCALLBACK cb, const char* set = "KitTest") {
  void* block = nullptr;
  if (!ebProtoEnd(t, &block, 0)) return false;
  LONG r = ebRegisterExtensions(inst, set, block, cb);
  ebFreePtr(block);
  return r == 0;
}

const char* const kTsStructName = "TESTSTRUCT";
const char* const kTsObj2Name = "TEST2OBJECT";

}  // namespace

void SetSink(std::function<void(const std::string&)> sink) { tsSink() = std::move(sink); }

bool RegisterTestSet(ebHINSTANCE inst) {
  ebHPROTO t = ebProtoBegin();
  DWORD s1[] = {ebTYPE_STRING};
  DWORD pair[] = {ebTYPE_INTEGER, ebTYPE_LONG};
  // Shared by several entries, each using as many leading types as it has parameters: TextGotoLine
  // one, TestAdd two, TestOptional up to three.
  DWORD longs[] = {ebTYPE_LONG, ebTYPE_LONG, ebTYPE_LONG};
  DWORD strs[] = {ebTYPE_STRING, ebTYPE_STRING};
  DWORD swap[] = {ebTYPE_LONG | ebTYPE_BYREF, ebTYPE_STRING | ebTYPE_BYREF};
  ebProtoAddConstV(t, "kFocusTextView", ebTYPE_INTEGER, nullptr, 12);
  ebProtoAddConstV(t, "kMemberBuffer", ebTYPE_INTEGER, nullptr, 4);
  ebProtoAddConstV(t, "kBig", ebTYPE_LONG, nullptr, 100000);
  ebProtoAddConstV(t, "kGreeting", ebTYPE_STRING, "hello", 0);
  ebProtoAddEntryCmdV(t, "OnBackupFile", 2, 2, strs);
  ebProtoAddCmdV(t, 0, "TestShow", 0x1001, 1, 1, s1);
  ebProtoAddCmdV(t, 0, "TestPair", 0x1002, 2, 2, pair);
  ebProtoAddFuncV(t, 0, "TestAdd", 0x1003, ebTYPE_LONG, nullptr, 2, 2, longs);
  ebProtoAddFuncV(t, 0, "TestConcat", 0x1004, ebTYPE_STRING, nullptr, 2, 2, strs);
  ebProtoAddCmdV(t, 0, "TestSwap", 0x1005, 2, 2, swap);
  ebProtoAddCmdV(t, 0, "TextGotoLine", 0x1006, 1, 1, longs);
  ebProtoAddCmdV(t, 0, "BufferSaveAllFiles", 0x1007, 0, 0, nullptr);
  ebProtoAddCmd(t, 0, "TestCount", 0x1008);
  ebProtoAddCmd(t, 0, "TestPressBreak", 0x100A);
  ebProtoAddCmdV(t, 0, "TestOptional", 0x100B, 1, 3, longs);
  ebProtoAddCmd(t, 0, "TestExecutor", 0x100C);
  // A failure at any step returns false and leaves the earlier registrations in place.
  if (!tsRegister(inst, t, &tsVerbs)) return false;

  // the objects' set: its structures first without a callback, then its classes with one, as a
  // second registration under the same name that merges into the first
  t = ebProtoBegin();
  ebProtoAddStruct(t, "TESTSTRUCT");
  // The order of the members fixes the byte offsets that member 204 relies on: ix at 0, iy at 2,
  // lval at 4 and sval at 8. Reordering them here means changing the callback too.
  ebProtoAddStructMember(t, "ix", ebTYPE_LONG, "!i");
  ebProtoAddStructMember(t, "iy", ebTYPE_LONG, "!i");
  ebProtoAddStructMember(t, "lval", ebTYPE_LONG, "!l");
  ebProtoAddStructMember(t, "sval", ebTYPE_STRING, "!s");
  ebProtoAddStruct(t, "TESTPLAIN");
  ebProtoAddStructMember(t, "a", ebTYPE_INTEGER, "w");
  ebProtoAddStructMember(t, "b", ebTYPE_INTEGER, "w");
  if (!tsRegister(inst, t, nullptr, "KitTestObjects")) return false;
  t = ebProtoBegin();
  ebProtoAddObj(t, "TESTOBJECT", 100, "");
  // The lists are named locals because the calls below take bare pointers into them; they stay
  // alive until the registration at the end.
  auto one = tsPacked({{ebTYPE_LONG, nullptr}});
  auto st = tsPacked({{ebTYPE_STRUCT | ebTYPE_BYREF, kTsStructName}});
  auto plain = tsPacked({{ebTYPE_STRUCT | ebTYPE_BYREF, "TESTPLAIN"}});
  auto four = tsPacked({{ebTYPE_LONG, nullptr}, {ebTYPE_LONG, nullptr}, {ebTYPE_LONG, nullptr}, {ebTYPE_LONG, nullptr}});
  auto two = tsPacked({{ebTYPE_LONG, nullptr}, {ebTYPE_LONG, nullptr}});
  ebProtoAddObjCmdV(t, ebPROTO_MEMBER, "Message", 201, 1, 1, one.data());
  ebProtoAddObjFunc(t, ebPROTO_MEMBER, "Count", 202, ebTYPE_LONG, nullptr);
  ebProtoAddObjFunc(t, ebPROTO_MEMBER, "GetTest2", 203, ebTYPE_APPOBJECT, kTsObj2Name);
  ebProtoAddObjCmdV(t, ebPROTO_MEMBER, "TestStruct", 204, 1, 1, st.data());
  ebProtoAddObjCmdV(t, ebPROTO_MEMBER, "TestDefault", 205, 2, 4, four.data());
  ebProtoAddObjFuncV(t, ebPROTO_MEMBER, "Pair", 206, ebTYPE_LONG, nullptr, 2, 2, two.data());
  ebProtoAddObjProp(t, ebPROTO_MEMBER, "Name", 207, ebTYPE_STRING, nullptr);
  ebProtoAddObjCmdV(t, ebPROTO_MEMBER, "Plain", 208, 1, 1, plain.data());
  // Members belong to the class added last, so T2Message goes to TEST2OBJECT and those before it
  // to TESTOBJECT.
  ebProtoAddObj(t, "TEST2OBJECT", 101, "");
  ebProtoAddObjCmd(t, ebPROTO_MEMBER, "T2Message", 301);
  return tsRegister(inst, t, &tsObjectsCallback, "KitTestObjects");
}

bool RegisterLateDefinitions(ebHINSTANCE inst) {
  ebHPROTO t = ebProtoBegin();
  DWORD s1[] = {ebTYPE_STRING};
  DWORD l1[] = {ebTYPE_LONG};
  ebProtoAddCmdV(t, 0, "TestShow", 0x2001, 1, 1, s1);
  ebProtoAddCmdV(t, 0, "TestLate", 0x2002, 1, 1, l1);
  return tsRegister(inst, t, nullptr);
}

int LiveObjects() { return static_cast<int>(tsObjects().size()); }
void ResetObjects() {
  // Destroys every object whatever its reference count. A pointer still held by a script is then
  // reported as unknown by the callback. The serials start again at 1, while the TestCount counter
  // is kept.
  tsObjects().clear();
  g_tsSerial = 0;
}
long CountedCalls() { return g_tsCounted; }

void WINAPI PrintError(ebHANDLE, const char* message, WORD code, WORD line, WORD) {
  tsOut("error " + std::to_string(code) + " line " + std::to_string(line) + ": " + (message ? message : ""));
}

// The image is assigned only on success; after a failure the caller's record is as it was.
bool Compile(ebHINSTANCE instance, const std::string& source, ebSCRIPTIMAGE& image) {
  ebCOMPILE c{};
  c.version = 1;
  c.options = 1;
  c.source = source.c_str();
  c.instance = instance;
  c.image.kind = ebIMAGE_KIND;
  if (ebCompile(&c) != 0) return false;
  image = c.image;
  return true;
}

void FreeImage(ebSCRIPTIMAGE& image) {
  for (void*& b : image.blocks) {
    ebFreePtr(b);
    b = nullptr;
  }
  for (DWORD& s : image.sizes) s = 0;
}

}  // namespace kittest
