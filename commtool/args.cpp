// Argument lists and their typed values.
#include "args.h"

#include <cstring>

#include "dbgutil.h"

// Keeps a list of values tagged with a kind, where the payload is either the value itself or a
// pointer to a heap copy. The Add methods pack a value and hand it to Append, which writes at the
// cursor and moves it on. The typed getters go through Get, which checks the kind before the
// payload is unpacked. ReleaseArgValue is the counterpart of the Add methods and must match the
// way each kind was allocated. AppendText and FormatRange turn stored values back into text.
static const char kSrcArgs[] = "args.cpp";

// Strings and object cells come from the library allocator and file specs from new, so the kind
// decides how the payload is freed. For an object only the cell is freed; the object whose address
// it holds is left alone.
void ReleaseArgValue(const sArgValue& v) {
  switch (v.kind) {
    case kArgString:
      MemFree(reinterpret_cast<void*>(v.payload));
      break;
    case kArgFileSpec:
      delete reinterpret_cast<cFileSpec*>(v.payload);
      break;
    case kArgObject:
      MemFree(reinterpret_cast<void*>(v.payload));
      break;
    default:
      break;
  }
}

// The kind in value is also an input: the caller sets the kind it wants, or kArgAny, and a
// mismatch returns 0 with value untouched. The copy is shallow, so a pointer payload still belongs
// to the list.
int cDynArgList::GetAt(int index, sArgValue& value) const {
  if (index < 0 || index >= GetCount()) return 0;
  const sArgValue* v = static_cast<const sArgValue*>(m_values.GetAt(static_cast<uint32_t>(index)));
  if (value.kind != kArgAny && value.kind != v->kind) return 0;
  value = *v;
  return 1;
}

// Overwriting releases what the old value owned, so a value written back in place leaks nothing.
int cDynArgList::SetAt(int index, const sArgValue& value) {
  // An index equal to the count is allowed and adds at the end: with 3 values, index 3 appends and
  // index 4 fails.
  if (index < 0 || index > GetCount()) return 0;
  if (index == GetCount()) return m_values.InsertAt(&value, static_cast<uint32_t>(index)) != nullptr;
  sArgValue* v = static_cast<sArgValue*>(m_values.GetAt(static_cast<uint32_t>(index)));
  ReleaseArgValue(*v);
  *v = value;
  return 1;
}

void cDynArgList::Clear() {
  for (int i = 0; i < GetCount(); ++i) ReleaseArgValue(*static_cast<sArgValue*>(m_values.GetAt(static_cast<uint32_t>(i))));
  m_values.SetCount(0);
}

// Takes over the list passed in, which the destructor deletes, so it must have been made with new.
cArgs::cArgs(cArgList* list) : m_cursor(0), m_list(list ? list : new cDynArgList) {}

cArgs::~cArgs() { delete m_list; }

void cArgs::Reset() {
  m_cursor = 0;
  m_list->Clear();
}

void cArgs::SetCursor(int index) {
  CT_ASSERT(index >= 0 && index <= GetCount(), kSrcArgs, 80, nullptr);
  m_cursor = index;
}

// After SetCursor(0) on a filled list this overwrites from the front instead of adding. The list
// takes over the payload only when SetAt succeeds; otherwise it is released here and the cursor
// stays put.
void cArgs::Append(const sArgValue& value) {
  if (m_list->SetAt(m_cursor, value))
    ++m_cursor;
  else
    ReleaseArgValue(value);
}

void cArgs::AddByte(uint8_t v) { Append({kArgByte, v}); }
void cArgs::AddWord(uint16_t v) { Append({kArgWord, v}); }
// Going through uint32_t keeps a negative number from being sign-extended into a wider payload: -1
// is stored as 0xFFFFFFFF, and GetInt reverses the casts.
void cArgs::AddInt(int v) { Append({kArgInt, static_cast<uintptr_t>(static_cast<uint32_t>(v))}); }
void cArgs::AddUnsigned(unsigned v) { Append({kArgUnsigned, v}); }
void cArgs::AddString(const char* text) { Append({kArgString, reinterpret_cast<uintptr_t>(MemStrDup(text ? text : ""))}); }
void cArgs::AddFileSpec(const cFileSpec& spec) { Append({kArgFileSpec, reinterpret_cast<uintptr_t>(new cFileSpec(spec))}); }
void cArgs::AddObject(uintptr_t value) {
  uintptr_t* cell = static_cast<uintptr_t*>(MemAlloc(sizeof(uintptr_t)));
  if (!cell) return;
  *cell = value;
  Append({kArgObject, reinterpret_cast<uintptr_t>(cell)});
}
void cArgs::AddRaw(uintptr_t value) { Append({kArgRaw, value}); }

