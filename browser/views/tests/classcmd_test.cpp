// The class commands over a real browser document: a class made with recorded arguments is
// written with its bases into the default file beside the database, compiles, is listed by ctags
// with those bases, and goes again with one undo step "Add Class"; a sibling keeps its brother's
// access and virtualness; the confirmation settings refuse or ask; routing takes the one view
// that offers itself best and nothing on a tie.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <sstream>

#include "args.h"
#include "brcmd.h"
#include "brentity.h"
#include "brwatch.h"
#include "classcmd.h"
#include "classpv.h"
#include "dbgutil.h"
#include "editpv.h"
#include "linesrv.h"
#include "membercmd.h"
#include "pftest.h"
#include "pfi/uidriver_dialog.h"
#include "tests/brdoc_fixture.h"

namespace classcmdtest {

using brdocfixture::WinPath;
namespace dfs = std::filesystem;
namespace ui = pf::uidriver;

const char kShapes[] =
    "#ifndef SHAPES_H\n"
    "#define SHAPES_H\n"
    "class Shape\n"
    "{\n"
    "public:\n"
    "    virtual int Area();\n"
    "};\n"
    "\n"
    "class Tracer\n"
    "{\n"
    "public:\n"
    "    void Trace();\n"
    "};\n"
    "\n"
    "class Circle : protected virtual Shape\n"
    "{\n"
    "    int r;\n"
    "};\n"
    "#endif\n";

// Binary mode keeps the line ends as they are on disk, so comparing two reads compares the bytes.
// A file that can't be opened reads as an empty string, so a check that some text is absent also
// holds for a missing file.
std::string Read(const dfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The base fixture supplies the temporary directory, the project and the document. Each test gets
// them anew with shapes.h already parsed, so a test may change the header without putting it back
// for the next one.
class ClassCommands : public brdocfixture::BrowserDocument {
 protected:
  // The base SetUp has to come first, since the project and the document used here come from it. A
  // failed ASSERT in SetUp keeps gtest from running the test body, so the bodies may take Circle
  // and the other classes of kShapes as found.
  void SetUp() override {
    BrowserDocument::SetUp();
    Add("shapes.h", kShapes);
    ASSERT_EQ(project->ParseProject(0), kQuillOk);
    ASSERT_NE(Index()->Dictionary().FindType("Circle"), nullptr);
  }
  cSourceIndex* Index() { return doc->SourceIndex(); }
  // Takes the first member with that name, so an overload declared later is out of reach. The
  // result is null for an unknown class as well as for an unknown member. Otherwise the caller
  // owns one reference and has to release it.
  iBrowserEntity* Member(const char* cls, const char* name) {
    // For an unknown class the loop runs over an empty vector instead of reaching through a null
    // pointer. The conditional yields a vector of its own, which the range-for keeps alive until
    // the loop ends.
    cBrType* t = Index()->Dictionary().FindType(cls);
    for (cBrSymbol* m : t ? t->GetMembers() : std::vector<cBrSymbol*>())
      if (strcmp(m->GetName().GetText(), name) == 0) return BrNewMemberEntity(&Index()->Writers(), m);
    return nullptr;
  }
  // ctags' members of the file: "name scope" lines.
  std::string CtagsMembers(const std::string& file) {
    // The kinds f, m and p are function definitions, data members and prototypes, so a method
    // counts whether or not it has a body. A line looks like "Radius Circle". The file name is
    // relative to the temporary directory, where the command runs.
    pftest::RunOptions o;
    o.cwd = temp.string();
    return pftest::Run({"ctags", "-x", "--_xformat=%N %s", "--kinds-C++=fmp", "--language-force=C++", file}, o).out;
  }
  void SetConfirm(const sConfirmOptions& options) {
    // The options are reached through the application and not through the document of the fixture.
    // A test that switches something off therefore sets default options again before it ends. The
    // interface handed out is released here after use.
    auto* set = static_cast<cConfirmOptionSet*>(static_cast<iUnknown*>(GetAppInterface(kIidConfirmOptions)));
    ASSERT_NE(set, nullptr);
    set->SetValues(&options);
    set->Release();
  }
  // The looked-up type goes straight into the entity without a null test, so the name must be one
  // the dictionary holds. Code that isn't sure of the name looks it up first, as the test with
  // "::" does. The caller releases the result.
  iBrowserEntity* Class(const char* name) {
    return BrNewTypeEntity(&Index()->Writers(), Index()->Dictionary().FindType(name));
  }
  // Runs the command with the recorded arguments (name, file) over the classes given as selected.
  template <class C>
  int Create(C* command, std::vector<const char*> selected, const char* name, const char* file = "") {
    for (const char* s : selected) {
      // The test's reference goes right after AddEntity, before the command runs, so the command
      // has to keep a reference of its own for as long as it needs the class.
      iBrowserEntity* e = Class(s);
      command->AddEntity(e);
      e->Release();
    }
    // The order is fixed: the class name first, then the file. An empty file string makes the
    // command choose the file itself, which for a class Foo is Foo.h beside the database.
    cArgs args;
    args.AddString(name);
    args.AddString(file);
    return command->FromArgs(&args);
  }
  // Whether g++ reads the header after shapes.h without an error.
  void ExpectCompiles(const std::string& header) {
    // shapes.h is included first because a generated header names its bases without including them
    // by itself. When the header under test is shapes.h, the include guard turns the second
    // include into nothing.
    std::ofstream(temp / "check.cpp") << "#include \"shapes.h\"\n#include \"" << header << "\"\n";
    pftest::RunOptions o;
    o.cwd = temp.string();
    // The compiler reports on the error stream. Joining it to the output puts the messages into
    // r.out, where the failed check below prints them together with the header's text.
    o.err = pftest::RunOptions::kWithOut;
    const pftest::RunResult r = pftest::Run({"g++", "-fsyntax-only", "check.cpp"}, o);
    EXPECT_TRUE(r.ok()) << r.out << Read(temp / header);
  }
  // ctags' line for the class: its name and the bases it inherits.
  std::string CtagsBases(const std::string& header, const std::string& cls) {
    // The result is the class name, a blank and the bases joined by commas, such as "Foo
    // Shape,Tracer". ctags prints "-" for a class without bases, so "Circle -" means found without
    // bases, while an empty string means that the class was not listed.
    pftest::RunOptions o;
    o.cwd = temp.string();
    const pftest::RunResult r =
        pftest::Run({"ctags", "-x", "--_xformat=%N %{inherits}", "--kinds-C++=c", "--language-force=C++", header}, o);
    std::istringstream lines(r.out);
    // The blank after the name is part of the comparison, so looking for "Shape" does not stop at
    // a class whose name merely begins with Shape.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(cls + " ", 0) == 0) return line;
    return "";
  }
};

TEST_F(ClassCommands, AMultiplyDerivedClassIsWrittenWithBothBasesAndUndoneInOneStep) {
  // Without this skip a missing tool would look like a failure of the command: with no ctags
  // output the helper returns an empty string, just as it does for a class that was never written.
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  const std::string before = Read(temp / "shapes.h");
  cCreateClassCmd command(Index(), nullptr);
  std::string title;
  // The classes are handed over before the title is asked for, because the title depends on the
  // selection: two classes give the "Multiply-Derived" wording, while the sibling command further
  // down names its one base.
  for (const char* s : {"Shape", "Tracer"}) {
    iBrowserEntity* e = Class(s);
    command.AddEntity(e);
    e->Release();
  }
  ASSERT_EQ(command.GetTitle(&title), 1);
  EXPECT_EQ(title, "Create Multiply-Derived Class");
  command.Prepare();
  // Create hands over the same two classes again and gives no file, so this run covers both a
  // repeated selection and the choice of the default file.
  ASSERT_EQ(Create(&command, {"Shape", "Tracer"}, "Foo"), 1);
  // The default file: the name with "h" beside the database.
  ASSERT_TRUE(dfs::exists(temp / "Foo.h")) << "no Foo.h";
  EXPECT_EQ(CtagsBases("Foo.h", "Foo"), "Foo Shape,Tracer") << Read(temp / "Foo.h");
  ExpectCompiles("Foo.h");
  cBrType* foo = Index()->Dictionary().FindType("Foo");
  ASSERT_NE(foo, nullptr);
  // Both classes were handed to the command twice, once at the top and once in Create. Two bases
  // and not four show that a class selected again does not become a base again.
  ASSERT_EQ(foo->bases.size(), 2u);
  cStr undo;
  ASSERT_TRUE(Index()->GetUndoDescription(&undo));
  EXPECT_STREQ(undo.GetText(), "Add Class");
  // The undo reports no invalid state (the user would see "Internal error" in a box).
  static std::vector<std::string> reports;
  // The hook is a plain function pointer, so its lambda can't capture anything and the list has to
  // be static. A static list outlives the test, hence the clearing, which matters when the test is
  // repeated in one process.
  reports.clear();
  const LogHook oldHook = SetLogHook([](const char* text, const char* file, long line) {
    reports.push_back(std::string(text) + " (" + (file ? file : "") + ":" + std::to_string(line) + ")");
  });
  EXPECT_EQ(Index()->UndoGlobalChange(), kQuillOk);
  // The old hook goes back before the checks, so that reports from the rest of the test, or from
  // later tests, no longer land in this list.
  SetLogHook(oldHook);
  // The text after << is evaluated only when the check fails, and then the list has at least one
  // entry, so front() is not called on an empty vector.
  EXPECT_TRUE(reports.empty()) << reports.front();
  EXPECT_EQ(Index()->Dictionary().FindType("Foo"), nullptr);
  // This holds whether the undo leaves Foo.h behind without the class or removes it, as Read gives
  // an empty string for a missing file.
  EXPECT_EQ(Read(temp / "Foo.h").find("class Foo"), std::string::npos);
  EXPECT_EQ(Read(temp / "shapes.h"), before);
  // The undone class left the dictionary's name order whole: every class left is walked, and a
  // class of the same name can be made again (a freed class left in the order was walked here).
  std::vector<std::string> names;
  // Walking from FirstType through NextType follows the order links themselves. FindType returning
  // null says nothing about these links, so the walk is a check of its own.
  for (cBrType* t = Index()->Dictionary().FirstType(); t; t = cBrDictionary::NextType(t))
    names.push_back(t->name.GetText());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Foo"), 0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.size();
  // A fresh command makes Foo a second time, now from Shape alone and into the same default file.
  // It succeeds only if the undo freed the name; otherwise it would be refused as a duplicate.
  cCreateClassCmd again(Index(), nullptr);
  iBrowserEntity* shape = Class("Shape");
  again.AddEntity(shape);
  shape->Release();
  again.Prepare();
  ASSERT_EQ(Create(&again, {"Shape"}, "Foo"), 1);
  EXPECT_NE(Index()->Dictionary().FindType("Foo"), nullptr);
}

// The sibling command is given the brother and not the base. PrepareSibling finds the brother's
// one base and takes over how it is inherited, so it has to run before the title is asked for and
// before FromArgs creates the class.
TEST_F(ClassCommands, ASiblingKeepsItsBrothersProtectedVirtualBase) {
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  cAddSiblingCmd sibling(Index(), nullptr);
  iBrowserEntity* circle = Class("Circle");
  sibling.AddEntity(circle);
  circle->Release();
  ASSERT_EQ(sibling.PrepareSibling(), 1);
  std::string title;
  sibling.GetTitle(&title);
  EXPECT_EQ(title, "Create Derived Class of Shape (Sibling of Circle)");
  cArgs args;
  args.AddString("Ring");
  // A full path is recorded here, so the class goes into ring.h and not into a file named after
  // the class.
  args.AddString((WinPath(temp) + "\\ring.h").c_str());
  ASSERT_EQ(sibling.FromArgs(&args), 1);
  EXPECT_EQ(CtagsBases("ring.h", "Ring"), "Ring Shape");
  // ctags lists base names without access or virtual, so "Ring Shape" alone would also fit a plain
  // public base. The text of the header has to be searched for the attributes.
  EXPECT_NE(Read(temp / "ring.h").find("protected virtual Shape"), std::string::npos) << Read(temp / "ring.h");
  ExpectCompiles("ring.h");
  // A class with no single base has no sibling.
  cAddSiblingCmd none(Index(), nullptr);
  iBrowserEntity* shape = Class("Shape");
  none.AddEntity(shape);
  shape->Release();
  // Shape has no base at all, so there is nothing to take over and the preparation answers 0. The
  // test goes no further with this command.
  EXPECT_EQ(none.PrepareSibling(), 0);
}

// Each case runs a fresh command against the same database and names other.h as the file. The two
// refused names must answer 0 after one message box, the third must answer 1 without a box, and
// shapes.h must stay the same in all three.
TEST_F(ClassCommands, RefusedNamesAndBasesLeaveTheSourcesAlone) {
  const std::string before = Read(temp / "shapes.h");
  struct Case {
    const char* what;
    const char* name;
    std::vector<const char*> bases;
    int result;
    const char* made;     // the class then in the database, or null
    const char* message;  // the message the user is shown, or null
  };
  const Case cases[] = {
      {"an invalid class name", "1x", {}, 0, nullptr, "Invalid class name: 1x"},
      {"a name taken", "Shape", {}, 0, nullptr, "Duplicate class name: Shape"},
      {"the global scope as a base is left out", "Lone", {"::"}, 1, "Lone", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter goes up only inside the answer to the box. Comparing it with 1 or 0 at the end
    // catches a message that never came as well as one shown twice.
    int shown = 0;
    if (c.message) ui::AnswerMessageBox("Editor", c.message, [&](const std::string&, const std::string&, UINT) {
      ++shown;
      return IDOK;
    });
    cCreateClassCmd command(Index(), nullptr);
    for (const char* b : c.bases) {
      cBrType* t = Index()->Dictionary().FindType(b);
      // kShapes has no global function or variable, so the dictionary may lack a type "::". The
      // command then simply runs without a base, and the result expected below is the same: a
      // class Lone with no bases.
      if (!t) continue;
      iBrowserEntity* e = BrNewTypeEntity(&Index()->Writers(), t);
      command.AddEntity(e);
      e->Release();
    }
    cArgs args;
    args.AddString(c.name);
    args.AddString((WinPath(temp) + "\\other.h").c_str());
    EXPECT_EQ(command.FromArgs(&args), c.result);
    if (c.made) {
      cBrType* t = Index()->Dictionary().FindType(c.made);
      ASSERT_NE(t, nullptr);
      EXPECT_TRUE(t->bases.empty());
    }
    EXPECT_EQ(shown, c.message ? 1 : 0);
    EXPECT_EQ(Read(temp / "shapes.h"), before);
  }
}

// The same command is run twice, first with multiples refused and then with the question answered
// No. Both runs must answer 0 and leave Shape without a base. Two derived classes are needed,
// because confirmMultiples is about acting on more than one.
TEST_F(ClassCommands, ConfirmMultiplesZeroBeepsAndConnectsNothing) {
  sConfirmOptions off;
  off.confirmMultiples = 0;
  auto* set = static_cast<cConfirmOptionSet*>(static_cast<iUnknown*>(GetAppInterface(kIidConfirmOptions)));
  ASSERT_NE(set, nullptr);
  set->SetValues(&off);
  cAddBaseCmd add(Index());
  for (const char* d : {"Shape", "Circle"}) {
    iBrowserEntity* e = Class(d);
    add.AddEntity(e);
    e->Release();
  }
  iBrowserEntity* tracer = Class("Tracer");
  add.AddBaseClass(tracer);
  tracer->Release();
  // The session collects message boxes that no answer was prepared for. An empty Unanswered()
  // after Execute therefore proves that the refusal came without a box.
  ui::DialogSession session;
  EXPECT_EQ(add.Execute(), 0);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_TRUE(Index()->Dictionary().FindType("Shape")->bases.empty());
  // With 2 the question names both lists; No changes nothing either.
  sConfirmOptions ask;
  // Default options bring the question back for the second run and also leave the setting at its
  // default for whatever runs next in this process.
  set->SetValues(&ask);
  std::string asked;
  // The question counts the derived classes and names only the first one handed over, followed by
  // dots: Shape and Circle become "2 classes Shape...".
  ui::AnswerMessageBox("Browser", "Make Tracer a base class of 2 classes Shape...?", [&](const std::string&, const std::string& text, UINT) {
    asked = text;
    return IDNO;
  });
  // The refused run left the command's lists as they were, so it can be executed again without
  // handing over the classes and the base a second time.
  EXPECT_EQ(add.Execute(), 0);
  EXPECT_EQ(asked, "Make Tracer a base class of 2 classes Shape...?");
  EXPECT_TRUE(Index()->Dictionary().FindType("Shape")->bases.empty());
  set->Release();
}

// The member is recorded as its declaration, the source file, the access and the storage, with one
// more number after them. The result is checked in the text through ctags and g++, and in the
// database through the entity.
TEST_F(ClassCommands, AMemberIsAddedToItsClassCompilesAndGoesWithOneUndo) {
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  const std::string before = Read(temp / "shapes.h");
  cAddMemberCmd add(Index(), nullptr);
  iBrowserEntity* circle = Class("Circle");
  add.AddEntity(circle);
  circle->Release();
  cArgs args;
  args.AddString("double Radius()");
  args.AddString((WinPath(temp) + "\\shapes.cpp").c_str());
  args.AddInt(2);  // protected
  args.AddInt(2);  // virtual
  args.AddInt(1);
  ASSERT_EQ(add.FromArgs(&args), 1);
  EXPECT_NE(CtagsMembers("shapes.h").find("Radius Circle"), std::string::npos) << Read(temp / "shapes.h");
  ExpectCompiles("shapes.h");
  // The entity is looked up after the command has run, so its access and storage come from the
  // database as it stands with the new member in it, not from the recorded arguments.
  iBrowserEntity* radius = Member("Circle", "Radius");
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->GetAccess(), 2);
  EXPECT_EQ(radius->GetStorage(), 2);
  radius->Release();
  cStr undo;
  ASSERT_TRUE(Index()->GetUndoDescription(&undo));
  EXPECT_STREQ(undo.GetText(), "Add Member");
  EXPECT_EQ(Index()->UndoGlobalChange(), kQuillOk);
  EXPECT_EQ(Read(temp / "shapes.h"), before);
}

// The cases build on one another: the declined one leaves r in place, and each accepted one is
// undone before the next begins. That is why all of them can be compared with the one text read at
// the start, and why r can be deleted twice.
TEST_F(ClassCommands, DeletingMembersAsksByNameOrCountAndNoChangesNothing) {
  if (!pftest::HaveTool("ctags")) GTEST_SKIP() << "ctags missing";
  const std::string before = Read(temp / "shapes.h");
  struct Case {
    std::vector<std::pair<const char*, const char*>> members;
    const char* question;
    int answer;
    std::vector<const char*> gone;
  };
  const Case cases[] = {
      {{{"Circle", "r"}}, "Delete Member r", IDNO, {}},
      {{{"Circle", "r"}}, "Delete Member r", IDYES, {"r Circle"}},
      {{{"Shape", "Area"}, {"Tracer", "Trace"}, {"Circle", "r"}}, "Delete Member 3 methods", IDYES,
       {"Area Shape", "Trace Tracer", "r Circle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question + std::string(c.answer == IDYES ? " yes" : " no"));
    // The undo text from before the command is kept, because after a declined delete the
    // description must be the same as it was. With nothing to undo the text may be null, which is
    // treated as an empty string on both sides.
    cStr undoBefore;
    Index()->GetUndoDescription(&undoBefore);
    const std::string had = undoBefore.GetText() ? undoBefore.GetText() : "";
    cDeleteMemberCmd del(Index());
    for (const auto& [cls, name] : c.members) {
      iBrowserEntity* m = Member(cls, name);
      ASSERT_NE(m, nullptr) << name;
      del.AddMember(m);
      m->Release();
    }
    std::string asked;
    ui::AnswerMessageBox("Browser", c.question, [&](const std::string&, const std::string& text, UINT type) {
      asked = text;
      // The low four bits of a message box type hold the set of buttons. Masking them out lets the
      // check ask for Yes and No without fixing the icon or the default button, which are kept in
      // higher bits.
      EXPECT_EQ(type & 0x0F, static_cast<UINT>(MB_YESNO));
      return c.answer;
    });
    // The return value tells whether something was deleted: 1 after Yes, 0 after No. The text in
    // asked stays empty if no box came, so the next check also fails for a delete without a
    // question.
    EXPECT_EQ(del.Execute(), c.answer == IDYES ? 1 : 0);
    EXPECT_EQ(asked, c.question);
    const std::string tags = CtagsMembers("shapes.h");
    for (const char* g : c.gone) EXPECT_EQ(tags.find(g), std::string::npos) << g << "\n" << tags;
    cStr undo;
    Index()->GetUndoDescription(&undo);
    if (c.answer == IDNO) {
      // A declined delete opens no undo group.
      EXPECT_EQ(Read(temp / "shapes.h"), before);
      EXPECT_EQ(undo.GetText() ? undo.GetText() : "", had);
    } else {
      EXPECT_STREQ(undo.GetText(), "Delete Member");
      // Besides testing the undo, this puts the members back for the next case, whose Member()
      // lookups would otherwise find nothing.
      EXPECT_EQ(Index()->UndoGlobalChange(), kQuillOk);
      EXPECT_EQ(Read(temp / "shapes.h"), before);
    }
  }
  // ConfirmMultiples 0 refuses two members with a beep and no question.
  sConfirmOptions off;
  off.confirmMultiples = 0;
  SetConfirm(off);
  cDeleteMemberCmd two(Index());
  for (const char* cls : {"Shape", "Tracer"}) {
    cBrType* t = Index()->Dictionary().FindType(cls);
    iBrowserEntity* m = BrNewMemberEntity(&Index()->Writers(), t->GetMembers().front());
    // Any member will do here, so the first one of each class is taken: Area from Shape and Trace
    // from Tracer. Two members are enough to make the command count as one on multiples.
    two.AddMember(m);
    m->Release();
  }
  EXPECT_EQ(two.Execute(), 0);
  EXPECT_EQ(Read(temp / "shapes.h"), before);
  // Puts the default options back, as the option set belongs to the application and would
  // otherwise go on refusing multiples.
  SetConfirm(sConfirmOptions());
}

TEST_F(ClassCommands, BaseAttributesAndDeletionRewriteTheHeadAndKeepTheFileParsed) {
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  // The commands here work on a base connection, which is the entity found in the derived class's
  // base list and not the one Class("Shape") would give. GetAt hands out a reference of its own,
  // so list and class can be released before the result is used. The caller releases the result.
  auto circleBase = [this] {
    iBrowserEntity* circle = Class("Circle");
    iEntityList* bases = nullptr;
    EXPECT_EQ(circle->GetBases(&bases), 1);
    iUnknown* first = nullptr;
    EXPECT_EQ(bases->GetAt(0, &first), 1);
    bases->Release();
    circle->Release();
    return static_cast<iBrowserEntity*>(first);
  };
  cSetBaseAttrsCmd attrs(Index());
  iBrowserEntity* base = circleBase();
  attrs.AddBaseConn(base);
  base->Release();
  // Access 1 is public, and a virtualCode of 1 takes the virtual away: the head goes from
  // "protected virtual Shape" to "public Shape".
  attrs.access = 1;
  attrs.virtualCode = 1;
  ASSERT_EQ(attrs.Execute(), 1);
  // The line end belongs to the searched text, so nothing may be left over behind the base name in
  // the rewritten head.
  EXPECT_NE(Read(temp / "shapes.h").find("class Circle : public Shape\n"), std::string::npos) << Read(temp / "shapes.h");
  ExpectCompiles("shapes.h");
  // The browser's own edit leaves the file's parse information current: no question.
  EXPECT_EQ(project->CheckFileParse(WinPath(temp / "shapes.h").c_str()), 0);
  cDeleteBaseConnCmd del(Index());
  // The connection is fetched again because the head was rewritten in between; the entity taken
  // earlier described the connection before the change.
  base = circleBase();
  del.AddBaseConn(base);
  base->Release();
  std::string asked;
  ui::AnswerMessageBox("Browser", "Delete base connection to Shape?", [&](const std::string&, const std::string& text, UINT) {
    asked = text;
    return IDYES;
  });
  ASSERT_EQ(del.Execute(), 1);
  EXPECT_EQ(asked, "Delete base connection to Shape?");
  // The "-" is what ctags prints for no bases, so this proves that Circle is still there and only
  // its base is gone. An empty string would mean that the class itself had been lost.
  EXPECT_EQ(CtagsBases("shapes.h", "Circle"), "Circle -");
  ExpectCompiles("shapes.h");
  cStr undo;
  ASSERT_TRUE(Index()->GetUndoDescription(&undo));
  EXPECT_STREQ(undo.GetText(), "Delete Base Connection");
  EXPECT_EQ(project->CheckFileParse(WinPath(temp / "shapes.h").c_str()), 0);
}

// An unrelated D, then A, B : A and C : B, beside the shapes.
class AddBase : public ClassCommands {
 protected:
  // This calls the base fixture's SetUp directly and not that of ClassCommands, so both headers
  // are added first and a single parse covers them. The chain A, B, C gives B a base and a derived
  // class, and D is related to none of them.
  void SetUp() override {
    BrowserDocument::SetUp();
    Add("shapes.h", kShapes);
    Add("abcd.h", "class D\n{\n};\n\nclass A\n{\n};\n\nclass B : public A\n{\n};\n\nclass C : public B\n{\n};\n");
    ASSERT_EQ(project->ParseProject(0), kQuillOk);
    ASSERT_NE(Index()->Dictionary().FindType("D"), nullptr);
  }
  // The rows of the dialog's class list and whether its access and virtual controls show.
  struct sSeen {
    std::vector<std::string> rows;
    bool publicChecked = false;
    bool accessShown = false;
    bool virtualShown = false;
  };

 public:
  // Static and public so that the Java test, which has another fixture, can use it too. It gives
  // the first list box among the dialog's child windows, or null if there is none, which both
  // callers check.
  static HWND ListIn(HWND dialog) {
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM lp) -> BOOL {
          char cls[32] = {};
          GetClassNameA(w, cls, sizeof cls);
          // Windows reports this class as "ListBox", so case has to be ignored. Returning TRUE
          // goes on to the next child window, while the FALSE below ends the search at the first
          // match.
          if (_stricmp(cls, "LISTBOX") != 0) return TRUE;
          *reinterpret_cast<HWND*>(lp) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

 protected:
  // Runs the dialog for `derived`, picks `pick` (none: no row) with `clicks` pressed, then OK.
  sSeen RunDialog(cAddBaseCmd* add, const char* derived, const char* pick, std::vector<int> clicks) {
    iBrowserEntity* e = Class(derived);
    add->AddEntity(e);
    e->Release();
    sSeen seen;
    // The answer is registered before the dialog is started further down, because RunDialog does
    // not come back until the dialog has been closed. The lambda does its work while the dialog is
    // open and fills seen through the reference.
    ui::AnswerDialog(20002, [&](HWND dialog) {
      HWND list = ListIn(dialog);
      ASSERT_NE(list, nullptr);
      const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        seen.rows.push_back(text);
        // The row is chosen while the list is being read, by its exact text. If the wanted class
        // is not among the rows nothing is selected here, and the test notices it by the rows or
        // by the missing base.
        if (pick && seen.rows.back() == pick) SendMessageA(list, LB_SETCURSEL, i, 0);
      }
      // An index of -1 removes the selection from a list box, so a row the dialog may have
      // selected by itself does not count as picked.
      if (!pick) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      // The controls are read before the clicks below, so seen describes the dialog as it opened
      // and not what the test made of it.
      seen.publicChecked = IsDlgButtonChecked(dialog, 110) == BST_CHECKED;
      seen.accessShown = IsWindowVisible(GetDlgItem(dialog, 111)) != 0;
      seen.virtualShown = IsWindowVisible(GetDlgItem(dialog, 122)) != 0;
      for (int id : clicks) ui::ClickItem(dialog, id);
      ui::ClickItem(dialog, IDOK);
    });
    // The result is 1 once OK was pressed, even if no row was selected. Whether a class was picked
    // shows only in Bases() and later in Execute.
    EXPECT_EQ(add->RunDialog(doc->Agent()), 1);
    return seen;
  }
};

// In this dialog radio 110 is Public and 111 Protected, so clicking 111 yields access 2, and 122
// sets the virtual flag. The member attributes dialog numbers its radios differently: there 110
// leaves the access alone and 111 is public.
TEST_F(AddBase, TheDialogOffersOnlyUnrelatedClassesAndConnectsThePickedOneWithoutAsking) {
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  ui::DialogSession session;
  cAddBaseCmd add(Index());
  // B's base A, its derived class C and B itself are no candidates; the global scope never is.
  const sSeen seen = RunDialog(&add, "B", "D", {111, 122});
  EXPECT_EQ(seen.rows, (std::vector<std::string>{"Circle", "D", "Shape", "Tracer"}));
  EXPECT_TRUE(seen.publicChecked);
  EXPECT_TRUE(seen.accessShown);
  EXPECT_TRUE(seen.virtualShown);
  ASSERT_EQ(add.Bases().size(), 1u);
  EXPECT_EQ(BrEntityName(add.Bases().front().Get()), "D");
  EXPECT_EQ(add.access, 2);
  EXPECT_EQ(add.virtualFlag, 1);
  // The dialog's OK stands for the inheritance question: no box.
  ASSERT_EQ(add.Execute(), 1);
  // The new base goes behind the existing one, whose own access stays as it was: "public A"
  // becomes "public A, protected virtual D".
  EXPECT_NE(Read(temp / "abcd.h").find("class B : public A, protected virtual D"), std::string::npos)
      << Read(temp / "abcd.h");
  EXPECT_EQ(CtagsBases("abcd.h", "B"), "B A,D");
  ExpectCompiles("abcd.h");
  cStr undo;
  ASSERT_TRUE(Index()->GetUndoDescription(&undo));
  EXPECT_STREQ(undo.GetText(), "Add Base Connection");
  EXPECT_TRUE(session.Unanswered().empty());
}

// Covers two ways of having no base to connect, an OK without a row and a recorded name that the
// database does not know. Both must answer 0 and leave abcd.h alone; a recorded name that is known
// then shows that the same path does work.
TEST_F(AddBase, NoClassPickedOrAnUnknownRecordedNameChangesNothing) {
  const std::string before = Read(temp / "abcd.h");
  ui::DialogSession session;
  {
    cAddBaseCmd add(Index());
    RunDialog(&add, "C", nullptr, {});
    EXPECT_TRUE(add.Bases().empty());
    EXPECT_EQ(add.Execute(), 0);
  }
  {
    cAddBaseCmd add(Index());
    iBrowserEntity* c = Class("C");
    add.AddEntity(c);
    c->Release();
    // The recorded arguments are the name of the base, the access and the virtual flag, in this
    // order.
    cArgs args;
    args.AddString("Nowhere");
    args.AddInt(1);
    args.AddInt(0);
    EXPECT_EQ(add.FromArgs(&args), 0);
  }
  EXPECT_EQ(Read(temp / "abcd.h"), before);
  // A recorded known name connects it with the recorded access.
  cAddBaseCmd add(Index());
  iBrowserEntity* c = Class("C");
  add.AddEntity(c);
  c->Release();
  cArgs args;
  args.AddString("D");
  args.AddInt(3);
  args.AddInt(0);
  // A command run from recorded arguments has not been through the dialog, so here the question
  // does come and needs an answer. Access 3 then gives "private D" behind the base that C already
  // has.
  ui::AnswerMessageBox("Browser", "Make D a base class of C?", [](const std::string&, const std::string&, UINT) { return IDYES; });
  EXPECT_EQ(add.FromArgs(&args), 1);
  EXPECT_NE(Read(temp / "abcd.h").find("class C : public B, private D"), std::string::npos) << Read(temp / "abcd.h");
}

// A Java class: the dialog shows only the list and the buttons; OK gives Public and not virtual,
// and the class extends the picked one (javac reads it).
class JavaAddBase : public ClassCommands {
 protected:
  // Only the two Java files are added, not shapes.h. The list of the dialog can therefore offer
  // nothing but the other Java class.
  void SetUp() override {
    BrowserDocument::SetUp();
    Add("Animal.java", "public class Animal\n{\n    int legs;\n}\n");
    Add("Plant.java", "public class Plant\n{\n    int leaves;\n}\n");
    ASSERT_EQ(project->ParseProject(0), kQuillOk);
    ASSERT_NE(Index()->Dictionary().FindType("Animal"), nullptr);
  }
};

TEST_F(JavaAddBase, TheDialogHidesAccessAndVirtualAndTheClassExtendsThePickedOne) {
  ui::DialogSession session;
  cAddBaseCmd add(Index());
  iBrowserEntity* animal = Class("Animal");
  add.AddEntity(animal);
  animal->Release();
  // These start with the opposite of what is expected, so the checks fail if the dialog never
  // opened and the lambda did not run.
  bool accessShown = true, virtualShown = true, publicChecked = false;
  std::vector<std::string> rows;
  ui::AnswerDialog(20002, [&](HWND dialog) {
    HWND list = AddBase::ListIn(dialog);
    ASSERT_NE(list, nullptr);
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[128] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    accessShown = IsWindowVisible(GetDlgItem(dialog, 110)) || IsWindowVisible(GetDlgItem(dialog, 201));
    virtualShown = IsWindowVisible(GetDlgItem(dialog, 122)) != 0;
    // Public is checked even though the radio is hidden, and that is where the recorded access 1
    // comes from.
    publicChecked = IsDlgButtonChecked(dialog, 110) == BST_CHECKED;
    ui::ClickItem(dialog, IDOK);
  });
  ASSERT_EQ(add.RunDialog(doc->Agent()), 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Plant"}));
  EXPECT_FALSE(accessShown);
  EXPECT_FALSE(virtualShown);
  EXPECT_TRUE(publicChecked);
  EXPECT_EQ(add.access, 1);
  EXPECT_EQ(add.virtualFlag, 0);
  EXPECT_EQ(add.Execute(), 1);
  EXPECT_NE(Read(temp / "Animal.java").find("public class Animal extends Plant\n{"), std::string::npos)
      << Read(temp / "Animal.java");
  EXPECT_TRUE(session.Unanswered().empty());
  // This skip stands near the end on purpose of the order: the dialog, the recorded values and the
  // written text need no javac and have been checked by now. Only the compilation depends on the
  // tool.
  if (!pftest::HaveTool("javac")) GTEST_SKIP() << "javac missing";
  pftest::RunOptions o;
  o.cwd = temp.string();
  o.err = pftest::RunOptions::kWithOut;
  // Both sources are named so that Plant is compiled along with Animal, and -d sends the class
  // files into a directory apart from the sources.
  const pftest::RunResult r = pftest::Run({"javac", "-d", (temp / "classes").string(), "Animal.java", "Plant.java"}, o);
  EXPECT_TRUE(r.ok()) << r.out;
}

TEST_F(AddBase, ReplacingABaseAsksByNameAndRewritesTheHeadInOneStep) {
  if (!pftest::HaveTool("g++") || !pftest::HaveTool("ctags")) GTEST_SKIP() << "g++ or ctags missing";
  // Like the lambda in the attributes test, this returns the first entry of the class's base list
  // with a reference for the caller, here for any class by name.
  auto baseOf = [this](const char* cls) {
    iBrowserEntity* c = Class(cls);
    iEntityList* bases = nullptr;
    EXPECT_EQ(c->GetBases(&bases), 1);
    iUnknown* first = nullptr;
    EXPECT_EQ(bases->GetAt(0, &first), 1);
    bases->Release();
    c->Release();
    return static_cast<iBrowserEntity*>(first);
  };
  const std::string before = Read(temp / "abcd.h");
  ui::DialogSession session;
  // No has to come before Yes. After the accepted run C's base is D, so the question would no
  // longer name B and the text read at the start would no longer match.
  for (int answer : {IDNO, IDYES}) {
    cReplaceBaseCmd replace(Index());
    replace.newBase = "D";
    iBrowserEntity* link = baseOf("C");
    replace.AddBaseConn(link);
    link->Release();
    std::string asked;
    ui::AnswerMessageBox("Browser", "Replace Base Connection B", [&](const std::string&, const std::string& text, UINT) {
      asked = text;
      return answer;
    });
    EXPECT_EQ(replace.Execute(), answer == IDYES ? 1 : 0);
    EXPECT_EQ(asked, "Replace Base Connection B");
    if (answer == IDNO) {
      EXPECT_EQ(Read(temp / "abcd.h"), before);
    }
  }
  EXPECT_EQ(CtagsBases("abcd.h", "C"), "C D") << Read(temp / "abcd.h");
  ExpectCompiles("abcd.h");
  cStr undo;
  ASSERT_TRUE(Index()->GetUndoDescription(&undo));
  EXPECT_STREQ(undo.GetText(), "Replace Base Connection");
  EXPECT_EQ(Index()->UndoGlobalChange(), kQuillOk);
  // One undo restores the whole head, so removing B and adding D must have been recorded as a
  // single step.
  EXPECT_EQ(Read(temp / "abcd.h"), before);
}

// A 0 for access or storage means that it stays as it is. The cases run one after another without
// an undo, so each begins with the result of the one before: the protected access set in the
// second is still expected as 2 in the third, where only the storage changes to static, 4.
TEST_F(ClassCommands, MemberAttributesChangeOnlyWhatIsGiven) {
  if (!pftest::HaveTool("g++")) GTEST_SKIP() << "g++ missing";
  struct Case {
    const char* what;
    int access, storage;
    int wantAccess, wantStorage;  // of Shape::Area afterwards
  };
  // Area starts public (1) and virtual (2).
  const Case cases[] = {
      {"nothing given", 0, 0, 1, 2},
      {"protected only", 2, 0, 2, 2},
      {"static", 0, 4, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cSetMemberAttrsCmd attrs(Index());
    iBrowserEntity* area = Member("Shape", "Area");
    ASSERT_NE(area, nullptr);
    attrs.AddMember(area);
    area->Release();
    attrs.access = c.access;
    attrs.storage = c.storage;
    // The command answers 1 and names an undo step even in the first case, where neither value was
    // given.
    EXPECT_EQ(attrs.Execute(), 1);
    cStr undo;
    ASSERT_TRUE(Index()->GetUndoDescription(&undo));
    EXPECT_STREQ(undo.GetText(), "Edit Member Attributes");
    // Area is looked up anew after the command, so the values come from the current database and
    // not from an entity made before the change.
    area = Member("Shape", "Area");
    EXPECT_EQ(area->GetAccess(), c.wantAccess);
    EXPECT_EQ(area->GetStorage(), c.wantStorage);
    area->Release();
    ExpectCompiles("shapes.h");
  }
}

// A radio id is the start of its group plus the code: access from 110 and storage from 120, where
// an offset of 0 stands for leaving the value alone. Area, public and virtual, thus starts at 111
// and 122. Trace and r differ in access and so start at 110, but share the storage and start at
// 121.
TEST_F(ClassCommands, TheAttributesDialogShowsWhatTheMembersShareAndRecordsTheChange) {
  if (!pftest::HaveTool("g++")) GTEST_SKIP() << "g++ missing";
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> members;
    int checkedAccess;   // radio id checked at the start (0: none)
    bool dontChangeAccessShown;
    int checkedStorage;
    std::vector<int> clicks;
    int access, storage;  // recorded
  };
  const Case cases[] = {
      // Area: public and virtual; the values to leave alone are not offered.
      {"one member", {{"Shape", "Area"}}, 111, false, 122, {112}, 2, 2},
      // Area public, Trace public, r private: the access differs.
      {"two classes' members", {{"Tracer", "Trace"}, {"Circle", "r"}}, 110, true, 121, {}, 0, 1},
  };
  ui::DialogSession session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cSetMemberAttrsCmd attrs(Index());
    for (const auto& [cls, name] : c.members) {
      iBrowserEntity* m = Member(cls, name);
      ASSERT_NE(m, nullptr);
      attrs.AddMember(m);
      m->Release();
    }
    int checkedAccess = 0, checkedStorage = 0;
    bool dontChangeShown = false;
    ui::AnswerDialog(20012, [&](HWND dialog) {
      // Going through the whole range of ids finds the checked radio without knowing it
      // beforehand. If no radio of the group is checked, the variable keeps its 0.
      for (int id = 110; id <= 115; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checkedAccess = id;
      for (int id = 120; id <= 125; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checkedStorage = id;
      dontChangeShown = IsWindowVisible(GetDlgItem(dialog, 110)) != 0;
      // Package and Private-Protected are Java's.
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 114)));
      for (int id : c.clicks) ui::ClickItem(dialog, id);
      ui::ClickItem(dialog, IDOK);
    });
    cArgs args;
    // The dialog function also carries the change out; the arguments are only its record. That is
    // why the header is compiled afterwards and Area is found protected at the end.
    ASSERT_EQ(RunMemberAttrsDialog(&attrs, nullptr, &args), 1);
    EXPECT_EQ(checkedAccess, c.checkedAccess);
    EXPECT_EQ(dontChangeShown, c.dontChangeAccessShown);
    EXPECT_EQ(checkedStorage, c.checkedStorage);
    ASSERT_EQ(args.GetCount(), 4);
    // Starting at -1 separates an argument that was not read from a recorded 0, which is a proper
    // value meaning no change. The access is at index 1 and the storage at index 2.
    int access = -1, storage = -1;
    args.GetInt(1, access);
    args.GetInt(2, storage);
    EXPECT_EQ(access, c.access);
    EXPECT_EQ(storage, c.storage);
    ExpectCompiles("shapes.h");
  }
  iBrowserEntity* area = Member("Shape", "Area");
  EXPECT_EQ(area->GetAccess(), 2);
  area->Release();
  // The second case recorded access 0 for members with different accesses, so r must still be
  // private, 3.
  iBrowserEntity* r = Member("Circle", "r");
  EXPECT_EQ(r->GetAccess(), 3);
  r->Release();
}

TEST_F(ClassCommands, ShowHeaderOpensTheLineOfTheClassHead) {
  struct Case {
    const char* cls;
    long line;  // of "class NAME" in kShapes
  };
  const Case cases[] = {{"Shape", 3}, {"Tracer", 9}, {"Circle", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    cShowHeaderCmd show;
    // With findOnly set, handing over the class is enough: the place found is noted in opened, and
    // the test never runs the command. The line numbers count from 1.
    show.findOnly = true;
    iBrowserEntity* e = Class(c.cls);
    show.AddEntity(e);
    e->Release();
    ASSERT_EQ(show.opened.size(), 1u);
    EXPECT_EQ(show.opened[0].first, WinPath(temp / "shapes.h"));
    EXPECT_EQ(show.opened[0].second, c.line);
  }
}

// An agent that offers itself for class commands with a priority and hands over one class.
class cOffering final : public cAgent {
 public:
  // Only the bare pointer is kept and no reference is added, so whoever makes the agent has to
  // hold the entity for as long as the agent is in use.
  cOffering(int priority, iBrowserEntity* cls) : m_priority(priority), m_class(cls) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The same message comes in two rounds. Without a collector it asks who is there, and the agent
  // answers with its priority. With a collector this agent has been chosen, and it hands over its
  // class.
  int OnFind(cAgentMessage* msg) {
    auto* find = static_cast<cFindTargetMsg*>(msg);
    if (!find->collector)
      find->Offer(this, m_priority);
    else
      find->collector->AddEntity(m_class);
    return 0;
  }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  int m_priority;
  iBrowserEntity* m_class;
};
// The table ties the message class to its handler, which is why OnFind may cast the message
// without a check. The row of two null pointers marks the end of the table.
const sAgentMapEntry cOffering::entries[] = {
    {&cFindTargetMsg::classRecord, static_cast<tAgentHandler>(&cOffering::OnFind)},
    {nullptr, nullptr},
};
const sAgentMessageMap cOffering::map = {&cAgent::rootMap, cOffering::entries};

TEST_F(ClassCommands, ShowSourceCountsAndFindsTheMembersLines) {
  struct Case {
    const char* cls;
    const char* member;
    long line;  // of its declaration in kShapes
  };
  const Case cases[] = {{"Shape", "Area", 6}, {"Tracer", "Trace", 12}, {"Circle", "r", 17}};
  // This command gets the members of all the cases in turn, while each case also has a command of
  // its own. The single ones must count 1 and this one 3.
  cShowSourceCmd all;
  all.countOnly = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    cShowSourceCmd show;
    show.countOnly = true;
    iBrowserEntity* m = Member(c.cls, c.member);
    ASSERT_NE(m, nullptr);
    show.AddMember(m);
    all.AddMember(m);
    m->Release();
    EXPECT_EQ(show.count, 1);
    ASSERT_EQ(show.opened.size(), 1u);
    EXPECT_EQ(show.opened[0].first, WinPath(temp / "shapes.h"));
    EXPECT_EQ(show.opened[0].second, c.line);
  }
  EXPECT_EQ(all.count, 3);
  // No member handed over: nothing to show, so the verb stays grey.
  cShowSourceCmd none;
  none.countOnly = true;
  EXPECT_EQ(none.RunFrom(nullptr), 0);
}

TEST_F(ClassCommands, RoutingTakesTheBestOfferAndNothingOnATie) {
  // Both entities are held until the end of the test, since the offering agents keep only bare
  // pointers to them.
  iBrowserEntity* shape = Class("Shape");
  iBrowserEntity* tracer = Class("Tracer");
  struct Case {
    int first, second;
    const char* taken;  // the class handed over, or null: no target
  };
  const Case cases[] = {{1, 2, "Tracer"}, {2, 1, "Shape"}, {1, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
    // A new top agent is made for each case, so offers from the case before can't take part. The
    // two offering agents are declared after it and are therefore destroyed before it.
    cAgent top;
    cOffering a(c.first, shape), b(c.second, tracer);
    a.AddSource(&top, 0);
    b.AddSource(&top, 0);
    cCreateClassCmd command(Index(), nullptr);
    // Route asks the agents below top and returns the one with the highest priority: with 1 and 2
    // the second wins and hands over Tracer. With equal priorities there is no winner, so it
    // returns null and no class is collected.
    cAgent* target = command.Route(&top, 0);
    if (!c.taken) {
      EXPECT_EQ(target, nullptr);
      EXPECT_TRUE(command.Entities().empty());
      // Nothing to do counts as done.
      EXPECT_EQ(command.Run(&top, 0), 1);
    } else {
      ASSERT_EQ(command.Entities().size(), 1u);
      cStr name;
      command.Entities()[0]->GetName(&name);
      EXPECT_STREQ(name.GetText(), c.taken);
    }
  }
  shape->Release();
  tracer->Release();
}

// A second header with another Area, behind protected access, so that a name has implementors in
// several classes and groups.
class Implementors : public ClassCommands {
 protected:
  void SetUp() override {
    // The fixture above has already parsed shapes.h. Square is added afterwards and the project
    // parsed a second time, so its base Shape is known. Square's Area is protected where Shape's
    // is public.
    ClassCommands::SetUp();
    Add("square.h",
        "#include \"shapes.h\"\n"
        "class Square : public Shape\n"
        "{\n"
        "protected:\n"
        "    int Area();\n"
        "    int side;\n"
        "};\n");
    ASSERT_EQ(project->ParseProject(0), kQuillOk);
    ASSERT_NE(Index()->Dictionary().FindType("Square"), nullptr);
  }
  // "name class" of each member called `name`, sorted.
  std::vector<std::string> Found(const std::string& name) {
    std::vector<std::string> out;
    // The entities in the returned vector carry a reference each, which is released at the end of
    // every round.
    for (iBrowserEntity* m : BrMembersNamed(Index(), name)) {
      cStr plain;
      m->GetPlainName(&plain, 0);
      iBrowserEntity* cls = nullptr;
      std::string scope;
      // A member without a class gives an empty scope, and its entry is then the name followed by
      // a single blank.
      if (m->GetClass(&cls) == 1 && cls) {
        scope = BrEntityName(cls);
        cls->Release();
      }
      out.push_back(std::string(plain.GetText()) + " " + scope);
      m->Release();
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Implementors, TheMembersOfANameAreThoseCtagsListsInEveryClass) {
  pftest::RunOptions o;
  o.cwd = temp.string();
  const pftest::RunResult r = pftest::Run(
      {"ctags", "-x", "--_xformat=%N %s", "--kinds-C++=mp", "--language-force=C++", "shapes.h", "square.h"}, o);
  // A failed run that still printed something is not skipped, so only a tool that gave nothing at
  // all counts as missing.
  if (!r.ok() && r.out.empty()) GTEST_SKIP() << "ctags is not installed";
  for (const char* name : {"Area", "Trace", "r", "side", "Draw"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> expected;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(std::string(name) + " ", 0) == 0) expected.push_back(line);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Found(name), expected);
  }
  // The loop would also pass if both lists were empty for each name. This fixed number makes sure
  // that there was something to compare.
  EXPECT_EQ(Found("Area").size(), 2u);
}

// A class is found by its bare name, and the answer carries the full one: "Inner" gives
// "outer::Inner". Asking with the full name finds nothing, and neither does a name shared by two
// classes, the name of a member or a namespace, the beginning of a name or an empty string.
TEST_F(Implementors, AClassIsNamedByItsOwnNameWhenNoOtherClassHasIt) {
  Add("scopes.h",
      "namespace outer\n"
      "{\n"
      "class Inner\n"
      "{\n"
      "public:\n"
      "    Inner();\n"
      "};\n"
      "}\n"
      "namespace a { class Twin { }; }\n"
      "namespace b { class Twin { }; }\n");
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  const struct {
    const char* name;
    const char* found;  // the class's full name, or empty for none
  } cases[] = {
      {"Square", "Square"}, {"Shape", "Shape"}, {"Inner", "outer::Inner"}, {"outer::Inner", ""},
      {"Twin", ""},         {"Area", ""},       {"Squar", ""},             {"outer", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    iBrowserEntity* cls = BrClassNamed(Index(), c.name);
    EXPECT_EQ(cls ? BrEntityName(cls) : std::string(), c.found);
    if (cls) cls->Release();
  }
}

TEST_F(Implementors, TheViewReportsNoneOrNoWordOpensTheOnlyOneAndListsSeveral) {
  // The view of the window set belongs to no frame: it reads the current document's database.
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  ASSERT_NE(executor, nullptr);
  // The view gets no source of its own in this test, so the document reaches it by way of the
  // executor's main agent. It is set back to null at the end, before the fixture takes the
  // document away.
  executor->SetMainAgent(doc->Agent());
  HWND parent = CreateWindowExA(0, "STATIC", "Implementors", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Case {
    const char* token;
    const char* box;  // the message shown, or null
    int done;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"", "No token specified for query.", 1, {}},
      {"Draw", "No implementors of \"Draw\".", 1, {}},
      {"Trace", nullptr, 1, {"void Tracer::Trace()"}},
      {"Area", nullptr, 0, {"int Shape::Area()", "int Square::Area()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    MemberPV view;
    view.SetOrder(0);
    ASSERT_EQ(view.CreateNormal(parent), 0);
    std::string shown;
    if (c.box)
      ui::AnswerMessageBox("Browser", c.box, [&](const std::string&, const std::string& text, UINT) {
        shown = text;
        return IDOK;
      });
    cQueryImplementorsMsg query;
    query.token = c.token;
    // The message goes down to the view and comes back with done set: 1 when the query is settled,
    // by a message box or by opening the only hit, and 0 when several hits are left in the list to
    // choose from.
    view.SendDown(&query);
    EXPECT_EQ(shown, c.box ? c.box : "");
    EXPECT_EQ(query.done, c.done);
    std::vector<std::string> rows;
    for (const sBrListRow& row : view.Rows()) rows.push_back(row.text);
    // For the empty token the rows are not compared; only the message, the answer and the token
    // are.
    if (c.token[0]) {
      EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(view.Token(), c.token);
    // A class chosen afterwards leaves the query.
    if (!c.done) {
      iBrowserEntity* circle = Class("Circle");
      view.ShowClass(circle);
      circle->Release();
      EXPECT_TRUE(view.Token().empty());
    }
  }
  {
    // The implementors stand in one plain list whatever the grouping: they belong to no one
    // class.
    for (int order : {0, 1}) {
      MemberPV view;
      view.SetOrder(order);
      ASSERT_EQ(view.CreateNormal(parent), 0);
      cQueryImplementorsMsg query;
      query.token = "Area";
      view.SendDown(&query);
      EXPECT_EQ(query.done, 0);
      std::vector<std::string> rows;
      for (const sBrListRow& row : view.Rows()) {
        rows.push_back(row.text);
        EXPECT_FALSE(row.group) << row.text;
      }
      EXPECT_EQ(rows, (std::vector<std::string>{"int Shape::Area()", "int Square::Area()"}));
    }
  }
  // The only implementor's file was opened (kept open without a window to show it): it closes
  // with the reference taken here.
  cEditBuffer* opened = linesrv::OpenBuffer(WinPath(temp / "shapes.h"));
  ASSERT_NE(opened, nullptr);
  // A count of 1 is the reference just taken by OpenBuffer, so releasing it closes the file and no
  // open buffer remains.
  EXPECT_EQ(linesrv::ReferenceCount(opened), 1u);
  linesrv::ReleaseBuffer(opened);
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
  DestroyWindow(parent);
  executor->SetMainAgent(nullptr);
  executor->Release();
}

// Drops onto the class list through the window manager's drag loop: a class's name (format 0)
// selects that class; a name no class has, and data without a name (text only), change nothing,
// the text drag being refused.
TEST_F(Implementors, TheClassListSelectsTheClassOfADroppedName) {
  // Offers just one of two formats, the name or the text. The record points into the string held
  // here and does not copy it, so it may be used only while this object lives. In the text case
  // GetData returns null even for the offered format, as the list is expected to refuse before
  // asking for it.
  struct NameData final : cDragData {
    explicit NameData(std::string n, bool textOnly) : name(std::move(n)), text(textOnly) {}
    bool CanProvide(int format) const override { return format == (text ? kDragFormatText : kDragFormatName); }
    std::unique_ptr<sDragRecord> GetData(int format) override {
      if (!CanProvide(format) || text) return nullptr;
      auto record = std::make_unique<sNameDragRecord>();
      record->format = kDragFormatName;
      record->name = name.c_str();
      return record;
    }
    std::string name;
    bool text;
  };
  HWND parent = CreateWindowExA(0, "STATIC", "Classes", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  ClassPV view;
  view.AddSource(doc->Agent(), 0);
  ASSERT_EQ(view.CreateNormal(parent), 0);
  ASSERT_EQ(view.Rows().size(), 4u);
  const HWND list = view.List();
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  ASSERT_NE(windows, nullptr);
  iViewDropTarget* target = nullptr;
  // The target is looked up by the list's window, as the drag loop would do it, so the test also
  // covers that the view registered its list.
  ASSERT_EQ(windows->FindDropTarget(list, &target), 1);
  ASSERT_NE(target, nullptr);
  auto selected = [&] { return view.Selected() < 0 ? std::string() : view.Rows()[view.Selected()].text; };
  struct Case {
    const char* name;
    bool textOnly;
    uint32_t effect;     // the answer while over the list
    const char* after;   // the selected row afterwards
  };
  // The cases follow one another, and each begins with the row selected before. The name "r"
  // belongs to a member and not to a class, so the drop is accepted with effect 1 but Circle stays
  // selected. The text drag is answered with 0 although its text is the name of a class.
  const Case cases[] = {
      {"Square", false, 1, "Square"},
      {"Circle", false, 1, "Circle"},
      {"r", false, 1, "Circle"},
      {"Shape", true, 0, "Circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* object = new cDragDataObject(std::make_unique<NameData>(c.name, c.textOnly));
    uint32_t effect = 1;
    EXPECT_EQ(target->DragEnter(object, POINT{10, 10}, &effect), kQuillOk);
    EXPECT_EQ(effect, c.effect);
    // The effect goes in as what the source allows and comes out as the answer. DragEnter has
    // overwritten it, so it must be set again before Drop, or a 0 left over from a refusal would
    // hide what Drop itself answers.
    effect = 1;
    EXPECT_EQ(target->Drop(object, POINT{10, 10}, &effect), kQuillOk);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(selected(), c.after);
    object->Release();
  }
  windows->Release();
  DestroyWindow(parent);
  // The window gone, the list is no drop target any more.
  windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  target = nullptr;
  // The view object still exists here and only its window is gone. The old handle must no longer
  // be found, so the registration has to end with the window.
  EXPECT_EQ(windows->FindDropTarget(list, &target), 0);
  windows->Release();
}

}  // namespace classcmdtest

namespace classcmdtest {

// The global scope "::" in the class list: a header with a global function and variable gives the
// list a row "::" before the classes in every order (a root of its own in the tree, a class of
// the default package), and shown in the member list its members stand in one plain list without
// access groups.
TEST_F(ClassCommands, TheClassListNamesTheGlobalScopeFirstAndItsMembersStandUngrouped) {
  Add("globals.h",
      "int g_count;\n"
      "int Total(int a);\n");
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  ASSERT_NE(Index()->Dictionary().FindType("::"), nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "Classes", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  ClassPV view;
  view.AddSource(doc->Agent(), 0);
  ASSERT_EQ(view.CreateNormal(parent), 0);
  struct Case {
    int order;
    std::vector<std::pair<std::string, int>> rows;  // text and depth
  };
  // Order 0 is the flat list by name, order 1 the inheritance tree with Circle one level below
  // Shape, and order 2 groups by package, which moves the classes to depth 1. The row "::" comes
  // before the classes in each of them.
  const Case cases[] = {
      {0, {{"::", 0}, {"Circle", 0}, {"Shape", 0}, {"Tracer", 0}}},
      {1, {{"::", 0}, {"Shape", 0}, {"Circle", 1}, {"Tracer", 0}}},
      {2, {{"Default Package", 0}, {"::", 1}, {"Circle", 1}, {"Shape", 1}, {"Tracer", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // One view is taken through the orders in turn, so a row left over from the previous order
    // would show up in the comparison. SetOrder only chooses the order; Rebuild then fills the
    // rows.
    view.SetOrder(c.order);
    view.Rebuild();
    std::vector<std::pair<std::string, int>> rows;
    for (const sBrListRow& r : view.Rows()) rows.emplace_back(r.text, r.depth);
    EXPECT_EQ(rows, c.rows);
  }
  iBrowserEntity* global = Class("::");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->GetKind(), 0);
  MemberPV members;
  members.SetOrder(0);
  members.AddSource(doc->Agent(), 0);
  ASSERT_EQ(members.CreateNormal(parent), 0);
  members.ShowClass(global);
  std::vector<std::pair<std::string, int>> rows;
  for (const sBrListRow& r : members.Rows()) rows.emplace_back(r.text, r.depth);
  // A depth of 0 for both rows and no further rows mean that no access group was made.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"int g_count", 0}, {"int Total(int a)", 0}}));
  global->Release();
  DestroyWindow(parent);
}

}  // namespace classcmdtest

namespace classcmdtest {

// The member list is an outline: its groups open and close with a press on their rows and with
// keys in the list, each showing its open or closed picture, and a closed group stays closed
// while the list is built again (a change of order and back, another class shown).
TEST_F(ClassCommands, TheMemberOutlineOpensAndClosesItsGroupsByMouseAndKeys) {
  Add("pet.h",
      "class Pet\n"
      "{\n"
      "public:\n"
      "    int age;\n"
      "    void Feed();\n"
      "protected:\n"
      "    int weight;\n"
      "private:\n"
      "    int secret;\n"
      "};\n");
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  HWND parent = CreateWindowExA(0, "STATIC", "Members", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  MemberPV view;
  view.SetOrder(0);
  view.AddSource(doc->Agent(), 0);
  ASSERT_EQ(view.CreateNormal(parent), 0);
  HWND list = view.List();
  ASSERT_NE(list, nullptr);
  // The view's window fills the parent, the list fills the view's window.
  MoveWindow(GetParent(list), 0, 0, 280, 240, TRUE);
  iBrowserEntity* pet = Class("Pet");
  view.ShowClass(pet);
  // Returns -1 for a text that is not shown, for example a member in a closed group. press then
  // fails its check, and select removes the selection.
  auto rowOf = [&](const std::string& text) {
    for (size_t r = 0; r < view.Rows().size(); ++r)
      if (view.Rows()[r].text == text) return static_cast<int>(r);
    return -1;
  };
  auto press = [&](const std::string& text) {
    RECT box{};
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, rowOf(text), reinterpret_cast<LPARAM>(&box)), LB_ERR) << text;
    // The point is in the middle of the row's height, so it hits this row whatever the font makes
    // of the row height.
    const LPARAM at = MAKELPARAM(40, (box.top + box.bottom) / 2);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
  };
  // The message is sent straight to the list without a message loop, so no WM_CHAR follows from
  // it. That is why the step with the typed minus sends WM_CHAR itself.
  auto key = [&](int vk) { SendMessageA(list, WM_KEYDOWN, vk, 0); };
  auto select = [&](const std::string& text) { SendMessageA(list, LB_SETCURSEL, rowOf(text), 0); };
  // Each step, then the rows (a group row's text ends in "+" while open, "-" while closed) and
  // the selected row.
  struct Step {
    // The steps depend on their order, as each starts with the groups and the selection the one
    // before left. A null in selected means that the selection is not checked after that step.
    const char* what;
    std::function<void()> act;
    std::vector<std::string> rows;
    const char* selected;
  };
  const Step steps[] = {
      {"shown", [] {}, {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, nullptr},
      {"press Protected", [&] { press("Protected:"); },
       {"Public:+", "int age", "void Feed()", "Protected:-", "Private:+", "int secret"}, "Protected:"},
      {"press Protected again", [&] { press("Protected:"); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, "Protected:"},
      {"Left on a member goes to its group", [&] { select("int secret"); key(VK_LEFT); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, "Private:"},
      {"Left closes it", [&] { key(VK_LEFT); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:-"}, "Private:"},
      {"Right opens it", [&] { key(VK_RIGHT); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, "Private:"},
      {"Right again goes to its first member", [&] { key(VK_RIGHT); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, "int secret"},
      {"typed minus on Public", [&] { select("Public:"); SendMessageA(list, WM_CHAR, '-', 0); },
       {"Public:-", "Protected:+", "int weight", "Private:+", "int secret"}, "Public:"},
      {"pad plus", [&] { key(VK_ADD); },
       {"Public:+", "int age", "void Feed()", "Protected:+", "int weight", "Private:+", "int secret"}, "Public:"},
      {"Return closes", [&] { key(VK_RETURN); },
       {"Public:-", "Protected:+", "int weight", "Private:+", "int secret"}, "Public:"},
      {"by kind and back keeps Public closed", [&] { view.SetOrder(1); view.Rebuild(); view.SetOrder(0); view.Rebuild(); },
       {"Public:-", "Protected:+", "int weight", "Private:+", "int secret"}, nullptr},
      {"shown again keeps it closed", [&] { view.ShowClass(pet); },
       {"Public:-", "Protected:+", "int weight", "Private:+", "int secret"}, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    std::vector<std::string> rows;
    for (const sBrListRow& r : view.Rows()) rows.push_back(r.text + (r.group ? (r.open ? "+" : "-") : ""));
    EXPECT_EQ(rows, step.rows);
    if (step.selected) {
      const int selected = view.Selected();
      EXPECT_EQ(selected >= 0 ? view.Rows()[selected].text : std::string("(none)"), step.selected);
    }
    // A group's picture is open or closed as the group is.
    for (const sBrListRow& r : view.Rows())
      if (r.group && r.text == "Protected:") EXPECT_EQ(r.picture, r.open ? kPictureProtectedOpen : kPictureProtectedClosed);
  }
  // The commands on the selected member still find it under its group.
  select("int weight");
  // The view answers this message with itself when it has a member to offer. The selected row is a
  // member below a group row, so the row number has to be led back to the right member.
  cFindMemberTargetMsg find;
  view.SendDown(&find);
  EXPECT_EQ(find.GetAnswer(), static_cast<cAgent*>(&view));
  pet->Release();
  DestroyWindow(parent);
}

}  // namespace classcmdtest

namespace classcmdtest {

// The member list regroups at once when its own member options change, as the settings' Member
// page changes them for this view alone (through interface 36 of the view): by kind, by access
// with full names, by file (file rows closed until opened, then the file's members), order
// defined or alphabetical.
TEST_F(ClassCommands, TheMemberListRegroupsAtOnceWhenItsOwnOptionsChange) {
  Add("pet.h",
      "class Pet\n"
      "{\n"
      "public:\n"
      "    void Walk();\n"
      "    int age;\n"
      "private:\n"
      "    void Feed();\n"
      "};\n");
  // Walk is declared in pet.h and defined here, which gives the class a second file and the
  // grouping by file a second row.
  Add("pet.cpp", "#include \"pet.h\"\nvoid Pet::Walk() {}\n");
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  HWND parent = CreateWindowExA(0, "STATIC", "Members", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  MemberPV view;
  view.AddSource(doc->Agent(), 0);
  ASSERT_EQ(view.CreateNormal(parent), 0);
  iBrowserEntity* pet = Class("Pet");
  ASSERT_NE(pet, nullptr);
  view.ShowClass(pet);
  void* out = nullptr;
  // The view's own options are asked for by interface, the way the settings page gets them, and
  // must turn out to be the very object the view reads. Otherwise the changes below would never
  // reach it.
  ASSERT_EQ(view.QueryAllSinks(kIidMemberOptions, &out), kQuillOk);
  iOptionSet* own = OptionSetOf(static_cast<iUnknown*>(out));
  ASSERT_EQ(own, view.OptionSet());
  // Each row becomes its text with one blank in front per level of depth, so "  void Walk()" is a
  // member inside a kind group inside an access group. File rows are cut down to the bare file
  // name, because their text holds the path of the temporary directory.
  auto rows = [&] {
    std::vector<std::string> shown;
    for (const sBrListRow& r : view.Rows()) {
      std::string text = r.text;
      // A file row by its file's name.
      if (r.fileGroup) text = "file " + text.substr(text.find_last_of("\\/") + 1);
      shown.push_back(std::string(static_cast<size_t>(r.depth), ' ') + text);
    }
    return shown;
  };
  struct Step {
    const char* what;
    int access, file, kind, sort, full;
    std::vector<std::string> rows;
  };
  const Step steps[] = {
      {"by kind, alphabetical", 0, 0, 1, 1, 0, {"Functions:", " void Feed()", " void Walk()", "Data:", " int age"}},
      {"by kind, order defined", 0, 0, 1, 0, 0, {"Functions:", " void Walk()", " void Feed()", "Data:", " int age"}},
      {"by access, full names", 1, 0, 0, 0, 1,
       {"Public:", " void Pet::Walk()", " int Pet::age", "Private:", " void Pet::Feed()"}},
      {"by access and kind", 1, 0, 1, 0, 0,
       {"Public:", " Functions:", "  void Walk()", " Data:", "  int age", "Private:", " Functions:", "  void Feed()"}},
      {"by file: the file rows start closed", 0, 1, 0, 0, 0, {"file pet.h", "file pet.cpp"}},
      {"none", 0, 0, 0, 0, 0, {"void Walk()", "int age", "void Feed()"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sMemberViewOptions record;
    // The current record is read first, so that only the five values of the step change and any
    // other option keeps its value. Since a step sets all five, it does not depend on the grouping
    // of the step before.
    own->GetValues(&record);
    record.groupByAccess = step.access;
    record.groupByFile = step.file;
    record.groupByKind = step.kind;
    record.sortOrder = step.sort;
    record.showFull = step.full;
    own->SetValues(&record);
    // SetValues stores the record and NotifyChange tells the view about it. The rows are compared
    // right after, without a call to Rebuild, as the view has to regroup by itself.
    own->NotifyChange(3);
    EXPECT_EQ(rows(), step.rows);
  }
  // Another grouping keeps the selected row; another order forgets it.
  auto regroup = [&](int access, int kind, int sort) {
    sMemberViewOptions r;
    own->GetValues(&r);
    r.groupByAccess = access;
    r.groupByFile = 0;
    r.groupByKind = kind;
    r.sortOrder = sort;
    own->SetValues(&r);
    own->NotifyChange(3);
  };
  auto selected = [&] {
    const int row = view.Selected();
    return row >= 0 ? view.Rows()[static_cast<size_t>(row)].text : std::string("(none)");
  };
  regroup(0, 1, 0);
  for (size_t r = 0; r < view.Rows().size(); ++r)
    if (view.Rows()[r].text == "int age") view.Select(static_cast<int>(r));
  ASSERT_EQ(selected(), "int age");
  // From kind groups to access groups the sort order stays 0, and the selection must move along to
  // the new place of "int age". The next call changes nothing but the sort order, and then the
  // selection must be gone.
  regroup(1, 0, 0);
  EXPECT_EQ(selected(), "int age");
  regroup(1, 0, 1);
  EXPECT_EQ(selected(), "(none)");
  // An opened file row lists that file's members of the class; it stays open when the list is
  // built again.
  sMemberViewOptions record;
  own->GetValues(&record);
  record.groupByAccess = record.groupByKind = 0;
  record.groupByFile = 1;
  own->SetValues(&record);
  own->NotifyChange(3);
  ASSERT_EQ(view.Rows().size(), 2u);
  // Row 1 is pet.cpp, which holds only the definition of Walk. Opening it therefore adds one row,
  // while pet.h stays closed and keeps its members hidden.
  EXPECT_TRUE(view.ToggleGroup(1, true));
  EXPECT_EQ(rows(), (std::vector<std::string>{"file pet.h", "file pet.cpp", " void Walk()"}));
  view.ShowClass(pet);
  EXPECT_EQ(rows(), (std::vector<std::string>{"file pet.h", "file pet.cpp", " void Walk()"}));
  // The option set came with a reference from the query, which is given back here while the view
  // still exists.
  own->Release();
  pet->Release();
  DestroyWindow(parent);
}

}  // namespace classcmdtest
