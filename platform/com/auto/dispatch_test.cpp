// IDispatch for our own objects through the table helper, and DispInvoke through a widl-made
// description of a dual interface into an object's method table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comtest.h"
#include "pf/oleauto.h"
#include "widltest.h"

namespace {

using comtest::O;
using comtest::W;

VARIANT Long(LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }
// The variant owns its string, so each test clears it after the call; Invoke does not free the
// caller's arguments.
VARIANT Text(const char* s) { VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = pf::com::BstrFromText(s); return x; }

// A counter object: Add(long, BSTR) answers a text of its arguments in the order received;
// Value is a long property; Reset takes nothing.
struct Counter {
  // The callbacks reach this through the captured this pointer, so the Counter must outlive the
  // object that Make returns.
  LONG value = 0;
  // Add logs each call here, so an empty list shows that refused calls did not reach it.
  std::vector<std::string> calls;
  IDispatch* Make() {
    using pf::com::DispatchMember;
    // Each entry gives the name, id, allowed kinds, parameter types, result type and callback, in
    // that order.
    return pf::com::NewTableDispatch({
        {"Add", 1, DISPATCH_METHOD, {VT_I4, VT_BSTR}, VT_BSTR,
         [this](WORD, VARIANT* args, VARIANT* result, EXCEPINFO*) {
           // The arguments arrive in declared order and already converted, so lVal can be read
           // without looking at vt.
           value += args[0].lVal;
           std::string text = std::to_string(args[0].lVal) + "," + pf::com::TextOfBstr(args[1].bstrVal);
           calls.push_back(text);
           result->vt = VT_BSTR;
           result->bstrVal = pf::com::BstrFromText(text);
           return S_OK;
         }},
        {"Value", 2, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, VT_I4,
         [this](WORD kind, VARIANT* args, VARIANT* result, EXCEPINFO*) {
           // One callback serves both kinds. Value declares no parameters, so the new value of a
           // put is args[0].
           if (kind == DISPATCH_PROPERTYPUT) {
             value = args[0].lVal;
           } else {
             *result = Long(value);
           }
           return S_OK;
         }},
        {"Fail", 3, DISPATCH_METHOD, {}, VT_EMPTY,
         [](WORD, VARIANT*, VARIANT*, EXCEPINFO* error) {
           // The error record is null when the caller of Invoke passed none. The description set
           // here becomes the caller's to free.
           if (error) {
             error->scode = E_ACCESSDENIED;
             error->bstrDescription = pf::com::BstrFromText("refused");
           }
           return DISP_E_EXCEPTION;
         }},
    });
  }
};

// Looks up names, calls Add with reversed arguments, then puts and gets Value on the same object.
TEST(TableDispatch, NamesArgumentOrderAndPropertyPut) {
  Counter c;
  IDispatch* d = c.Make();
  // The names array below holds bare pointers into these strings, so they have to stay alive
  // through the lookups.
  std::u16string add = W("aDD"), nope = W("Nope");
  LPOLESTR names[] = {const_cast<LPOLESTR>(O(add))};
  DISPID id = 0;
  ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  EXPECT_EQ(1, id);
  names[0] = const_cast<LPOLESTR>(O(nope));
  EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  // The 1 from the lookup before must not survive the failed one.
  EXPECT_EQ(DISPID_UNKNOWN, id);

  // Arguments go last first: Add(5, "five") is rgvarg = {"five", 5}. A text converts to a long.
  VARIANT args[2] = {Text("five"), Text("5")};
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
  EXPECT_EQ(VT_BSTR, result.vt);
  EXPECT_EQ("5,five", pf::com::TextOfBstr(result.bstrVal));
  // The string in result belongs to the caller, and the get below reuses result without freeing
  // what it holds.
  VariantClear(&result);

  // A property put: the value named by DISPID_PROPERTYPUT.
  VARIANT value = Long(40);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS putParams{&value, &put, 1, 1};
  ASSERT_EQ(S_OK, d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr, nullptr));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Both flags are set, but Value has no method kind, so the call falls through to the get and
  // returns the 40 just put, not the 5 that Add left.
  ASSERT_EQ(S_OK, d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(40, result.lVal);
  for (auto& a : args) VariantClear(&a);
  // Zero means that the creation reference was the only one left and the calls above kept none.
  EXPECT_EQ(0u, d->Release());
}

// Checks that each kind of bad call is refused with its own code before a callback runs, and last
// that a member's own exception passes through.
TEST(TableDispatch, RefusedCalls) {
  Counter c;
  IDispatch* d = c.Make();
  // The rows share this array and use only its first count entries. Most are refused before an
  // argument is read, so the values do not matter there.
  VARIANT args[3] = {Text("x"), Long(1), Long(2)};
  VARIANT result;
  VariantInit(&result);
  // A start value that is no valid position here, so the 1 checked further down must have been
  // written by the call.
  UINT argErr = 99;
  struct Case {
    DISPID id;
    WORD flags;
    UINT count;
    HRESULT hr;
  } cases[] = {
      {7, DISPATCH_METHOD, 0, DISP_E_MEMBERNOTFOUND},      // no such member
      {1, DISPATCH_PROPERTYGET, 2, DISP_E_MEMBERNOTFOUND}, // a method is no property
      {2, DISPATCH_METHOD, 0, DISP_E_MEMBERNOTFOUND},      // a property is no method
      {1, DISPATCH_METHOD, 1, DISP_E_BADPARAMCOUNT},
      {1, DISPATCH_METHOD, 3, DISP_E_BADPARAMCOUNT},
      {2, DISPATCH_PROPERTYPUT, 0, DISP_E_BADPARAMCOUNT},
  };
  for (const Case& k : cases) {
    // No named arguments are given, so the put with a count of 0 fails on the count: it needs one
    // value.
    DISPPARAMS p{args, nullptr, k.count, 0};
    EXPECT_EQ(k.hr, d->Invoke(k.id, IID_NULL, 0, k.flags, &p, &result, nullptr, &argErr)) << k.id << " " << k.count;
  }
  EXPECT_TRUE(c.calls.empty());

  // The first argument (rgvarg[1]) is no number: its position comes back.
  VARIANT mismatch[2] = {Text("y"), Text("not a number")};
  DISPPARAMS p{mismatch, nullptr, 2, 0};
  // The count is right and the text is the argument Add wants as a long, so the conversion is what
  // fails. It is the first of two, which puts it at 2 - 1 - 0 = 1 in rgvarg.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, &argErr));
  EXPECT_EQ(1u, argErr);
  // Named arguments a method does not take; an interface other than IID_NULL.
  DISPID named = 0;
  // Skipping the first entry leaves two longs, the right number for Add, so the named argument is
  // the reason for the refusal.
  DISPPARAMS n{args + 1, &named, 2, 1};
  EXPECT_EQ(DISP_E_NONAMEDARGS, d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &n, &result, nullptr, nullptr));
  // The same parameters give a different code, because the interface id is checked before the
  // arguments.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, d->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, &n, &result, nullptr, nullptr));
  // The member's own exception.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO e{};
  // Fail fills the record only when it gets one; its code and text must come back unchanged.
  EXPECT_EQ(DISP_E_EXCEPTION, d->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &e, nullptr));
  EXPECT_EQ(E_ACCESSDENIED, e.scode);
  EXPECT_EQ("refused", pf::com::TextOfBstr(e.bstrDescription));
  SysFreeString(e.bstrDescription);
  EXPECT_TRUE(c.calls.empty());
  for (auto& a : args) VariantClear(&a);
  for (auto& a : mismatch) VariantClear(&a);
  d->Release();
}

