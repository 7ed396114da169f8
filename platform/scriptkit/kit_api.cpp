// The entries of "vodovo21.dll": handles, prototype tables, extension sets, compile and run,
// argument access, and the keys SendKeys types.
#include <cstring>
#include <exception>
#include <map>

#include "kit_runtime.h"
#include "pf/module.h"
#include "pfi/window.h"

namespace kit {

// ---- extension sets
const ExtRoutine* ExtClass::FindMember(const std::string& n) const {
  // The answer points into the vector, so adding members may invalidate it.
  for (const ExtRoutine& r : members)
    if (SameName(r.name, n)) return &r;
  return nullptr;
}

const StructMember* ExtStruct::FindMember(const std::string& n) const {
  // Members without a name are passed over, so an empty name finds nothing.
  for (const StructMember& m : members)
    if (!m.name.empty() && SameName(m.name, n)) return &m;
  return nullptr;
}

// Kit data of a structure: members in order, 16-bit slots for w, c, i, truth values and string
// handles, 32-bit slots for l, no padding.
void ExtStruct::Layout() {
  // Lays all members out again from offset 0. Type texts "w", "l", "s" get offsets 0, 2 and 6, and
  // the structure's size is 8.
  uint32_t offset = 0;
  for (StructMember& m : members) {
    const std::string& t = m.typeText;
    // Skips leading marks to reach the type letter, which is compared in lower case: "/L" gives
    // 'l'.
    size_t k = 0;
    while (k < t.size() && (t[k] == '/' || t[k] == '&' || t[k] == '!' || t[k] == '*')) ++k;
    char letter = k < t.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(t[k]))) : 0;
    // A '1' right behind the letter makes a truth value and outranks the letter, so "l1" takes 2
    // bytes and not 4.
    bool truth = k + 1 < t.size() && t[k + 1] == '1';
    uint16_t base = m.type & ebTYPE_MASK;
    // The letter decides first; the type number counts as a string only when the text has no
    // letter.
    m.isString = !truth && (letter == 's' || letter == 'n' || (letter == 0 && base == ebTYPE_STRING));
    if (truth || m.isString) m.size = 2;
    else if (letter == 'l') m.size = 4;
    else if (letter == 'w' || letter == 'c' || letter == 'i') m.size = 2;
    else m.size = (base == ebTYPE_LONG || base == ebTYPE_SINGLE) ? 4 : 2;
    // Replaces the low four bits with the truth type and keeps the flags above them.
    if (truth) m.type = static_cast<uint16_t>((m.type & ~ebTYPE_MASK) | ebTYPE_BOOLEAN);
    m.offset = static_cast<uint16_t>(offset);
    offset += m.size;
    // Offsets are stored in 16 bits, so the running offset is held at this limit and can't wrap.
    if (offset > 0xFFF0) offset = 0xFFF0;
  }
  size = offset;
}

namespace {

// Overwrites the entry of the same name in its old position, or appends. Names therefore stay
// unique within a list, and a replaced entry keeps nothing of its old content.
template <class T>
void kitapi_Replace(std::vector<T>& into, const T& x) {
  for (T& y : into)
    if (SameName(y.name, x.name)) {
      y = x;
      return;
    }
  into.push_back(x);
}

}  // namespace

// Later definitions win by name and the others stay. A class or structure is replaced whole: its
// old members are not combined with the new ones.
void ProtoContent::Merge(const ProtoContent& later) {
  for (const ExtRoutine& r : later.routines) kitapi_Replace(routines, r);
  for (const ExtConst& k : later.consts) kitapi_Replace(consts, k);
  for (const ExtClass& c : later.classes) kitapi_Replace(classes, c);
  for (const ExtStruct& s : later.structs) kitapi_Replace(structs, s);
}

// Sets are searched in order and the first match wins. Entry prototypes are skipped, so they can't
// be found as callable routines. The optional `set` is written only on a match and lets the caller
// keep alive the set that the answer points into.
const ExtRoutine* Lookup::FindRoutine(const std::string& name, std::shared_ptr<ExtSet>* set) const {
  for (const auto& s : sets)
    for (const ExtRoutine& r : s->content.routines)
      if (!r.isEntry && SameName(r.name, name)) {
        if (set) *set = s;
        return &r;
      }
  return nullptr;
}
const ExtConst* Lookup::FindConst(const std::string& name) const {
  for (const auto& s : sets)
    for (const ExtConst& k : s->content.consts)
      if (SameName(k.name, name)) return &k;
  return nullptr;
}
// Same order and same use of `set` as in FindRoutine.
const ExtClass* Lookup::FindClass(const std::string& name, std::shared_ptr<ExtSet>* set) const {
  for (const auto& s : sets)
    for (const ExtClass& c : s->content.classes)
      if (SameName(c.name, name)) {
        if (set) *set = s;
        return &c;
      }
  return nullptr;
}
const ExtStruct* Lookup::FindStruct(const std::string& name) const {
  for (const auto& s : sets)
    for (const ExtStruct& x : s->content.structs)
      if (SameName(x.name, name)) return &x;
  return nullptr;
}

// ---- handles
namespace {

// The pointer has lost its type, so the kind beside it is what tells which type it may be cast
// back to.
struct HandleEntry {
  Kind kind;
  std::shared_ptr<void> object;
};

struct HandleTable {
  std::map<ebHANDLE, HandleEntry> entries;
  // Numbers count upward and a removed one is not handed out again before the counter wraps, so a
  // stale handle normally finds nothing.
  ebHANDLE next = 0x4B000001u;
};

// Allocated once and not deleted, so the table stays usable while static objects are destroyed at
// process exit. KitLock does the same for its mutex.
HandleTable& kitapi_Table() {
  static HandleTable* t = new HandleTable;
  return *t;
}

}  // namespace

// Recursive, so a thread that already holds the lock may call the handle functions, which take it
// again.
std::recursive_mutex& KitLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

