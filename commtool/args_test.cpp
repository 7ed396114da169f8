// Tests of argument lists, argument signatures and the calls made with them.
#include <gtest/gtest.h>

#include <cstring>

#include "apphost.h"
#include "args.h"
#include "argsig.h"
#include "countptr.h"
#include "scriptreg.h"
#include "testutil.h"

// Checks argument lists on their own, then the parsing of signatures, then calls made through an
// interface by method position and signature. The call tests share a fixture that registers an
// application object whose registry knows one script class, and supplies a target whose methods
// leave visible traces. Each of them fills an argument list, calls CallMethod and reads the list
// again, because results and by-reference changes come back through the same slots.
TEST(Args, TypedValuesAndTheirKinds) {
  cArgs a;
  a.AddInt(5);
  unsigned u = 7;
  EXPECT_EQ(a.GetUnsigned(0, u), 0);
  EXPECT_EQ(u, 0u);
  int i = 0;
  EXPECT_EQ(a.GetInt(0, i), 1);
  EXPECT_EQ(i, 5);
  a.AddString("text");
  a.AddFileSpec(cFileSpec("c:\\a b\\x.c"));
  a.AddObject(0x1234);
  a.AddRaw(99);
  a.AddByte('x');
  a.AddWord(65535);
  a.AddULong(4000000000u);
  cStr s;
  EXPECT_EQ(a.GetString(1, s), 1);
  EXPECT_STREQ(s, "text");
  cFileSpec f;
  EXPECT_EQ(a.GetFileSpec(2, f), 1);
  EXPECT_STREQ(f.GetPathPtr(), "c:\\a b\\x.c");
  uintptr_t o = 0;
  EXPECT_EQ(a.GetObject(3, o), 1);
  EXPECT_EQ(o, 0x1234u);
  // The string still holds "text" from the earlier read, so finding it empty proves that a failed
  // read clears its output.
  EXPECT_EQ(a.GetString(9, s), 0);
  EXPECT_TRUE(s.IsEmpty());
  cStr out;
  EXPECT_EQ(a.AppendText(out, 4, 0), 1);  // raw: nothing
  EXPECT_TRUE(out.IsEmpty());
  a.AppendText(out, 5, 1);
  EXPECT_STREQ(out, "'x'");
  out.Empty();
  // The end is cut to the last index, 7. The object and raw values at 3 and 4 give empty texts but
  // keep their separators, hence three bars before the x. Mode 3 quotes the path because it holds
  // a blank.
  a.FormatRange(out, 2, 100, "|", 3);
  EXPECT_STREQ(out, "\"c:\\a b\\x.c\"|||x|65535|4000000000");
  EXPECT_EQ(a.AppendText(out, 50, 0), 0);
}

