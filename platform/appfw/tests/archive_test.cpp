// Archives: values and strings byte for byte, objects written once with their classes, schema
// checks and damaged files.
#include <gtest/gtest.h>

#include "data_testutil.h"

#include <string>
#include <vector>

#include "appfw/archive.h"
#include "appfw/time.h"

namespace {

// Rewinds before reading and again after it, so that a load archive attached next starts at byte
// 0. The storing archive must be closed or destroyed first, because it buffers its output and the
// file would otherwise look too short.
std::string ArchTestBytes(CMemFile& mem) {
  std::string s(mem.GetLength(), '\0');
  mem.SeekToBegin();
  mem.Read(&s[0], (UINT)s.size());
  mem.SeekToBegin();
  return s;
}

// The pointer goes through the archive like the other fields, so storing one node also stores what
// it can reach. With an empty name, value 0 and no next node the body is seven zero bytes: one for
// the length, four for the value and two for the null tag.
class CArchTestNode : public CObject {
  DECLARE_SERIAL(CArchTestNode)
public:
  CString m_name;
  LONG m_value = 0;
  CArchTestNode* m_pNext = nullptr;  // not owned: may point anywhere in the graph
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_name << m_value << m_pNext;
    } else {
      ar >> m_name >> m_value >> m_pNext;
    }
  }
};
// A plain schema number must match exactly on load; the tests below offer 7 and 9 and expect
// badSchema.
IMPLEMENT_SERIAL(CArchTestNode, CObject, 1)

// A class whose files went through schemas 1 and 2; it reads both.
class CArchTestVersioned : public CObject {
  DECLARE_SERIAL(CArchTestVersioned)
public:
  LONG m_a = 0;
  // The default doubles as the value of objects loaded from schema 1, which have no bytes for this
  // field.
  LONG m_b = -1;  // added in schema 2
  UINT m_loadedSchema = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_a << m_b;
    } else {
      // Asked before the fields are read, because it decides whether m_b follows m_a in the file.
      // Reading m_b regardless would eat the next object's bytes or hit the end of the file.
      m_loadedSchema = ar.GetObjectSchema();
      ar >> m_a;
      if (m_loadedSchema >= 2) ar >> m_b;
    }
  }
};
// VERSIONABLE_SCHEMA makes the archive hand an older schema to Serialize instead of refusing it; 2
// is the number new files carry.
IMPLEMENT_SERIAL(CArchTestVersioned, CObject, VERSIONABLE_SCHEMA | 2)

