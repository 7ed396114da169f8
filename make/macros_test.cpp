// Tests of macro definitions, deferred references and expansion.
#include "test_capture.h"
#include "macros.h"

#include <gtest/gtest.h>

#include "diagnostics.h"

namespace tinker {
namespace {

// Exercises the macro table through its public calls, each test starting from an empty table of
// its own. Text goes in through a definition or an expansion, and the checks read back the stored
// value, the expanded text or the captured diagnostics and output. The helpers unwrap each result,
// so a test body compares plain strings. Value reads through FindMacro, which also resolves
// deferred references, so where it is called in a test can matter.
class MacroTest : public CapturedOutputTest {
 protected:
  // An undefined macro gives a marker text, which keeps it distinct from a macro defined with an
  // empty value.
  std::string Value(const char* name) {
    MacroEntry* entry = ValueOrRaise(table.FindMacro(name));
    return entry ? entry->value : "<undefined>";
  }
  // Takes the text by value because ExpandText rewrites its argument in place; the answer about
  // blanks is dropped here. With the default arguments there is no target, as for text outside a
  // command.
  std::string Expand(std::string text, const char* target = nullptr, const char* first = nullptr,
                     const std::vector<MacroDependent>* dependents = nullptr, bool iterating = false) {
    ValueOrRaise(table.ExpandText(false, iterating, dependents, first, target, text));
    return text;
  }
  MacroTable table;
};

// The steps build on one another: each meets the value the earlier ones left. A definition of
// lower precedence gives a null entry and changes nothing, an equal one replaces, and an empty
// value from the command line still counts as a definition.
TEST_F(MacroTest, PrecedenceDecidesWhichDefinitionHolds) {
  struct Step {
    uint16_t precedence;
    const char* value;
    bool accepted;
    const char* after;
  } steps[] = {
      {kPrecedenceMakefile, "make", true, "make"},
      {kPrecedenceEnvironment, "env", false, "make"},
      {kPrecedenceMakefile, "again", true, "again"},
      {kPrecedenceCommandLine, "cmd", true, "cmd"},
      {kPrecedenceMakefile, "late", false, "cmd"},
      {kPrecedenceCommandLine, "", true, ""},
  };
  for (const Step& step : steps) {
    MacroEntry* entry = ValueOrRaise(table.DefineMacro(0, step.precedence, step.value, "M"));
    EXPECT_EQ(entry != nullptr, step.accepted) << step.value;
    EXPECT_EQ(Value("M"), step.after) << step.value;
  }
  // Six attempts leave one entry, so a redefinition replaces the old one instead of adding a
  // second.
  EXPECT_EQ(table.Entries().size(), 1u);
  EXPECT_EQ(Value("m"), "<undefined>");  // names are case-sensitive
  table.UndefineMacro("M");
  EXPECT_EQ(Value("M"), "<undefined>");
}

// A reference to the macro being defined is replaced at definition time; others stay as written.
// When the old value itself holds references, a substitution moves into them: $(Y) $(Z) under
// :.c=.obj becomes $(Y:.c=.obj) $(Z:.c=.obj). Doubled dollars shield a reference, and the 0xFF
// form counts as one.
TEST_F(MacroTest, SelfReferencesTakeTheCurrentValue) {
  struct Case {
    const char* before;  // null: X undefined
    const char* value;
    const char* expected;
  } cases[] = {
      {"a", "$(X) b", "a b"},
      {nullptr, "$(X)", ""},
      {"a", "$X$X", "aa"},
      {"a.c b.c", "$(X:.c=.obj) z.c", "a.obj b.obj z.c"},
      {"$(Y) $(Z)", "$(X:.c=.obj)", "$(Y:.c=.obj) $(Z:.c=.obj)"},
      {"a", "$$(X) $$X", "$$(X) $$X"},
      {"a", "\xFFX) b", "a b"},
      {"a", "$(XY) $(X)", "$(XY) a"},
  };
  for (const Case& c : cases) {
    // Clearing leaves X as the only entry, which the check through front() relies on.
    table.Clear();
    if (c.before) ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, c.before, "X"));
    ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, c.value, "X"));
    EXPECT_EQ(table.Entries().front()->value, c.expected) << c.value;
  }
}

