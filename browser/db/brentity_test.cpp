// Browser entities and lists over a small parsed project: class, member, base, package and file
// slots, the member filters, the file set, the class list and the class creator.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "brentity.h"
#include "brhier.h"
#include "brlist.h"
#include "storheap.h"

namespace {

namespace fs = std::filesystem;

// The expected locations are character offsets that At finds in this text, so spacing and line
// breaks here count as much as the words. Searches take the first match: a second "extern int
// g_total" placed higher up would move the expected start of that row.
const char kShapeH[] =
    "class Shape {\n"
    "public:\n"
    "    virtual int Area(int scale);\n"
    "    static int count;\n"
    "protected:\n"
    "    int w;\n"
    "private:\n"
    "    typedef int Size;\n"
    "};\n"
    "class Tracer { public: void Trace(); };\n"
    "class Circle : public Shape, private Tracer {\n"
    "    int r;\n"
    "};\n"
    "extern int g_total;\n"
    "int Helper(int x);\n";

// Supplies the bodies for Shape::Area and Shape::count, so those members have a definition file
// apart from their header. Local lives wholly in this file, and Helper is declared in the header
// but defined here.
const char kShapeCpp[] =
    "#include \"shape.h\"\n"
    "int Shape::Area(int scale) { return w * scale; }\n"
    "int Shape::count = 0;\n"
    "int Helper(int x) { return x; }\n"
    "class Local { int v(); };\n"
    "int Local::v() { return 1; }\n";

// The last part of a file's name (the database keeps full Windows names).
std::string BaseName(const char* name) {
  // A null name becomes an empty string, since building a std::string from null is undefined.
  const std::string s = name ? name : "";
  const size_t at = s.find_last_of("\\/");
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The source index as the entities see it, recording what they tell the application and handing
// out one writer for every record.
struct cTestIndex : cBrEntityIndex {
  // The null notifier means that changes are not announced, so tests see only the calls recorded
  // below.
  explicit cTestIndex(cBrDictionary* d) : cBrEntityIndex(d, nullptr) {}
  // Hands out the address without adding a reference, as the base class asks; whoever keeps the
  // writer counts it.
  cCountedObject* GetTypeWriter(cBrType*) override { return withWriters ? &writer : nullptr; }
  cCountedObject* GetSymbolWriter(cBrSymbol*) override { return withWriters ? &writer : nullptr; }
  cCountedObject* GetBaseWriter(cBrBase*) override { return withWriters ? &writer : nullptr; }
  void LockFile(const cFileSpec& f, int32_t mode) override {
    calls.push_back("lock " + BaseName(f.GetPathPtr()) + " " + std::to_string(mode));
  }
  void UnlockFile(const cFileSpec& f) override { calls.push_back("unlock " + BaseName(f.GetPathPtr())); }
  void FileDropped(const cFileSpec& f) override { calls.push_back("dropped " + BaseName(f.GetPathPtr())); }
  struct cWriter : cCountedObject {
    // The writer is a member of the index and not a heap object, so the last release must only
    // count down and never delete.
    uint32_t Release() override { return --m_refs; }
  } writer;
  bool withWriters = false;
  // Holds the calls in the order they came, so a comparison with it also checks their order. Only
  // the last part of a path is kept, because the case directory differs between machines.
  std::vector<std::string> calls;
};

// Global because the assert hook is a plain function with no access to the fixture; SetUp empties
// it so that one test's messages don't reach the next.
std::vector<std::string> g_asserts;
void RecordAssert(const char* message, const char*) { g_asserts.push_back(message); }

// Owns one reference and releases it at the end of the scope. Assigning to p directly takes over a
// reference that the caller already has, without adding one and without releasing what p held
// before.
template <class T>
struct cHeld {
  T* p = nullptr;
  ~cHeld() { Reset(); }
  void Reset() {
    if (p) p->Release();
    p = nullptr;
  }
  // Made for out parameters: the held object is released and p is null before the callee writes. A
  // null p after a failed call therefore means that nothing was written, not that the callee
  // cleared it.
  T** operator&() {
    Reset();
    return &p;
  }
  T* operator->() const { return p; }
};

class Entities : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a directory of its own name, emptied first, so files changed or left by
    // another test or an earlier run cannot alter the parse.
    dir = fs::absolute(fs::path("entitycase") / ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "p");
    fs::create_directories(dir / "q");
    Write("shape.h", kShapeH);
    Write("shape.cpp", kShapeCpp);
    Write("p/A.java", "package p;\nclass A { int f; }\n");
    Write("p/B.java", "package p;\nclass B extends A { void g() { } }\n");
    Write("q/C.java", "package q;\nclass C { }\n");
    // shape.h is not added here. It enters the dictionary through the include in shape.cpp, which
    // is why the file tests first see it as no project file.
    for (const char* n : {"shape.cpp", "p/A.java", "p/B.java", "q/C.java"}) dict.AddFile(cStr(Path(n).c_str()), 0);
    ASSERT_EQ(dict.ParseAll(), 0u);
    // The hook is process-wide, so the former one is kept for TearDown to put back.
    saved = BrSetAssertHook(RecordAssert);
    g_asserts.clear();
  }
  void TearDown() override { BrSetAssertHook(saved); }
  // Binary mode keeps each newline a single character, which the expected offsets depend on. The
  // temporary stream closes at the end of the statement, so the file is complete before anything
  // parses it.
  void Write(const char* name, const char* text) { std::ofstream(dir / name, std::ios::binary) << text; }
  // Normalizing also turns the slash of names such as "p/A.java" into the platform's own
  // separator, so the same spelling is used to add a file and to find it again.
  std::string Path(const char* name) const { return (dir / name).lexically_normal().string(); }
  // Returns the first member with that name, so overloads after it are out of reach; null when the
  // class or the member is missing.
  cBrSymbol* Member(const char* cls, const char* name) {
    cBrType* t = dict.FindType(cls);
    if (!t) return nullptr;
    for (cBrSymbol* s : t->GetMembers())
      if (strcmp(s->GetName().GetText(), name) == 0) return s;
    return nullptr;
  }
  // The slot's result code is dropped and the string starts empty, so a slot that writes nothing
  // reads as "". ClassSlots uses this to check that a class has no plain name.
  static std::string Text(iBrowserEntity* e, int slot, int flag = 0) {
    cStr s;
    if (slot == 6) e->GetName(&s);
    if (slot == 8) e->GetPlainName(&s, flag);
    if (slot == 9) e->GetText(&s, flag);
    if (slot == 22) e->GetPackageName(&s);
    return s.GetText();
  }
  // A location as "file line" (line "-" when none, "none" when no location).
  static std::string Where(int32_t result, const cSrcLocation& loc) {
    // The location is read only after a non-zero result, as a failed call need not have filled it.
    if (!result) return "none";
    std::string s = BaseName(loc.GetPath());
    return s + " " + (loc.GetMode() == cSrcLocation::kModeExtentLine ? std::to_string(loc.GetLine()) : "-");
  }
  // The first match counts. A phrase that is not in the text gives -1, which no valid offset
  // equals.
  static long At(const char* text, const char* what) { return static_cast<long>(std::string(text).find(what)); }
  // The rows of a list as their names (slot 6 for classes, 8 for members and bases, the file name
  // for files, the package name for packages).
  static std::vector<std::string> Rows(iEntityList* list, int kind) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetCount(); i++) {
      iUnknown* u = nullptr;
      EXPECT_EQ(list->GetAt(i, &u), 1);
      if (!u) continue;
      cStr s;
      cFileSpec f;
      if (kind == 0) static_cast<iBrowserEntity*>(u)->GetName(&s);
      if (kind == 1) static_cast<iBrowserEntity*>(u)->GetPlainName(&s, 0);
      if (kind == 2 && static_cast<iProjectEntry*>(u)->GetFileSpec(&f))
        s = BaseName(f.GetPathPtr()).c_str();
      if (kind == 3) static_cast<iPackageEntity*>(u)->GetName(&s);
      out.push_back(s.GetText());
      u->Release();
    }
    return out;
  }

  fs::path dir;
  cBrDictionary dict;
  // Keeps the address of dict, so dict is declared before it and destroyed after it.
  cTestIndex index{&dict};
  BrAssertHook saved = nullptr;
};