TEST(ArchiveTest, ValuesAreLittleEndianWithFixedSizes) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    // The casts choose the overload and so the width in the file: 1 + 2 + 4 + 4 + 2 + 1 + 4 + 8 +
    // 1 + 8 = 35 bytes.
    ar << (BYTE)0x12 << (WORD)0x3456 << (LONG)-2 << (DWORD)0x89ABCDEF << (short)-1 << 'c' << 1.5f << 0.25 << true
       << (LONGLONG)0x0102030405060708LL;
    ar << CPoint(1, -1) << CSize(2, 3) << CRect(4, 5, 6, 7);
    ar << CString("hi") << CString();
    ar.Close();
  }
  // The explicit length keeps the embedded zeros, at which a plain literal would end. "c" stands
  // in a literal of its own because it is a hex digit and would be drawn into the \xFF escape
  // before it. 0.25 is 0x3FD0000000000000, hence the trailing D0 3F.
  std::string expect("\x12\x56\x34\xFE\xFF\xFF\xFF\xEF\xCD\xAB\x89\xFF\xFF" "c" "\x00\x00\xC0\x3F"
                     "\x00\x00\x00\x00\x00\x00\xD0\x3F\x01\x08\x07\x06\x05\x04\x03\x02\x01",
                     35);
  std::string points("\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x02\x00\x00\x00\x03\x00\x00\x00"
                     "\x04\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00\x07\x00\x00\x00",
                     32);
  std::string strings("\x02hi\x00", 4);
  // Whole-file equality also proves that no header, padding or type tag stands between plain
  // values.
  EXPECT_EQ(ArchTestBytes(mem), expect + points + strings);

  CArchive in(&mem, CArchive::load);
  BYTE by;
  WORD w;
  LONG l;
  DWORD dw;
  short sh;
  char ch;
  float f;
  double d;
  bool b;
  LONGLONG ll;
  CPoint pt;
  CSize sz;
  CRect rc;
  // Filled beforehand, so that an empty s2 shows the load replaced the old text.
  CString s1("x"), s2("y");
  in >> by >> w >> l >> dw >> sh >> ch >> f >> d >> b >> ll >> pt >> sz >> rc >> s1 >> s2;
  EXPECT_EQ(by, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(dw, 0x89ABCDEFu);
  EXPECT_EQ(sh, -1);
  EXPECT_EQ(ch, 'c');
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 0.25);
  EXPECT_TRUE(b);
  EXPECT_EQ(ll, 0x0102030405060708LL);
  EXPECT_EQ(pt, CPoint(1, -1));
  EXPECT_EQ(sz, CSize(2, 3));
  EXPECT_EQ(rc, CRect(4, 5, 6, 7));
  EXPECT_STREQ(s1, "hi");
  EXPECT_STREQ(s2, "");
  // The reads above used up the 35 + 32 + 4 = 71 bytes, so even one more byte must throw.
  EXPECT_TRUE(DataTestThrows<CArchiveException>([&] { in >> by; }));
}

TEST(ArchiveTest, StringLengthsUseTheirThreeForms) {
  // The lengths sit at the edges of the forms. 254 still fits the single byte; 255 needs the 0xFF
  // marker and a WORD; 0x10000 needs 0xFF, then the WORD 0xFFFF as a second marker, then a DWORD.
  struct Case {
    int length;
    std::string prefix;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, std::string("\xFE")},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFE, std::string("\xFF\xFE\xFF")},
      {0x10000, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    CMemFile mem;
    CString s('k', c.length);
    {
      // The block ends the archive's life, which flushes its buffer before the bytes are looked
      // at.
      CArchive ar(&mem, CArchive::store);
      ar << s;
    }
    std::string bytes = ArchTestBytes(mem);
    // Rules out a stored terminator or a wider prefix: 254 characters must take 255 bytes, 0x10000
    // characters 65543.
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
    CArchive in(&mem, CArchive::load);
    CString back;
    in >> back;
    EXPECT_EQ(back, s) << c.length;
  }
}