TEST_F(MacroTest, DeferredReferencesResolveAfterReading) {
  // A hex escape takes in every hex digit that follows, so the names placed after these marker
  // bytes begin with a letter beyond F.
  ValueOrRaise(table.DefineMacro(kMacroDeferred, kPrecedenceMakefile, "\xFFZ)", "Y"));
  ValueOrRaise(table.DefineMacro(kMacroDeferred, kPrecedenceMakefile, "<\xFFU) \xFEQ>", "W"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "1", "Z"));
  OrRaise(table.ResolveAllDeferred());
  EXPECT_EQ(Expand("$(Y)"), "1");
  // U and Q are still undefined, so FindMacroKeep shows their marker bytes in place. That is what
  // lets the later definition of U take effect.
  EXPECT_EQ(ValueOrRaise(table.FindMacroKeep("W"))->value, "<\xFFU) \xFEQ>");
  EXPECT_EQ(Expand("$(W)"), "< $Q>");  // $(U) disappears, "$Q" for an undefined Q stays
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "u", "U"));
  EXPECT_EQ(Expand("$(W)"), "<u $Q>");
  // Unlike FindMacroKeep, FindMacro drops the undefined Q and ends the deferral, so this check has
  // to follow the expansions that still expect $Q.
  EXPECT_EQ(Value("W"), "<u >");
  EXPECT_EQ(ValueOrRaise(table.FindMacro("W"))->flags & kMacroDeferred, 0);
}

// Resolving P enters Q, whose reference back to P becomes nothing, giving <()>. Q then wraps that
// finished value as (<()>). No error is raised, unlike a cycle among ordinary references.
TEST_F(MacroTest, ACycleAmongDeferredReferencesIsBrokenWhereItCloses) {
  ValueOrRaise(table.DefineMacro(kMacroDeferred, kPrecedenceMakefile, "<\xFFQ)>", "P"));
  ValueOrRaise(table.DefineMacro(kMacroDeferred, kPrecedenceMakefile, "(\xFFP))", "Q"));
  OrRaise(table.ResolveAllDeferred());
  EXPECT_EQ(Expand("$(P) $(Q)"), "<()> (<()>)");
}

// With no target, file macros and the % forms become empty, so three % forms leave just their two
// separating blanks. An undefined name in parentheses vanishes, while $Q, an unclosed $(V and a
// lone % or $ stay as written. Using NEST twice side by side is not a cycle.
TEST_F(MacroTest, ExpandsReferencesOutsideCommands) {
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "-c -W", "CFLAGS"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "v", "V"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "[$(V)]", "NEST"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "", "EMPTY"));
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"no references", "no references"},
      {"$(CFLAGS:-c=-Fo)", "-Fo -W"},
      {"$(CFLAGS:-W=)", "-c "},
      {"$(NEST)$(NEST)", "[v][v]"},
      {"$V$V", "vv"},
      {"$1 $Q", "$1 $Q"},
      {"a$(UNDEFINED)b$(EMPTY)c", "abc"},
      {"$$ $$(V)", "$ $(V)"},
      {"$(V", "$(V"},
      {"$@ $* x", "  x"},
      {"%s %% %|fF", "  "},
      {"100%", "100%"},
      {"$", "$"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  EXPECT_EQ(ValueOrRaise(table.ExpandNamedMacro("NEST")), "[v]");
  EXPECT_EQ(ValueOrRaise(table.MacroValueCopy("CFLAGS:-W=-X")), "-c -X");
  EXPECT_EQ(ValueOrRaise(table.MacroValueCopy("NONE")), std::nullopt);
  EXPECT_EQ(diagnostics, "");
}

// Names holding a blank or parentheses come out quoted, one by one, also after a substitution.
// Without a directory, D gives a single dot and R gives .\foo; the dots in ..\foo are not taken
// for an extension.
TEST_F(MacroTest, SpecialMacrosAndModifiersInCommands) {
  std::vector<MacroDependent> dependents = {{"a.obj", true}, {"my file.obj", false}, {"c(1).obj", true}};
  struct Case {
    const char* target;
    const char* text;
    const char* expected;
  } cases[] = {
      {"lib\\foo.obj", "$@", "lib\\foo.obj"},
      {"lib\\foo.obj", "$(@D)", "lib"},
      {"lib\\foo.obj", "$(@B)", "foo"},
      {"lib\\foo.obj", "$(@F)", "foo.obj"},
      {"lib\\foo.obj", "$(@R)", "lib\\foo"},
      {"lib\\foo.obj", "$*", "lib\\foo"},
      {"lib\\foo.obj", "$(@d)", "lib\\foo.obj"},
      {"lib\\foo.obj", "$$@", "lib\\foo.obj"},
      {"lib\\foo.obj", "$(@:lib=out)", "out\\foo.obj"},
      {"foo.obj", "$(@D) $(@R)", ". .\\foo"},
      {"c:\\foo.obj", "$(@D)", "c:\\"},
      {"..\\foo", "$*", "..\\foo"},
      {"my out.exe", "$@", "\"my out.exe\""},
      {"x.exe", "$**", "a.obj \"my file.obj\" \"c(1).obj\""},
      {"x.exe", "$?", "a.obj \"c(1).obj\""},
      {"x.exe", "$(**:.obj=.c)", "a.c \"my file.c\" \"c(1).c\""},
      {"x.exe", "$< %s", "src\\a.c src\\a.c"},
      {"x.exe", "$(<B) $(<F)", "a a.c"},
      {"x.exe", "%%|%|fF|%|eF|%|dpfeF|%|F|%|xF", "%|a|.c|src\\a.c|src\\a.c|"},
      {"x.exe", "$$ $$(X)", "$ $(X)"},
  };
  // The first dependent is passed apart from the list and differs from its first element, so the
  // $< and %s cases show which argument they use.
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, c.target, "src\\a.c", &dependents), c.expected) << c.text;
  EXPECT_EQ(diagnostics, "");
}