ebHANDLE AddHandle(Kind kind, std::shared_ptr<void> object) {
  std::lock_guard<std::recursive_mutex> g(KitLock());
  HandleTable& t = kitapi_Table();
  ebHANDLE h = t.next++;
  // 0 stands for "no handle", so the counter steps over it when it wraps.
  if (t.next == 0) t.next = 1;
  t.entries[h] = HandleEntry{kind, std::move(object)};
  return h;
}

// A handle of another kind is answered like an unknown one, with null. The shared pointer keeps
// the object alive for the caller even if another thread removes the handle meanwhile.
std::shared_ptr<void> FindHandle(ebHANDLE h, Kind kind) {
  std::lock_guard<std::recursive_mutex> g(KitLock());
  auto it = kitapi_Table().entries.find(h);
  if (it == kitapi_Table().entries.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

void RemoveHandle(ebHANDLE h) {
  // Takes over the table's reference so that the object, if this was the last one, is destroyed
  // after the lock is released and not under it.
  std::shared_ptr<void> keep;
  {
    std::lock_guard<std::recursive_mutex> g(KitLock());
    auto it = kitapi_Table().entries.find(h);
    if (it == kitapi_Table().entries.end()) return;
    keep = std::move(it->second.object);
    kitapi_Table().entries.erase(it);
  }
}

// Lets ebInit tell whether another instance is live.
size_t LiveInstances() {
  std::lock_guard<std::recursive_mutex> g(KitLock());
  size_t n = 0;
  for (const auto& e : kitapi_Table().entries)
    if (e.second.kind == Kind::Instance) ++n;
  return n;
}

// ---- SendKeys
namespace {

struct kitapi_Named {
  const char* name;
  BYTE vk;
};
// Names accepted between braces by TypeKeys; several spellings share one key. No entry has code 0,
// which TypeKeys uses for "not found".
const kitapi_Named kKitKeyNames[] = {
    {"ENTER", VK_RETURN}, {"TAB", VK_TAB},       {"ESC", VK_ESCAPE},    {"ESCAPE", VK_ESCAPE},
    {"BS", VK_BACK},      {"BACKSPACE", VK_BACK}, {"BKSP", VK_BACK},     {"DEL", VK_DELETE},
    {"DELETE", VK_DELETE}, {"INS", VK_INSERT},    {"INSERT", VK_INSERT}, {"HOME", VK_HOME},
    {"END", VK_END},      {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"UP", VK_UP},
    {"DOWN", VK_DOWN},    {"PGUP", VK_PRIOR},    {"PGDN", VK_NEXT},     {"F1", VK_F1},
    {"F2", VK_F2},        {"F3", VK_F3},         {"F4", VK_F4},         {"F5", VK_F5},
    {"F6", VK_F6},        {"F7", VK_F7},         {"F8", VK_F8},         {"F9", VK_F9},
    {"F10", VK_F10},      {"F11", VK_F11},       {"F12", VK_F12},       {"BREAK", VK_CANCEL},
};

void kitapi_Key(BYTE vk, bool down) { keybd_event(vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0); }

// `mods` has bit 1 for Shift, 2 for Ctrl and 4 for Alt. Modifiers are released in the reverse
// order of pressing: with 3, Shift and Ctrl go down, the key goes down and up, then Ctrl and Shift
// go up.
void kitapi_Press(BYTE vk, UINT mods) {
  if (mods & 1) kitapi_Key(VK_SHIFT, true);
  if (mods & 2) kitapi_Key(VK_CONTROL, true);
  if (mods & 4) kitapi_Key(VK_MENU, true);
  kitapi_Key(vk, true);
  kitapi_Key(vk, false);
  if (mods & 4) kitapi_Key(VK_MENU, false);
  if (mods & 2) kitapi_Key(VK_CONTROL, false);
  if (mods & 1) kitapi_Key(VK_SHIFT, false);
}

void kitapi_Char(char c, UINT mods) {
  SHORT scan = VkKeyScanA(c);
  if (scan == -1) {
    // a character without a key on the layout goes to the focus window as the character itself
    HWND focus = GetFocus();
    if (focus) PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
    return;
  }
  // The high byte of the answer holds the modifiers in the same bits that kitapi_Press takes, the
  // low byte the key. On a US layout 'A' gives 0x0141: Shift with key 0x41. They are joined with
  // the modifiers the caller asked for.
  UINT shift = (scan >> 8) & 7;
  kitapi_Press(static_cast<BYTE>(scan & 0xFF), mods | shift);
}

void kitapi_Pump() {
  MSG msg;
  // The budget ends the loop even if handlers keep posting new messages.
  for (int budget = 0; budget < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++budget) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

// Types keys in SendKeys notation while it parses, so a false answer for bad notation can come
// after earlier keys were sent. In "+(ab)c" the group takes over Shift: a and b are typed with it,
// c without.
bool TypeKeys(const std::string& keys) {
  UINT mods = 0;
  size_t k = 0;
  bool group = false;
  UINT groupMods = 0;
  while (k < keys.size()) {
    char c = keys[k];
    if (c == '+' || c == '^' || c == '%') {
      // Modifiers add up until the next key: "^+" gives 2 | 1 = 3.
      mods |= c == '+' ? 1 : c == '^' ? 2 : 4;
      ++k;
      continue;
    }
    // Opens a group and moves the pending modifiers to it. Groups don't nest: a second '(' inside
    // one is typed as a character.
    if (c == '(' && !group) {
      group = true;
      groupMods = mods;
      mods = 0;
      ++k;
      continue;
    }
    if (c == ')' && group) {
      group = false;
      groupMods = 0;
      mods = 0;
      ++k;
      continue;
    }
    // Modifiers inside a group apply on top of the group's own: in "+(^ab)" a gets Shift and Ctrl,
    // b only Shift.
    UINT now = mods | (group ? groupMods : 0);
    if (c == '~') {
      kitapi_Press(VK_RETURN, now);
      ++k;
    } else if (c == '{') {
      // "{x}" is the character x itself (also "{{}" and "{}}"); "{NAME}" a named key; "{NAME n}"
      // repeats it
      size_t close = keys.find('}', k + 2);
      // The character right after '{' is not taken for the closing brace, so in "{}}" the brace at
      // k + 2 closes and the one before it is typed.
      if (k + 2 < keys.size() && keys[k + 2] == '}') close = k + 2;
      if (close == std::string::npos) return false;
      std::string inner = keys.substr(k + 1, close - k - 1);
      int repeat = 1;
      size_t sp = inner.find(' ');
      // The length test keeps "{ }" as a space to type. "{LEFT 3}" is split into the name LEFT and
      // a repeat of 3.
      if (sp != std::string::npos && inner.size() > 1) {
        repeat = std::atoi(inner.c_str() + sp + 1);
        // A count of 0 is allowed and types nothing; text that is no number also gives 0 from
        // atoi.
        if (repeat < 0 || repeat > 1000) return false;
        inner = inner.substr(0, sp);
      }
      if (inner.size() == 1) {
        for (int r = 0; r < repeat; ++r) kitapi_Char(inner[0], now);
      } else {
        BYTE vk = 0;
        for (const kitapi_Named& n : kKitKeyNames)
          if (SameName(n.name, inner)) vk = n.vk;
        if (!vk) return false;
        for (int r = 0; r < repeat; ++r) kitapi_Press(vk, now);
      }
      k = close + 1;
    } else if (c == '}' || c == ')') {
      // A closing brace or parenthesis without its opening is refused; to type one, put it in
      // braces.
      return false;
    } else {
      kitapi_Char(c, now);
      ++k;
    }
    // Prefix modifiers last for one key; only a group's modifiers go on, through groupMods.
    mods = 0;
  }
  if (group) return false;
  // Dispatches the calling thread's waiting messages, so keys that arrived in its own windows are
  // handled before the return.
  kitapi_Pump();
  return true;
}

}  // namespace kit

// ---- the entries
namespace {

using kit::Find;
using kit::Kind;

// Copies the bytes into movable global memory and leaves it locked; the caller owns it and
// releases it with ebFreePtr. At least one byte is requested, because a movable block of size 0
// can't be locked.
void* kitapi_Block(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

std::shared_ptr<kit::ProtoTable> kitapi_Proto(ebHPROTO t) { return Find<kit::ProtoTable>(t, Kind::Proto); }

std::string kitapi_Str(const char* s) { return s ? std::string(s) : std::string(); }

// Each type comes in 32 bits and its low 16 are kept. A null array leaves the types at 0 but still
// yields `total` parameters.
std::vector<kit::ExtParam> kitapi_Params32(WORD total, const DWORD* types) {
  std::vector<kit::ExtParam> out(total);
  for (WORD k = 0; k < total; ++k) out[k].type = types ? static_cast<uint16_t>(types[k]) : 0;
  return out;
}

// Packed type arrays of object members: u16 type, then for 13 and 15 the name's address.
std::vector<kit::ExtParam> kitapi_ParamsPacked(WORD total, const BYTE* types) {
  std::vector<kit::ExtParam> out(total);
  size_t at = 0;
  // Steps have different lengths, 2 bytes or 2 plus a pointer. With 8-byte pointers, types 2, 13,
  // 3 start at bytes 0, 2 and 12. A null array leaves the types at their default.
  for (WORD k = 0; k < total && types; ++k) {
    // Low byte first: 0x0D, 0x04 gives 0x040D, type 13 with the by-reference flag.
    uint16_t t = static_cast<uint16_t>(types[at] | types[at + 1] << 8);
    at += 2;
    out[k].type = t;
    uint16_t low = t & ebTYPE_MASK;
    if (low == ebTYPE_APPOBJECT || low == ebTYPE_STRUCT) {
      const char* name = nullptr;
      // Copied bytewise because the address may lie at an unaligned position.
      std::memcpy(&name, types + at, sizeof(name));
      at += sizeof(name);
      out[k].typeName = kitapi_Str(name);
    }
  }
  return out;
}

// Commands, functions and entry prototypes share this list, so a later one of any of these kinds
// replaces an earlier one of the same name. More required parameters than declared ones are
// refused.
BOOL kitapi_AddRoutine(ebHPROTO table, kit::ExtRoutine r) {
  auto t = kitapi_Proto(table);
  if (!t || r.name.empty() || r.required > r.params.size()) return FALSE;
  kit::kitapi_Replace(t->content.routines, r);
  return TRUE;
}

// Adds to the class that ebProtoAddObj touched last; before any class exists lastClass is negative
// and the call fails.
BOOL kitapi_AddMember(ebHPROTO table, kit::ExtRoutine r) {
  auto t = kitapi_Proto(table);
  if (!t || r.name.empty() || t->lastClass < 0 || r.required > r.params.size()) return FALSE;
  kit::kitapi_Replace(t->content.classes[t->lastClass].members, r);
  return TRUE;
}

kit::ExtParam kitapi_Result(DWORD type, const char* name) {
  kit::ExtParam p;
  p.type = static_cast<uint16_t>(type);
  p.typeName = kitapi_Str(name);
  return p;
}

UINT g_kitHelpMessage = 0;

BOOL WINAPI kitapi_Entry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_kitHelpMessage = RegisterWindowMessageA(ebDEBUGHELP_MESSAGE);
  return TRUE;
}

}  // namespace

extern "C" {

ebHINSTANCE WINAPI ebInit(WORD flags, DWORD, int* status) {
  if (flags != 7) {
    if (status) *status = 1;
    return 0;
  }
  // Counted before the new instance is added, so that it doesn't count itself.
  bool another = kit::LiveInstances() > 0;
  ebHINSTANCE h = kit::AddHandle(Kind::Instance, std::make_shared<kit::Instance>());
  if (status) *status = another ? 4 : 0;
  return h;
}

void WINAPI ebTerm(ebHINSTANCE instance) {
  // The kind check keeps a script, thread or table handle passed here from being removed.
  if (Find<kit::Instance>(instance, Kind::Instance)) kit::RemoveHandle(instance);
}

// The handle's kind is settled first, because the same number means different things: 2 installs
// the callback on an instance but reads the last error on a thread. Unknown handles and messages
// answer 0.
LONG_PTR WINAPI ebSendMessage(ebHANDLE handle, UINT message, WPARAM, LPARAM lParam) {
  if (auto inst = Find<kit::Instance>(handle, Kind::Instance)) {
    switch (message) {
      case ebMSG_SETERRORCALLBACK:
        inst->errorCallback = reinterpret_cast<ebERRORCALLBACK>(lParam);
        return 1;
      case ebMSG_SETOWNER:
        inst->owner = reinterpret_cast<HWND>(lParam);
        return 1;
      case ebMSG_GETOWNER:
        return reinterpret_cast<LONG_PTR>(inst->owner);
      case ebMSG_GETERRORCALLBACK:
        return reinterpret_cast<LONG_PTR>(inst->errorCallback);
      case ebMSG_KEEPTEXT:
        // The instance holds its own copy, and null is kept as an empty text. The next call
        // replaces the copy and may move it.
        inst->debuggerSource = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return reinterpret_cast<LONG_PTR>(inst->debuggerSource.c_str());
      default:
        return 0;
    }
  }
  if (auto th = Find<kit::Thread>(handle, Kind::Thread)) {
    switch (message) {
      case ebMSG_CLEARERROR:
        th->lastError = 0;
        th->lastLine = 0;
        return 1;
      case ebMSG_SETPOINTER:
        th->attached = reinterpret_cast<void*>(lParam);
        return 1;
      case ebMSG_GETPOINTER:
        return reinterpret_cast<LONG_PTR>(th->attached);
      case ebMSG_PUMPMESSAGES:
        // There is no message to switch this off again.
        th->pump = true;
        return 1;
      case ebMSG_LASTERROR:
        return th->lastError;
      case ebMSG_LASTLINE:
        return th->lastLine;
      default:
        return 0;
    }
  }
  return 0;
}

ebHPROTO WINAPI ebProtoBegin(void) { return kit::AddHandle(Kind::Proto, std::make_shared<kit::ProtoTable>()); }

// Turns the table into a block and uses up its handle. If that fails, the handle stays valid and
// `block` is not written.
BOOL WINAPI ebProtoEnd(ebHPROTO table, void** block, DWORD) {
  auto t = kitapi_Proto(table);
  if (!t || !block) return FALSE;
  void* p = kitapi_Block(kit::WriteProtoBlock(t->content));
  if (!p) return FALSE;
  *block = p;
  kit::RemoveHandle(table);
  return TRUE;
}

// A command, function or property as the prototype calls describe it: named, numbered, flagged;
// functions with their result type.
static kit::ExtRoutine kitapi_Routine(const char* name, WORD id, DWORD flags) {
  kit::ExtRoutine r;
  r.name = kitapi_Str(name);
  r.id = id;
  r.flags = flags;
  return r;
}

static kit::ExtRoutine kitapi_Function(const char* name, WORD id, DWORD flags, DWORD resultType,
                                        const char* resultName) {
  kit::ExtRoutine r = kitapi_Routine(name, id, flags);
  // Sets a function apart from a command, which has no result.
  r.hasResult = true;
  r.result = kitapi_Result(resultType, resultName);
  return r;
}

BOOL WINAPI ebProtoAddCmd(ebHPROTO table, DWORD flags, const char* name, WORD id) {
  return kitapi_AddRoutine(table, kitapi_Routine(name, id, flags));
}

BOOL WINAPI ebProtoAddCmdV(ebHPROTO table, DWORD flags, const char* name, WORD id, WORD required, WORD total,
                           const DWORD* types) {
  kit::ExtRoutine r = kitapi_Routine(name, id, flags);
  r.required = required;
  r.params = kitapi_Params32(total, types);
  return kitapi_AddRoutine(table, r);
}

BOOL WINAPI ebProtoAddFunc(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                           const char* resultName) {
  return kitapi_AddRoutine(table, kitapi_Function(name, id, flags, resultType, resultName));
}

BOOL WINAPI ebProtoAddFuncV(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                            const char* resultName, WORD required, WORD total, const DWORD* types) {
  kit::ExtRoutine r = kitapi_Function(name, id, flags, resultType, resultName);
  r.required = required;
  r.params = kitapi_Params32(total, types);
  return kitapi_AddRoutine(table, r);
}

// An entry prototype describes a routine the script itself supplies, so it takes no id or flags,
// and isEntry hides it from FindRoutine.
BOOL WINAPI ebProtoAddEntryCmdV(ebHPROTO table, const char* name, WORD required, WORD total, const DWORD* types) {
  kit::ExtRoutine r;
  r.name = kitapi_Str(name);
  r.isEntry = true;
  r.required = required;
  r.params = kitapi_Params32(total, types);
  return kitapi_AddRoutine(table, r);
}

BOOL WINAPI ebProtoAddConstV(ebHPROTO table, const char* name, WORD type, const char* text, LONG value) {
  auto t = kitapi_Proto(table);
  if (!t || !name || !*name) return FALSE;
  kit::ExtConst k;
  k.name = name;
  k.type = type;
  if (type == ebTYPE_STRING) {
    k.text = kitapi_Str(text);
  } else if (type == ebTYPE_INTEGER) {
    // Cut to 16 bits with sign: 40000 becomes -25536.
    k.value = static_cast<int16_t>(value);
  } else if (type == ebTYPE_LONG) {
    k.value = value;
  } else {
    // Only string, integer and long constants exist; other types add nothing to the table.
    return FALSE;
  }
  kit::kitapi_Replace(t->content.consts, k);
  return TRUE;
}

// Adding a known name replaces that class with an empty one, so its members must be added again.
// In both cases it becomes the target of the member calls that follow.
BOOL WINAPI ebProtoAddObj(ebHPROTO table, const char* name, WORD objectId, const char* description) {
  auto t = kitapi_Proto(table);
  if (!t || !name || !*name) return FALSE;
  kit::ExtClass c;
  c.name = name;
  c.objectId = objectId;
  c.description = kitapi_Str(description);
  for (size_t k = 0; k < t->content.classes.size(); ++k)
    if (kit::SameName(t->content.classes[k].name, c.name)) {
      t->content.classes[k] = c;
      // An index and not a pointer, as later additions can move the vector's elements.
      t->lastClass = static_cast<int>(k);
      return TRUE;
    }
  t->content.classes.push_back(c);
  t->lastClass = static_cast<int>(t->content.classes.size() - 1);
  return TRUE;
}

BOOL WINAPI ebProtoAddObjCmd(ebHPROTO table, DWORD flags, const char* name, WORD id) {
  return kitapi_AddMember(table, kitapi_Routine(name, id, flags));
}

BOOL WINAPI ebProtoAddObjCmdV(ebHPROTO table, DWORD flags, const char* name, WORD id, WORD required, WORD total,
                              const BYTE* types) {
  kit::ExtRoutine r = kitapi_Routine(name, id, flags);
  r.required = required;
  r.params = kitapi_ParamsPacked(total, types);
  return kitapi_AddMember(table, r);
}

BOOL WINAPI ebProtoAddObjFunc(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                              const char* resultName) {
  return kitapi_AddMember(table, kitapi_Function(name, id, flags, resultType, resultName));
}

BOOL WINAPI ebProtoAddObjFuncV(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                               const char* resultName, WORD required, WORD total, const BYTE* types) {
  kit::ExtRoutine r = kitapi_Function(name, id, flags, resultType, resultName);
  r.required = required;
  r.params = kitapi_ParamsPacked(total, types);
  return kitapi_AddMember(table, r);
}

BOOL WINAPI ebProtoAddObjProp(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD type,
                              const char* typeName) {
  kit::ExtRoutine r = kitapi_Function(name, id, flags, type, typeName);
  r.isProperty = true;
  // The value's type serves as result when reading and as the single parameter when assigning.
  // With `required` at 0 both the call without a value and the one with it fit.
  r.params.push_back(kitapi_Result(type, typeName));
  r.required = 0;
  return kitapi_AddMember(table, r);
}

// Works like ebProtoAddObj: a known name starts again without members, and the structure becomes
// the target of ebProtoAddStructMember.
BOOL WINAPI ebProtoAddStruct(ebHPROTO table, const char* name) {
  auto t = kitapi_Proto(table);
  if (!t || !name || !*name) return FALSE;
  kit::ExtStruct s;
  s.name = name;
  for (size_t k = 0; k < t->content.structs.size(); ++k)
    if (kit::SameName(t->content.structs[k].name, s.name)) {
      t->content.structs[k] = s;
      t->lastStruct = static_cast<int>(k);
      return TRUE;
    }
  t->content.structs.push_back(s);
  t->lastStruct = static_cast<int>(t->content.structs.size() - 1);
  return TRUE;
}

BOOL WINAPI ebProtoAddStructMember(ebHPROTO table, const char* name, WORD type, const char* typeText) {
  auto t = kitapi_Proto(table);
  if (!t || t->lastStruct < 0 || !name) return FALSE;
  uint16_t low = type & ebTYPE_MASK;
  // Layout has only slots of 2 and 4 bytes for plain values, so objects, nested structures and
  // untyped members are refused.
  if (low == ebTYPE_APPOBJECT || low == ebTYPE_STRUCT || low == 0) return FALSE;
  kit::ExtStruct& s = t->content.structs[t->lastStruct];
  // At 4 bytes at most each, 1000 members take 4000 bytes, far below the limit in Layout.
  if (s.members.size() >= 1000) return FALSE;
  kit::StructMember m;
  m.name = name;
  // Members are stored by value, so the by-reference flag is dropped: 0x403 becomes 3.
  m.type = static_cast<uint16_t>(type & ~ebTYPE_BYREF);
  m.typeText = kitapi_Str(typeText);
  s.members.push_back(m);
  // Run after each addition, so that offsets and size fit the members whenever the table is turned
  // into a block.
  s.Layout();
  return TRUE;
}

LONG WINAPI ebRegisterExtensions(ebHINSTANCE instance, const char* setName, const void* block,
                                 ebEXTCALLBACK callback) {
  auto inst = Find<kit::Instance>(instance, Kind::Instance);
  if (!inst) return ebERR_BADHANDLE;
  if (!setName || !*setName || !block) return ebERR_BADRECORD;
  // The address must be that of a global memory block, as ebProtoEnd hands out; its real size then
  // bounds the reading.
  HGLOBAL h = GlobalHandle(block);
  if (!h) return ebERR_BADRECORD;
  kit::ProtoContent content;
  // Read in full before the instance is touched, so a bad block leaves its sets as they were.
  if (!kit::ReadProtoBlock(static_cast<const uint8_t*>(block), GlobalSize(h), content)) return ebERR_BADRECORD;
  std::lock_guard<std::recursive_mutex> g(kit::KitLock());
  for (auto& s : inst->sets) {
    if (!kit::SameName(s->name, setName)) continue;
    // a new set object: values of the running scripts keep the old definitions they point at
    auto merged = std::make_shared<kit::ExtSet>(*s);
    merged->content.Merge(content);
    // Without a new callback the merged set keeps the one it had.
    if (callback) merged->callback = callback;
    // Takes the old set's place in the list, so the search order of Lookup doesn't change.
    s = merged;
    return 0;
  }
  auto set = std::make_shared<kit::ExtSet>();
  set->name = setName;
  set->callback = callback;
  set->content = std::move(content);
  // A new set goes to the end: where names collide, the sets registered before it win.
  inst->sets.push_back(set);
  return 0;
}

LONG WINAPI ebUnRegisterExtensions(ebHINSTANCE instance, const char* setName) {
  auto inst = Find<kit::Instance>(instance, Kind::Instance);
  if (!inst) return ebERR_BADHANDLE;
  std::lock_guard<std::recursive_mutex> g(kit::KitLock());
  for (size_t k = 0; k < inst->sets.size(); ++k)
    if (setName && kit::SameName(inst->sets[k]->name, setName)) {
      // Drops only the instance's reference; whoever still shares the set keeps it alive. An
      // unknown name answers 1.
      inst->sets.erase(inst->sets.begin() + static_cast<long>(k));
      return 0;
    }
  return 1;
}

// Undoes the lock that kitapi_Block left, then frees. Null and addresses outside global memory are
// ignored.
void WINAPI ebFreePtr(void* block) {
  if (!block) return;
  HGLOBAL h = GlobalHandle(block);
  if (!h) return;
  GlobalUnlock(h);
  GlobalFree(h);
}

// Compiles against the instance's current sets, turns the program into three byte blocks and hands
// them out as global memory. The record's image is written only when everything has succeeded.
LONG WINAPI ebCompile(ebCOMPILE* record) {
  if (!record || record->version != 1 || record->options != 1 || !record->source ||
      record->image.kind != ebIMAGE_KIND)
    return ebERR_BADRECORD;
  auto inst = Find<kit::Instance>(record->instance, Kind::Instance);
  if (!inst) return ebERR_BADHANDLE;
  kit::Program prog;
  std::vector<kit::CompileError> errors;
  kit::Lookup lookup = inst->MakeLookup();
  bool compiled = false;
  try {
    compiled = kit::CompileSource(record->source, lookup, prog, errors);
  } catch (const std::exception&) {
    // Exceptions must not cross this C interface; they end in answer 7, without a call to the
    // error callback.
    return 7;
  }
  if (!compiled) {
    // Reports the errors in list order, with code and column as 0; the debugger relies on this to
    // show the first one.
    if (inst->errorCallback)
      for (const kit::CompileError& e : errors)
        inst->errorCallback(record->instance, e.message.c_str(), 0, static_cast<WORD>(e.line), 0);
    return ebERR_COMPILE;
  }
  std::vector<uint8_t> blocks[3];
  try {
    kit::WriteImage(prog, blocks);
  } catch (const std::exception&) {
    return 7;
  }
  void* out[3] = {};
  for (int k = 0; k < 3; ++k) {
    out[k] = kitapi_Block(blocks[k]);
    if (!out[k]) {
      // Gives back the blocks already made: if the third fails, the first two are freed.
      for (int j = 0; j < k; ++j) ebFreePtr(out[j]);
      return 7;
    }
  }
  for (int k = 0; k < 3; ++k) {
    record->image.blocks[k] = out[k];
    // The exact byte count, since the global block may be larger; an empty block has size 0
    // although one byte was allocated.
    record->image.sizes[k] = static_cast<DWORD>(blocks[k].size());
  }
  return 0;
}

LONG WINAPI ebCreateScript(ebHINSTANCE instance, const ebSCRIPTIMAGE* image, ebHSCRIPT* script) {
  // Cleared first, so that a failed call leaves 0 and not an old handle.
  if (script) *script = 0;
  if (!Find<kit::Instance>(instance, Kind::Instance)) return ebERR_BADHANDLE;
  auto prog = std::make_shared<kit::Program>();
  try {
    if (!kit::ReadImageRecord(image, *prog)) return ebERR_BADIMAGE;
  } catch (const std::exception&) {
    return ebERR_BADIMAGE;
  }
  auto s = std::make_shared<kit::Script>();
  // Kept as a number, not as a reference, so a script doesn't hold its instance alive after
  // ebTerm.
  s->instance = instance;
  s->program = prog;
  ebHSCRIPT h = kit::AddHandle(Kind::Script, s);
  if (script) *script = h;
  return 0;
}

void WINAPI ebDestroyScript(ebHSCRIPT script) {
  // Threads made from the script share its program, so they can still run after this.
  if (Find<kit::Script>(script, Kind::Script)) kit::RemoveHandle(script);
}

// Checks an image without making a script. The instance is not looked at, and the answers are the
// ebCHECK codes, not the ebERR ones.
LONG WINAPI ebCheckEntry(ebHINSTANCE, const ebSCRIPTIMAGE* image, const ebENTRY* entry) {
  kit::Program prog;
  try {
    if (!kit::ReadImageRecord(image, prog)) return ebCHECK_BADIMAGE;
  } catch (const std::exception&) {
    return ebCHECK_BADIMAGE;
  }
  return kit::CheckEntryOf(prog, entry, nullptr);
}

LONG WINAPI ebCreateThread(ebHSCRIPT script, const ebENTRY* entry, DWORD, ebHTHREAD* thread) {
  if (thread) *thread = 0;
  auto s = Find<kit::Script>(script, Kind::Script);
  if (!s) return ebERR_BADHANDLE;
  ebENTRY main{"main", 0, nullptr};
  // A null entry means "main" without arguments.
  if (!entry) entry = &main;
  size_t index = 0;
  // Must pass before the types are read below; it also finds the routine's index, which the thread
  // starts from.
  long check = kit::CheckEntryOf(*s->program, entry, &index);
  if (check == ebCHECK_NOENTRY) return ebERR_NOENTRY;
  if (check != ebCHECK_OK) return ebERR_BADENTRY;
  auto th = std::make_shared<kit::Thread>();
  th->instance = s->instance;
  th->program = s->program;
  th->entry = index;
  // Each argument takes 6 bytes with its type in the first two, low byte first; the second
  // argument's type is at bytes 6 and 7.
  for (WORD k = 0; k < entry->count; ++k)
    th->entryTypes.push_back(static_cast<uint16_t>(entry->types[6 * k] | entry->types[6 * k + 1] << 8));
  // One zeroed place per argument, which the caller fills through ebParm before the start.
  th->parms.assign(entry->count, 0);
  th->handle = kit::AddHandle(Kind::Thread, th);
  if (thread) *thread = th->handle;
  return 0;
}

void WINAPI ebDestroyThread(ebHTHREAD thread) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  // A running thread is left in place, so a callback can't remove the handle of the script that is
  // calling it; it has to be destroyed after ebStartThread returns.
  if (th && !th->running) kit::RemoveHandle(thread);
}

void* WINAPI ebParm(ebHTHREAD thread, WORD index) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  // Arguments count from 1, so index 1 is the first place; 0 and anything beyond the count answer
  // null.
  if (!th || index == 0 || index > th->parms.size()) return nullptr;
  return &th->parms[index - 1];
}

LONG WINAPI ebStartThread(ebHTHREAD thread) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  // A thread that is already running can't be started again from within one of its callbacks.
  if (!th || th->running) return ebERR_BADHANDLE;
  // Looked up anew, so a thread whose instance was ended by ebTerm no longer starts. The reference
  // held here keeps the instance alive during the run.
  auto inst = Find<kit::Instance>(th->instance, Kind::Instance);
  if (!inst) return ebERR_BADHANDLE;
  return kit::RunThread(*th, *inst);
}

ebHSTRING WINAPI ebCreateString(ebHTHREAD thread, const char* text) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  if (!th) return 0;
  // Null text makes an empty string, not a failure.
  return th->NewString(kitapi_Str(text));
}

