// The demangler: the grammar's cases as a table, and names that clang makes for
// i686-pc-windows-msvc read against llvm-undname (scope, member name and argument count).
#include "sym/demangle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include "pftest.h"

namespace {

// One case of the grammar table: a name, the kind Undecorate must return for it, and the exact
// text expected in the Parts fields it fills. An empty string means the field must come out empty,
// so rows of kind 0 still pin member, scope, args and decl as well as the full name.
struct DtRow {
  const char* name;
  // Compared with Undecorate's return value. 0 covers both a plain name such as "_add" and one
  // that can't be decoded, so it doesn't by itself mean a malformed name.
  int kind;
  // For functions this is scope, member and argument list run together, without the return type:
  // "A::" + "f" + "([near this,]int)". That type goes to decl instead.
  const char* full;
  const char* member;
  const char* scope;
  // A non-static member function carries the "[near this,]" marker before its first argument, and
  // a static one doesn't: compare A::f with A::s.
  const char* args;
  // Compared character for character, so the blank that follows void or a pointer, as in "cdecl
  // void ", counts. Constructors and destructors have no return type and leave just "syscall "
  // with its blank.
  const char* decl;
};

TEST(Demangler, GrammarTable) {
  // Numbers in the names explain some expected texts. A single digit stands for one more than
  // itself, and letters are hex digits from A = 0 ended by @. So Y1BE@3 is two dimensions, BE =
  // 1*16+4 = 0x14 and 3 = 4, giving [0x14][4]. In ?vv the argument 1 repeats the second remembered
  // type, near * char, because counting starts at 0.
  const DtRow rows[] = {
      {"?f@@YAHH@Z", 5, "f(int)", "f", "", "(int)", "cdecl int"},
      {"?f@A@@QAEHH@Z", 1, "A::f([near this,]int)", "f", "A::", "([near this,]int)", "syscall int"},
      {"??0A@@QAE@XZ", 1, "A::A([near this,]void)", "A", "A::", "([near this,]void)", "syscall "},
      {"??1A@@QAE@XZ", 1, "A::~A([near this,]void)", "~A", "A::", "([near this,]void)", "syscall "},
      {"?x@@3HA", 9, "x", "x", "", "", "near int"},
      {"?f@@YAHHD@Z", 5, "f(int,char)", "f", "", "(int,char)", "cdecl int"},
      {"?f@@YAXPAD@Z", 5, "f(near * char)", "f", "", "(near * char)", "cdecl void "},
      {"?vv@@YAXPAXPAD1@Z", 5, "vv(near * void ,near * char,near * char)", "vv", "",
       "(near * void ,near * char,near * char)", "cdecl void "},
      {"?s@A@@SAHDD@Z", 2, "A::s(char,char)", "s", "A::", "(char,char)", "cdecl int"},
      {"?g@B@N@@QAENPBDAAH@Z", 1, "N::B::g([near this,]const near * char,& near int)", "g", "N::B::",
       "([near this,]const near * char,& near int)", "syscall double"},
      {"??HA@@QAEHH@Z", 1, "A::operator+([near this,]int)", "operator+", "A::", "([near this,]int)", "syscall int"},
      {"??2@YAPAXI@Z", 5, "operator new(unsigned int)", "operator new", "", "(unsigned int)", "cdecl near * void "},
      {"?stdf@@YGHHH@Z", 5, "stdf(int,int)", "stdf", "", "(int,int)", "stdcall int"},
      {"?v@A@@UAEHXZ", 1, "A::v([near this,]void)", "v", "A::", "([near this,]void)", "syscall int"},
      {"?e@@YAHZZ", 5, "e(...)", "e", "", "(...)", "cdecl int"},
      {"??_7A@@6B@", 12, "A::vftable", "vftable", "A::", "", "const near "},
      {"?a@@3PAY0BE@HA", 9, "a", "a", "", "", "near near * [0x14]int"},
      {"?m@@3PAY1BE@3HA", 9, "m", "m", "", "", "near near * [0x14][4]int"},
      // Plain names.
      {"_add", 0, "_add", "", "", "", ""},
      {"@foo@4", 0, "foo@4", "", "", "", ""},
      {".text", 0, "text", "", "", "", ""},
      {"Class::member", 9, "Class::member", "member", "Class::", "", ""},
      {"A::B::c", 9, "A::B::c", "c", "A::B::", "", ""},
      // Templates: a templated function's own name, a class template in the scope.
      {"??$f@H@@YAXH@Z", 5, "f<int>(int)", "f<int>", "", "(int)", "cdecl void "},
      {"?f@?$V@H@@QAEXXZ", 1, "V<int>::f([near this,]void)", "f", "V<int>::", "([near this,]void)", "syscall void "},
      // Undecodable: the name as read.
      {"?f@@_$AH", 0, "?f@@_$AH", "", "", "", ""},
      // The extended basic types, new[] and delete[], conversion operators.
      {"?f@@YAH_NH@Z", 5, "f(bool,int)", "f", "", "(bool,int)", "cdecl int"},
      {"?flag@@YA_N_N_W_J_K@Z", 5, "flag(bool,wchar_t,__int64,unsigned __int64)", "flag", "",
       "(bool,wchar_t,__int64,unsigned __int64)", "cdecl bool"},
      {"??_U@YAPAXI@Z", 5, "operator new[](unsigned int)", "operator new[]", "", "(unsigned int)",
       "cdecl near * void "},
      {"??_V@YAXPAX@Z", 5, "operator delete[](near * void)", "operator delete[]", "", "(near * void)",
       "cdecl void "},
      {"??BS@@QBEHXZ", 1, "S::operator int([const near this,]void)", "operator int", "S::",
       "([const near this,]void)", "syscall int"},
      {"??BS@@QAE_NXZ", 1, "S::operator bool([near this,]void)", "operator bool", "S::", "([near this,]void)",
       "syscall bool"},
      // Scopes of their own: anonymous namespaces, a function's local statics.
      {"?hidden@?A0xF10F15F3@@YAHH@Z", 5, "`anonymous namespace'::hidden(int)", "hidden", "`anonymous namespace'::",
       "(int)", "cdecl int"},
      {"?calls@?1??counter@@YAHXZ@4HA", 10, "`counter(void)'::`2'::calls", "calls", "`counter(void)'::`2'::", "",
       "near int"},
      // The compiler's own objects.
      {"??_C@_0M@EGPLFDGP@hello?5there?$AA@", 9, "`string'", "`string'", "", "", ""},
      {"??__Edyn@@YAXXZ", 5, "`dynamic initializer for 'dyn''(void)", "`dynamic initializer for 'dyn''", "",
       "(void)", "cdecl void "},
      {"??_R0?AUS@@@8", 14, "struct S `RTTI Type Descriptor'", "`RTTI Type Descriptor'", "", "", "struct S"},
      {"??_R1A@?0A@EA@S@@8", 14, "S::`RTTI Base Class Descriptor at (0, -1, 0, 64)'",
       "`RTTI Base Class Descriptor at (0, -1, 0, 64)'", "S::", "", ""},
      {"??_R2S@@8", 14, "S::`RTTI Base Class Array'", "`RTTI Base Class Array'", "S::", "", ""},
      {"??_R3S@@8", 14, "S::`RTTI Class Hierarchy Descriptor'", "`RTTI Class Hierarchy Descriptor'", "S::", "", ""},
      {"??_R4S@@6B@", 12, "S::`RTTI Complete Object Locator'", "`RTTI Complete Object Locator'", "S::", "",
       "const near "},
  };
  for (const auto& r : rows) {
    // A fresh Parts for each row, so text left over from the previous name can't satisfy a check
    // on this one.
    Demangle::Parts p;
    int kind = Demangle::Undecorate(strlen(r.name), r.name, &p);
    EXPECT_EQ(kind, r.kind) << r.name;
    EXPECT_EQ(p.fullName, r.full) << r.name;
    EXPECT_EQ(p.memberName, r.member) << r.name;
    EXPECT_EQ(p.scope, r.scope) << r.name;
    EXPECT_EQ(p.argList, r.args) << r.name;
    EXPECT_EQ(p.declText, r.decl) << r.name;
  }
}

TEST(Demangler, UnknownOperatorsFailAndBoundsCut) {
  // The same Parts serves all three calls, so the checks also require each call to replace the
  // previous fullName and not add to it.
  Demangle::Parts p;
  EXPECT_EQ(Demangle::Undecorate(10, "??_ZA@@QAE", &p), 0);
  EXPECT_EQ(p.fullName, "??_ZA@@QAE");
  // Only the first `length` characters are read.
  EXPECT_EQ(Demangle::Undecorate(4, "_addition", &p), 0);
  EXPECT_EQ(p.fullName, "_add");
  // The fourth argument caps the length of the text: "A::f([near this,]int)" is cut to its first 5
  // characters. The kind is still 1, so the cut doesn't turn the result into a failure.
  EXPECT_EQ(Demangle::Undecorate(13, "?f@A@@QAEHH@Z", &p, 5), 1);
  EXPECT_EQ(p.fullName, "A::f(");
}

// Runs llvm-undname on one name and returns its answer without line ends. If only the echoed line
// comes back, the result is empty, which the caller must check before parsing it.
std::string DtUndname(const std::string& name) {
  std::string out = pftest::Run({UNDNAME, name}).out;
  // The answer is the line after the one that echoes the name.
  size_t nl = out.find('\n');
  std::string line = nl == std::string::npos ? out : out.substr(nl + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Counts arguments as top-level commas plus one. Commas inside template or nested function
// brackets are skipped, so "(struct P<int,char>,int)" gives 2. "(...)" counts as 1. Square
// brackets aren't tracked, so the "[near this,]" marker must be removed first or its comma adds an
// argument.
int DtArgCount(const std::string& list) {
  if (list == "(void)" || list == "()") return 0;
  int n = 1, depth = 0;
  // Skips the outer parentheses, which would otherwise raise depth to 1 and hide every separator.
  // Writing i + 1 < size instead of i < size - 1 avoids unsigned wrap on an empty string.
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    if (list[i] == '<' || list[i] == '(') ++depth;
    if (list[i] == '>' || list[i] == ')') --depth;
    if (list[i] == ',' && depth == 0) ++n;
  }
  return n;
}

TEST(Demangler, AgreesWithLlvmUndnameOnClangsNames) {
  if (std::string(UNDNAME).empty()) GTEST_SKIP() << "llvm-undname is not installed";
  // Made by clang --target=i686-pc-windows-msvc from a small C++ file.
  const char* names[] = {"??0A@@QAE@XZ",     "??1A@@QAE@XZ",         "??HA@@QAEHH@Z", "?f@A@@QAEHH@Z",
                         "?g@B@N@@QAENPBDAAH@Z", "?glob@@3HA",        "?h@N@@YAHIJF@Z", "?s@A@@SAHDD@Z",
                         "?sfun@@YAHMN@Z",   "?stdf@@YGHHH@Z",       "?use@@YAHXZ",   "?v@A@@UAEHXZ",
                         "?vv@@YAXPAXPAD1@Z", "??$tf@H@@YAHH@Z", "??0Inner@Outer@N@@QAE@XZ",
                         "??1Inner@Outer@N@@QAE@XZ", "?arr@@YAHPAY1BE@BO@H@Z", "?get@?$Box@$02@@QAEHXZ",
                         "?m@Inner@Outer@N@@QAEHH@Z", "??0?$Box@UPoint@geo@@@@QAE@XZ", "??0Point@geo@@QAE@XZ",
                         "??1?$Box@UPoint@geo@@@@QAE@XZ", "??1Point@geo@@QAE@XZ", "?deep@b@a@@YAHAAUPoint@geo@@@Z",
                         "?get@?$Box@UPoint@geo@@@@QAEHXZ", "?move@Point@geo@@QAEXH@Z",
                         "?take@@YAHUPoint@geo@@PAU12@@Z", "??BS@@QAE_NXZ", "??BS@@QBEHXZ", "??_U@YAPAXI@Z",
                         "??_V@YAXPAX@Z", "??__Edyn@@YAXXZ", "?calls@?1??counter@@YAHXZ@4HA",
                         "?flag@@YA_N_N_W_J_K@Z", "?hidden@?A0xF10F15F3@@YAHH@Z", "??_R0?AUS@@@8",
                         "??_R1A@?0A@EA@S@@8", "??_R2S@@8", "??_R3S@@8", "??_R4S@@6B@",
                         "??$fixed@$0?6@@YAHXZ", "??$count_args@$$V@@YAHXZ", "??$count_args@HN$$Z@@YAHHN@Z"};
  for (const char* n : names) {
    std::string ref = DtUndname(n);
    // The parsing below needs a non-empty answer, and ASSERT ends the whole test here, leaving the
    // remaining names unchecked.
    ASSERT_FALSE(ref.empty()) << n;
    Demangle::Parts p;
    ASSERT_NE(Demangle::Undecorate(strlen(n), n, &p), 0) << n;
    // Both write "... Outer::Inner::name(args)", the outermost scope first.
    // The qualified name is the last word before the arguments: template arguments and quoted
    // pieces (`...') hold blanks and parentheses of their own, and "operator T" is one word.
    size_t open = std::string::npos;
    // Positions of the blanks outside brackets and quotes, up to the arguments. The last one marks
    // where the qualified name starts.
    std::vector<size_t> blanks;
    // Stops at the parenthesis that opens the arguments; in "operator()(" the first one belongs to
    // the name and is passed over. depth is unsigned, so it is lowered only above 0. That matters
    // for `dynamic initializer for 'dyn''(void): the quote before dyn already brings depth back to
    // 0, the next two are ignored, and the parenthesis is still found.
    for (size_t i = 0, depth = 0; i < ref.size() && open == std::string::npos; ++i) {
      const char c = ref[i];
      if (c == '<' || c == '`') ++depth;
      else if ((c == '>' || c == '\'') && depth > 0) --depth;
      else if (depth == 0 && c == ' ') blanks.push_back(i);
      else if (depth == 0 && c == '(' && ref.compare(i, 3, "()(") != 0) open = i;
    }
    // Without arguments, as for data and RTTI names, open is npos and head is the whole answer.
    std::string head = ref.substr(0, open);
    size_t word = blanks.empty() ? 0 : blanks.back() + 1;
    // For "S::operator int" the last blank falls inside the name. The 9 is "operator" plus that
    // blank, so the test looks just before word, and the start then moves back to the preceding
    // blank, or to 0 if there is none. Checking word >= 9 keeps the subtraction from wrapping.
    if (blanks.size() >= 1 && word >= 9 && head.compare(word - 9, 8, "operator") == 0)
      word = blanks.size() >= 2 ? blanks[blanks.size() - 2] + 1 : 0;
    std::string qualified = head.substr(word);
    // Ends up just past the last "::" outside brackets and quotes. In "Box<struct
    // geo::Point>::get" the inner "::" is skipped and the member is "get". With no scope it stays
    // 0.
    size_t memberAt = 0;
    for (size_t i = 0, depth = 0; i < qualified.size(); ++i) {
      const char c = qualified[i];
      if (c == '<' || c == '`') ++depth;
      else if ((c == '>' || c == '\'') && depth > 0) --depth;
      else if (depth == 0 && qualified.compare(i, 2, "::") == 0) memberAt = i + 2;
    }
    std::string member = qualified.substr(memberAt);
    // Keeps the trailing "::", as Parts::scope does, so the two can be compared directly.
    std::string refScope = qualified.substr(0, qualified.size() - member.size());
    // A local static's function is spelled as each tool spells declarations: only its member and
    // the scope after it are compared.
    const size_t local = refScope.rfind("'::`");
    if (local == std::string::npos) EXPECT_EQ(p.scope, refScope) << n << " : " << ref;
    else EXPECT_EQ(p.scope.substr(p.scope.rfind("'::`")), refScope.substr(local)) << n << " : " << ref;
    if (open != std::string::npos) {
      // Ending at the last parenthesis drops what follows the arguments, such as the const of a
      // member function.
      std::string refArgs = ref.substr(open, ref.rfind(')') - open + 1);
      std::string oursArgs = p.argList;
      size_t self = oursArgs.find("this,]");
      // Six characters is the length of "this,]", so "([near this,]void)" becomes "(void)" and
      // counts as 0, as in the reference, which doesn't list this.
      if (self != std::string::npos) oursArgs = "(" + oursArgs.substr(self + 6);
      // Only counts are compared because the tools spell types differently: here a pointer reads
      // "near * char".
      EXPECT_EQ(DtArgCount(oursArgs), DtArgCount(refArgs)) << n << " : " << ref;
    }
  }
}

TEST(Demangler, TemplatedFunctionsNestedConstructorsAndArrayDimensions) {
  struct Row {
    const char* name;
    int kind;
    const char* member;
    const char* full;
  };
  // Template numbers follow the same digit rule, with ? for minus: $0?6 is -7 and $02 is 3. In
  // ?arr, Y1BE@BO@ gives two dimensions, 0x14 and BO = 1*16+14 = 0x1E.
  const Row rows[] = {
      {"??$tf@H@@YAHH@Z", 5, "tf<int>", "tf<int>(int)"},
      // a negative integer argument, and an empty argument pack
      {"??$fixed@$0?6@@YAHXZ", 5, "fixed<-7>", "fixed<-7>(void)"},
      {"??$count_args@$$V@@YAHXZ", 5, "count_args<>", "count_args<>(void)"},
      {"??$count_args@HN$$Z@@YAHHN@Z", 5, "count_args<int,double>", "count_args<int,double>(int,double)"},
      {"??0Inner@Outer@N@@QAE@XZ", 1, "Inner", "N::Outer::Inner::Inner([near this,]void)"},
      {"??1Inner@Outer@N@@QAE@XZ", 1, "~Inner", "N::Outer::Inner::~Inner([near this,]void)"},
      {"?arr@@YAHPAY1BE@BO@H@Z", 5, "arr", "arr(near * [0x14][0x1E]int)"},
      {"?get@?$Box@$02@@QAEHXZ", 1, "get", "Box<3>::get([near this,]void)"},
      // Scopes outermost first, in names and in the types of the arguments; a template's
      // constructor keeps its arguments' scopes whole.
      {"?move@Point@geo@@QAEXH@Z", 1, "move", "geo::Point::move([near this,]int)"},
      {"??0?$Box@UPoint@geo@@@@QAE@XZ", 1, "Box<struct geo::Point>",
       "Box<struct geo::Point>::Box<struct geo::Point>([near this,]void)"},
      {"??1?$Box@UPoint@geo@@@@QAE@XZ", 1, "~Box<struct geo::Point>",
       "Box<struct geo::Point>::~Box<struct geo::Point>([near this,]void)"},
      {"?deep@b@a@@YAHAAUPoint@geo@@@Z", 5, "deep", "a::b::deep(& near struct geo::Point)"},
  };
  for (const Row& r : rows) {
    Demangle::Parts p;
    EXPECT_EQ(Demangle::Undecorate(strlen(r.name), r.name, &p), r.kind) << r.name;
    EXPECT_EQ(p.memberName, r.member) << r.name;
    EXPECT_EQ(p.fullName, r.full) << r.name;
  }
}

}  // namespace