TEST_F(Entities, ClassSlots) {
  struct sRow {
    const char* name;
    int kind, classLike, notGlobal, storage;
    const char* package;
    std::string declared, defined;
  };
  const std::string none = "none";
  // The Java offset is counted from the file's text: "package p;" and its newline take 11
  // characters, so class A starts at 11. The global scope "::" has a class kind but no location,
  // and its GetKind is 0. Circle and p.A, without a body outside the class, get the largest
  // int32_t as their line.
  const sRow rows[] = {
      // Shape's bodies go where its Area is defined; Circle defines nothing outside its header.
      {"Shape", 2, 1, 1, 1, "", "shape.h " + std::to_string(At(kShapeH, "class Shape")), "shape.cpp 0"},
      {"Circle", 2, 1, 1, 1, "", "shape.h " + std::to_string(At(kShapeH, "class Circle")), "shape.h 2147483647"},
      {"Local", 2, 1, 1, 1, "", "shape.cpp " + std::to_string(At(kShapeCpp, "class Local")), "shape.cpp 0"},
      {"::", 2, 1, 0, 1, "", none, none},
      {"p.A", 2, 1, 1, 0, "p", "A.java 11", "A.java 2147483647"},
  };
  for (const sRow& r : rows) {
    SCOPED_TRACE(r.name);
    cBrType* t = dict.FindType(r.name);
    ASSERT_TRUE(t);
    iBrowserEntity* e = BrNewTypeEntity(&index, t);
    EXPECT_EQ(Text(e, 6), r.name);
    EXPECT_EQ(e->GetClassKind(), r.kind);
    EXPECT_EQ(e->IsClassLike(), r.classLike);
    EXPECT_EQ(e->GetKind(), r.notGlobal);
    EXPECT_EQ(e->GetStorage(), r.storage);
    EXPECT_EQ(Text(e, 22), r.package);
    cSrcLocation decl, def;
    EXPECT_EQ(Where(e->GetDeclarationLocation(&decl), decl), r.declared);
    EXPECT_EQ(Where(e->GetDefinitionFileLocation(&def), def), r.defined);
    // Defaults of the slots a class does not answer.
    EXPECT_EQ(Text(e, 8), "");
    // Starts out non-null so that the check after the failed call proves the slot clears its out
    // parameter; ref below does the same. Neither pointer owns a reference.
    cBrEntityIndex* idx = &index;
    EXPECT_EQ(e->GetSourceIndex(&idx), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(idx, nullptr);
    iBrowserEntity* ref = e;
    EXPECT_EQ(e->GetReferencedType(&ref), 0);
    EXPECT_EQ(ref, nullptr);
    e->Release();
  }
}

TEST_F(Entities, MemberSlots) {
  struct sRow {
    const char* cls;
    const char* name;
    const char* text;
    const char* qualifiedText;
    const char* qualifiedName;
    // Kind is 4 for the functions and 2 for the data. Storage is 2 only for Area, the one virtual
    // member here. Access is 1 for public, 2 for protected, 0 in the global scope and 4 for the
    // Java field without a keyword.
    int kind, storage, access, inlineState, cpp;
    // The definition wins where there is one: Area and Helper are declared in shape.h but expected
    // in shape.cpp. The field p.A.f starts at 20, the 11 characters of the package line plus the 9
    // of "class A {".
    std::string where;
  };
  // A declaration's extent starts where the one before it (or the label) ended; the first one of
  // a file at its start.
  const sRow rows[] = {
      {"Shape", "Area", "int Area(int scale)", "int Shape::Area(int scale)", "Shape::Area", 4, 2, 1, 1, 1,
       "shape.cpp 0"},
      {"Shape", "w", "int w", "int Shape::w", "Shape::w", 2, 1, 2, 1, 1,
       "shape.h " + std::to_string(At(kShapeH, "\n    int w") + 1)},
      {"Tracer", "Trace", "void Trace()", "void Tracer::Trace()", "Tracer::Trace", 4, 1, 1, 1, 1,
       "shape.h " + std::to_string(At(kShapeH, " void Trace"))},
      {"::", "g_total", "int g_total", "int ::g_total", "::g_total", 2, 1, 0, 1, 1,
       "shape.h " + std::to_string(At(kShapeH, "extern int g_total"))},
      {"::", "Helper", "int Helper(int x)", "int ::Helper(int x)", "::Helper", 4, 1, 0, 1, 1,
       "shape.cpp " + std::to_string(At(kShapeCpp, "int Helper"))},
      {"p.A", "f", "int f", "int p.A.f", "p.A.f", 2, 1, 4, 1, 0, "A.java 20"},
  };
  for (const sRow& r : rows) {
    SCOPED_TRACE(r.name);
    cBrSymbol* s = Member(r.cls, r.name);
    ASSERT_TRUE(s);
    iBrowserEntity* e = BrNewMemberEntity(&index, s);
    EXPECT_EQ(Text(e, 9), r.text);
    EXPECT_EQ(Text(e, 9, 1), r.qualifiedText);
    EXPECT_EQ(Text(e, 8), r.name);
    EXPECT_EQ(Text(e, 8, 1), r.qualifiedName);
    EXPECT_EQ(e->GetKind(), r.kind);
    EXPECT_EQ(e->GetStorage(), r.storage);
    EXPECT_EQ(e->GetAccess(), r.access);
    EXPECT_EQ(e->GetInline(), r.inlineState);
    EXPECT_EQ(e->IsCpp(), r.cpp);
    // For a member this slot returns the low four bits of its error mark and never touches the
    // location, so null may be passed; 0 means no mark is set.
    EXPECT_EQ(e->GetDefinitionFileLocation(nullptr), 0);
    cSrcLocation loc;
    EXPECT_EQ(Where(e->GetDeclarationLocation(&loc), loc), r.where);
    cFileSpec spec;
    EXPECT_EQ(e->GetDeclarationSpec(&spec), 1);
    // A named spec carries a title in its path, not a file on disk: here the qualified text
    // followed by the buffer's role.
    EXPECT_EQ(spec.GetKind(), cFileSpec::kNamed);
    EXPECT_EQ(std::string(spec.GetPathPtr()), std::string(r.qualifiedText) + ", Declaration");
    EXPECT_EQ(e->GetDefinitionSpec(&spec), 1);
    EXPECT_EQ(std::string(spec.GetPathPtr()), std::string(r.qualifiedText) + ", Definition");
    cBrEntityIndex* idx = nullptr;
    EXPECT_EQ(e->GetSourceIndex(&idx), 0);
    EXPECT_EQ(idx, &index);
    cHeld<iBrowserEntity> owner;
    EXPECT_EQ(e->GetClass(&owner), 1);
    EXPECT_EQ(Text(owner.p, 6), r.cls);
    EXPECT_FALSE(e->AnyFileChanged());
    // No source writers yet: the buffers cannot be opened.
    EXPECT_LT(e->FindDeclarationText(0), 0);
    EXPECT_LT(e->FindDefinitionText(0), 0);
    e->Release();
  }
}

TEST_F(Entities, MarkLinesTellsTheFileLocksAboutHeaderAndDefinition) {
  iBrowserEntity* e = BrNewMemberEntity(&index, Member("Shape", "Area"));
  e->MarkLines(1);
  e->MarkLines(0);
  e->Release();
  // Both calls take the header before the definition file. The lock passes on the flag 1 as its
  // mode, while an unlock carries none.
  EXPECT_EQ(index.calls,
            (std::vector<std::string>{"lock shape.h 1", "lock shape.cpp 1", "unlock shape.h", "unlock shape.cpp"}));
}

TEST_F(Entities, AMemberIsOutOfDateWhenItsDefinitionFileChanged) {
  iBrowserEntity* e = BrNewMemberEntity(&index, Member("Shape", "Area"));
  iBrowserEntity* w = BrNewMemberEntity(&index, Member("Shape", "w"));
  cBrFileData* cpp = dict.FindFile(Path("shape.cpp").c_str());
  ASSERT_TRUE(cpp);
  // Flipping one bit makes the recorded stamp differ from the file's whatever its value was,
  // without writing to disk or waiting for the clock.
  cpp->stamp ^= 4;
  EXPECT_EQ(e->AnyFileChanged(), 1);
  // The question has a side effect: the file record is marked out of date as well. The member w
  // stays current because shape.cpp plays no part in it.
  EXPECT_EQ(cpp->status, kBrFileOutOfDate);
  EXPECT_EQ(w->AnyFileChanged(), 0);
  e->Release();
  w->Release();
}

TEST_F(Entities, BaseListsAndBaseConnections) {
  cHeld<iBrowserEntity> circle, shape, b;
  // The new entity comes with one reference for the caller, which the holder takes over as it
  // stands.
  circle.p = BrNewTypeEntity(&index, dict.FindType("Circle"));
  shape.p = BrNewTypeEntity(&index, dict.FindType("Shape"));
  b.p = BrNewTypeEntity(&index, dict.FindType("p.B"));
  cHeld<iEntityList> list;
  EXPECT_EQ(circle->GetBaseClasses(&list), 1);
  EXPECT_EQ(Rows(list.p, 0), (std::vector<std::string>{"Shape", "Tracer"}));
  // The links go when the hierarchy is rebuilt: the list then ends where its cursor stood.
  {
    cHeld<iEntityList> links;
    ASSERT_EQ(circle->GetBaseClasses(&links), 1);
    iUnknown* second = nullptr;
    ASSERT_EQ(links->GetAt(1, &second), 1);
    // The pointer keeps its old value after this release, so the null check further down shows
    // that GetAt clears it when the list has ended.
    second->Release();
    dict.hierarchy->Invalidate();
    EXPECT_EQ(links->GetAt(1, &second), 0);
    EXPECT_EQ(second, nullptr);
  }
  // Asked after the hierarchy was invalidated, so these answers must not depend on links built
  // earlier.
  EXPECT_EQ(circle->HasBaseClasses(), 1);
  EXPECT_EQ(shape->HasBaseClasses(), 0);
  EXPECT_EQ(b->HasBaseClasses(), 1);

  EXPECT_EQ(circle->GetBases(&list), 1);
  ASSERT_EQ(list->GetCount(), 2);
  struct sBase {
    const char* name;
    // The second number is the expected GetStorage, which returns the connection's virtualCode. It
    // is 1 for both bases, and neither is declared virtual. Access is 1 for public Shape and 3 for
    // private Tracer.
    int access, isVirtual;
  };
  const sBase expected[] = {{"Shape", 1, 1}, {"Tracer", 3, 1}};
  for (long i = 0; i < 2; i++) {
    iUnknown* u = nullptr;
    ASSERT_EQ(list->GetAt(i, &u), 1);
    auto* e = static_cast<iBrowserEntity*>(u);
    EXPECT_EQ(Text(e, 8), expected[i].name);
    EXPECT_EQ(Text(e, 9, 1), expected[i].name);
    EXPECT_EQ(e->GetAccess(), expected[i].access);
    EXPECT_EQ(e->GetStorage(), expected[i].isVirtual);
    EXPECT_EQ(e->GetKind(), 1);
    EXPECT_EQ(e->IsCpp(), 1);
    cHeld<iBrowserEntity> base;
    EXPECT_EQ(e->GetClass(&base), 1);
    EXPECT_TRUE(EntityNamesEqual(base.p, i == 0 ? shape.p : base.p));
    u->Release();
  }
  iUnknown* u = nullptr;
  EXPECT_EQ(list->GetAt(2, &u), 0);
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(list->FindByName("Tracer", &u, 0), 1);
  EXPECT_EQ(Text(static_cast<iBrowserEntity*>(u), 8), "Tracer");
  u->Release();
  // u still has the address of the released Tracer entity, so the null check proves that a miss
  // clears the out pointer.
  EXPECT_EQ(list->FindByName("Nope", &u, 0), 0);
  EXPECT_EQ(u, nullptr);

  EXPECT_EQ(b->GetBases(&list), 1);
  ASSERT_EQ(list->GetCount(), 1);
  ASSERT_EQ(list->GetAt(0, &u), 1);
  EXPECT_EQ(Text(static_cast<iBrowserEntity*>(u), 8), "p.A");
  EXPECT_EQ(static_cast<iBrowserEntity*>(u)->IsCpp(), 0);
  u->Release();
  // A class without interfaces gets a list that is empty, not a null one, and the call still
  // answers 1.
  EXPECT_EQ(b->GetInterfaces(&list), 1);
  EXPECT_EQ(list->IsEmpty(), 1);
}

TEST_F(Entities, MemberFiltersSelectByKindAndAccess) {
  struct sCase {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer. Each case
    // starts from a fresh, empty filter.
    void (*fill)(cEntryRestriction&);
    std::vector<std::string> members;
    // In these cases Mode is the chosen access when there is just one, and 0 otherwise: public
    // data gives 1, protected only gives 2, public with private gives 0.
    int mode;
  };
  const sCase cases[] = {
      {"everything", [](cEntryRestriction& r) { r.SetAll(1); }, {"Area", "count", "w", "Size"}, 0},
      {"functions",
       [](cEntryRestriction& r) {
         r.SetFunctions();
         r.SetAccess(1);
         r.SetAccess(2);
         r.SetAccess(3);
       },
       {"Area"},
       0},
      {"public data",
       [](cEntryRestriction& r) {
         r.SetData();
         r.SetAccess(1);
       },
       {"count"},
       1},
      {"public and private", [](cEntryRestriction& r) {
         r.SetAll(1);
         // A second argument of 0 takes an access out again. Removing protected (2) drops w and
         // leaves Area, count and Size.
         r.SetAccess(2, 0);
         r.SetAccess(0, 0);
       },
       {"Area", "count", "Size"}, 0},
      {"protected only",
       [](cEntryRestriction& r) {
         r.SetKind(2);
         r.SetKind(3);
         r.SetAccess(2);
       },
       {"w"},
       2},
      {"nothing", [](cEntryRestriction&) {}, {}, 0},
  };
  cHeld<iBrowserEntity> shape;
  shape.p = BrNewTypeEntity(&index, dict.FindType("Shape"));
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    cEntryRestriction r;
    c.fill(r);
    EXPECT_EQ(r.Mode(), c.mode);
    cHeld<iEntityList> list;
    ASSERT_EQ(shape->GetMembers(r, &list), 1);
    EXPECT_EQ(Rows(list.p, 1), c.members);
  }
}

