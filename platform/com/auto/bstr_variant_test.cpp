// Counted strings and variants: lengths with embedded zeros, copies and clears that keep the
// reference counts, and the conversion table.
#include <gtest/gtest.h>

#include <cstring>

#include "comtest.h"
#include "pf/oleauto.h"

namespace {

using comtest::O;
using comtest::W;

// Builds one string through each allocator and compares both lengths with the raw prefix. The unit
// count is the byte count halved and rounded down: three bytes of "abc" give one unit, and five
// zero bytes give two.
TEST(Bstr, LengthsPrefixTerminatorAndEmbeddedZeros) {
  const OLECHAR withZero[] = {'a', 0, 'b', 'c'};
  struct Case {
    // Each string is owned by its row and is freed at the end of that row's turn in the loop.
    BSTR made;
    UINT units, bytes;
  } cases[] = {
      {SysAllocString(O(W("hello"))), 5, 10},
      {SysAllocString(O(W(""))), 0, 0},
      {SysAllocStringLen(withZero, 4), 4, 8},
      {SysAllocStringLen(nullptr, 3), 3, 6},
      {SysAllocStringByteLen("abc", 3), 1, 3},
      {SysAllocStringByteLen(nullptr, 5), 2, 5},
  };
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, c.made);
    EXPECT_EQ(c.units, SysStringLen(c.made));
    EXPECT_EQ(c.bytes, SysStringByteLen(c.made));
    // The byte count lies in the four bytes just before the text, so it is read there directly and
    // does not depend on SysStringByteLen.
    DWORD prefix;
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(c.made) - 4, 4);
    EXPECT_EQ(c.bytes, prefix);
    // Zero-ended whatever the length, also after an odd byte count.
    const BYTE* end = reinterpret_cast<const BYTE*>(c.made) + c.bytes;
    // For "abc" the end lies at the odd offset 3, so the two zero bytes are compared one at a time
    // and not as a 16-bit unit.
    EXPECT_EQ(0, end[0]);
    EXPECT_EQ(0, end[1]);
    SysFreeString(c.made);
  }
  // memcmp over all eight bytes is needed here, because a comparison that ends at a zero would
  // stop after the first unit.
  BSTR z = SysAllocStringLen(withZero, 4);
  EXPECT_EQ(0, std::memcmp(z, withZero, sizeof withZero));
  SysFreeString(z);
  // A null BSTR is the empty string.
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_EQ(0u, SysStringByteLen(nullptr));
  // A null source gives a null BSTR, while the empty text in the table above gives a real block of
  // length 0.
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  SysFreeString(nullptr);
  EXPECT_EQ("", pf::com::TextOfBstr(nullptr));
}

TEST(Bstr, ReallocationFromItsOwnTextAndTextRoundTrip) {
  BSTR b = SysAllocString(O(W("abcdef")));
  // From a part of itself: the old text is read before it is freed.
  ASSERT_TRUE(SysReAllocString(&b, b + 2));
  EXPECT_EQ("cdef", pf::com::TextOfBstr(b));
  // Here b is both the source and the string being replaced; the count of 2 cuts "cdef" to "cd".
  ASSERT_TRUE(SysReAllocStringLen(&b, b, 2));
  EXPECT_EQ("cd", pf::com::TextOfBstr(b));
  SysFreeString(b);
  // 8-bit text in the system code page and back, beyond ASCII too.
  BSTR t = pf::com::BstrFromText("caf\xE9 \x80");
  ASSERT_NE(nullptr, t);
  // Six bytes become six units. The checks below expect 0xE9 to become U+00E9 and 0x80 to become
  // U+20AC, as in Windows-1252, so they depend on the system code page.
  EXPECT_EQ(6u, SysStringLen(t));
  EXPECT_EQ(0x00E9, t[3]);
  EXPECT_EQ(0x20AC, t[5]);
  EXPECT_EQ("caf\xE9 \x80", pf::com::TextOfBstr(t));
  SysFreeString(t);
}

// An object that counts its references.
struct Counted : pf::com::RefCounted<IUnknown> {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return pf::com::Answer(this, riid, ppv, {}); }
  // Reads the count by raising and lowering it: with one holder AddRef makes it 2 and Release
  // returns 1. The object must still be alive when this is called.
  ULONG Refs() {
    AddRef();
    return Release();
  }
};

