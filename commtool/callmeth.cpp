// Dynamic method calls: the list's values are converted as the signature says and the method is
// called through an adapter made for the shape of its arguments (each a 32-bit value or an
// address) and of its result (none, a 32-bit value or an address).
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "apphost.h"
#include "args.h"
#include "argsig.h"
#include "dbgutil.h"
#include "scriptreg.h"

namespace {

// Calls a native function whose parameters are known only at run time, from a signature text.
// Invoke walks the parsed signature, turns list values into machine words and notes in a bit mask
// which of them are addresses. The word count, the mask and the result kind then select an adapter
// that casts the function to the matching pointer type and calls it. Afterwards the result is
// stored at list position 0 and by-reference parameters are written back to their own positions.
// The parsed list holds the storage pointers those parameters use, so it must live until the
// write-back is done.
const size_t kMaxWords = 7;  // the object and six parameters

using Adapter = uintptr_t (*)(void* fn, const uintptr_t* words);

template <unsigned Mask, size_t I>
using WordType = std::conditional_t<((Mask >> I) & 1u) != 0, void*, uint32_t>;

template <unsigned Mask, size_t I>
WordType<Mask, I> Word(uintptr_t w) {
  // The choice must be made at compile time: the return type differs between the branches, and the
  // one not taken would not compile.
  if constexpr (((Mask >> I) & 1u) != 0)
    return reinterpret_cast<void*>(w);
  else
    return static_cast<uint32_t>(w);
}

// The index pack expands the parameter types and the arguments together, so F gets exactly as many
// parameters as there are words. The cast checks nothing: the signature text must agree with the
// real function.
template <class R, unsigned Mask, size_t... I>
uintptr_t CallShape(void* fn, const uintptr_t* w, std::index_sequence<I...>) {
  using F = R (*)(WordType<Mask, I>...);
  F f = reinterpret_cast<F>(fn);
  if constexpr (std::is_void_v<R>) {
    f(Word<Mask, I>(w[I])...);
    return 0;
  } else if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<uintptr_t>(f(Word<Mask, I>(w[I])...));
  } else {
    // A 32-bit result is widened with zeros, so -1 comes back as 0xFFFFFFFF and the caller narrows
    // it again.
    return static_cast<uintptr_t>(f(Word<Mask, I>(w[I])...));
  }
}

template <class R, size_t N, unsigned Mask>
uintptr_t AdapterFor(void* fn, const uintptr_t* w) {
  return CallShape<R, Mask>(fn, w, std::make_index_sequence<N>{});
}

// Entries stand in mask order, so the mask itself is the index: for N = 2 the entries 0 to 3 cover
// value/value, address/value, value/address and address/address.
template <class R, size_t N, size_t... M>
constexpr std::array<Adapter, sizeof...(M)> Table(std::index_sequence<M...>) {
  return {&AdapterFor<R, N, static_cast<unsigned>(M)>...};
}

// The mask must be below 2 to the power N. Words::Push keeps this true, since it sets a bit only
// for a word it also counts.
template <class R, size_t N>
Adapter Pick(unsigned mask) {
  static constexpr auto table = Table<R, N>(std::make_index_sequence<(size_t{1} << N)>{});
  return table[mask];
}

// Turns the run-time count into a template argument. Counts 0 to 7 give 1 + 2 + 4 + ... + 128 =
// 255 adapters for one result type, so raising the limit by one about doubles the generated code.
template <class R>
Adapter PickFor(size_t n, unsigned mask) {
  switch (n) {
    case 0: return Pick<R, 0>(mask);
    case 1: return Pick<R, 1>(mask);
    case 2: return Pick<R, 2>(mask);
    case 3: return Pick<R, 3>(mask);
    case 4: return Pick<R, 4>(mask);
    case 5: return Pick<R, 5>(mask);
    case 6: return Pick<R, 6>(mask);
    case 7: return Pick<R, 7>(mask);
    default: return nullptr;
  }
}

enum class Result { kNone, kValue, kAddress };