// Without a list, both macros expand to nothing with a warning each; when iterating, they stay in
// the text unchanged and silently.
TEST_F(MacroTest, DependentListsWithoutDependents) {
  EXPECT_EQ(Expand("[$**][$?]", "x.exe"), "[][]");
  EXPECT_EQ(diagnostics,
            "TINKER warning: special macro '$**' is undefined in this context\n"
            "TINKER warning: special macro '$?' is undefined in this context\n");
  diagnostics.clear();
  EXPECT_EQ(Expand("lib x.lib -+$** $(?)", "a.obj", nullptr, nullptr, true), "lib x.lib -+$** $(?)");
  EXPECT_EQ(diagnostics, "");
}

TEST_F(MacroTest, ReportsWhetherTheResultHoldsBlanks) {
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "a b", "AB"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "\"a b\"", "QUOTED"));
  struct Case {
    bool wantCheck;
    const char* text;
    bool expected;
  } cases[] = {
      {false, "a b", false}, {true, "a b", true},      {true, "\"a b\"", false},
      {false, "$(AB)", true}, {false, "$(QUOTED)", false}, {true, "a\tb", true},
  };
  // Plain text with a blank answers false unless the check is asked for, while $(AB) answers true
  // either way because it was expanded.
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ValueOrRaise(table.ExpandText(c.wantCheck, false, nullptr, nullptr, nullptr, text)), c.expected) << c.text;
  }
}

TEST_F(MacroTest, DefinitionTextsAndListing) {
  OrRaise(table.DefineMacroText(0, kPrecedenceCommandLine, "  NAME = some value  "));
  OrRaise(table.DefineMacroText(kMacroFromEnvironment, kPrecedenceEnvironment, "PATH=/bin"));
  OrRaise(table.DefineMacroText(0, kPrecedenceToolsIni, ""));
  OrRaise(table.DefineMacroText(0, kPrecedenceToolsIni, "EMPTY="));
  ValueOrRaise(table.DefineMacro(kMacroDeferred, kPrecedenceMakefile, "\xFFLATER) \xFE<", "D"));
  EXPECT_EQ(Value("NAME"), "some value");
  // The empty text is accepted but defines nothing, so five calls leave four entries.
  EXPECT_EQ(table.Entries().size(), 4u);
  table.PrintMacros();
  // PATH is left out because of its environment flag. Names are right-aligned to 13 columns, and
  // the marker bytes print as the references they stand for, without being resolved.
  EXPECT_EQ(output,
            "\nTINKER macros:\n\n         NAME = some value\n        EMPTY = \n"
            "            D = $(LATER) $<\n\n");
}

TEST_F(MacroTest, FatalErrorsInExpansion) {
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "$(B)", "A"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "x $(A)", "B"));
  ValueOrRaise(table.DefineMacro(0, kPrecedenceMakefile, "1", "X"));
  // The run ends with the message and the exit code; the process goes on.
  auto fatalOf = [](auto expand) {
    try {
      expand();
    } catch (const RunEnd& end) {
      return end.error;
    }
    // Code 0 makes a missing fatal error fail the checks below, which expect 2.
    return pf::Error{"(no fatal error)", 0};
  };
  pf::Error cycle = fatalOf([&] { Expand("cl $(A)", "t.obj"); });
  EXPECT_EQ(cycle.code, 2);
  // Either name is accepted, since A and B refer to each other and the cycle may be reported at
  // either one.
  EXPECT_TRUE(cycle.message == "TINKER fatal error: cycle in macro definition A\nStopping.\n" ||
              cycle.message == "TINKER fatal error: cycle in macro definition B\nStopping.\n")
      << cycle.message;
  // The substitution has no equals sign, which is fatal even though X is defined.
  pf::Error syntax = fatalOf([&] { Expand("$(X:a)"); });
  EXPECT_EQ(syntax.code, 2);
  EXPECT_EQ(syntax.message, "TINKER fatal error: error in macro substitution syntax: \"$(X:a)\"\nStopping.\n");
}

}  // namespace
}  // namespace tinker
