// The exception lists (see exclist.h).
#include "exclist.h"

#include <algorithm>

namespace atrium::ExcList {
namespace {

// Keeps two exception lists side by side, with a selection index deciding which one the reading,
// writing, sorting and clearing functions touch. Call Select before them; Get returns a reference
// to the live list, and a reference already held keeps pointing at its list after a later Select.
// Both lists start empty and are filled by Set, Read, ResetDefaults or edits through Get. Defaults
// builds a fresh list and leaves both stored ones alone.
std::vector<ExceptionEntry> g_exLists[2];
int g_exSelected = kNative;

struct ExDefault {
  uint32_t code;
  uint32_t action;
  const char* name;
};

// Access Violation is the one entry with action 0, so sorting moves it ahead of entries with lower
// codes.
const ExDefault kExNative[] = {
    {0x40010005, 1, "Control-C"},
    {0x40010008, 1, "Control-Break"},
    {0x80000002, 1, "Datatype Misalignment"},
    {0xC0000005, 0, "Access Violation"},
    {0xC0000006, 1, "In Page Error"},
    {0xC0000017, 1, "No Memory"},
    {0xC000001D, 1, "Illegal Instruction"},
    {0xC0000025, 1, "Noncontinuable Exception"},
    {0xC0000026, 1, "Invalid Disposition"},
    {0xC000008C, 1, "Array Bounds Exceeded"},
    {0xC000008D, 1, "Float Denormal Operand"},
    {0xC000008E, 1, "Float Divide by Zero"},
    {0xC000008F, 1, "Float Inexact Result"},
    {0xC0000090, 1, "Float Invalid Operation"},
    {0xC0000091, 1, "Float Overflow"},
    {0xC0000092, 1, "Float Stack Check"},
    {0xC0000093, 1, "Float Underflow"},
    {0xC0000094, 1, "Integer Divide by Zero"},
    {0xC0000095, 1, "Integer Overflow"},
    {0xC0000096, 1, "Privileged Instruction"},
    {0xC00000FD, 1, "Stack Overflow"},
    {0xC0000142, 1, "DLL Initialization Failed"},
    {0xE0716E30, 1, "Vantorixland C++ Excpt"},
};

// An entry's code is its position counted from 1, so inserting or moving a name renumbers those
// after it and they no longer match codes stored earlier.
const char* const kExJava[] = {
    "java.awt.AWTException", "java.io.FileNotFoundException", "java.io.EOFException",
    "java.io.InterruptedIOException", "java.io.IOException", "java.io.UTFDataFormatException",
    "java.lang.ArrayStoreException", "java.lang.ArithmeticException", "java.lang.ClassCastException",
    "java.lang.ClassNotFoundException", "java.lang.CloneNotSupportedException", "java.lang.Exception",
    "java.lang.IllegalAccessException", "java.lang.IllegalArgumentException",
    "java.lang.IllegalMonitorStateException", "java.lang.IllegalThreadStateException",
    "java.lang.IndexOutOfBoundsException", "java.lang.InstantiationException",
    "java.lang.InterruptedException", "java.lang.NegativeArraySizeException",
    "java.lang.NoSuchMethodException", "java.lang.NullPointerException",
    "java.lang.NumberFormatException", "java.lang.RuntimeException", "java.lang.SecurityException",
    "java.lang.StringIndexOutOfBoundsException", "java.net.MalformedURLException",
    "java.net.ProtocolException", "java.net.SocketException", "java.net.UnknownHostException",
    "java.net.UnknownServiceException", "java.util.EmptyStackException",
    "java.util.NoSuchElementException",
};

void ExSortList(std::vector<ExceptionEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const ExceptionEntry& a, const ExceptionEntry& b) {
    if (a.action != b.action) return a.action < b.action;
    return a.code < b.code;
  });
}

}  // namespace

// Any value other than kJava selects the native list, which keeps the index within the two-element
// array.
void Select(int which) { g_exSelected = which == kJava ? kJava : kNative; }
int Selected() { return g_exSelected; }
std::vector<ExceptionEntry>& Get() { return g_exLists[g_exSelected]; }
void Set(const std::vector<ExceptionEntry>& entries) { g_exLists[g_exSelected] = entries; }

void Write(CfgBytes::Writer& out) {
  const std::vector<ExceptionEntry>& list = Get();
  // The count comes first because Read uses it both to know when to stop and to tell a complete
  // list from a cut one.
  out.U16(static_cast<uint32_t>(list.size()));
  for (const ExceptionEntry& e : list) {
    out.U32(e.code);
    out.U8(e.action);
    out.U16(static_cast<uint32_t>(e.name.size()));
    out.Bytes(e.name.data(), e.name.size());
  }
}

bool Read(CfgBytes::Reader& in) {
  Free();
  const uint32_t count = in.U16();
  // Entries gather in a local list, so a partly read one never becomes the selected list.
  std::vector<ExceptionEntry> list;
  for (uint32_t i = 0; i < count && !in.Short(); ++i) {
    ExceptionEntry e;
    e.code = in.U32();
    e.action = in.U8();
    const uint32_t length = in.U16();
    if (length > in.Left()) break;  // a name longer than the file: damage
    e.name.resize(length);
    in.Bytes(e.name.data(), length);
    list.push_back(std::move(e));
  }
  // Both tests are needed: an overlong name leaves the loop early with too few entries, while
  // bytes running out inside the last entry can still give the full number. A count of 0 is a
  // valid empty list and gets no defaults.
  if (in.Short() || list.size() != count) {
    ResetDefaults();
    return false;
  }
  Get() = std::move(list);
  return true;
}

void Free() { Get().clear(); }

void Sort() { ExSortList(Get()); }

std::vector<ExceptionEntry> Defaults(int which) {
  std::vector<ExceptionEntry> list;
  if (which == kJava) {
    uint32_t code = 1;
    for (const char* name : kExJava) list.push_back({code++, 1, name});
  } else {
    for (const ExDefault& d : kExNative) list.push_back({d.code, d.action, d.name});
  }
  // Java entries all have action 1 and rising codes, so they stay in table order.
  ExSortList(list);
  return list;
}

void ResetDefaults() { Get() = Defaults(g_exSelected); }

}  // namespace atrium::ExcList