TEST_F(Entities, FileListsOfAClassAndTheirMembers) {
  cHeld<iBrowserEntity> shape;
  shape.p = BrNewTypeEntity(&index, dict.FindType("Shape"));
  cHeld<iEntityList> files;
  // Answers 0 although the list is filled, unlike GetBaseClasses, which answers 1. The header
  // comes first, and the GetAt(1) below relies on that to reach shape.cpp.
  EXPECT_EQ(shape->GetMemberFiles(&files), 0);
  EXPECT_EQ(Rows(files.p, 2), (std::vector<std::string>{"shape.h", "shape.cpp"}));
  cEntryRestriction all;
  all.SetAll(1);
  iUnknown* u = nullptr;
  ASSERT_EQ(files->GetAt(1, &u), 1);
  // Borrows the reference held in u, so it may be used only until u is released.
  auto* cpp = static_cast<iProjectEntry*>(u);
  cHeld<iEntityList> members;
  EXPECT_EQ(cpp->GetMembers(all, &members), 1);
  // The list's class keeps only Shape's members of the file.
  EXPECT_EQ(Rows(members.p, 1), (std::vector<std::string>{"Area", "count"}));
  // The member list finds any member of the database, not only its own.
  iUnknown* found = nullptr;
  EXPECT_EQ(members->FindByName("Trace", &found, 0), 1);
  EXPECT_EQ(Text(static_cast<iBrowserEntity*>(found), 8, 1), "Tracer::Trace");
  found->Release();
  // The last argument chooses the name compared: 1 takes the qualified one, 0 the plain one.
  // Qualified, both parts must belong together, so "Shape::Trace" fails below although Tracer has
  // a Trace.
  EXPECT_EQ(members->FindByName("Local::v", &found, 1), 1);
  EXPECT_EQ(Text(static_cast<iBrowserEntity*>(found), 9, 1), "int Local::v()");
  found->Release();
  EXPECT_EQ(members->FindByName("::Helper", &found, 1), 1);
  found->Release();
  EXPECT_EQ(members->FindByName("Shape::Trace", &found, 1), 0);
  EXPECT_EQ(members->GetAt(members->GetCount(), &found), 0);
  u->Release();

  // The whole file set's entity of shape.cpp lists every class's members there.
  cBrFileSet* set = new cBrFileSet(&index);
  set->AddRef();
  cHeld<iProjectEntry> entry;
  // The file set answers 0 for a file it found and 1 for a miss, the reverse of FindByName on the
  // lists.
  EXPECT_EQ(set->FindFile(cFileSpec(cFileSpec::kFile, Path("shape.cpp").c_str()), &entry), 0);
  EXPECT_EQ(entry->GetMembers(all, &members), 1);
  std::vector<std::string> names = Rows(members.p, 1);
  // Sorted because only the set of members matters here; capitals sort before small letters, so
  // Helper precedes count.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Area", "Helper", "count", "v"}));
  cHeld<iBrowserEntity> cls;
  // On a file entry 0 means found and 1 not found, while FindClass on the class list answers 1 and
  // 0.
  EXPECT_EQ(entry->FindClass("Local", &cls), 0);
  EXPECT_EQ(Text(cls.p, 6), "Local");
  EXPECT_EQ(entry->FindClass("Nope", &cls), 1);
  EXPECT_EQ(cls.p, nullptr);
  set->Release();
}