TEST(Args, FormatRangeAndOverwriting) {
  cArgs a;
  a.AddString("a b");
  a.AddInt(7);
  a.AddByte('x');
  cStr out("old");
  a.FormatRange(out, 0, 2, ",", 3);
  EXPECT_STREQ(out, "\"a b\",7,x");
  // Adding after moving the cursor back replaces the string at 0 with an int and leaves the count
  // at 3.
  a.SetCursor(0);
  a.AddInt(9);
  EXPECT_EQ(a.GetCount(), 3);
  int v;
  EXPECT_EQ(a.GetInt(0, v), 1);
  EXPECT_EQ(v, 9);
  AssertCatcher ac;
  // With 3 values the cursor may be 0 to 3, so 5 raises exactly one assertion, which the catcher
  // counts.
  a.SetCursor(5);
  EXPECT_EQ(ac.count(), 1u);
  a.Reset();
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(ArgSignature, ParseTable) {
  // The result after the slash is included in count, so "/si" has 2. The required count is the
  // number of parameters before the comma, 2 for "ii,ii", and -1 in the rows without a comma,
  // except "ix", where the x adds no parameter and the required count is 1.
  struct Case {
    const char* text;
    int count, required;
  } cases[] = {{"ii,ii", 4, 2}, {"ss", 2, -1}, {"/i", 1, -1}, {"/si", 2, -1}, {"ix", 1, 1}, {"", 0, -1}};
  for (const Case& c : cases) {
    cArgSignature sig(c.text);
    cArgParamList* list = sig.Parse();
    ASSERT_NE(list, nullptr) << c.text;
    EXPECT_EQ(sig.count, c.count) << c.text;
    EXPECT_EQ(sig.requiredCount, c.required) << c.text;
    EXPECT_EQ(list->GetCount(), c.count);
    delete list;
  }
  cArgSignature four("ii,ii");
  cArgParamList* l = four.Parse();
  int expect = 0;
  // Indices run on across the comma, so the optional parameters here get 2 and 3.
  for (sDListNode* n = l->GetHead(); n; n = n->next) EXPECT_EQ(static_cast<sArgParamNode*>(n)->param->argIndex, expect++);
  delete l;
  cArgSignature si("/si");
  l = si.Parse();
  sArgParam* r = static_cast<sArgParamNode*>(l->GetHead())->param;
  sArgParam* i = static_cast<sArgParamNode*>(l->GetHead()->next)->param;
  EXPECT_EQ(r->isReturn, 1);
  EXPECT_EQ(r->type, kSigString);
  // The result does not use up an argument index: it and the first parameter both have 0.
  EXPECT_EQ(r->argIndex, 0);
  EXPECT_EQ(i->argIndex, 0);
  delete l;
  cArgSignature st("&[s:TESTSTRUCT]");
  l = st.Parse();
  sArgParam* p = static_cast<sArgParamNode*>(l->GetHead())->param;
  EXPECT_EQ(p->type, kSigStruct);
  EXPECT_EQ(p->passMode, 1);
  EXPECT_STREQ(p->className, "TESTSTRUCT");
  EXPECT_NE(p->storage, nullptr);
  delete l;
  // The result may also follow the parameters, and is then the last node. The marks give different
  // pass modes, 1 for & above and 3 for ! here, and the latter comes without storage.
  cArgSignature n("&n!i1/[TEST2OBJECT]");
  l = n.Parse();
  p = static_cast<sArgParamNode*>(l->GetHead())->param;
  EXPECT_EQ(p->type, kSigTextObject);
  EXPECT_TRUE(static_cast<cStr*>(p->storage)->IsEmpty());
  p = static_cast<sArgParamNode*>(l->GetHead()->next)->param;
  EXPECT_EQ(p->type, kSigInt1);
  EXPECT_EQ(p->passMode, 3);
  EXPECT_EQ(p->storage, nullptr);
  p = static_cast<sArgParamNode*>(l->GetTail())->param;
  EXPECT_EQ(p->type, kSigObject);
  EXPECT_STREQ(p->className, "TEST2OBJECT");
  delete l;
  // An unclosed bracket or a null text yields no list, unlike the empty text above, which yields
  // an empty one.
  EXPECT_EQ(cArgSignature("[TEST2OBJECT").Parse(), nullptr);
  EXPECT_EQ(cArgSignature("i[X").Parse(), nullptr);
  EXPECT_EQ(cArgSignature(nullptr).Parse(), nullptr);
}

namespace {

// The interface the calls reach: ordinary virtual methods, called by their table positions.
struct iTestTarget : iUnknown {
  // The numbers are the positions the tests pass to CallMethod, counted after the three iUnknown
  // methods. Adding or moving a method shifts those behind it and breaks the calls.
  virtual int Answer() = 0;                                    // 3
  virtual void AddOne(int* value) = 0;                         // 4
  virtual int Sum(int a, unsigned b, uint8_t c, uint16_t d) = 0;  // 5
  virtual void Shout(char* text) = 0;                          // 6
  virtual int Peek(const char* text) = 0;                      // 7
  virtual const char* Name() = 0;                              // 8
  virtual iUnknown* Child() = 0;                               // 9
  virtual void Swap(iUnknown** obj) = 0;                       // 10
  virtual void Replace(char** text) = 0;                       // 11
  virtual void Grow(cStr* text) = 0;                           // 12
  virtual void Poke(uintptr_t* raw) = 0;                       // 13
};

// The first three overrides send calls arriving through iTestTarget to cCountedObject, so both
// bases work on one reference count.
struct Target : cCountedObject, iTestTarget {
  int32_t QueryInterface(uint16_t id, void** out) override { return cCountedObject::QueryInterface(id, out); }
  uint32_t AddRef() override { return cCountedObject::AddRef(); }
  uint32_t Release() override { return cCountedObject::Release(); }
  int calls = 0;
  std::string seen;
  iUnknown* child = nullptr;
  int Answer() override { return ++calls, 42; }
  void AddOne(int* value) override { ++*value; }
  int Sum(int a, unsigned b, uint8_t c, uint16_t d) override { return a + static_cast<int>(b) + c + d; }
  void Shout(char* text) override {
    for (char* p = text; *p; ++p) *p = static_cast<char>(*p - 'a' + 'A');
  }
  int Peek(const char* text) override {
    // Must be copied before the next line overwrites the first character, as the test compares it
    // with the full text.
    seen = text;
    const_cast<char*>(text)[0] = '#';  // a by-value copy: the script never sees this
    return 0;
  }
  const char* Name() override { return "target"; }
  iUnknown* Child() override { return child; }
  void Swap(iUnknown** obj) override { *obj = child; }
  // Frees the old text and supplies a new one with the library allocator, which is also what the
  // argument list uses for its strings.
  void Replace(char** text) override {
    MemFree(*text);
    *text = MemStrDup("replaced");
  }
  void Grow(cStr* text) override { *text += "!"; }
  void Poke(uintptr_t* raw) override { *raw += 1; }
};

struct Child : cCountedObject {};

// Lives inside the fixture, so Release only counts and deletes nothing. SetAppObject takes no
// reference, which lets the count start and end at 0.
struct App : iScriptHost {
  cScriptRegistry registry;
  int refs = 0;
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidScriptHost) {
      *out = static_cast<iScriptHost*>(this);
      ++refs;
      return CT_S_OK;
    }
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  cScriptRegistry* GetScriptRegistry() override { return &registry; }
};

struct CallFixture : ::testing::Test {
  App app;
  cScriptClass childClass{"TEST2OBJECT"};
  Target* target = new Target;
  Child* child = new Child;
  void SetUp() override {
    app.registry.AddClass(&childClass);
    SetAppObject(&app);
    target->AddRef();
    child->AddRef();
    target->child = child;
  }
  void TearDown() override {
    // Unregisters before the fixture destroys app; otherwise the library would keep a dangling
    // pointer, and the next fixture could trip the assertion against a second application object.
    SetAppObject(nullptr);
    EXPECT_EQ(app.refs, 0) << "the application interface is released after every call";
    target->Release();
    child->Release();
  }
  iTestTarget* iface() { return target; }
};

}  // namespace

