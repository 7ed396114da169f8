// Task-memory texts across modules and the interface helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "oleglue/oleglue.h"

namespace {

// Checks that text memory can cross a module boundary in both directions and that the interface
// helpers keep reference counts balanced. The first test fetches the library's functions by
// ordinal at run time; the second calls the helpers directly on a Probe, whose counter shows each
// reference taken or given back.
const IID IID_IProbe = {0x5e0a0001, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};

// An object whose query answers what the test sets, counting references.
struct Probe : IUnknown {
  HRESULT answer = S_OK;
  int refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
    // A success code other than S_OK still passes: S_FALSE yields a pointer and a counted
    // reference, which the S_FALSE case below relies on.
    if ((iid != IID_IProbe && iid != IID_IUnknown) || FAILED(answer)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    ++refs;
    return answer;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  // Counts down without deleting, because the probes live on the test's stack.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

TEST(OleGlue, TextsCrossModulesThroughTheTaskAllocator) {
  HMODULE lib = LoadLibraryA("oleglue.dll");
  ASSERT_NE(lib, nullptr);
  auto dup = reinterpret_cast<char* (*)(const char*)>(GetProcAddress(lib, MAKEINTRESOURCEA(101)));
  auto free = reinterpret_cast<void (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(102)));
  ASSERT_NE(dup, nullptr);
  ASSERT_NE(free, nullptr);
  for (const char* text : {"", "IDD_ABOUTBOX", "a longer text with blanks and \xE9"}) {
    char* copy = dup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, text);
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    // DidAlloc answers 1 for a block of this allocator, so a copy made on another heap would fail
    // here.
    EXPECT_EQ(malloc->DidAlloc(copy), 1) << "the copy is the task allocator's";
    malloc->Release();
    CoTaskMemFree(copy);  // freed by this module
  }
  char* mine = static_cast<char*>(CoTaskMemAlloc(8));
  free(mine);  // allocated here, freed by the library
  FreeLibrary(lib);
}

TEST(OleGlue, QueryAndReleaseInterfaces) {
  struct Case {
    HRESULT answer;
    bool got;
  } cases[] = {{S_OK, true}, {S_FALSE, false}, {E_NOINTERFACE, false}};
  for (const Case& c : cases) {
    Probe probe;
    probe.answer = c.answer;
    void* got = RE_QueryInterface(&probe, IID_IProbe);
    EXPECT_EQ(got != nullptr, c.got) << std::hex << c.answer;
    // For S_FALSE the count must go 1, 2, 1: the probe hands out a reference and the helper gives
    // it back before answering null.
    EXPECT_EQ(probe.refs, c.got ? 2 : 1) << "no reference is left behind: " << std::hex << c.answer;
    IUnknown* held = static_cast<IUnknown*>(got);
    RE_ReleaseInterface(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(probe.refs, 1);
  }
  Probe other;
  EXPECT_EQ(RE_QueryInterface(&other, IID_IClassFactory), nullptr);
  IUnknown* none = nullptr;
  RE_ReleaseInterface(&none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