TEST_F(Entities, FileSetAndFileEntries) {
  auto* set = new cBrFileSet(&index);
  set->AddRef();
  cHeld<iEntityList> files;
  EXPECT_EQ(set->GetFiles(&files), 0);
  EXPECT_EQ(Rows(files.p, 2), (std::vector<std::string>{"A.java", "B.java", "C.java", "shape.cpp", "shape.h"}));

  cHeld<iProjectEntry> header;
  cFileSpec headerSpec(cFileSpec::kFile, Path("shape.h").c_str());
  ASSERT_EQ(set->FindFile(headerSpec, &header), 0);
  EXPECT_EQ(header->IsProjectFile(), 0);
  // Added as a project file, the included header becomes one.
  EXPECT_EQ(set->AddFile(headerSpec, &header, 0), 0);
  EXPECT_EQ(header->IsProjectFile(), 1);
  // The last argument 1 adds a file as implicit, but it doesn't turn an existing project file back
  // into one.
  EXPECT_EQ(set->AddFile(headerSpec, &header, 1), 0);
  EXPECT_EQ(header->IsProjectFile(), 1);

  int32_t state = -1;
  EXPECT_EQ(header->GetState(&state, 0), 0);
  EXPECT_EQ(state, 0);
  // The value 7 is a marker: it must survive the calls with kind 1, which are refused without
  // writing a state.
  state = 7;
  EXPECT_EQ(header->GetState(&state, 1), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(header->SetState(1, 1), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(state, 7);
  cBrFileData* h = dict.FindFile(Path("shape.h").c_str());
  EXPECT_EQ(h->status, kBrFileCurrent);
  h->stamp ^= 4;
  // Here 0 means that some file is out of date; after the parse below the same call answers 1.
  EXPECT_EQ(set->AnyOutOfDate(0), 0);
  EXPECT_EQ(header->GetState(&state, 0), 0);
  // The states seen in this test are 0 for current, 1 for not parsed and 2 for out of date.
  EXPECT_EQ(state, 2);
  EXPECT_EQ(header->Parse(0), 0);
  EXPECT_EQ(header->GetState(&state, 0), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(set->AnyOutOfDate(0), 1);
  EXPECT_FALSE(dict.busy);

  // Drops what was parsed from the header but keeps its file entry, so Circle disappears while the
  // set still has parse information from the other files.
  EXPECT_EQ(header->Unparse(0), 0);
  EXPECT_EQ(header->GetState(&state, 0), 0);
  EXPECT_EQ(state, 1);
  EXPECT_FALSE(dict.FindType("Circle"));
  EXPECT_EQ(set->HasParseInfo(), 1);

  // Removing twice: the second time asserts and removes nothing.
  cHeld<iProjectEntry> c;
  ASSERT_EQ(set->FindFile(cFileSpec(cFileSpec::kFile, Path("q/C.java").c_str()), &c), 0);
  EXPECT_EQ(c->Remove(), 0);
  EXPECT_FALSE(dict.FindType("q.C"));
  EXPECT_TRUE(g_asserts.empty());
  // The entity outlives its file and holds none after the first Remove, so a repeated call must
  // report failure and leave the database alone.
  EXPECT_NE(c->Remove(), 0);
  EXPECT_EQ(g_asserts, (std::vector<std::string>{"File entry holds no file"}));
  EXPECT_EQ(set->FindFile(cFileSpec(cFileSpec::kFile, Path("q/C.java").c_str()), &c), 1);
  EXPECT_EQ(c.p, nullptr);
  EXPECT_EQ(set->GetFiles(&files), 0);
  EXPECT_EQ(files->GetCount(), 4);

  // Imported files are dropped and the application told of each.
  cHeld<iProjectEntry> extra;
  EXPECT_EQ(set->AddFile(cFileSpec(cFileSpec::kFile, Path("p/A.java").c_str()), &extra, 1), 0);
  EXPECT_EQ(extra->IsProjectFile(), 1);
  Write("lib.h", "class Lib { };\n");
  EXPECT_EQ(set->AddFile(cFileSpec(cFileSpec::kFile, Path("lib.h").c_str()), &extra, 1), 0);
  EXPECT_EQ(extra->IsProjectFile(), 0);
  EXPECT_EQ(set->ParseAll(1), static_cast<int32_t>(0x80000001u));
  // Parses what is not current: shape.h, unparsed above, brings back Circle, and the new lib.h
  // brings Lib.
  EXPECT_EQ(set->ParseAll(0), 0);
  EXPECT_TRUE(dict.FindType("Lib"));
  EXPECT_TRUE(dict.FindType("Circle"));
  EXPECT_EQ(set->RemoveImplicitFiles(1), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(set->RemoveImplicitFiles(0), 0);
  // Only lib.h goes. shape.h began as an implicit file too, but was made a project file earlier in
  // this test.
  EXPECT_EQ(index.calls, (std::vector<std::string>{"dropped lib.h"}));
  EXPECT_FALSE(dict.FindType("Lib"));

  // Stands in for a parse under way: another one is refused with its own error code. The refused
  // call does not clear the flag, so the test does.
  dict.busy = true;
  EXPECT_EQ(set->ParseAll(0), static_cast<int32_t>(0x80000008u));
  dict.busy = false;

  EXPECT_EQ(set->NoFilesDropped(), 1);
  dict.filesRemoved = true;
  EXPECT_EQ(set->NoFilesDropped(), 0);
  // Clears the mark of removed files, after which the dictionary counts as modified, so the change
  // is not forgotten.
  EXPECT_EQ(set->FoldDroppedMark(), 0);
  EXPECT_EQ(set->NoFilesDropped(), 1);
  EXPECT_TRUE(dict.IsModified());

  // Reparse all: nothing parsed is left, every class gone.
  EXPECT_EQ(set->ForgetAll(0), 0);
  EXPECT_EQ(dict.FirstType(), nullptr);
  EXPECT_EQ(set->HasParseInfo(), 0);
  // A cancelled parse ends at once and leaves the database idle.
  struct cCancel : cBrParseHost {
    bool StopRequested() override { return true; }
    void SendParseMessage(int, const char*, const char*) override {}
  } cancel;
  dict.parseHost = &cancel;
  EXPECT_EQ(set->ParseAll(0), 0);
  EXPECT_EQ(dict.FirstType(), nullptr);
  EXPECT_FALSE(dict.busy);
  // The dictionary keeps a plain pointer to the local host, so it must be reset before the host
  // goes out of scope, and also for the next parse to run through.
  dict.parseHost = nullptr;
  EXPECT_EQ(set->ParseAll(0), 0);
  EXPECT_TRUE(dict.FindType("Shape"));
  set->Release();
}

TEST_F(Entities, PackagesAndTheirClasses) {
  cBrClassList* all = new cBrClassList(&index);
  all->AddRef();
  EXPECT_EQ(Rows(all, 0), (std::vector<std::string>{"::", "Circle", "Local", "Shape", "Tracer", "p.A", "p.B", "q.C"}));
  iUnknown* u = nullptr;
  EXPECT_EQ(all->GetAt(all->GetCount(), &u), 0);
  EXPECT_EQ(u, nullptr);
  all->Release();

  auto* packages = new cBrPackageList(&index);
  packages->AddRef();
  EXPECT_EQ(Rows(packages, 3), (std::vector<std::string>{"", "p", "q"}));
  ASSERT_EQ(packages->FindByName("p", &u, 0), 1);
  cHeld<iEntityList> classes;
  EXPECT_EQ(static_cast<iPackageEntity*>(u)->GetClasses(&classes), 1);
  EXPECT_EQ(Rows(classes.p, 0), (std::vector<std::string>{"p.A", "p.B"}));
  iUnknown* v = nullptr;
  // The list ends with its package, although q.C follows p.B among all classes. Its name search
  // keeps to the package as well, so q.C is a miss there.
  EXPECT_EQ(classes->GetAt(2, &v), 0);
  EXPECT_EQ(classes->FindByName("p.B", &v, 0), 1);
  v->Release();
  EXPECT_EQ(classes->FindByName("q.C", &v, 0), 0);
  u->Release();
  EXPECT_EQ(packages->FindByName("r", &u, 0), 0);
  packages->Release();
}

TEST_F(Entities, ClassListAndClassCreator) {
  auto* list = new cBrClassList(&index);
  list->AddRef();
  cHeld<iBrowserEntity> found;
  EXPECT_EQ(list->FindClass("Shape", &found), 1);
  EXPECT_EQ(Text(found.p, 6), "Shape");
  // The reference moves from the holder to a plain pointer. The holder's & would set its pointer
  // to null before the call, and the test could not see that a missed FindClass leaves the
  // caller's pointer as it was.
  iBrowserEntity* kept = found.p;
  found.p = nullptr;
  iBrowserEntity* holder = kept;
  EXPECT_EQ(list->FindClass("Nope", &holder), 0);
  EXPECT_EQ(holder, kept);
  kept->Release();

  cHeld<iEntityList> members;
  EXPECT_EQ(list->FindMembers("Area", &members), 0);
  ASSERT_EQ(members->GetCount(), 1);
  iUnknown* u = nullptr;
  ASSERT_EQ(members->GetAt(0, &u), 1);
  EXPECT_EQ(Text(static_cast<iBrowserEntity*>(u), 8, 1), "Shape::Area");
  u->Release();
  // Names must match in full: the prefix "Are" does not find Area, and the answer is an empty
  // list.
  EXPECT_EQ(list->FindMembers("Are", &members), 0);
  EXPECT_EQ(members->IsEmpty(), 1);

  auto* creator = new cBrClassCreator(&index);
  creator->AddRef();
  cHeld<iBrowserEntity> made;
  EXPECT_EQ(creator->NewClass(&made), 0);
  ASSERT_TRUE(made.p);
  EXPECT_EQ(made->GetClassKind(), 2);
  EXPECT_EQ(Text(made.p, 6), "");
  cSrcLocation loc;
  EXPECT_EQ(made->GetDeclarationLocation(&loc), 0);
  // The new class has an empty name and cannot be looked up by it. It is found once RenameType has
  // given it a name.
  EXPECT_EQ(list->FindClass("", &found), 0);
  cBrType* t = static_cast<cBrTypeEntity*>(made.p)->Type();
  EXPECT_TRUE(t->membersLoaded);
  // -1 tells a class without source text from one at the start of a file, since 0 is a real
  // position: Shape's own.
  EXPECT_EQ(t->classExtent.start, -1);
  dict.RenameType(t, cStr("Made"));
  EXPECT_EQ(list->FindClass("Made", &found), 1);
  creator->Release();
  list->Release();
}

TEST_F(Entities, WritersComeFromTheSourceIndex) {
  cHeld<iBrowserEntity> shape, area;
  shape.p = BrNewTypeEntity(&index, dict.FindType("Shape"));
  area.p = BrNewMemberEntity(&index, Member("Shape", "Area"));
  // Non-null at first, to show that GetWriter clears it when the index has no writer.
  cCountedObject* w = &index.writer;
  EXPECT_EQ(shape->GetWriter(&w), 0);
  EXPECT_EQ(w, nullptr);
  index.withWriters = true;
  EXPECT_EQ(shape->GetWriter(&w), 1);
  EXPECT_EQ(w, &index.writer);
  EXPECT_EQ(area->GetWriter(&w), 1);
  // Each successful GetWriter added a reference for its caller. Both calls returned the same
  // writer, so the count is 2 and two releases follow.
  EXPECT_EQ(index.writer.GetRefCount(), 2u);
  index.writer.Release();
  index.writer.Release();
}

TEST_F(Entities, NamesCompareAcrossDistinctEntities) {
  iBrowserEntity* a = BrNewTypeEntity(&index, dict.FindType("Shape"));
  iBrowserEntity* b = BrNewTypeEntity(&index, dict.FindType("Shape"));
  iBrowserEntity* c = BrNewTypeEntity(&index, dict.FindType("Circle"));
  // Every request makes a new entity, so pointers cannot tell whether two of them mean the same
  // class; the names have to be compared.
  EXPECT_NE(a, b);
  EXPECT_TRUE(EntityNamesEqual(a, b));
  EXPECT_FALSE(EntityNamesEqual(a, c));
  iBrowserEntity* m = BrNewMemberEntity(&index, Member("Shape", "Area"));
  iBrowserEntity* n = BrNewMemberEntity(&index, Member("Shape", "Area"));
  iBrowserEntity* o = BrNewMemberEntity(&index, Member("::", "Helper"));
  EXPECT_TRUE(EntityFullNamesEqual(m, n));
  EXPECT_FALSE(EntityFullNamesEqual(m, o));
  for (iBrowserEntity* e : {a, b, c, m, n, o}) e->Release();
}

// Types of the declarator formatting: a kind, a name and the type referred to.
struct cFakeType : tBrCounted<iBrowserEntity> {
  // Keeps the name and the referred type as plain pointers without counting them, so both must
  // outlive this object.
  cFakeType(int k, const char* n, iBrowserEntity* r) : kind(k), name(n), ref(r) {}
  int32_t GetClassKind() override { return kind; }
  int32_t GetName(cStr* out) override {
    *out = name;
    return 1;
  }
  int32_t GetReferencedType(iBrowserEntity** out) override {
    *out = ref;
    // The caller gets a reference of its own, and a type that refers to nothing answers 0 with a
    // null pointer.
    if (ref) ref->AddRef();
    return ref ? 1 : 0;
  }
  int kind;
  const char* name;
  iBrowserEntity* ref;
};

TEST(FormatDeclarator, ComposesByTheTypeKind) {
  // The fake types do not count what they refer to, so these holders keep every link of the chains
  // alive until the last case has run.
  cHeld<iBrowserEntity> t, fn, ptr, arr, arrOfPtr, bare, unknown, other;
  t.p = (new cFakeType(2, "T", nullptr))->Handed();
  fn.p = (new cFakeType(7, "", t.p))->Handed();
  ptr.p = (new cFakeType(5, "", fn.p))->Handed();
  arr.p = (new cFakeType(6, "", t.p))->Handed();
  // Despite its name this is a pointer (5) to an array (6) of T. In C, [] and () bind tighter than
  // *, so the pointer part needs parentheses: q becomes (*q), then (*q)[], then T (*q)[]. The
  // pointer to a function gives T (*p)() in the same way.
  arrOfPtr.p = (new cFakeType(5, "", arr.p))->Handed();
  bare.p = (new cFakeType(5, "", nullptr))->Handed();
  unknown.p = (new cFakeType(0, "", nullptr))->Handed();
  other.p = (new cFakeType(3, "S", nullptr))->Handed();
  struct sCase {
    iBrowserEntity* type;
    const char* declarator;
    const char* text;
  };
  const sCase cases[] = {
      {t.p, "x", "T x"},          {ptr.p, "p", "T (*p)()"}, {fn.p, "f", "T f()"},
      {arr.p, "a", "T a[]"},      {arrOfPtr.p, "q", "T (*q)[]"}, {bare.p, "p", "*p"},
      {unknown.p, "u", "unknown u"}, {other.p, "s", ""},
  };
  for (const sCase& c : cases) {
    cStr out;
    // The result is not looked at, only the text. A pointer to nothing stops at "*p", kind 0 is
    // written as "unknown", and kind 3 leaves the text empty even though the type has a name.
    FormatDeclarator(c.type, c.declarator, &out);
    EXPECT_STREQ(out.GetText(), c.text) << c.declarator;
  }
}

}  // namespace