TEST_F(CallFixture, ResultsAndByReferenceValues) {
  cArgs a;
  a.AddInt(0);  // result slot
  // The last argument is the slot where the parameters start: 1 when slot 0 is kept for the
  // result, 0 when there is none.
  EXPECT_EQ(a.CallMethod(iface(), 3, "/i", 1), 1);
  int v;
  EXPECT_EQ(a.GetInt(0, v), 1);
  EXPECT_EQ(v, 42);
  cArgs b;
  b.AddInt(10);
  EXPECT_EQ(b.CallMethod(iface(), 4, "&i", 0), 1);
  b.GetInt(0, v);
  EXPECT_EQ(v, 11);
  cArgs c;
  c.AddInt(0);
  c.AddInt(1);
  c.AddUnsigned(2);
  c.AddByte(3);
  c.AddWord(4);
  EXPECT_EQ(c.CallMethod(iface(), 5, "/iilcw", 1), 1);
  c.GetInt(0, v);
  // 1 + 2 + 3 + 4, which comes out right only if each argument reaches its own parameter.
  EXPECT_EQ(v, 10);
  cArgs wrong;
  wrong.AddInt(0);
  wrong.AddInt(1);
  wrong.AddInt(2);  // l by value wants an unsigned value
  wrong.AddByte(3);
  wrong.AddWord(4);
  // The first call left this at 1; it is cleared so that the structure case below can show that
  // Answer did not run, although CallMethod returns 1.
  target->calls = 0;
  EXPECT_EQ(wrong.CallMethod(iface(), 5, "/iilcw", 1), 0);
  wrong.GetInt(0, v);
  EXPECT_EQ(v, 0);
  cArgs st;
  st.AddInt(0);
  EXPECT_EQ(st.CallMethod(iface(), 3, "/[s:TESTSTRUCT]", 1), 1);
  EXPECT_EQ(target->calls, 0) << "a structure result is not called";
  cArgs raw;
  raw.AddRaw(41);
  // The method gets the address of the raw value, so its increment turns 41 into 42 in the list.
  EXPECT_EQ(raw.CallMethod(iface(), 13, "&[s:TESTSTRUCT]", 0), 1);
  uintptr_t r;
  raw.GetRaw(0, r);
  EXPECT_EQ(r, 42u);
  EXPECT_EQ(cArgs().CallMethod(nullptr, 3, "/i", 1), 0);
}

