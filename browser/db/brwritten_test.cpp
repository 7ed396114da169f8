// Entities and lists over the database the source writers change: each edit is made through the
// writer an entity hands out, then read back through the entities and lists (member and base
// rows, their places in the rewritten text, the class list), and undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "brlist.h"
#include "brwriter.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

// An entity's writer, taken with the reference the entity hands out.
template <class W>
class cTaken {
 public:
  explicit cTaken(iBrowserEntity* e) {
    cCountedObject* w = nullptr;
    EXPECT_EQ(e->GetWriter(&w), 1);
    m_p = static_cast<W*>(static_cast<cBrWriterObject*>(w));
  }
  ~cTaken() {
    if (m_p) m_p->Release();
  }
  cTaken(const cTaken&) = delete;
  cTaken& operator=(const cTaken&) = delete;
  W* operator->() const { return m_p; }
  W* Get() const { return m_p; }

 private:
  W* m_p = nullptr;
};

// Runs `edit` on the writer of the entity `e`, then lets both go.
template <class W, class F>
void Edit(iBrowserEntity* e, F edit) {
  {
    cTaken<W> w(e);
    edit(w.Get());
  }
  e->Release();
}

// A list element with the reference it was handed out with.
class cRow {
 public:
  cRow(iEntityList* list, long i) { EXPECT_EQ(list->GetAt(i, &m_u), 1); }
  ~cRow() {
    if (m_u) m_u->Release();
  }
  iBrowserEntity* operator->() const { return static_cast<iBrowserEntity*>(m_u); }
  iBrowserEntity* Get() const { return static_cast<iBrowserEntity*>(m_u); }

 private:
  iUnknown* m_u = nullptr;
};

const char kHeader[] =
    "class Shape\n"
    "{\n"
    "public:\n"
    "    virtual int Area();\n"
    "    int w;\n"
    "};\n"
    "\n"
    "class Circle : public Shape\n"
    "{\n"
    "    int r;\n"
    "};\n";

// Rows in name order: an undone removal enters the member again at the end of its class.
std::vector<std::string> Sorted(const std::string& rows) {
  std::vector<std::string> out;
  for (size_t at = 0, end; (end = rows.find("; ", at)) != std::string::npos; at = end + 2)
    out.push_back(rows.substr(at, end - at));
  std::sort(out.begin(), out.end());
  return out;
}

class Written : public ::testing::Test {
 public:
  void SetUp() override {
    header = dir.write("w.h", kHeader);
    ASSERT_TRUE(log.Open(dir.host("undo.txt").c_str()));
    ASSERT_TRUE(dict.ParseFile(dict.AddFile(cStr(header.c_str()), 0), false));
  }
  void TearDown() override { log.Close(); }
  iBrowserEntity* Class(const char* name) { return BrNewTypeEntity(&index, dict.FindType(name)); }
  iBrowserEntity* Member(const char* cls, const char* name) {
    cBrType* t = dict.FindType(cls);
    for (cBrSymbol* s : t ? t->GetMembers() : std::vector<cBrSymbol*>())
      if (strcmp(s->GetName().GetText(), name) == 0) return BrNewMemberEntity(&index, s);
    return nullptr;
  }
  // A class's members and bases as the entities give them: "text access storage" for each member,
  // "base name access virtual" for each base, and each member's declaration place checked against
  // the header's text.
  std::string Rows(const char* cls) {
    std::string out;
    iBrowserEntity* c = Class(cls);
    if (!c) return "no class " + std::string(cls);
    cEntryRestriction all;
    all.SetAll(1);
    iEntityList* members = nullptr;
    EXPECT_EQ(c->GetMembers(all, &members), 1);
    const std::string text = dir.read("w.h");
    for (long i = 0; i < members->GetCount(); i++) {
      cRow m(members, i);
      cStr t;
      m->GetText(&t, 0);
      out += std::string(t.GetText()) + " " + std::to_string(m->GetAccess()) + " " + std::to_string(m->GetStorage()) +
             "; ";
      cSrcLocation at;
      EXPECT_EQ(m->GetDeclarationLocation(&at), 1);
      cStr name;
      m->GetPlainName(&name, 0);
      EXPECT_NE(text.find(name.GetText(), static_cast<size_t>(at.GetLine())), std::string::npos) << name.GetText();
      EXPECT_LT(text.find(name.GetText(), static_cast<size_t>(at.GetLine())),
                text.find(';', static_cast<size_t>(at.GetLine())))
          << "the declaration of " << name.GetText() << " is not where the entity says";
    }
    members->Release();
    iEntityList* bases = nullptr;
    EXPECT_EQ(c->GetBases(&bases), 1);
    for (long i = 0; i < bases->GetCount(); i++) {
      cRow b(bases, i);
      cStr n;
      b->GetPlainName(&n, 0);
      out += "base " + std::string(n.GetText()) + " " + std::to_string(b->GetAccess()) + " " +
             std::to_string(b->GetStorage()) + "; ";
    }
    bases->Release();
    cSrcLocation head;
    EXPECT_EQ(c->GetDeclarationLocation(&head), 1);
    // The parsed class text may start with the blank lines in front of its head.
    const size_t at = text.find_first_not_of("\r\n", static_cast<size_t>(head.GetLine()));
    EXPECT_EQ(text.compare(at, 6 + strlen(cls), "class " + std::string(cls)), 0)
        << "the class head of " << cls << " is not where the entity says";
    c->Release();
    return out;
  }