// The dual interface IShape of testdata/automation.idl, laid out after IDispatch's slots.
struct Shape : IDispatch {
  double area = 12.5;
  // Keeps the short that Describe received, so the test can see the converted argument.
  SHORT lastDetail = -1;
  // The IDispatch methods are stubs that fill their slots, since DispInvoke is to call the
  // interface's own methods directly. The counts stay at 1 because the object lives on the test's
  // stack.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Declaration order matters from here on: the three IUnknown and four IDispatch methods take
  // slots 0 to 6, so get_Area is slot 7, Move 8 and Describe 9. Reordering them would make
  // DispInvoke call the wrong method.
  virtual HRESULT STDMETHODCALLTYPE get_Area(double* value) {
    *value = area;
    return S_OK;
  }
  // Not called by the test, but it holds the slot between get_Area and Describe.
  virtual HRESULT STDMETHODCALLTYPE Move(LONG, LONG, void*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Describe(SHORT detail, BSTR* text) {
    lastDetail = detail;
    // Fails before writing the text, so there is no string to free; the test uses this to provoke
    // an exception.
    if (detail < 0) return E_INVALIDARG;
    *text = pf::com::BstrFromText("detail " + std::to_string(detail));
    return S_OK;
  }
};

// Compiles the interface description, loads the type library and lets DispInvoke find each
// method's slot and types there. It is skipped when widltest reports something missing.
TEST(DispInvoke, CallsThroughTheSlotsOfADualInterface) {
  std::string missing = widltest::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  pftest::TempDir dir;
  std::string why;
  ASSERT_FALSE(widltest::Compile(dir, "automation", &why).empty()) << why;
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, pf::com::LoadTypeLibFromText(dir.win("automation.tlb"), &lib));
  // Must equal the interface's id in the compiled description, or the lookup finds no type info.
  const GUID iid = {0x6B1A0F24, 0x3C4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x04}};
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(iid, &info));

  std::u16string describe = W("describe"), detail = W("DETAIL");
  LPOLESTR names[] = {const_cast<LPOLESTR>(O(describe)), const_cast<LPOLESTR>(O(detail))};
  DISPID ids[2] = {};
  // Both names differ in case from the declared ones. The first gives the member's id 3 and the
  // second the parameter's position 0, which the table helper does not offer.
  ASSERT_EQ(S_OK, DispGetIDsOfNames(info, names, 2, ids));
  EXPECT_EQ(3, ids[0]);
  EXPECT_EQ(0, ids[1]);

  Shape shape;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // get_Area takes a pointer, yet no argument is passed: the [retval] value is delivered through
  // result.
  ASSERT_EQ(S_OK, DispInvoke(&shape, info, 1, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
  EXPECT_EQ(VT_R8, result.vt);
  EXPECT_EQ(12.5, result.dblVal);

  // The argument converts to the parameter's short; the [retval] text is the result.
  VARIANT arg = Text("7");
  DISPPARAMS one{&arg, nullptr, 1, 0};
  ASSERT_EQ(S_OK, DispInvoke(&shape, info, 3, DISPATCH_METHOD, &one, &result, nullptr, nullptr));
  EXPECT_EQ(7, shape.lastDetail);
  EXPECT_EQ(VT_BSTR, result.vt);
  EXPECT_EQ("detail 7", pf::com::TextOfBstr(result.bstrVal));
  VariantClear(&result);
  // The string has to be freed here, because the plain assignment that follows would overwrite its
  // pointer.
  VariantClear(&arg);

  // The object's failure comes back in the exception.
  arg = Long(-1);
  EXCEPINFO e{};
  // The parameters still point at arg, so this call passes the new -1. Describe refuses it, and
  // its E_INVALIDARG moves into scode while the call itself returns DISP_E_EXCEPTION.
  EXPECT_EQ(DISP_E_EXCEPTION, DispInvoke(&shape, info, 3, DISPATCH_METHOD, &one, &result, &e, nullptr));
  EXPECT_EQ(E_INVALIDARG, e.scode);
  UINT argErr = 9;
  arg = Text("many");
  EXPECT_EQ(DISP_E_TYPEMISMATCH, DispInvoke(&shape, info, 3, DISPATCH_METHOD, &one, &result, nullptr, &argErr));
  // Describe has a single parameter, so the bad argument is at position 0 and replaces the 9 set
  // above.
  EXPECT_EQ(0u, argErr);
  VariantClear(&arg);
  // Describe needs its detail argument, so an empty list fails on the count; the next call fails
  // earlier, since there is no member 9.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, DispInvoke(&shape, info, 3, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, DispInvoke(&shape, info, 9, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  // Released before info is reused for the second interface.
  info->Release();

  // A pure dispatch interface has no slots to call.
  const GUID page = {0x6B1A0F23, 0x3C4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x03}};
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(page, &info));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, DispInvoke(&shape, info, 11, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  info->Release();
  lib->Release();
}

}  // namespace