// Follows the ownership of one string and then of one object through a and b. The steps build on
// each other: b still holds the string copy when the object is copied over it.
TEST(Variant, CopyAndClearKeepStringsAndReferences) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  const OLECHAR text[] = {'x', 0, 'y'};
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocStringLen(text, 3);
  ASSERT_EQ(S_OK, VariantCopy(&b, &a));
  EXPECT_NE(a.bstrVal, b.bstrVal);  // a copy of its own, embedded zero kept
  EXPECT_EQ(3u, SysStringLen(b.bstrVal));
  EXPECT_EQ('y', b.bstrVal[2]);
  // Clearing a frees only its own string; b keeps the separate copy made above.
  EXPECT_EQ(S_OK, VariantClear(&a));
  EXPECT_EQ(VT_EMPTY, a.vt);

  // The variant takes over the reference the object is created with, so there is no AddRef here
  // and a later clear of a gives that reference back.
  auto* obj = new Counted;
  a.vt = VT_UNKNOWN;
  a.punkVal = obj;
  // Copying over a string frees the string and references the object.
  ASSERT_EQ(S_OK, VariantCopy(&b, &a));
  EXPECT_EQ(2u, obj->Refs());
  EXPECT_EQ(S_OK, VariantClear(&b));
  EXPECT_EQ(1u, obj->Refs());
  // Copying a variant onto itself must leave the count at 1. Releasing the old value before
  // referencing the new one would destroy the object here.
  ASSERT_EQ(S_OK, VariantCopy(&a, &a));
  EXPECT_EQ(1u, obj->Refs());

  // By reference: the copy is of the reference; the indirect copy is of the value.
  LONG n = 42;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &n;
  ASSERT_EQ(S_OK, VariantCopy(&b, &ref));
  EXPECT_EQ(&n, b.plVal);
  // The indirect copy follows plVal and drops VT_BYREF, so b holds 42 itself and no longer points
  // at n.
  ASSERT_EQ(S_OK, VariantCopyInd(&b, &ref));
  EXPECT_EQ(VT_I4, b.vt);
  EXPECT_EQ(42, b.lVal);
  EXPECT_EQ(S_OK, VariantClear(&a));  // releases the last reference

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x77;
  // A type number that is not known is refused by the clear as well as by the copy.
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&bad));
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&b, &bad));
}

// These makers return a VARIANT by value, which copies only its bits. For the numeric ones there
// is nothing to free afterwards.
VARIANT I2(SHORT v) { VARIANT x; VariantInit(&x); x.vt = VT_I2; x.iVal = v; return x; }
VARIANT I4(LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }
VARIANT R4(float v) { VARIANT x; VariantInit(&x); x.vt = VT_R4; x.fltVal = v; return x; }
VARIANT R8(double v) { VARIANT x; VariantInit(&x); x.vt = VT_R8; x.dblVal = v; return x; }
// VARIANT_TRUE is -1, not 1, which is why the table below expects "bool -1" and "i4 -1" for true.
VARIANT Bool(bool v) { VARIANT x; VariantInit(&x); x.vt = VT_BOOL; x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; return x; }
// The string goes to the caller with the returned variant, so the caller has to clear it once.
VARIANT Str(const char* s) { VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = pf::com::BstrFromText(s); return x; }
VARIANT Empty() { VARIANT x; VariantInit(&x); return x; }
VARIANT Err(SCODE s) { VARIANT x; VariantInit(&x); x.vt = VT_ERROR; x.scode = s; return x; }

// The result's value as text, to compare a table of cases in one form.
std::string Show(const VARIANT& v) {
  // The type stands before the value, so a right number in a wrong type still fails the
  // comparison. std::to_string writes floating values with six decimals: 0.5 gives "0.500000".
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I2: return "i2 " + std::to_string(v.iVal);
    case VT_I4: return "i4 " + std::to_string(v.lVal);
    case VT_R4: return "r4 " + std::to_string(v.fltVal);
    case VT_R8: return "r8 " + std::to_string(v.dblVal);
    case VT_BOOL: return "bool " + std::to_string(v.boolVal);
    case VT_BSTR: return "bstr \"" + pf::com::TextOfBstr(v.bstrVal) + "\"";
    case VT_ERROR: return "error " + std::to_string(v.scode);
    default: return "vt " + std::to_string(v.vt);
  }
}