  pftest::TempDir dir;
  std::string header;
  cBrDictionary dict;
  cBrUndoLog log{&dict};
  cBrWriterIndex index{&dict, &log, nullptr};
};

TEST_F(Written, EditsMadeThroughEntityWritersReadBackAndUndo) {
  const std::string shapeBefore = "int Area() 1 2; int w 1 1; ";
  const std::string circleBefore = "int r 3 1; base Shape 1 1; ";
  struct sCase {
    const char* name;
    const char* cls;
    std::function<void(Written*)> edit;
    std::string after;
  };
  const sCase cases[] = {
      {"a new public member", "Circle",
       [](Written* t) {
         Edit<cBrTypeWriter>(t->Class("Circle"), [t](cBrTypeWriter* cw) {
           cBrSymbol* s = nullptr;
           ASSERT_EQ(cw->NewMember(&s), kBrwOk);
           Edit<cBrEntityWriter>(BrNewMemberEntity(&t->index, s), [](cBrEntityWriter* mw) {
             EXPECT_EQ(mw->SetAccess(1), kBrwOk);
             EXPECT_EQ(mw->SetDeclaration("double Radius()"), kBrwOk);
             EXPECT_EQ(mw->Commit(), kBrwOk);
           });
         });
       },
       "int r 3 1; double Radius() 1 1; base Shape 1 1; "},
      {"storage and access of a member", "Shape",
       [](Written* t) {
         Edit<cBrEntityWriter>(t->Member("Shape", "w"), [](cBrEntityWriter* mw) {
           EXPECT_EQ(mw->SetStorage(4), kBrwOk);
           EXPECT_EQ(mw->SetAccess(2), kBrwOk);
           EXPECT_EQ(mw->Commit(), kBrwOk);
         });
       },
       "int Area() 1 2; int w 2 4; "},
      {"a member removed", "Shape",
       [](Written* t) {
         Edit<cBrEntityWriter>(t->Member("Shape", "Area"),
                               [](cBrEntityWriter* mw) { EXPECT_EQ(mw->Remove(), kBrwOk); });
       },
       "int w 1 1; "},
      {"a base added and the old one made virtual", "Circle",
       [](Written* t) {
         Edit<cBrTypeWriter>(t->Class("Circle"), [t](cBrTypeWriter* cw) {
           cBrBase* b = nullptr;
           ASSERT_EQ(cw->NewBase(&b), kBrwOk);
           Edit<cBrEntityWriter>((new cBrBaseEntity(&t->index, b))->Handed(), [](cBrEntityWriter* bw) {
             EXPECT_EQ(bw->SetDeclaration("Tracer"), kBrwOk);
             EXPECT_EQ(bw->SetAccess(3), kBrwOk);
             EXPECT_EQ(bw->Commit(), kBrwOk);
           });
         });
         // The old base through the class's base list.
         iBrowserEntity* c = t->Class("Circle");
         iEntityList* bases = nullptr;
         ASSERT_EQ(c->GetBases(&bases), 1);
         iUnknown* first = nullptr;
         ASSERT_EQ(bases->GetAt(0, &first), 1);
         Edit<cBrEntityWriter>(static_cast<iBrowserEntity*>(first), [](cBrEntityWriter* bw) {
           EXPECT_EQ(bw->SetStorage(2), kBrwOk);
           EXPECT_EQ(bw->Commit(), kBrwOk);
         });
         bases->Release();
         c->Release();
       },
       "int r 3 1; base Shape 1 2; base Tracer 3 1; "},
  };
  // A writer asked for and not taken does not stay in the cache.
  for (iBrowserEntity* e : {Class("Shape"), Member("Shape", "w")}) {
    EXPECT_EQ(e->GetWriter(nullptr), 0);
    e->Release();
  }
  EXPECT_EQ(index.FindCachedWriter(dict.FindType("Shape")), nullptr);
  for (const sCase& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(Sorted(Rows("Shape")), Sorted(shapeBefore));
    ASSERT_EQ(Sorted(Rows("Circle")), Sorted(circleBefore));
    log.BeginGroup(k.name);
    k.edit(this);
    EXPECT_EQ(linesrv::OpenBufferCount(), 0);
    EXPECT_EQ(Rows(k.cls), k.after);
    EXPECT_NE(dir.read("w.h"), kHeader);
    // Every writer went with the last holder.
    for (cBrType* t : {dict.FindType("Shape"), dict.FindType("Circle")}) {
      EXPECT_EQ(index.FindCachedWriter(t), nullptr);
      for (cBrSymbol* s : t->GetMembers()) EXPECT_EQ(index.FindCachedWriter(s), nullptr);
      for (cBrBase* b : t->bases) EXPECT_EQ(index.FindCachedWriter(b), nullptr);
    }
    ASSERT_TRUE(log.UndoGroup());
    EXPECT_EQ(dir.read("w.h"), kHeader);
  }
  EXPECT_EQ(Sorted(Rows("Shape")), Sorted(shapeBefore));
  EXPECT_EQ(Rows("Circle"), circleBefore);
}

