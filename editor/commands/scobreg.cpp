// The macro manager's script objects and structures as kit prototypes: each object definition
// becomes an object type with its members, each structure of a structure resource a structure
// type with its named fields, all in the extension set "PilvoPrivateScobExtensions".
#include <cstring>

#include <vector>

#include "args.h"
#include "browapp.h"
#include "dbgutil.h"
#include "ebwargs.h"
#include "ebwinit.h"
#include "macroman.h"
#include "prototbl.h"
#include "resblock.h"
#include "resitems.h"
#include "unknown.h"
#include "yield.h"

namespace scobreg_local {

// Makes script objects and structures known to the kit, and carries out the calls the kit then
// makes on the objects. Prototypes are gathered in a cScobBuilder block, which is registered as a
// whole. With the kit running, a resource is registered at once; before that, object definitions
// wait in m_objects for RegisterObjectExtensions and structure resources wait in m_pendingStructs
// for FlushStructResources. Later the kit calls ScriptObjectCallback, which finds the definition
// or member by the same ids that AddObject handed out and passes member calls on to the native
// object.
constexpr char kMacManModule[] = "macman";
constexpr char kScobExtensionSet[] = "PilvoPrivateScobExtensions";

// A holder alone is not enough: the kit must have been started and report status 0, otherwise
// registrations are put off.
bool KitRunning() {
  cScriptKitHolder* kit = TheScriptKit();
  return kit && kit->IsStarted() && kit->GetStatus() == 0;
}

// One prototype block being built; a block never registered is discarded.
class cScobBuilder {
 public:
  cScobBuilder() : m_table(KitCall<ebHPROTO>(kKitProtoBegin)) {}
  // Ending the block is how its memory is obtained, so that it can be freed. After Register
  // m_table is 0 and nothing is left to do here.
  ~cScobBuilder() {
    void* block = nullptr;
    if (m_table && KitCall<BOOL>(kKitProtoEnd, m_table, &block, static_cast<DWORD>(0)) && block)
      KitCallVoid(kKitFreePtr, block);
  }
  cScobBuilder(const cScobBuilder&) = delete;
  cScobBuilder& operator=(const cScobBuilder&) = delete;

  ebHPROTO Table() const { return m_table; }
  void AddObject(const cScriptObjectDef& def);
  // Ends the block and registers it; false when no block came out or the kit refused it.
  BOOL Register(ebEXTCALLBACK callback);

 private:
  ebHPROTO m_table;
};

// Chooses one of four kit calls for each member, by whether its signature has a result and whether
// it has parameters. A signature that cannot be parsed costs only that member; the others are
// still added.
void cScobBuilder::AddObject(const cScriptObjectDef& def) {
  if (!m_table || def.name.empty()) return;
  KitCall<BOOL>(kKitProtoAddObj, m_table, def.name.c_str(), static_cast<WORD>(def.objectId), "");
  for (const auto& [id, member] : def.members) {
    cKitSignature signature(member.signature.c_str());
    tKitParamList parts;
    if (!signature.ParseAll(&parts)) {
      AssertionFailed("Bad script object member signature", kMacManModule, 1460);
      continue;
    }
    const auto n = static_cast<WORD>(parts.size());
    // The place of the first optional part; without a separator every part is required.
    WORD required = std::strchr(member.signature.c_str(), ',') ? static_cast<WORD>(signature.SeparatorIndex()) : n;
    const DWORD flags = ebPROTO_MEMBER;
    const char* name = member.name.c_str();
    const auto memberId = static_cast<WORD>(id);
    sKitTypeArray types;
    if (n == 0) {
      KitCall<BOOL>(kKitProtoAddObjCmd, m_table, flags, name, memberId);
    } else if (!parts[0]->isReturn) {
      // Without a result every part is a parameter, so n and required go to the kit unchanged.
      signature.TypeArray(&parts, &types);
      KitCall<BOOL>(kKitProtoAddObjCmdV, m_table, flags, name, memberId, required, n,
                    static_cast<const BYTE*>(types.bytes.data()));
    } else {
      // The result is the first part. Its type name is passed only for application objects and
      // structures; other results are described by the type code alone.
      const sKitParam& result = *parts[0];
      uint32_t low = result.type & 0xF;
      const char* resultName =
          (low == kKitTypeAppObject || low == kKitTypeStruct) ? result.name.c_str() : static_cast<const char*>(nullptr);
      if (n == 1) {
        KitCall<BOOL>(kKitProtoAddObjFunc, m_table, flags, name, memberId, static_cast<DWORD>(result.type), resultName);
      } else {
        // The counts leave out the result: a result and two required parameters give n = 3 and
        // required = 3, passed as 2 and 2. The test for 0 keeps required - 1 from wrapping round
        // to 65535.
        signature.TypeArray(&parts, &types);
        KitCall<BOOL>(kKitProtoAddObjFuncV, m_table, flags, name, memberId, static_cast<DWORD>(result.type),
                      resultName, static_cast<WORD>(required ? required - 1 : 0), static_cast<WORD>(n - 1),
                      static_cast<const BYTE*>(types.bytes.data()));
      }
    }
  }
}

BOOL cScobBuilder::Register(ebEXTCALLBACK callback) {
  if (!m_table) return FALSE;
  void* block = nullptr;
  BOOL ended = KitCall<BOOL>(kKitProtoEnd, m_table, &block, static_cast<DWORD>(0));
  // Cleared before the result is looked at, so the destructor cannot end the same table a second
  // time, even when ending it failed.
  m_table = 0;
  if (!ended || !block) return FALSE;
  cScriptKitHolder* kit = TheScriptKit();
  LONG r = kit ? KitCall<LONG>(kKitRegisterExtensions, kit->GetInstance(), kScobExtensionSet,
                               static_cast<const void*>(block), callback)
               : -1;
  // The block is freed here whether the kit accepted it or not; -1 stands for a missing kit and
  // counts as a refusal.
  KitCallVoid(kKitFreePtr, block);
  return r == 0;
}

ebEXTCALLBACK ObjectCallback() {
  cScriptKitHolder* kit = TheScriptKit();
  return kit ? kit->GetObjectDispatcher() : nullptr;
}

}  // namespace scobreg_local

