// The demangler: the grammar's cases as a table, and names that clang makes for
// i686-pc-windows-msvc read against llvm-undname (scope, member name and argument count).
#include "sym/demangle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct DtRow {
  const char* name;
  int kind;
  const char* full;
  const char* member;
  const char* scope;
  const char* args;
  const char* decl;
};

TEST(Demangler, GrammarTable) {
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
      {"?g@B@N@@QAENPBDAAH@Z", 1, "B::N::g([near this,]const near * char,& near int)", "g", "B::N::",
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
      {"?f@@YAH_NH@Z", 0, "?f@@YAH_NH@Z", "", "", "", ""},
  };
  for (const auto& r : rows) {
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
  Demangle::Parts p;
  EXPECT_EQ(Demangle::Undecorate(10, "??_ZA@@QAE", &p), 0);
  EXPECT_EQ(p.fullName, "??_ZA@@QAE");
  // Only the first `length` characters are read.
  EXPECT_EQ(Demangle::Undecorate(4, "_addition", &p), 0);
  EXPECT_EQ(p.fullName, "_add");
  EXPECT_EQ(Demangle::Undecorate(13, "?f@A@@QAEHH@Z", &p, 5), 1);
  EXPECT_EQ(p.fullName, "A::f(");
}

std::string DtUndname(const std::string& name) {
  std::string cmd = std::string(UNDNAME) + " '" + name + "' 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return "";
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  // The answer is the line after the one that echoes the name.
  size_t nl = out.find('\n');
  std::string line = nl == std::string::npos ? out : out.substr(nl + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

int DtArgCount(const std::string& list) {
  if (list == "(void)" || list == "()") return 0;
  int n = 1, depth = 0;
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
                         "?m@Inner@Outer@N@@QAEHH@Z"};
  for (const char* n : names) {
    std::string ref = DtUndname(n);
    ASSERT_FALSE(ref.empty()) << n;
    Demangle::Parts p;
    ASSERT_NE(Demangle::Undecorate(strlen(n), n, &p), 0) << n;
    // llvm-undname writes "... Outer::Inner::name(args)" with the outermost scope first; our scope
    // lists the pieces in the order of the name (innermost first).
    size_t open = ref.find('(');
    std::string head = ref.substr(0, open);
    std::string qualified = head.substr(head.find_last_of(' ') + 1);
    std::string member = qualified.substr(qualified.rfind("::") == std::string::npos ? 0 : qualified.rfind("::") + 2);
    EXPECT_EQ(p.memberName, member) << n << " : " << ref;
    std::string refScope = qualified.substr(0, qualified.size() - member.size());
    std::string ours;
    for (size_t at = 0; at < p.scope.size();) {
      size_t next = p.scope.find("::", at);
      ours = p.scope.substr(at, next - at) + "::" + ours;
      at = next + 2;
    }
    EXPECT_EQ(ours, refScope) << n << " : " << ref;
    if (open != std::string::npos) {
      std::string refArgs = ref.substr(open, ref.rfind(')') - open + 1);
      std::string oursArgs = p.argList;
      size_t self = oursArgs.find("this,]");
      if (self != std::string::npos) oursArgs = "(" + oursArgs.substr(self + 6);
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
  const Row rows[] = {
      {"??$tf@H@@YAHH@Z", 5, "tf<int>", "tf<int>(int)"},
      {"??0Inner@Outer@N@@QAE@XZ", 1, "Inner", "Inner::Outer::N::Inner([near this,]void)"},
      {"??1Inner@Outer@N@@QAE@XZ", 1, "~Inner", "Inner::Outer::N::~Inner([near this,]void)"},
      {"?arr@@YAHPAY1BE@BO@H@Z", 5, "arr", "arr(near * [0x14][0x1E]int)"},
      {"?get@?$Box@$02@@QAEHXZ", 1, "get", "Box<3>::get([near this,]void)"},
  };
  for (const Row& r : rows) {
    Demangle::Parts p;
    EXPECT_EQ(Demangle::Undecorate(strlen(r.name), r.name, &p), r.kind) << r.name;
    EXPECT_EQ(p.memberName, r.member) << r.name;
    EXPECT_EQ(p.fullName, r.full) << r.name;
  }
}

}  // namespace