// Arguments in call order, where bit i of mask describes w[i]. Pushing an object address and then
// the value 7 gives n = 2 and mask = 1. A push beyond the limit changes nothing and answers false,
// which makes Invoke give up before the call.
struct Words {
  uintptr_t w[kMaxWords];
  unsigned mask = 0;
  size_t n = 0;
  bool Push(uintptr_t v, bool address) {
    if (n >= kMaxWords) return false;
    if (address) mask |= 1u << n;
    w[n++] = v;
    return true;
  }
};

uintptr_t Call(void* method, const Words& words, Result result) {
  Adapter a = result == Result::kNone    ? PickFor<void>(words.n, words.mask)
              : result == Result::kValue ? PickFor<uint32_t>(words.n, words.mask)
                                         : PickFor<void*>(words.n, words.mask);
  return a ? a(method, words.w) : 0;
}

// A text handed to a method lives in a heap block of the library's allocator.
char* Detach(cStr& s) { return s.Detach(); }

}  // namespace

// The object's first pointer is read as its table of methods, and methodPosition counts from 0 in
// that table, so it must lie within it. The object itself goes along as the first word.
int cArgs::CallMethod(void* object, int methodPosition, const char* signature, int baseIndex) {
  if (!object) return 0;
  void** table = *static_cast<void***>(object);
  return Invoke(table[methodPosition], signature, object, 1, baseIndex);
}