char* WINAPI ebLockString(ebHTHREAD thread, ebHSTRING string) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  if (!th) return nullptr;
  kit::StringEntry* e = th->FindString(string);
  if (!e) return nullptr;
  // Counts locks so that ebReAllocBlk leaves the storage alone while a caller holds the address;
  // each lock needs its own unlock.
  ++e->locks;
  return e->text.data();
}

void WINAPI ebUnlockString(ebHTHREAD thread, ebHSTRING string) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  if (!th) return;
  kit::StringEntry* e = th->FindString(string);
  // Surplus unlocks are ignored, so the count can't fall below 0.
  if (e && e->locks > 0) --e->locks;
}

LONG WINAPI ebReAllocBlk(ebHTHREAD thread, ebHSTRING string) {
  auto th = Find<kit::Thread>(thread, Kind::Thread);
  if (!th) return ebERR_BADHANDLE;
  kit::StringEntry* e = th->FindString(string);
  if (!e) return 1;
  // Shrinking may move the text, so a locked string is left as it is; the answer is 0 all the
  // same.
  if (e->locks == 0) e->text.shrink_to_fit();
  return 0;
}

SHORT WINAPI ebGetInt(ebARGS args, WORD position) {
  if (!args || position >= args->slots.size()) return 0;
  // Keeps the low 16 bits of the stored number: 0x12345 reads as 0x2345.
  return static_cast<SHORT>(args->slots[position].i);
}
void WINAPI ebSetInt(ebARGS args, WORD position, SHORT value) {
  if (!args || position >= args->slots.size()) return;
  args->slots[position].i = value;
  // The setters store the value and its type together, so that the slot's type matches what was
  // written last.
  args->slots[position].t = ebTYPE_INTEGER;
}
LONG WINAPI ebGetLong(ebARGS args, WORD position) {
  if (!args || position >= args->slots.size()) return 0;
  return args->slots[position].i;
}
void WINAPI ebSetLong(ebARGS args, WORD position, LONG value) {
  if (!args || position >= args->slots.size()) return;
  args->slots[position].i = value;
  args->slots[position].t = ebTYPE_LONG;
}
ebHSTRING WINAPI ebGetString(ebARGS args, WORD position) {
  if (!args || position >= args->slots.size()) return 0;
  return args->slots[position].h;
}
void WINAPI ebSetString(ebARGS args, WORD position, ebHSTRING string) {
  if (!args || position >= args->slots.size()) return;
  kit::Slot& s = args->slots[position];
  // the handle the slot held before stays on the call's list and goes when the call ends
  s.h = string;
  s.t = ebTYPE_STRING;
}
void* WINAPI ebGetObject(ebARGS args, WORD position) {
  if (!args || position >= args->slots.size()) return nullptr;
  return args->slots[position].p;
}
void WINAPI ebSetObject(ebARGS args, WORD position, void* value) {
  if (!args || position >= args->slots.size()) return;
  args->slots[position].p = value;
  args->slots[position].t = ebTYPE_APPOBJECT;
}