// Reads the definitions into m_objects and, if the kit is running, registers those that received a
// factory as one block. The running state is taken once, so the callback and the code after it
// agree.
BOOL cMacroManager::RegisterObjectResource(HMODULE module, uint32_t resourceId, const sScriptFactory* factories) {
  if (!factories) return FALSE;
  std::unique_ptr<scobreg_local::cScobBuilder> builder;
  bool running = scobreg_local::KitRunning();
  auto bound = [&](cScriptObjectDef* def) {
    if (!running) return;
    if (!builder) builder = std::make_unique<scobreg_local::cScobBuilder>();
    builder->AddObject(*def);
  };
  if (!m_objects.RegisterObjectResource(module, resourceId, factories, bound)) return FALSE;
  // TRUE here means only that the definitions were read; the kit learns of them through
  // RegisterObjectExtensions.
  if (!running) return TRUE;
  // When no definition was bound, an empty block is still registered, and its result is the
  // answer.
  if (!builder) builder = std::make_unique<scobreg_local::cScobBuilder>();
  return builder->Register(scobreg_local::ObjectCallback());
}

// Registers every definition read so far in one block, with or without a factory. Nameless parent
// declarations have object id 0 and are left out.
BOOL cMacroManager::RegisterObjectExtensions() {
  scobreg_local::cScobBuilder builder;
  for (const auto& def : m_objects.Definitions())
    if (def->objectId) builder.AddObject(*def);
  return builder.Register(scobreg_local::ObjectCallback());
}

// Before the kit runs, the resource is only noted and not looked at, so TRUE does not say that it
// can be read.
BOOL cMacroManager::RegisterStructResource(HMODULE module, uint32_t resourceId) {
  if (!scobreg_local::KitRunning()) {
    m_pendingStructs.emplace_back(module, resourceId);
    return TRUE;
  }
  return RegisterStructsNow(module, resourceId);
}

BOOL cMacroManager::FlushStructResources() {
  // The resource queued last is registered first. RegisterStructsNow never queues, so the list
  // shrinks with each round; its results are not passed on.
  while (!m_pendingStructs.empty()) {
    auto [module, resourceId] = m_pendingStructs.back();
    m_pendingStructs.pop_back();
    RegisterStructsNow(module, resourceId);
  }
  return TRUE;
}

BOOL cMacroManager::RegisterStructsNow(HMODULE module, uint32_t resourceId) {
  if (!module || !resourceId) return FALSE;
  cResBlock resource(resourceId, module);
  const auto* data = static_cast<const uint8_t*>(resource.Lock());
  if (!data) return FALSE;
  cResourceItemReader in{data, resource.GetSize()};
  scobreg_local::cScobBuilder builder;
  // A faulty field ends the reading; what was read before it is still registered.
  bool reading = true;
  while (reading && !in.AtMark()) {
    std::string name;
    int16_t packing = 0;
    if (!in.Text(&name) || name.empty() || !in.Word(&packing)) break;
    // Any other packing is replaced by 2, for example 3 or 0.
    if (packing != 1 && packing != 2 && packing != 4 && packing != 8) packing = 2;
    cScriptStructDef* def = m_structs.CreateStructDef(name.c_str(), static_cast<uint32_t>(packing));
    if (!def) break;
    KitCall<BOOL>(kKitProtoAddStruct, builder.Table(), name.c_str());
    while (!in.AtMark()) {
      std::string field, type;
      // The field goes into the manager's own structure definition first and is described to the
      // kit afterwards.
      if (!in.Text(&field) || !in.Text(&type) || type.empty() || !def->AddMember(field.c_str(), type.c_str())) {
        reading = false;
        break;
      }
      cKitSignature signature(type.c_str());
      int next = 0;
      std::unique_ptr<sKitParam> entry = signature.ParseParam(0, &next);
      // The by-reference bit is removed before the code is checked. Objects, nested structures,
      // results and a code of 0 are not accepted as fields and end the reading.
      uint32_t code = entry ? entry->type & ~kKitByReference : 0;
      uint32_t low = code & 0xF;
      if (!entry || !code || low == kKitTypeAppObject || low == kKitTypeStruct || entry->isReturn) {
        reading = false;
        break;
      }
      // A nameless field is in the manager's definition but is not shown to the kit.
      if (!field.empty())
        KitCall<BOOL>(kKitProtoAddStructMember, builder.Table(), field.c_str(), static_cast<WORD>(code), type.c_str());
    }
    if (reading) in.at += 2;  // past the end of the fields
  }
  // Structures have no members to call, so no callback is given.
  return builder.Register(static_cast<ebEXTCALLBACK>(nullptr));
}