TEST(ArchiveTest, ObjectsAndClassesAreWrittenOnce) {
  // a -> b -> a (a cycle), c -> b, and a NULL.
  CArchTestNode a, b, c;
  a.m_name = "a";
  a.m_value = 1;
  a.m_pNext = &b;
  b.m_name = "b";
  b.m_value = 2;
  b.m_pNext = &a;
  c.m_name = "c";
  c.m_pNext = &b;
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    // Storing a reaches b through m_pNext, and b points back to a. This ends only because an
    // object is entered in the archive's table before its Serialize runs, so the second meeting
    // with a becomes a reference. The last &b is likewise just a reference.
    ar << &a << &c << (CObject*)nullptr << &b;
  }
  std::string bytes = ArchTestBytes(mem);
  // The class tag (0xFFFF, schema 1, name) appears once; later objects of the class use 0x8001.
  std::string classTag = std::string("\xFF\xFF\x01\x00\x0D\x00", 6) + "CArchTestNode";
  EXPECT_EQ(bytes.substr(0, classTag.size()), classTag);
  EXPECT_EQ(bytes.find("CArchTestNode", classTag.size()), std::string::npos);
  // Looks for c's start: the tag 0x8001 with its low byte first, then the name as length 1 and the
  // letter.
  EXPECT_NE(bytes.find(std::string("\x01\x80\x01" "c", 4)), std::string::npos);

  CArchive in(&mem, CArchive::load);
  CObject* pa = nullptr;
  CObject* pc = nullptr;
  // Starts non-null, so the check for nullptr proves that the load wrote to it.
  CObject* pnull = &a;
  CArchTestNode* pb = nullptr;
  in >> pa >> pc >> pnull >> pb;
  ASSERT_NE(pa, nullptr);
  // The object came in through a bare CObject pointer; its class has to be confirmed before the
  // static_casts.
  ASSERT_TRUE(pa->IsKindOf(RUNTIME_CLASS(CArchTestNode)));
  CArchTestNode* la = static_cast<CArchTestNode*>(pa);
  CArchTestNode* lc = static_cast<CArchTestNode*>(pc);
  EXPECT_EQ(pnull, nullptr);
  EXPECT_STREQ(la->m_name, "a");
  EXPECT_STREQ(la->m_pNext->m_name, "b");
  EXPECT_EQ(la->m_pNext->m_pNext, la);  // the cycle comes back as one object
  EXPECT_EQ(lc->m_pNext, la->m_pNext);  // shared, not copied
  EXPECT_EQ(pb, la->m_pNext);
  EXPECT_EQ(pb->m_value, 2);
  // Loading made three objects that nobody else owns. b is reachable from la, lc and pb but may be
  // deleted only once, and before la, since its address is read from la.
  delete la->m_pNext;
  delete la;
  delete lc;
}

// Writes one CArchTestVersioned-shaped object with the given class name and schema by hand.
std::string ArchTestObjectBytes(const char* name, WORD schema, const std::string& body) {
  std::string s("\xFF\xFF", 2);
  s += (char)(schema & 0xFF);
  s += (char)(schema >> 8);
  // The name length is a WORD whose high byte is written as zero, so names must stay below 256
  // characters. "CNoSuchClass" with schema 1 and no body gives FF FF 01 00 0C 00 and twelve
  // letters.
  s += (char)strlen(name);
  s += '\0';
  s += name;
  return s + body;
}

TEST(ArchiveTest, SchemasAreCheckedOnLoad) {
  // Apart from its one fault a failing row is well formed. The plain class gets seven zero bytes,
  // a valid empty node, so only the schema can be refused; "cut short" offers two of the four
  // bytes of m_a.
  struct Case {
    const char* what;
    std::string bytes;
    int cause;         // -1: loads
    // Compared only in rows that load; the failing rows hold a zero here as filler.
    UINT schema;       // what the object saw
    LONG b;
  } cases[] = {
      {"current schema", ArchTestObjectBytes("CArchTestVersioned", 2, std::string("\x05\0\0\0\x07\0\0\0", 8)), -1, 2, 7},
      {"older schema read by a versionable class", ArchTestObjectBytes("CArchTestVersioned", 1, std::string("\x05\0\0\0", 4)), -1,
       1, -1},
      {"wrong schema of a plain class", ArchTestObjectBytes("CArchTestNode", 7, std::string("\0\0\0\0\0\0\0", 7)),
       CArchiveException::badSchema, 0, 0},
      {"unknown class", ArchTestObjectBytes("CNoSuchClass", 1, ""), CArchiveException::badClass, 0, 0},
      {"class that is not serialisable", ArchTestObjectBytes("CException", 0xFFFF, ""), CArchiveException::badClass, 0, 0},
      {"back reference to nothing", std::string("\x05\x00", 2), CArchiveException::badIndex, 0, 0},
      {"cut short", ArchTestObjectBytes("CArchTestVersioned", 2, std::string("\x05\0", 2)), CArchiveException::endOfFile, 0, 0},
  };
  for (const Case& c : cases) {
    CMemFile mem;
    mem.Write(c.bytes.data(), (UINT)c.bytes.size());
    mem.SeekToBegin();
    CArchive in(&mem, CArchive::load);
    // Keeps its -1 when nothing is thrown, which is what the loading rows expect.
    int cause = -1;
    CObject* p = nullptr;
    try {
      in >> p;
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      // Exceptions of this framework are thrown as pointers, and the handler that ends them must
      // release them through Delete.
      e->Delete();
    }
    EXPECT_EQ(cause, c.cause) << c.what;
    if (c.cause == -1) {
      ASSERT_NE(p, nullptr) << c.what;
      CArchTestVersioned* v = static_cast<CArchTestVersioned*>(p);
      EXPECT_EQ(v->m_a, 5) << c.what;
      EXPECT_EQ(v->m_b, c.b) << c.what;
      EXPECT_EQ(v->m_loadedSchema, c.schema) << c.what;
      delete p;
    }
  }
}

