#include "ebwargs.h"

#include "dbgutil.h"
#include "ebwinit.h"

namespace ebwargs_local {

constexpr char kEbwArgsModule[] = "ebwargs";

}  // namespace ebwargs_local

cScriptArgList::cScriptArgList(ebHTHREAD thread, ebARGS args, int count, bool noResult)
    : m_args(args), m_count(count), m_thread(thread), m_offset(noResult ? 1 : 0) {}

void cScriptArgList::NoteRead(int index, uint32_t kind) {
  if (kind == kArgString && InRange(index)) {
    ebHSTRING s = KitCall<ebHSTRING>(kKitGetString, m_args, Position(index));
    if (s) KitCallVoid(kKitUnlockString, m_thread, s);
  } else if (kind == kArgFileSpec) {
    AssertionFailed("Invalid argument type", ebwargs_local::kEbwArgsModule, 60);
  }
}

int cScriptArgList::GetAt(int index, sArgValue& value) const {
  if (!InRange(index)) {
    // Beyond the call's parameters: zero in the width of the type.
    static const char kEmpty[] = "";
    switch (value.kind) {
      case kArgString: value.payload = reinterpret_cast<uintptr_t>(kEmpty); break;
      case kArgObject:
        m_cells.push_back(std::make_unique<uintptr_t>(0));
        value.payload = reinterpret_cast<uintptr_t>(m_cells.back().get());
        break;
      case kArgFileSpec: return 0;
      default: value.payload = 0; break;
    }
    return 1;
  }
  WORD at = Position(index);
  switch (value.kind) {
    case kArgByte:
      value.payload = static_cast<uint8_t>(KitCall<SHORT>(kKitGetInt, m_args, at));
      return 1;
    case kArgWord:
      value.payload = static_cast<uint16_t>(KitCall<SHORT>(kKitGetInt, m_args, at));
      return 1;
    case kArgInt:
    case kArgUnsigned:
      value.payload = static_cast<uint32_t>(KitCall<LONG>(kKitGetLong, m_args, at));
      return 1;
    case kArgString: {
      static const char kEmpty[] = "";
      ebHSTRING s = KitCall<ebHSTRING>(kKitGetString, m_args, at);
      char* text = s ? KitCall<char*>(kKitLockString, m_thread, s) : nullptr;
      value.payload = reinterpret_cast<uintptr_t>(text ? text : kEmpty);
      return 1;
    }
    case kArgObject:
      m_cells.push_back(std::make_unique<uintptr_t>(reinterpret_cast<uintptr_t>(KitCall<void*>(kKitGetObject2, m_args, at))));
      value.payload = reinterpret_cast<uintptr_t>(m_cells.back().get());
      return 1;
    case kArgRaw:
      // Structures need the macro manager's structure definitions: until they exist a structure
      // reads as the kit's own data.
      value.payload = reinterpret_cast<uintptr_t>(KitCall<void*>(kKitGetObject, m_args, at));
      return 1;
    default:
      return 0;
  }
}

int cScriptArgList::SetAt(int index, const sArgValue& value) {
  if (index >= GetCount()) AssertionFailed("Argument index out of range", ebwargs_local::kEbwArgsModule, 120);
  if (!InRange(index)) return 1;
  WORD at = Position(index);
  switch (value.kind) {
    case kArgByte:
      KitCallVoid(kKitSetInt, m_args, at, static_cast<SHORT>(static_cast<int8_t>(value.payload)));
      return 1;
    case kArgWord:
      KitCallVoid(kKitSetInt, m_args, at, static_cast<SHORT>(value.payload));
      return 1;
    case kArgInt:
    case kArgUnsigned:
      KitCallVoid(kKitSetLong, m_args, at, static_cast<LONG>(value.payload));
      return 1;
    case kArgString: {
      const char* text = reinterpret_cast<const char*>(value.payload);
      ebHSTRING s = KitCall<ebHSTRING>(kKitCreateString, m_thread, text ? text : "");
      KitCallVoid(kKitSetString, m_args, at, s);
      return 1;
    }
    case kArgObject:
      KitCallVoid(kKitSetObject, m_args, at, reinterpret_cast<void*>(*reinterpret_cast<const uintptr_t*>(value.payload)));
      return 1;
    default:
      AssertionFailed("Unknown argument type", ebwargs_local::kEbwArgsModule, 140);
      return 0;
  }
}

void cScriptArgList::Clear() { AssertionFailed("Can't change the size", ebwargs_local::kEbwArgsModule, 150); }