int cArgs::Get(int index, uint32_t kind, sArgValue& v) const {
  v.kind = kind;
  v.payload = 0;
  if (!m_list->GetAt(index, v)) return 0;
  // Reached only by reads that passed the index and kind checks, so failed attempts are not noted.
  m_list->NoteRead(index, kind);
  return 1;
}

int cArgs::GetByte(int index, uint8_t& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgByte, v)) return 0;
  out = static_cast<uint8_t>(v.payload);
  return 1;
}
int cArgs::GetWord(int index, uint16_t& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgWord, v)) return 0;
  out = static_cast<uint16_t>(v.payload);
  return 1;
}
int cArgs::GetInt(int index, int& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgInt, v)) return 0;
  out = static_cast<int>(static_cast<uint32_t>(v.payload));
  return 1;
}
int cArgs::GetUnsigned(int index, unsigned& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgUnsigned, v)) return 0;
  out = static_cast<unsigned>(v.payload);
  return 1;
}
int cArgs::GetString(int index, cStr& out) const {
  sArgValue v;
  out.Empty();
  if (!Get(index, kArgString, v)) return 0;
  out = reinterpret_cast<const char*>(v.payload);
  return 1;
}
int cArgs::GetFileSpec(int index, cFileSpec& out) const {
  sArgValue v;
  out.Clear();
  if (!Get(index, kArgFileSpec, v)) return 0;
  out = *reinterpret_cast<const cFileSpec*>(v.payload);
  return 1;
}
int cArgs::GetObject(int index, uintptr_t& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgObject, v)) return 0;
  out = *reinterpret_cast<const uintptr_t*>(v.payload);
  return 1;
}
int cArgs::GetRaw(int index, uintptr_t& out) const {
  sArgValue v;
  out = 0;
  if (!Get(index, kArgRaw, v)) return 0;
  out = v.payload;
  return 1;
}

// Adds to out without clearing it. Object and raw values have no text but still return 1; 0 means
// there was no value to read.
int cArgs::AppendText(cStr& out, int index, int quoting) const {
  sArgValue v{kArgAny, 0};
  if (index < 0 || index >= GetCount() || !m_list->GetAt(index, v)) return 0;
  cStr t;
  switch (v.kind) {
    case kArgByte:
      // The quoting modes that escape quotes put a character in single quotes; the others
      // (0, and 3 which only encloses texts holding blanks) give it plain.
      if (quoting != 1 && quoting != 2)
        t = cStr(static_cast<char>(v.payload));
      else
        t.Format("'%c'", static_cast<char>(v.payload));
      break;
    case kArgWord:
      t.Format("%d", static_cast<uint16_t>(v.payload));
      break;
    case kArgInt:
      t.Format("%d", static_cast<int>(static_cast<uint32_t>(v.payload)));
      break;
    case kArgUnsigned:
      t.Format("%lu", static_cast<unsigned long>(static_cast<uint32_t>(v.payload)));
      break;
    case kArgString:
      t = reinterpret_cast<const char*>(v.payload);
      t.Quote(quoting);
      break;
    case kArgFileSpec:
      reinterpret_cast<const cFileSpec*>(v.payload)->GetName(t, 0);
      t.Quote(quoting);
      break;
    default:
      break;
  }
  out += t;
  return 1;
}

void cArgs::FormatRange(cStr& out, int first, int last, const char* separator, int quoting) const {
  CT_ASSERT(first >= 0 && first <= last, kSrcArgs, 240, nullptr);
  out.Empty();
  if (last > GetCount() - 1) last = GetCount() - 1;
  for (int i = first < 0 ? 0 : first; i <= last; ++i) {
    // The test looks at the text so far, not at the position, so leading values without text get
    // no separator while later ones do.
    if (!out.IsEmpty() && separator) out += separator;
    AppendText(out, i, quoting);
  }
}