TEST_F(CallFixture, Texts) {
  cArgs a;
  a.AddString("abc");
  EXPECT_EQ(a.CallMethod(iface(), 6, "!s", 0), 1);
  cStr s;
  a.GetString(0, s);
  EXPECT_STREQ(s, "ABC");
  cArgs b;
  b.AddString("keep");
  EXPECT_EQ(b.CallMethod(iface(), 7, "s", 0), 1);
  EXPECT_EQ(target->seen, "keep");
  b.GetString(0, s);
  // Peek wrote '#' over its first character, so an unchanged argument shows that a plain s passes
  // a copy, while !s above lets the edit through.
  EXPECT_STREQ(s, "keep");
  cArgs c;
  c.AddInt(0);
  EXPECT_EQ(c.CallMethod(iface(), 8, "/s", 1), 1);
  c.GetString(0, s);
  // The slot began as an int; GetString would give an empty text unless the call had changed its
  // kind to string.
  EXPECT_STREQ(s, "target");
  cArgs d;
  d.AddString("old");
  EXPECT_EQ(d.CallMethod(iface(), 11, "&s", 0), 1);
  d.GetString(0, s);
  EXPECT_STREQ(s, "replaced");
  cArgs e;
  e.AddString("hi");
  EXPECT_EQ(e.CallMethod(iface(), 12, "&n", 0), 1);
  e.GetString(0, s);
  EXPECT_STREQ(s, "hi!");
}

TEST_F(CallFixture, ObjectsComeBackAsScriptObjects) {
  cArgs a;
  a.AddInt(0);
  EXPECT_EQ(a.CallMethod(iface(), 9, "/[TEST2OBJECT]", 1), 1);
  uintptr_t o;
  ASSERT_EQ(a.GetObject(0, o), 1);
  cScriptObject* so = reinterpret_cast<cScriptObject*>(o);
  EXPECT_EQ(so->GetNative(), static_cast<iUnknown*>(child));
  EXPECT_EQ(so->GetClass(), &childClass);
  cArgs unknown;
  unknown.AddInt(0);
  EXPECT_EQ(unknown.CallMethod(iface(), 9, "/[NOCLASS]", 1), 1);
  int v = 5;
  // An unregistered class name does not fail the call: the slot reads as an int 0, not as an
  // object.
  EXPECT_EQ(unknown.GetInt(0, v), 1);
  EXPECT_EQ(v, 0);
  // By reference: the script object the argument held now points at the new interface.
  cScriptObject* held = childClass.NewObject(nullptr);
  cArgs b;
  b.AddObject(reinterpret_cast<uintptr_t>(held));
  EXPECT_EQ(b.CallMethod(iface(), 10, "&[TEST2OBJECT]", 0), 1);
  ASSERT_EQ(b.GetObject(0, o), 1);
  // The slot keeps the same script object and only its native pointer changes, from null to child.
  EXPECT_EQ(reinterpret_cast<cScriptObject*>(o), held);
  EXPECT_EQ(held->GetNative(), static_cast<iUnknown*>(child));
  // The lists free only the cells holding the addresses, so the test deletes both script objects
  // itself.
  delete held;
  delete so;
}