LONG WINAPI ebGetStructInfoEx(ebHINSTANCE instance, const char* name, DWORD* size, DWORD* count) {
  auto inst = Find<kit::Instance>(instance, Kind::Instance);
  if (!inst || !name) return 0;
  const kit::ExtStruct* s = inst->MakeLookup().FindStruct(name);
  if (!s) return 0;
  // Both outputs may be null when the caller wants only one of them.
  if (size) *size = s->size;
  if (count) *count = static_cast<DWORD>(s->members.size());
  return 1;
}

// The caller's record is itself the cursor: the next member is found from the name and offset in
// it, so the caller must pass it back unchanged. Answers 0 when the members are used up or the
// structure is unknown.
static LONG kitapi_Member(ebHINSTANCE instance, const char* structName, ebSTRUCTMEMBER* member, bool next) {
  auto inst = Find<kit::Instance>(instance, Kind::Instance);
  if (!inst || !structName || !member) return 0;
  kit::Lookup l = inst->MakeLookup();
  const kit::ExtStruct* s = l.FindStruct(structName);
  if (!s) return 0;
  size_t k = 0;
  if (next) {
    // the member after the one the record names (by name and offset)
    while (k < s->members.size() &&
           !(s->members[k].offset == member->offset && s->members[k].name == std::string(member->name)))
      ++k;
    if (k >= s->members.size()) return 0;
    ++k;
  }
  // Ends the walk behind the last member, and at once for a structure without members.
  if (k >= s->members.size()) return 0;
  const kit::StructMember& m = s->members[k];
  // Cleared in full and filled with one byte less than its size, so the name is always terminated.
  std::memset(member->name, 0, sizeof(member->name));
  std::strncpy(member->name, m.name.c_str(), sizeof(member->name) - 1);
  member->type = m.type;
  member->offset = m.offset;
  member->size = m.size;
  return 1;
}