void WINAPI ScriptObjectCallback(ebHTHREAD thread, WORD id, DWORD count, ebARGS args) {
  cMacroManager* manager = TheMacroManager();
  g_yield.Pump();
  if (!manager) return;
  cScriptObjectTable& table = manager->GetObjectTable();
  // Object ids are tried first. For them count is an operation and not a number of arguments, and
  // the call ends within this block.
  if (cScriptObjectDef* def = table.FindDefById(id)) {
    switch (count) {
      case 0: {
        // The factory is told the type and its parent type.
        void* native = def->factory ? def->factory(def->typeId | static_cast<uint32_t>(def->parentTypeId) << 16) : nullptr;
        // The factory must return its iUnknown face as the void pointer, since the cast back
        // cannot adjust it. For type 900 with parent 666 it is given 0x029A0384. Without a native
        // object the kit receives null.
        auto* ref = native ? new sScriptObjectRef(def, static_cast<iUnknown*>(native)) : nullptr;
        KitCallVoid(kKitSetObject, args, static_cast<WORD>(0), static_cast<void*>(ref));
        break;
      }
      case 1:
        if (auto* ref = static_cast<sScriptObjectRef*>(KitCall<void*>(kKitGetObject, args, static_cast<WORD>(1))))
          ref->AddRef();
        break;
      case 2:
        // At count 0 the holder itself is deleted, so the kit's pointer to it is dead from then
        // on.
        if (auto* ref = static_cast<sScriptObjectRef*>(KitCall<void*>(kKitGetObject, args, static_cast<WORD>(1))))
          if (ref->instance && ref->Release() == 0) delete ref;
        break;
      default:
        AssertionFailed("Unknown script object operation", scobreg_local::kMacManModule, 1500);
        break;
    }
    return;
  }
  auto* ref = static_cast<sScriptObjectRef*>(KitCall<void*>(kKitGetObject, args, static_cast<WORD>(1)));
  if (!ref) {
    const char* text = "Invalid Script Object";
    if (cBrowserApp* app = TheBrowserApp())
      app->DoMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0);
    else
      MessageBoxA(nullptr, text, "", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Only the owner's own members are searched, not those of its ancestors.
  const char* signature = ref->owner ? ref->owner->GetMemberSignature(id) : nullptr;
  if (!signature) {
    AssertionFailed("Script object member without signature", scobreg_local::kMacManModule, 1520);
    return;
  }
  if (signature[0] == '/' && !signature[1])
    AssertionFailed("Script object function without result type", scobreg_local::kMacManModule, 1525);
  // The string arguments stay locked for the call; they are given back afterwards.
  std::vector<ebHSTRING> strings;
  cKitSignature kit(signature);
  tKitParamList parts;
  if (kit.ParseAll(&parts)) {
    // Argument 1 is the object, so parameters start at 2. The result takes no position: after a
    // result, a string and an integer are at 2 and 3.
    WORD position = 2;
    for (const auto& part : parts) {
      if (part->isReturn) continue;
      if ((part->type & 0xF) == kKitTypeString)
        if (ebHSTRING s = KitCall<ebHSTRING>(kKitGetString, args, position)) strings.push_back(s);
      ++position;
    }
  }
  // The limit counts positions 0 and 1 as well: 3 arguments give 5.
  cArgs cursor(new cScriptArgList(thread, args, static_cast<int>(count) + 2, false, signature));
  int slot = table.GetMemberSlot(ref->owner, id);
  // A slot of -1 or a forgotten native object skips the call, but the strings are still unlocked
  // below.
  if (slot >= 0 && ref->instance) cursor.CallMethod(ref->instance, slot, signature, 2);
  for (ebHSTRING s : strings) KitCallVoid(kKitUnlockString, thread, s);
}
