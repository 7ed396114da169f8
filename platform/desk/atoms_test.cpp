// The atom rules, checked on every table: local atoms, global atoms of a desktop of its own, and
// global atoms held by the desktop service.
#include <windows.h>

#include <string>

#include "atom_table.h"
#include "deskfixture.h"
#include "pfi/desk.h"

namespace {

// Runs one set of atom expectations through a table of function pointers, so local atoms, global
// atoms kept in this process and global atoms held by a service must behave alike. The fixture
// starts each parameterized test with a new desktop folder and empty in-process tables, and a row
// may then replace that desktop through PF_DESKTOP. The tests after the suite's instantiation
// stand apart: one compares the local and global tables within a single process, and two drive
// AtomTable directly, with no desktop.
struct AtomApi {
  const char* label;
  const char* desktop;  // PF_DESKTOP: nullptr = a fresh service desktop
  ATOM (*add)(LPCSTR);
  ATOM (*find)(LPCSTR);
  UINT (*name)(ATOM, LPSTR, int);
  ATOM (*del)(ATOM);
};

const AtomApi kApis[] = {
    {"Local", nullptr, AddAtomA, FindAtomA, GetAtomNameA, DeleteAtom},
    {"GlobalOwnDesktop", "none", GlobalAddAtomA, GlobalFindAtomA, GlobalGetAtomNameA, GlobalDeleteAtom},
    {"GlobalService", nullptr, GlobalAddAtomA, GlobalFindAtomA, GlobalGetAtomNameA, GlobalDeleteAtom},
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter instead
// of its raw bytes.
void PrintTo(const AtomApi& a, std::ostream* os) { *os << a.label; }

class AtomRules : public desktest::DeskTest, public ::testing::WithParamInterface<AtomApi> {
 protected:
  // The base SetUp points PF_DESKTOP at a temporary folder, so the row's own value has to be set
  // after it or it would be overwritten. The base TearDown unsets the variable again.
  void SetUp() override {
    DeskTest::SetUp();
    if (GetParam().desktop) setenv("PF_DESKTOP", GetParam().desktop, 1);
  }
  const AtomApi& api() const { return GetParam(); }
  std::string NameOf(ATOM a) {
    // Room for the longest name, 255 characters, and its terminator. The answered length leaves
    // the terminator out, and a failed lookup answers 0, which gives an empty string.
    char buf[300];
    UINT n = api().name(a, buf, sizeof buf);
    return std::string(buf, n);
  }
};

TEST_P(AtomRules, NameForms) {
  const std::string longest(255, 'x');
  const std::string tooLong(256, 'x');
  struct Case {
    const char* what;
    LPCSTR arg;
    ATOM integer;  // expected integer atom, or 0
    DWORD error;   // expected failure, or 0
  } cases[] = {
      {"decimal integer", "#123", 123, 0},
      {"leading zeros", "#00123", 123, 0},
      {"smallest integer", "#1", 1, 0},
      {"largest integer", "#49151", 0xBFFF, 0},
      {"integer at the string range", "#49152", 0, ERROR_INVALID_PARAMETER},
      {"integer zero", "#0", 0, ERROR_INVALID_PARAMETER},
      {"integer beyond 16 bits", "#70000", 0, ERROR_INVALID_PARAMETER},
      {"MAKEINTATOM", MAKEINTATOM(7), 7, 0},
      {"MAKEINTATOM 0 (null)", MAKEINTATOM(0), 0, ERROR_INVALID_PARAMETER},
      {"MAKEINTATOM of the string range", MAKEINTATOM(0xC000), 0, ERROR_INVALID_PARAMETER},
      {"empty name", "", 0, ERROR_INVALID_NAME},
      {"256 characters", tooLong.c_str(), 0, ERROR_INVALID_PARAMETER},
      {"digits then letters", "#12a", 0, 0},
      {"hash alone", "#", 0, 0},
      {"plain", "Project", 0, 0},
      {"255 characters", longest.c_str(), 0, 0},
  };
  // A row's error is looked at first, then its integer; with both 0 the name must become a string
  // atom. So "#12a" and "#" land in the last branch as ordinary names, although they begin like
  // integer atoms.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    ATOM a = api().add(c.arg);
    if (c.error) {
      EXPECT_EQ(a, 0);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(api().find(c.arg), 0);
      EXPECT_EQ(GetLastError(), c.error);
    } else if (c.integer) {
      EXPECT_EQ(a, c.integer);
      EXPECT_EQ(api().find(c.arg), c.integer);  // integer atoms are always there
      EXPECT_EQ(NameOf(a), "#" + std::to_string(c.integer));
      EXPECT_EQ(api().del(a), 0);
      EXPECT_EQ(api().find(c.arg), c.integer);  // and deleting them does nothing
    } else {
      // String atoms start at 0xC000 (49152), one above the largest integer atom, 0xBFFF (49151).
      EXPECT_GE(a, 0xC000);
      EXPECT_EQ(NameOf(a), std::string(c.arg));
      EXPECT_EQ(api().find(c.arg), a);
    }
  }
}

TEST_P(AtomRules, CaseIsIgnoredAndTheFirstSpellingKept) {
  ATOM a = api().add("Intercom.Path");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(api().add("INTERCOM.PATH"), a);
  EXPECT_EQ(api().find("intercom.path"), a);
  EXPECT_EQ(NameOf(a), "Intercom.Path");
  // Windows-1252 letters beyond ASCII fold too: e acute, y diaeresis, s caron.
  ATOM b = api().add("caf\xE9 \xFF \x9A");
  // No single offset folds these pairs: E9 and C9 are 0x20 apart, FF and 9F 0x60, 9A and 8A 0x10.
  EXPECT_EQ(api().find("CAF\xC9 \x9F \x8A"), b);
  EXPECT_NE(api().add("other"), a);
  EXPECT_NE(api().add("Intercom.Path2"), a);
}

TEST_P(AtomRules, ReferenceCounts) {
  ATOM a = api().add("counted");
  ASSERT_NE(a, 0);
  ASSERT_EQ(api().add("COUNTED"), a);
  // The two adds left two references, so two deletes must succeed. A delete answers 0 on success
  // and the atom itself on failure.
  EXPECT_EQ(api().del(a), 0);
  EXPECT_EQ(api().find("counted"), a);  // one reference left
  EXPECT_EQ(api().del(a), 0);
  SetLastError(0);
  EXPECT_EQ(api().find("counted"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  char buf[16];
  EXPECT_EQ(api().name(a, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(api().del(a), a);  // a second delete of a gone atom fails
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A freed number is not handed out again at once.
  ATOM b = api().add("next");
  EXPECT_NE(b, a);
  EXPECT_EQ(NameOf(b), "next");
}

TEST_P(AtomRules, NameBuffer) {
  ATOM a = api().add("Project.prj");  // 11 characters
  ASSERT_NE(a, 0);
  // The size counts the terminator: 11 leaves room for 10 characters, giving "Project.pr". Size 1
  // is enough for an empty string and sets no error, while 0 and -1 fail and leave the "?" in the
  // buffer untouched.
  struct Case {
    int size;
    UINT answer;
    const char* text;
    DWORD error;
  } cases[] = {
      {100, 11, "Project.prj", 0}, {12, 11, "Project.prj", 0}, {11, 10, "Project.pr", 0},
      {5, 4, "Proj", 0},           {1, 0, "", 0},              {0, 0, "?", ERROR_INSUFFICIENT_BUFFER},
      {-1, 0, "?", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buf[128] = "?";
    SetLastError(0);
    EXPECT_EQ(api().name(a, buf, c.size), c.answer);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(GetLastError(), c.error);
  }
  char small[4];
  // 0x1234 is 4660, below 0xC000, so this integer atom has a name without having been added.
  EXPECT_EQ(api().name(0x1234, small, sizeof small), 3u);  // "#4660" truncated like any name
  EXPECT_STREQ(small, "#46");
  EXPECT_EQ(api().name(a, nullptr, 10), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(api().name(0, small, sizeof small), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

INSTANTIATE_TEST_SUITE_P(Tables, AtomRules, ::testing::ValuesIn(kApis),
                         [](const ::testing::TestParamInfo<AtomApi>& i) { return std::string(i.param.label); });

TEST(LocalAtoms, AreNotGlobalAtoms) {
  // Keeps global atoms in this process as well, so the lookup below tests two tables side by side
  // and needs no service.
  setenv("PF_DESKTOP", "none", 1);
  pf::desk::ResetForTests();
  EXPECT_TRUE(InitAtomTable(101));
  ATOM local = AddAtomA("only here");
  ASSERT_NE(local, 0);
  EXPECT_EQ(GlobalFindAtomA("only here"), 0);
  EXPECT_EQ(DeleteAtom(local), 0);
  pf::desk::ResetForTests();
  unsetenv("PF_DESKTOP");
}

// The number range bounds every table: 16384 string atoms at most, whoever left them behind.
TEST(AtomTable, IsBoundedByTheNumberRange) {
  pf::desk::AtomTable t;
  for (size_t i = 0; i < pf::desk::kMaxStringAtoms; ++i) {
    ASSERT_EQ(t.Add("n" + std::to_string(i)).error, 0u) << i;
  }
  EXPECT_EQ(t.Add("one more").error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // With the table full, the number freed here is the only one available, so the next new name
  // must receive it.
  ATOM victim = t.Find("n77").atom;
  ASSERT_EQ(t.Delete(victim), 0u);
  pf::desk::AtomTable::Result r = t.Add("one more");
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.atom, victim);  // once all are used, freed numbers come back
}

TEST(AtomTable, RegisteredNamesSurviveDeletes) {
  pf::desk::AtomTable t;
  ATOM a = t.Register("PilvoCopyData").atom;
  ATOM b = t.Add("pilvocopydata").atom;
  EXPECT_EQ(a, b);
  // Registering pins the name: two deletes would use up one reference from Register and one from
  // Add, yet the atom must still be found under its old number.
  EXPECT_EQ(t.Delete(a), 0u);
  EXPECT_EQ(t.Delete(a), 0u);
  EXPECT_EQ(t.Find("PILVOCOPYDATA").atom, a);
  EXPECT_EQ(t.Register("PILVOCOPYDATA").atom, a);
}

}  // namespace