LONG WINAPI ebGetFirstMember(ebHINSTANCE instance, const char* structName, ebSTRUCTMEMBER* member) {
  return kitapi_Member(instance, structName, member, false);
}
LONG WINAPI ebGetNextMember(ebHINSTANCE instance, const char* structName, ebSTRUCTMEMBER* member) {
  return kitapi_Member(instance, structName, member, true);
}

}  // extern "C"

PF_DLL_ENTRY(kitapi_Entry)

PF_EXPORTS_BEGIN
PF_EXPORT(ebORD_Init, "ebInit", ebInit)
PF_EXPORT(ebORD_Term, "ebTerm", ebTerm)
PF_EXPORT(ebORD_Compile, "ebCompile", ebCompile)
PF_EXPORT(ebORD_RegisterExtensions, "ebRegisterExtensions", ebRegisterExtensions)
PF_EXPORT(ebORD_UnRegisterExtensions, "ebUnRegisterExtensions", ebUnRegisterExtensions)
PF_EXPORT(ebORD_StartThread, "ebStartThread", ebStartThread)
PF_EXPORT(ebORD_DestroyThread, "ebDestroyThread", ebDestroyThread)
PF_EXPORT(ebORD_CreateThread, "ebCreateThread", ebCreateThread)
PF_EXPORT(ebORD_CreateScript, "ebCreateScript", ebCreateScript)
PF_EXPORT(ebORD_SendMessage, "ebSendMessage", ebSendMessage)
PF_EXPORT(ebORD_DestroyScript, "ebDestroyScript", ebDestroyScript)
PF_EXPORT(ebORD_ProtoBegin, "ebProtoBegin", ebProtoBegin)
PF_EXPORT(ebORD_ProtoEnd, "ebProtoEnd", ebProtoEnd)
PF_EXPORT(ebORD_ProtoAddFunc, "ebProtoAddFunc", ebProtoAddFunc)
PF_EXPORT(ebORD_ProtoAddCmd, "ebProtoAddCmd", ebProtoAddCmd)
PF_EXPORT(ebORD_ProtoAddStruct, "ebProtoAddStruct", ebProtoAddStruct)
PF_EXPORT(ebORD_ProtoAddStructMember, "ebProtoAddStructMember", ebProtoAddStructMember)
PF_EXPORT(ebORD_ProtoAddObj, "ebProtoAddObj", ebProtoAddObj)
PF_EXPORT(ebORD_ProtoAddObjCmd, "ebProtoAddObjCmd", ebProtoAddObjCmd)
PF_EXPORT(ebORD_ProtoAddObjFunc, "ebProtoAddObjFunc", ebProtoAddObjFunc)
PF_EXPORT(ebORD_ProtoAddObjProp, "ebProtoAddObjProp", ebProtoAddObjProp)
PF_EXPORT(ebORD_ProtoAddFuncV, "ebProtoAddFuncV", ebProtoAddFuncV)
PF_EXPORT(ebORD_ProtoAddCmdV, "ebProtoAddCmdV", ebProtoAddCmdV)
PF_EXPORT(ebORD_ProtoAddEntryCmdV, "ebProtoAddEntryCmdV", ebProtoAddEntryCmdV)
PF_EXPORT(ebORD_ProtoAddConstV, "ebProtoAddConstV", ebProtoAddConstV)
PF_EXPORT(ebORD_ProtoAddObjCmdV, "ebProtoAddObjCmdV", ebProtoAddObjCmdV)
PF_EXPORT(ebORD_ProtoAddObjFuncV, "ebProtoAddObjFuncV", ebProtoAddObjFuncV)
PF_EXPORT(ebORD_CreateString, "ebCreateString", ebCreateString)
PF_EXPORT(ebORD_LockString, "ebLockString", ebLockString)
PF_EXPORT(ebORD_UnlockString, "ebUnlockString", ebUnlockString)
PF_EXPORT(ebORD_ReAllocBlk, "ebReAllocBlk", ebReAllocBlk)
PF_EXPORT(ebORD_CheckEntry, "ebCheckEntry", ebCheckEntry)
PF_EXPORT(ebORD_GetFirstMember, "ebGetFirstMember", ebGetFirstMember)
PF_EXPORT(ebORD_GetNextMember, "ebGetNextMember", ebGetNextMember)
PF_EXPORT(ebORD_Parm, "ebParm", ebParm)
PF_EXPORT(ebORD_FreePtr, "ebFreePtr", ebFreePtr)
PF_EXPORT(ebORD_GetStructInfoEx, "ebGetStructInfoEx", ebGetStructInfoEx)
PF_EXPORT(ebORD_GetInt, "ebGetInt", ebGetInt)
PF_EXPORT(ebORD_SetInt, "ebSetInt", ebSetInt)
PF_EXPORT(ebORD_GetLong, "ebGetLong", ebGetLong)
PF_EXPORT(ebORD_SetLong, "ebSetLong", ebSetLong)
PF_EXPORT(ebORD_GetString, "ebGetString", ebGetString)
PF_EXPORT(ebORD_SetString, "ebSetString", ebSetString)
PF_EXPORT(ebORD_GetObject, "ebGetObject", ebGetObject)
PF_EXPORT(ebORD_SetObject, "ebSetObject", ebSetObject)
PF_EXPORTS_END