TEST(ArchiveTest, BadSchemaReportsTheLibrarysMessage) {
  CMemFile mem;
  // With no body at all, the expected cause shows that the schema is checked before any field is
  // read; otherwise the end of the file would be reported.
  std::string bytes = ArchTestObjectBytes("CArchTestNode", 9, "");
  mem.Write(bytes.data(), (UINT)bytes.size());
  // A memory file has no name of its own, and the message is expected to begin with this path.
  mem.SetFilePath("C:\\docs\\plan.dat");
  mem.SeekToBegin();
  CArchive in(&mem, CArchive::load);
  TCHAR text[200] = "";
  try {
    CArchTestNode* p;
    in >> p;
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
  }
  EXPECT_STREQ(text, "C:\\docs\\plan.dat contains an incorrect schema.");
}

TEST(ArchiveTest, WrongDirectionAndWrongClassAreRefused) {
  CMemFile mem;
  CArchTestVersioned v;
  {
    CArchive ar(&mem, CArchive::store);
    // Reading from a storing archive must throw but leave it usable: v is stored through the same
    // archive afterwards.
    int cause = -1;
    try {
      LONG l;
      ar >> l;
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::writeOnly);
    EXPECT_TRUE(ar.IsStoring());
    ar << &v;
  }
  mem.SeekToBegin();
  CArchive in(&mem, CArchive::load);
  int cause = -1;
  try {
    // The static type of the pointer is what the archive checks against the class named in the
    // file.
    CArchTestNode* wrong;
    in >> wrong;  // the file holds a CArchTestVersioned
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::badClass);
  // Reset so that a missing exception cannot pass unseen behind the earlier cause. The direction
  // must still be enforced after a failed load.
  cause = -1;
  try {
    in << (LONG)1;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::readOnly);
}

TEST(ArchiveTest, TimesAndCountsRoundTrip) {
  CMemFile mem;
  CTime t(2020, 6, 7, 8, 9, 10);
  {
    CArchive ar(&mem, CArchive::store);
    ar << t << CTimeSpan(1, 2, 3, 4);
    ar.WriteCount(5);
    // Too large for 16 bits, so it takes a longer form than the 5 before it.
    ar.WriteCount(0x12345);
    // Goes out as bare text without a length; on reading, the line ends alone divide it.
    ar.WriteString("line one\r\nline two\n");
  }
  mem.SeekToBegin();
  CArchive in(&mem, CArchive::load);
  CTime back;
  CTimeSpan span;
  in >> back >> span;
  EXPECT_EQ(back, t);
  // One day, 2 hours, 3 minutes and 4 seconds: 86400 + 7200 + 180 + 4.
  EXPECT_EQ(span.GetTotalSeconds(), 93784);
  EXPECT_EQ(in.ReadCount(), 5u);
  EXPECT_EQ(in.ReadCount(), 0x12345u);
  CString line;
  EXPECT_TRUE(in.ReadString(line));
  // Both line endings are stripped, \r\n here and a lone \n in the next line. The third call finds
  // no bytes left and returns FALSE.
  EXPECT_STREQ(line, "line one");
  EXPECT_TRUE(in.ReadString(line));
  EXPECT_STREQ(line, "line two");
  EXPECT_FALSE(in.ReadString(line));
}

}  // namespace