// Converts each row's source and checks the result code and, on success, the type and value.
// Numbers out of range overflow, while text that is not wholly a number is a mismatch: "99999" to
// VT_I2 overflows, "12x" to VT_I4 does not match.
TEST(Variant, ConversionTable) {
  struct Case {
    VARIANT from;
    VARTYPE to;
    // One row sets a flag: with VARIANT_ALPHABOOL false becomes "False", while true without it
    // becomes "-1".
    USHORT flags;
    HRESULT hr;
    // Left empty in the failing rows, where it is not compared.
    const char* shown;
  } cases[] = {
      {I4(7), VT_I2, 0, S_OK, "i2 7"},
      {I4(40000), VT_I2, 0, DISP_E_OVERFLOW, ""},
      {I2(-5), VT_I4, 0, S_OK, "i4 -5"},
      {R8(2.5), VT_I4, 0, S_OK, "i4 2"},     // halves go to the even neighbour
      {R8(3.5), VT_I4, 0, S_OK, "i4 4"},
      {R8(-2.5), VT_I2, 0, S_OK, "i2 -2"},
      {R8(1e10), VT_I4, 0, DISP_E_OVERFLOW, ""},
      {R8(1e300), VT_R4, 0, DISP_E_OVERFLOW, ""},
      {R4(0.5f), VT_R8, 0, S_OK, "r8 0.500000"},
      {I4(3), VT_BOOL, 0, S_OK, "bool -1"},
      {I4(0), VT_BOOL, 0, S_OK, "bool 0"},
      {Bool(true), VT_I4, 0, S_OK, "i4 -1"},
      {Bool(true), VT_BSTR, 0, S_OK, "bstr \"-1\""},
      {Bool(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr \"False\""},
      {I4(-12), VT_BSTR, 0, S_OK, "bstr \"-12\""},
      {R8(0.1), VT_BSTR, 0, S_OK, "bstr \"0.1\""},
      {R8(1e20), VT_BSTR, 0, S_OK, "bstr \"1E+20\""},
      {Str(" 42 "), VT_I4, 0, S_OK, "i4 42"},
      {Str("2.75"), VT_R8, 0, S_OK, "r8 2.750000"},
      {Str("12x"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Str("0x10"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Str("99999"), VT_I2, 0, DISP_E_OVERFLOW, ""},
      {Str("true"), VT_BOOL, 0, S_OK, "bool -1"},
      {Str("0"), VT_BOOL, 0, S_OK, "bool 0"},
      {Empty(), VT_I4, 0, S_OK, "i4 0"},
      {Empty(), VT_BSTR, 0, S_OK, "bstr \"\""},
      {I4(5), VT_EMPTY, 0, S_OK, "empty"},
      {Err(5), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {I4(5), VT_ERROR, 0, DISP_E_TYPEMISMATCH, ""},
      {I4(5), VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""},
      {I4(5), 0x77, 0, DISP_E_BADVARTYPE, ""},
  };
  // The rows are taken by non-const reference because the loop clears each source when done.
  for (Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
    EXPECT_EQ(c.hr, hr) << Show(c.from) << " to " << c.to;
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(c.shown, Show(out)) << Show(c.from) << " to " << c.to;
    }
    if (FAILED(hr)) {
      // The destination began empty, so a failure must leave it empty.
      EXPECT_EQ(VT_EMPTY, out.vt);
    }
    VariantClear(&out);
    // The source is cleared last, since the failure messages above still print it.
    VariantClear(&c.from);
  }
}

TEST(Variant, ConversionInPlaceAndThroughReferences) {
  VARIANT v = Str("17");
  // The source and destination are the same variant, so the text has to be read before the number
  // 17 takes its place. No clear is needed afterwards, as v then holds a plain short.
  ASSERT_EQ(S_OK, VariantChangeType(&v, &v, 0, VT_I2));  // the source's string is freed once
  EXPECT_EQ("i2 17", Show(v));
  SHORT s = 9;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I2;
  ref.piVal = &s;
  VARIANT out;
  VariantInit(&out);
  // The conversion reads the short through piVal, so the 9 stored in s becomes the text "9".
  ASSERT_EQ(S_OK, VariantChangeType(&out, &ref, 0, VT_BSTR));
  EXPECT_EQ("bstr \"9\"", Show(out));
  VariantClear(&out);
  // A failed conversion leaves the destination as it was.
  VARIANT keep = I4(3);
  VARIANT bad = Str("nope");
  // The destination holds 3 beforehand, which shows that a failure neither clears it nor changes
  // its type to VT_R8.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&keep, &bad, 0, VT_R8));
  EXPECT_EQ("i4 3", Show(keep));
  VariantClear(&bad);
}

}  // namespace
