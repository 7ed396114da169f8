// The macro prototype table: the verbs offered to macros as commands and functions (see
// prototbl.h).
#include "prototbl.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbgutil.h"
#include "ebwargs.h"
#include "ebwinit.h"
#include "pf/module.h"
#include "resblock.h"
#include "verbexec.h"
#include "yield.h"

namespace prototbl_local {

constexpr char kVerbExecModule[] = "verbexec";
constexpr char kProtoModule[] = "prototbl";

// Turns each signature letter into one kit type code, in order, so "isl" gives long, string, long.
// A null or empty string gives an empty list. An unknown letter still adds a 0 after the
// assertion, which keeps the number of types equal to the number of letters.
std::vector<DWORD> KitTypes(const char* letters) {
  std::vector<DWORD> types;
  for (const char* p = letters; p && *p; ++p) {
    switch (*p) {
      case 'i':
      case 'l': types.push_back(ebTYPE_LONG); break;
      case 's': types.push_back(ebTYPE_STRING); break;
      default:
        AssertionFailed("Unknown Command Argument Type", kVerbExecModule, 1210);
        types.push_back(0);
        break;
    }
  }
  return types;
}

// The bytes of one of the library's RCDATA resources.
std::vector<uint8_t> Resource(uint32_t id) {
  // The data is copied out, so the vector stays valid after the block goes out of scope. A lock
  // that yields null gives an empty vector.
  cResBlock block(id, pf::ThisModule());
  const auto* data = static_cast<const uint8_t*>(block.Lock());
  return data ? std::vector<uint8_t>(data, data + block.GetSize()) : std::vector<uint8_t>();
}

}  // namespace prototbl_local

cMacroProtoTable::~cMacroProtoTable() {
  // A table never registered is discarded.
  if (m_table) {
    // Ending the table hands back a block that nobody registers here, so it only has to be freed.
    // Register zeroes m_table once it has ended the table, which keeps this from ending it twice.
    void* block = nullptr;
    if (KitCall<BOOL>(kKitProtoEnd, m_table, &block, static_cast<DWORD>(0))) KitCallVoid(kKitFreePtr, block);
  }
}

// Creates the table on first use and reuses it afterwards. The Add methods call this before
// checking their arguments, so even a rejected entry leaves a table open.
bool cMacroProtoTable::Table() {
  if (!m_table) m_table = KitCall<ebHPROTO>(kKitProtoBegin);
  return m_table != 0;
}

bool cMacroProtoTable::AddCommand(uint16_t verbId, const char* name, const char* signature) {
  if (!Table()) AssertionFailed("Unable to create Macro Prototype table", prototbl_local::kVerbExecModule, 1240);
  if (!name) return false;
  // Verbs the executor withholds never enter the table, so macros are not offered them.
  if (m_executor && m_executor->IsVerbWithheld(verbId)) return false;
  std::vector<DWORD> types = prototbl_local::KitTypes(signature);
  auto n = static_cast<WORD>(types.size());
  // The verb id is offset by kVerbCommandBase; ScriptVerbCallback subtracts the same base to get
  // it back, so the two must change together.
  KitCall<BOOL>(kKitProtoAddCmdV, m_table, static_cast<DWORD>(0), name, static_cast<WORD>(kVerbCommandBase + verbId), n,
                n, static_cast<const DWORD*>(types.empty() ? nullptr : types.data()));
  return true;
}

// The first signature letter is the result type and the rest are the parameters: "sil" declares a
// string result with two long parameters. An empty signature is refused because it names no
// result.
bool cMacroProtoTable::AddFunction(uint16_t verbId, const char* name, const char* signature) {
  Table();
  if (!name || !signature || !*signature) return false;
  if (m_executor && m_executor->IsVerbWithheld(verbId)) return false;
  std::vector<DWORD> result = prototbl_local::KitTypes(std::string(1, signature[0]).c_str());
  std::vector<DWORD> types = prototbl_local::KitTypes(signature + 1);
  auto n = static_cast<WORD>(types.size());
  KitCall<BOOL>(kKitProtoAddFuncV, m_table, static_cast<DWORD>(0), name, static_cast<WORD>(kVerbCommandBase + verbId),
                result[0], static_cast<const char*>(nullptr), n, n,
                static_cast<const DWORD*>(types.empty() ? nullptr : types.data()));
  return true;
}

bool cMacroProtoTable::AddIntConstant(const char* name, uint16_t value) {
  Table();
  if (!name) return false;
  // The value is unsigned before it is widened, so 0xFFFF is passed as 65535 and not as -1.
  KitCall<BOOL>(kKitProtoAddConstV, m_table, name, static_cast<WORD>(ebTYPE_INTEGER), static_cast<const char*>(nullptr),
                static_cast<LONG>(value));
  return true;
}

// Unlike a verb, an entry point carries no id and no result type, and the executor is not asked
// whether it is withheld.
bool cMacroProtoTable::AddEntryPoint(const char* name, const char* signature) {
  Table();
  if (!name) return false;
  std::vector<DWORD> types = prototbl_local::KitTypes(signature);
  auto n = static_cast<WORD>(types.size());
  KitCall<BOOL>(kKitProtoAddEntryCmdV, m_table, name, n, n,
                static_cast<const DWORD*>(types.empty() ? nullptr : types.data()));
  return true;
}

