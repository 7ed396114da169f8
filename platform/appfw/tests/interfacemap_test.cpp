// Interface maps on command targets, the application's object count and files over streams.
#include <gtest/gtest.h>

#include <string>

#include "appfw/archive.h"
#include "appfw/cmdtarget.h"
#include "appfw/olebase.h"

namespace {

const IID IID_ITestA = {0x6a1c0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const IID IID_ITestB = {0x6a1c0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const IID IID_ITestC = {0x6a1c0003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
const IID IID_ITestNone = {0x6a1c00ff, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0xff}};

struct ITestA : IUnknown {
  virtual int STDMETHODCALLTYPE WhoA() = 0;
};
struct ITestB : IUnknown {
  virtual int STDMETHODCALLTYPE WhoB() = 0;
};
struct ITestC : IUnknown {
  virtual int STDMETHODCALLTYPE WhoC() = 0;
};

int g_finalReleases = 0;

// A target with two parts.
class CTwoParts : public CCmdTarget {
public:
  int m_value = 7;
  void OnFinalRelease() override {
    ++g_finalReleases;
    CCmdTarget::OnFinalRelease();
  }
  BEGIN_INTERFACE_PART(PartA, ITestA)
    int STDMETHODCALLTYPE WhoA() override;
  END_INTERFACE_PART(PartA)
  BEGIN_INTERFACE_PART(PartB, ITestB)
    int STDMETHODCALLTYPE WhoB() override;
  END_INTERFACE_PART(PartB)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CTwoParts, CCmdTarget)
  INTERFACE_PART(CTwoParts, IID_ITestA, PartA)
  INTERFACE_PART(CTwoParts, IID_ITestB, PartB)
END_INTERFACE_MAP()

IMPLEMENT_INTERFACE_PART_UNKNOWN(CTwoParts, PartA)
IMPLEMENT_INTERFACE_PART_UNKNOWN(CTwoParts, PartB)
int CTwoParts::XPartA::WhoA() {
  METHOD_PROLOGUE(CTwoParts, PartA)
  return pThis->m_value * 10 + 1;
}
int CTwoParts::XPartB::WhoB() {
  METHOD_PROLOGUE(CTwoParts, PartB)
  return pThis->m_value * 10 + 2;
}

// A derived target whose map adds a part and chains to its base's.
class CThreeParts : public CTwoParts {
public:
  BEGIN_INTERFACE_PART(PartC, ITestC)
    int STDMETHODCALLTYPE WhoC() override;
  END_INTERFACE_PART(PartC)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CThreeParts, CTwoParts)
  INTERFACE_PART(CThreeParts, IID_ITestC, PartC)
END_INTERFACE_MAP()

IMPLEMENT_INTERFACE_PART_UNKNOWN(CThreeParts, PartC)
int CThreeParts::XPartC::WhoC() {
  METHOD_PROLOGUE(CThreeParts, PartC)
  return pThis->m_value * 10 + 3;
}

template <class I>
I* Query(IUnknown* from, const IID& iid) {
  void* p = nullptr;
  HRESULT hr = from->QueryInterface(iid, &p);
  if (hr != S_OK) {
    EXPECT_EQ(p, nullptr);
    return nullptr;
  }
  return static_cast<I*>(p);
}

TEST(InterfaceMapTest, PartsAnswerByIdentifierAndShareOneCountAndOneUnknown) {
  g_finalReleases = 0;
  CTwoParts* obj = new CTwoParts;
  IUnknown* unk = obj->GetControllingUnknown();
  ASSERT_NE(unk, nullptr);
  ITestA* a = Query<ITestA>(unk, IID_ITestA);
  ITestB* b = Query<ITestB>(unk, IID_ITestB);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->WhoA(), 71);
  EXPECT_EQ(b->WhoB(), 72);
  EXPECT_EQ(obj->m_dwRef, 3);

  // The unknown is one pointer whichever part is asked; a part answers the other parts.
  IUnknown* u1 = Query<IUnknown>(a, IID_IUnknown);
  IUnknown* u2 = Query<IUnknown>(b, IID_IUnknown);
  EXPECT_EQ(u1, u2);
  EXPECT_EQ(u1, unk);
  ITestB* b2 = Query<ITestB>(a, IID_ITestB);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(Query<ITestC>(a, IID_ITestNone), nullptr);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(a->QueryInterface(IID_ITestNone, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(obj->m_dwRef, 6);

  // Every part's Release counts on the object; the last one ends it once.
  EXPECT_EQ(b2->Release(), 5u);
  u2->Release();
  u1->Release();
  b->Release();
  EXPECT_EQ(a->AddRef(), 3u);
  a->Release();
  a->Release();
  EXPECT_EQ(g_finalReleases, 0);
  unk->Release();  // the count the object was made with
  EXPECT_EQ(g_finalReleases, 1);
}

TEST(InterfaceMapTest, DerivedMapChainsToItsBase) {
  g_finalReleases = 0;
  CThreeParts* obj = new CThreeParts;
  obj->m_value = 4;
  IUnknown* unk = obj->GetControllingUnknown();
  ITestC* c = Query<ITestC>(unk, IID_ITestC);
  ITestA* a = Query<ITestA>(c, IID_ITestA);
  ITestB* b = Query<ITestB>(a, IID_ITestB);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->WhoA(), 41);
  EXPECT_EQ(b->WhoB(), 42);
  EXPECT_EQ(c->WhoC(), 43);
  // The unknown is the derived class's first part.
  EXPECT_EQ(unk, static_cast<IUnknown*>(c));
  EXPECT_EQ(Query<IUnknown>(b, IID_IUnknown), unk);
  unk->Release();
  a->Release();
  b->Release();
  c->Release();
  EXPECT_EQ(g_finalReleases, 0);
  unk->Release();
  EXPECT_EQ(g_finalReleases, 1);

  // A plain target answers nothing but its unknown.
  CCmdTarget plain;
  EXPECT_EQ(plain.GetInterface(&IID_ITestA), nullptr);
  EXPECT_NE(plain.GetInterface(&IID_IUnknown), nullptr);
}

// An outer object that aggregates a target: its own count, the target's parts through the inner
// unknown.
struct OuterObject : IUnknown {
  ULONG refs = 1;
  IUnknown* inner = nullptr;
  int deleted = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
    if (IsEqualGUID(iid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs == 0) {
      ++deleted;
      inner->Release();
    }
    return refs;
  }
};

TEST(InterfaceMapTest, AggregatedTargetHandsCountsAndQueriesToItsOuterObject) {
  g_finalReleases = 0;
  CTwoParts* obj = new CTwoParts;
  OuterObject outer;
  EXPECT_EQ(obj->SetOuterUnknown(&outer), nullptr) << "aggregation must be enabled first";
  obj->EnableAggregation();
  outer.inner = obj->SetOuterUnknown(&outer);
  ASSERT_NE(outer.inner, nullptr);
  EXPECT_EQ(obj->GetControllingUnknown(), static_cast<IUnknown*>(&outer));

  ITestA* a = Query<ITestA>(&outer, IID_ITestA);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->WhoA(), 71);
  EXPECT_EQ(outer.refs, 2u);   // the part's reference is the outer object's
  EXPECT_EQ(obj->m_dwRef, 1);  // the target keeps only the outer object's reference
  EXPECT_EQ(Query<IUnknown>(a, IID_IUnknown), static_cast<IUnknown*>(&outer));
  ITestB* b = Query<ITestB>(a, IID_ITestB);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(outer.refs, 4u);
  b->Release();
  outer.Release();
  a->Release();
  EXPECT_EQ(outer.refs, 1u);
  EXPECT_EQ(obj->m_dwRef, 1);

  // The inner unknown answers itself for IUnknown and keeps the target's own count.
  IUnknown* innerAgain = Query<IUnknown>(outer.inner, IID_IUnknown);
  EXPECT_EQ(innerAgain, outer.inner);
  EXPECT_EQ(obj->m_dwRef, 2);
  innerAgain->Release();
  EXPECT_EQ(g_finalReleases, 0);
  outer.Release();  // the outer object ends and releases the inner unknown: the target ends
  EXPECT_EQ(outer.deleted, 1);
  EXPECT_EQ(g_finalReleases, 1);
}

TEST(OleAppCountTest, ApplicationCannotExitWhileALockIsHeld) {
  ASSERT_TRUE(AfxOleCanExitApp());
  AfxOleLockApp();
  AfxOleLockApp();
  EXPECT_FALSE(AfxOleCanExitApp());
  AfxOleUnlockApp();
  EXPECT_FALSE(AfxOleCanExitApp());
  AfxOleUnlockApp();
  EXPECT_TRUE(AfxOleCanExitApp());
  AfxOleUnlockApp();  // one too many: the count stays at zero
  AfxOleLockApp();
  EXPECT_FALSE(AfxOleCanExitApp());
  AfxOleUnlockApp();
  EXPECT_TRUE(AfxOleCanExitApp());
}

TEST(OleExceptionTest, ProcessGivesTheFailureCodeOfAnException) {
  COleException ole(STG_E_ACCESSDENIED);
  CMemoryException mem;
  CNotSupportedException ns;
  CUserException user;
  EXPECT_EQ(COleException::Process(&ole), STG_E_ACCESSDENIED);
  EXPECT_EQ(COleException::Process(&mem), E_OUTOFMEMORY);
  EXPECT_EQ(COleException::Process(&ns), E_NOTIMPL);
  EXPECT_EQ(COleException::Process(&user), E_UNEXPECTED);
  try {
    AfxThrowOleException(E_NOINTERFACE);
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, E_NOINTERFACE);
    e->Delete();
  }
}

ULONG RefsOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

TEST(OleStreamFileTest, ReadsWritesSeeksAndSizesAMemoryStream) {
  COleStreamFile f;
  ASSERT_TRUE(f.CreateMemoryStream());
  f.Write("hello, world", 12);
  EXPECT_EQ(f.GetLength(), 12u);
  EXPECT_EQ(f.GetPosition(), 12u);
  EXPECT_EQ(f.Seek(7, CFile::begin), 7);
  f.Write("there", 5);
  EXPECT_EQ(f.GetLength(), 12u);
  EXPECT_EQ(f.Seek(-5, CFile::end), 7);
  char buf[32] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // a short read at the end
  EXPECT_STREQ(buf, "there");
  f.SetLength(20);                         // grown with zeros
  EXPECT_EQ(f.GetLength(), 20u);
  f.SeekToBegin();
  char all[20];
  EXPECT_EQ(f.Read(all, 20), 20u);
  EXPECT_EQ(std::string(all, 12), "hello, there");
  EXPECT_EQ(std::string(all + 12, 8), std::string(8, '\0'));
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);