// Answers 0, with the method not called, when the signature is refused or an argument cannot be
// converted. A parameter's list position is baseIndex plus its argIndex, both for reading and for
// writing back.
int cArgs::Invoke(void* method, const char* signature, void* object, int passObject, int baseIndex) {
  // Interface 18 is the application's macro manager: its registry face is found by type, never
  // assumed, since the component answering the id offers other interfaces first.
  auto* scriptHostObject = static_cast<iUnknown*>(GetAppInterface(kIidScriptHost));
  iScriptHost* host = dynamic_cast<iScriptHost*>(scriptHostObject);
  cScriptRegistry* registry = host ? host->GetScriptRegistry() : nullptr;
  cArgSignature sig(signature ? signature : "");
  cArgParamList* list = sig.Parse();
  std::vector<char*> temporaries;
  // What the write-back needs for one string or object argument. The cell is a heap block holding
  // the text pointer and is null for objects; heldObject is the script object found in the list,
  // kept so that it can be reused.
  struct WriteBack {
    sArgParam* param;
    char** cell;
    uintptr_t heldObject;
  };
  std::vector<WriteBack> backs;
  int result = 0;
  sArgParam* ret = nullptr;
  Words words;
  // Every return after the parse goes through here. In mode 3 the cell's text is also listed in
  // temporaries, so only that loop may free it; freeing it with the cell as well would free it
  // twice.
  auto cleanup = [&]() {
    for (WriteBack& b : backs) {
      // A by-reference text not written back still owns the block detached into its cell.
      if (b.cell && b.param->passMode == 1) MemFree(*b.cell);
      MemFree(b.cell);
    }
    for (char* t : temporaries) MemFree(t);
    delete list;
    if (scriptHostObject) scriptHostObject->Release();
  };
  if (!list) {
    // FIXME: a signature the parser refuses is not called (the signatures are the program's own).
    cleanup();
    return 0;
  }
  // The object takes word 0 and leaves room for six parameters; without it seven fit.
  if (passObject) words.Push(reinterpret_cast<uintptr_t>(object), true);
  bool ok = true;
  for (sDListNode* n = list->GetHead(); n && ok; n = n->next) {
    sArgParam* p = static_cast<sArgParamNode*>(n)->param;
    if (p->isReturn) {
      ret = p;
      continue;
    }
    int index = baseIndex + p->argIndex;
    // Modes 1 and 2 both pass the address of the parameter's storage. After the call mode 1 is
    // stored back into the list, while mode 2 is stored back only for kSigStruct.
    bool moded = p->passMode == 1 || p->passMode == 2;
    // The cases below write through storage without testing it, so a missing one has to stop the
    // call here.
    if (p->passMode != 0 && p->type >= kSigChar && p->type <= kSigTextObject && !p->storage) {
      ok = false;
      break;
    }
    switch (p->type) {
      case kSigChar: {
        uint8_t v;
        ok = GetByte(index, v);
        // The list's value goes into the storage first, so the method finds it at the address it
        // is given.
        if (ok && moded) *static_cast<uint8_t*>(p->storage) = v;
        ok = ok && (moded ? words.Push(reinterpret_cast<uintptr_t>(p->storage), true) : words.Push(v, false));
        break;
      }
      case kSigWord: {
        uint16_t v;
        ok = GetWord(index, v);
        if (ok && moded) *static_cast<uint16_t*>(p->storage) = v;
        ok = ok && (moded ? words.Push(reinterpret_cast<uintptr_t>(p->storage), true) : words.Push(v, false));
        break;
      }
      case kSigInt: {
        int v;
        ok = GetInt(index, v);
        if (ok && moded) *static_cast<int32_t*>(p->storage) = v;
        // The cast keeps a negative number to 32 bits: -1 is pushed as 0xFFFFFFFF and not as a
        // sign-extended 64-bit word.
        ok = ok && (moded ? words.Push(reinterpret_cast<uintptr_t>(p->storage), true)
                          : words.Push(static_cast<uint32_t>(v), false));
        break;
      }
      case kSigLong: {
        if (moded) {
          int v;
          ok = GetInt(index, v);
          if (ok) *static_cast<int32_t*>(p->storage) = v;
          ok = ok && words.Push(reinterpret_cast<uintptr_t>(p->storage), true);
        } else {
          unsigned v;
          ok = GetUnsigned(index, v) && words.Push(v, false);
        }
        break;
      }
      case kSigString: {
        if (moded) {
          cStr* s = static_cast<cStr*>(p->storage);
          ok = GetString(index, *s);
          if (!ok) break;
          // The method gets the address of this cell and may put another text pointer in it. The
          // cell has its own heap block because an address inside backs would go stale when that
          // vector grows.
          char** cell = static_cast<char**>(MemAlloc(sizeof(char*)));
          if (!cell) {
            ok = false;
            break;
          }
          *cell = Detach(*s);
          backs.push_back({p, cell, 0});
          ok = words.Push(reinterpret_cast<uintptr_t>(cell), true);
        } else {
          cStr s;
          ok = GetString(index, s);
          if (!ok) break;
          char* text = Detach(s);
          temporaries.push_back(text);
          // In mode 3 the method receives the text itself and can change it in place. The cell is
          // not passed; it only lets the write-back find the text again.
          if (p->passMode == 3) {
            char** cell = static_cast<char**>(MemAlloc(sizeof(char*)));
            if (!cell) {
              ok = false;
              break;
            }
            *cell = text;
            backs.push_back({p, cell, 0});
          }
          ok = words.Push(reinterpret_cast<uintptr_t>(text), true);
        }
        break;
      }
      case kSigObject: {
        uintptr_t held;
        ok = GetObject(index, held);
        if (!ok) break;
        cScriptObject* so = reinterpret_cast<cScriptObject*>(held);
        // The method sees the native object behind the script object. An empty list value is
        // passed as a null pointer.
        iUnknown* native = so ? so->GetNative() : nullptr;
        if (moded) {
          *static_cast<iUnknown**>(p->storage) = native;
          backs.push_back({p, nullptr, held});
          ok = words.Push(reinterpret_cast<uintptr_t>(p->storage), true);
        } else {
          ok = words.Push(reinterpret_cast<uintptr_t>(native), true);
        }
        break;
      }
      case kSigStruct:
        if (moded) {
          uintptr_t raw;
          ok = GetRaw(index, raw);
          if (ok) *static_cast<uintptr_t*>(p->storage) = raw;
          ok = ok && words.Push(reinterpret_cast<uintptr_t>(p->storage), true);
        }
        break;
      case kSigTextObject:
        if (moded) {
          ok = GetString(index, *static_cast<cStr*>(p->storage)) &&
               words.Push(reinterpret_cast<uintptr_t>(p->storage), true);
        }
        break;
      default:
        break;
    }
  }
  if (!ok) {
    cleanup();
    return 0;
  }

  if (!ret) {
    Call(method, words, Result::kNone);
  } else {
    // Numeric results arrive as 32 bits and are narrowed to the declared type: 0x12345 returned
    // for kSigWord is stored as 0x2345.
    switch (ret->type) {
      case kSigChar:
      case kSigWord:
      case kSigInt:
      case kSigLong: {
        uint32_t v = static_cast<uint32_t>(Call(method, words, Result::kValue));
        SetCursor(0);
        if (ret->type == kSigChar)
          AddByte(static_cast<uint8_t>(v));
        else if (ret->type == kSigWord)
          AddWord(static_cast<uint16_t>(v));
        else if (ret->type == kSigInt)
          AddInt(static_cast<int>(v));
        else
          AddULong(v);
        break;
      }
      case kSigString: {
        const char* text = reinterpret_cast<const char*>(Call(method, words, Result::kAddress));
        SetCursor(0);
        AddString(text);
        break;
      }
      case kSigObject: {
        iUnknown* native = reinterpret_cast<iUnknown*>(Call(method, words, Result::kAddress));
        // The native result needs a script object of the class named in the signature. If the
        // registry or the class is not found, the list gets the integer 0.
        cScriptClass* cls = registry ? registry->FindClass(ret->className) : nullptr;
        SetCursor(0);
        if (cls)
          AddObject(reinterpret_cast<uintptr_t>(cls->NewObject(native)));
        else
          AddInt(0);
        break;
      }
      default:
        break;  // no call for other result types
    }
  }

  // Write-back, in signature order.
  size_t nextBack = 0;
  for (sDListNode* n = list->GetHead(); n; n = n->next) {
    sArgParam* p = static_cast<sArgParamNode*>(n)->param;
    if (p->isReturn) continue;
    int index = baseIndex + p->argIndex;
    // Entries were added in signature order, so one running index is enough. It moves on only when
    // the entry belongs to this parameter, and mode 2 entries are used up too, so that later ones
    // still line up.
    WriteBack* back = nextBack < backs.size() && backs[nextBack].param == p ? &backs[nextBack++] : nullptr;
    if (p->type == kSigStruct) {
      if (p->passMode == 1 || p->passMode == 2) {
        SetCursor(index);
        AddRaw(*static_cast<uintptr_t*>(p->storage));
      }
      continue;
    }
    if (p->passMode == 1) {
      SetCursor(index);
      switch (p->type) {
        case kSigChar: AddByte(*static_cast<uint8_t*>(p->storage)); break;
        case kSigWord: AddWord(*static_cast<uint16_t*>(p->storage)); break;
        case kSigInt:
        case kSigLong: AddInt(*static_cast<int32_t*>(p->storage)); break;
        case kSigString: {
          cStr* s = static_cast<cStr*>(p->storage);
          if (back && back->cell) {
            // The string takes over whatever text the method left in the cell. Clearing the cell
            // pointer afterwards keeps cleanup from freeing the text and the cell again.
            s->Attach(*back->cell, -1, -1);
            MemFree(back->cell);
            back->cell = nullptr;
          }
          AddString(*s);
          break;
        }
        case kSigTextObject: AddString(*static_cast<cStr*>(p->storage)); break;
        // A null pointer left by the method is stored as 0. Otherwise the script object that came
        // from the list is pointed at the new native object and stored again, and a new one is
        // made only if there was none.
        case kSigObject: {
          iUnknown* now = *static_cast<iUnknown**>(p->storage);
          cScriptObject* held = back ? reinterpret_cast<cScriptObject*>(back->heldObject) : nullptr;
          if (!now) {
            AddInt(0);
          } else if (held) {
            held->SetNative(now);
            AddObject(reinterpret_cast<uintptr_t>(held));
          } else {
            cScriptClass* cls = registry ? registry->FindClass(p->className) : nullptr;
            if (cls)
              AddObject(reinterpret_cast<uintptr_t>(cls->NewObject(now)));
            else
              AddInt(0);
          }
          break;
        }
        default: break;
      }
    } else if (p->passMode == 3 && p->type == kSigString && back && back->cell) {
      SetCursor(index);
      AddString(*back->cell);
      // Only the cell is freed here; the text is still listed in temporaries and goes with them.
      MemFree(back->cell);
      back->cell = nullptr;
    }
  }
  result = 1;
  cleanup();
  return result;
}
