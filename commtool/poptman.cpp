// cPrjOptMan: the project's options as a stream of (kind, id, value) records ending in kind 0.
#include <cstring>

#include "dbgutil.h"
#include "optman.h"
#include "store.h"

// Saves the project's options to a store and loads them back by id. Save walks the option tree and
// writes a record for each option that has a value and a nonzero state, and Load looks each id up
// among the registered options and reads the value straight into the registered variable. Both
// switches must read and write a kind the same way, because a record carries no length. When Load
// fails, the records before the failure have already been applied.
static const char kSrcPoptman[] = "poptman.cpp";

int32_t cPrjOptMan::Save(cOStore* store) {
  if (!store) {
    AssertionFailed(nullptr, kSrcPoptman, 183);
    return 0;
  }
  for (sOptionEntry* e = m_options.First(); e; e = cOptionTree::Next(e)) {
    if (!e->value || e->state == 0) continue;
    store->WriteInt(e->kind);
    store->WriteULong(e->id);
    switch (e->kind) {
      case kOptInt: store->WriteInt(*static_cast<int32_t*>(e->value)); break;
      case kOptFont: static_cast<cFontDesc*>(e->value)->Write(*store); break;
      case kOptPoint:
        store->WriteInt(static_cast<int32_t*>(e->value)[0]);
        store->WriteInt(static_cast<int32_t*>(e->value)[1]);
        break;
      case kOptString: static_cast<cStr*>(e->value)->Write(*store); break;
      // The character array is written through a temporary cStr, because Load reads this kind back
      // with cStr::Read.
      case kOptText: cStr(static_cast<const char*>(e->value)).Write(*store); break;
      case kOptHex: store->WriteLong(*static_cast<int32_t*>(e->value)); break;
      case kOptPath: static_cast<cFilePath*>(e->value)->Write(*store); break;
      case kOptShort: store->WriteShort(*static_cast<int16_t*>(e->value)); break;
      default: break;
    }
  }
  store->WriteInt(0);
  return 1;
}

int32_t cPrjOptMan::Load(uint32_t, cIStore* store) {
  if (!store) {
    AssertionFailed(nullptr, kSrcPoptman, 42);
    return 0;
  }
  for (;;) {
    int kind;
    if (!store->ReadInt(&kind)) return 0;
    // Only the closing 0 counts as a proper end; a stream that stops earlier fails in ReadInt and
    // returns 0.
    if (kind == 0) return 1;
    unsigned long id;
    if (!store->ReadULong(&id)) return 0;
    if (id == 0) return store->Fail();
    if (kind < 1 || kind > 8) return store->Fail();
    int32_t registered = 0, state = 0, extra = -1;
    void* value = GetOption(static_cast<uint32_t>(id), &registered, &state, &extra);
    // An unknown id is reported here and then ends in the Fail below, since registered is 0 and
    // kind is at least 1.
    if (registered == 0) AssertionFailed("Option no longer registered", kSrcPoptman, 76);
    if (registered == kind && value) {
      int ok = 1;
      switch (kind) {
        case kOptInt: {
          int v;
          ok = store->ReadInt(&v);
          if (ok) *static_cast<int32_t*>(value) = v;
          break;
        }
        case kOptFont: ok = static_cast<cFontDesc*>(value)->Read(*store); break;
        case kOptPoint: {
          int x, y;
          ok = store->ReadInt(&x) && store->ReadInt(&y);
          if (ok) {
            static_cast<int32_t*>(value)[0] = x;
            static_cast<int32_t*>(value)[1] = y;
          }
          break;
        }
        case kOptString: ok = static_cast<cStr*>(value)->Read(*store); break;
        case kOptText: {
          cStr t;
          ok = t.Read(*store);
          if (ok && extra > 0) {
            // The extra value is the size of the target array with its terminator: with 8,
            // "abcdefghij" is stored as "abcdefg".
            size_t n = strnlen(t, static_cast<size_t>(extra) - 1);
            memcpy(value, t.GetText(), n);
            static_cast<char*>(value)[n] = 0;
          }
          break;
        }
        case kOptHex: {
          long v;
          ok = store->ReadLong(&v);
          if (ok) *static_cast<int32_t*>(value) = static_cast<int32_t>(v);
          break;
        }
        case kOptPath: ok = static_cast<cFilePath*>(value)->Read(*store); break;
        case kOptShort: {
          short v;
          ok = store->ReadShort(&v);
          if (ok) *static_cast<int16_t*>(value) = v;
          break;
        }
        default: ok = 0; break;
      }
      if (!ok) return 0;
    } else if (registered == kOptInt && kind == kOptHex && value) {
      // The option is now a plain integer but was saved as hex, so the value must be read in the
      // form it was written, with ReadLong.
      long v;
      if (!store->ReadLong(&v)) return 0;
      *static_cast<int32_t*>(value) = static_cast<int32_t>(v);
    } else if (registered == kOptShort && kind == kOptInt && value) {
      // Likewise an integer record for an option that is now short; the low 16 bits are kept.
      int v;
      if (!store->ReadInt(&v)) return 0;
      *static_cast<uint16_t*>(value) = static_cast<uint16_t>(v);
    } else {
      // Without a known layout the value cannot be skipped, so the next record could not be found.
      return store->Fail();
    }
    SetOptionState(static_cast<uint32_t>(id), 1);
  }
}