TEST_F(Written, CreatedClassIsFoundInTheClassListAndUndone) {
  iClassList* list = (new cBrClassList(&index))->Handed();
  iClassCreator* creator = (new cBrClassCreator(&index))->Handed();
  log.BeginGroup("new class");
  {
    iBrowserEntity* c = nullptr;
    ASSERT_EQ(creator->NewClass(&c), 0);
    cTaken<cBrTypeWriter> cw(c);
    // The entity's writer is the one the source index caches for the record, and it answers
    // an entity of its class.
    cBrType* t = static_cast<cBrTypeEntity*>(c)->Type();
    EXPECT_EQ(index.FindCachedWriter(t), cw.Get());
    EXPECT_EQ(cw->Rename("Ring"), kBrwOk);
    iBrowserEntity* owner = nullptr;
    EXPECT_EQ(cw->GetEntity(&owner), kBrwOk);
    EXPECT_TRUE(EntityNamesEqual(owner, c));
    owner->Release();
    sBrLocation where;
    where.file = header.c_str();
    EXPECT_EQ(cw->CreateInFile(where), kBrwOk);
    c->Release();
  }
  iBrowserEntity* found = nullptr;
  ASSERT_EQ(list->FindClass("Ring", &found), 1);
  cStr name;
  found->GetName(&name);
  EXPECT_STREQ(name.GetText(), "Ring");
  found->Release();
  EXPECT_EQ(Rows("Ring"), "");
  EXPECT_EQ(Rows("Circle"), "int r 3 1; base Shape 1 1; ");
  EXPECT_NE(dir.read("w.h").find("class Ring\n"), std::string::npos);
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(dir.read("w.h"), kHeader);
  EXPECT_EQ(list->FindClass("Ring", &found), 0);
  creator->Release();
  list->Release();
}

}  // namespace