  // A seek before the start fails as a bad seek.
  try {
    f.Seek(-1, CFile::begin);
    ADD_FAILURE() << "seek before the start succeeded";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    EXPECT_EQ(e->m_lOsError, (LONG)STG_E_INVALIDFUNCTION);
    e->Delete();
  }

  // A duplicate has its own position on the same bytes.
  f.Seek(1, CFile::begin);
  CFile* dup = f.Duplicate();
  dup->SeekToBegin();
  char one = 0;
  EXPECT_EQ(dup->Read(&one, 1), 1u);
  EXPECT_EQ(one, 'h');
  EXPECT_EQ(f.GetPosition(), 1u);
  delete dup;
}

TEST(OleStreamFileTest, AttachDetachAndArchiveOverAStream) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->AddRef();  // ours, besides the one the file takes over
  {
    COleStreamFile f(stream);
    EXPECT_EQ(f.GetStream(), stream);
    CArchive ar(&f, CArchive::store);
    ar << (DWORD)0x01020304 << CString("item");
    ar.Close();
    EXPECT_EQ(f.GetLength(), 9u);
    EXPECT_EQ(f.Detach(), stream);  // handed back, not released
    EXPECT_EQ(f.GetStream(), nullptr);
  }
  EXPECT_EQ(RefsOf(stream), 2u);
  {
    COleStreamFile f;
    f.Attach(stream);
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    DWORD v = 0;
    CString s;
    ar >> v >> s;
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_STREQ(s, "item");
  }  // the file released the reference it was given
  EXPECT_EQ(RefsOf(stream), 1u);
  stream->Release();

  // Operations on a file without a stream fail as an invalid file.
  COleStreamFile none;
  try {
    none.GetLength();
    ADD_FAILURE() << "a file without a stream has a length";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::invalidFile);
    e->Delete();
  }
}

TEST(OleStreamFileTest, CreatesAndOpensStreamsOfAStorage) {
  ILockBytes* bytes = nullptr;
  IStorage* root = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  {
    COleStreamFile f;
    ASSERT_TRUE(f.CreateStream(root, "Contents"));
    f.Write("abc", 3);
    // A second open of an open element is refused, with the cause.
    COleStreamFile g;
    CFileException err;
    EXPECT_FALSE(g.OpenStream(root, "Contents", CFile::modeRead | CFile::shareExclusive, &err));
    EXPECT_EQ(err.m_cause, CFileException::accessDenied);
    EXPECT_STREQ(err.m_strFileName, "Contents");
  }
  {
    COleStreamFile f;
    CFileException err;
    EXPECT_FALSE(f.OpenStream(root, "Missing", CFile::modeRead | CFile::shareExclusive, &err));
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
    ASSERT_TRUE(f.OpenStream(root, "Contents", CFile::modeRead | CFile::shareExclusive));
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "abc");
    // Writing through a stream opened for reading is refused.
    try {
      f.Write("x", 1);
      ADD_FAILURE() << "wrote through a read-only stream";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::accessDenied);
      e->Delete();
    }
  }
  root->Release();
  bytes->Release();
}

}  // namespace