bool cMacroProtoTable::Register() {
  if (!m_table) return false;
  void* block = nullptr;
  // On failure m_table stays set, leaving the destructor to try ending the table again.
  if (!KitCall<BOOL>(kKitProtoEnd, m_table, &block, static_cast<DWORD>(0))) return false;
  m_table = 0;
  cScriptKitHolder* kit = TheScriptKit();
  LONG r = kit ? KitCall<LONG>(kKitRegisterExtensions, kit->GetInstance(), kVerbExtensionSet,
                               static_cast<const void*>(block), &ScriptVerbCallback)
               : -1;
  // The block is freed whether or not registration worked. A missing kit leaves r at -1, so it
  // reports failure too.
  KitCallVoid(kKitFreePtr, block);
  return r == 0;
}

// Reads packed records until an empty name or the end of the data: a zero-terminated name, a
// 16-bit kind, low byte first, then the value. For a nonzero kind the value is 16 bits, so the
// bytes 41 00 01 00 05 00 define A as 5 and move the offset to 2, 4 and 6.
void cMacroProtoTable::AddConstants(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (data && at < size && data[at]) {
    const char* name = reinterpret_cast<const char*>(data + at);
    at += strnlen(name, size - at) + 1;
    // A name without a terminator pushes the offset past the size, so this check also stops the
    // walk there.
    if (at + 2 > size) break;
    uint16_t kind = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    if (kind) {
      if (at + 2 > size) break;
      AddIntConstant(name, static_cast<uint16_t>(data[at] | data[at + 1] << 8));
      at += 2;
    } else {
      AssertionFailed("String constants not implemented yet", prototbl_local::kProtoModule, 60);
      at += strnlen(reinterpret_cast<const char*>(data + at), size - at) + 1;
    }
  }
}

// Records are pairs of zero-terminated strings, name then signature, ended by an empty name. An
// empty signature is valid and means no parameters.
void cMacroProtoTable::AddEntryPoints(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (data && at < size && data[at]) {
    const char* name = reinterpret_cast<const char*>(data + at);
    at += strnlen(name, size - at) + 1;
    if (at >= size) break;
    const char* sig = reinterpret_cast<const char*>(data + at);
    at += strnlen(sig, size - at) + 1;
    AddEntryPoint(name, sig);
  }
}

bool RegisterVerbPrototypes(cVerbExecutor* executor) {
  if (!executor) return false;
  // The table is local, so whatever Register leaves open is ended when this function returns. The
  // resource buffers also live until then, keeping the name pointers passed to the kit valid
  // through registration.
  cMacroProtoTable table(executor);
  std::vector<uint8_t> constants = prototbl_local::Resource(101);
  table.AddConstants(constants.data(), constants.size());
  std::vector<uint8_t> entries = prototbl_local::Resource(102);
  table.AddEntryPoints(entries.data(), entries.size());
  for (cVerbSet* set : executor->Providers())
    set->Enumerate([&](uint16_t verbId, const cStr& name, const char* signature, int returnsValue) {
      table.AddVerbPrototype(verbId, name, signature, returnsValue);
    });
  bool ok = table.Register();
  if (!ok) AssertionFailed("Macro prototypes not registered", prototbl_local::kVerbExecModule, 1300);
  return ok;
}

const char* EntryPointSignature(const char* name) {
  // Loaded on the first call and kept, because the returned signature points into this buffer. It
  // is the same resource that RegisterVerbPrototypes declares entry points from.
  static std::vector<uint8_t> entries = prototbl_local::Resource(102);
  if (!name) return nullptr;
  size_t at = 0;
  while (at < entries.size() && entries[at]) {
    const char* entry = reinterpret_cast<const char*>(entries.data() + at);
    at += strnlen(entry, entries.size() - at) + 1;
    if (at >= entries.size()) break;
    const char* sig = reinterpret_cast<const char*>(entries.data() + at);
    at += strnlen(sig, entries.size() - at) + 1;
    // The offset has already moved past both strings, so a mismatch continues at the next record.
    // The first matching name wins, and case matters.
    if (strcmp(entry, name) == 0) return sig;
  }
  return nullptr;
}

void WINAPI ScriptVerbCallback(ebHTHREAD thread, WORD id, DWORD count, ebARGS args) {
  // The thread is asked for its own executor first; the global one is only a fallback.
  auto* executor = reinterpret_cast<cVerbExecutor*>(
      KitCall<LONG_PTR>(kKitSendMessage, static_cast<ebHANDLE>(thread), static_cast<UINT>(ebMSG_GETPOINTER),
                        static_cast<WPARAM>(0), static_cast<LPARAM>(0)));
  if (!executor) executor = TheVerbExecutor();
  // The user interface stays alive between the verbs of a long macro.
  g_yield.Pump();
  if (!executor) return;
  auto verbId = static_cast<uint16_t>(id - kVerbCommandBase);
  int32_t returnsValue = 0;
  const char* signature = executor->GetVerbSignature(verbId, &returnsValue);
  // A verb without a signature runs with no argument cursor, so its handler receives null.
  if (!signature) {
    executor->ExecuteVerb(verbId, nullptr);
    return;
  }
  cArgs cursor(new cScriptArgList(thread, args, static_cast<int>(count), returnsValue == 0));
  executor->ExecuteVerb(verbId, &cursor);
}

void WINAPI ScriptErrorCallback(ebHANDLE, const char* message, WORD, WORD line, WORD) {
  char text[600];
  // A null message becomes empty text, and a long one is cut to fit the buffer.
  snprintf(text, sizeof text, "%s Line %d", message ? message : "", line);
  MessageBoxA(nullptr, text, "", MB_OK | MB_ICONEXCLAMATION);
}
