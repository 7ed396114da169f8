// Reading scripts: every step form, window paths, and the errors a bad line gets.
#include "script.h"

#include <gtest/gtest.h>

#include "pfi/uidriver.h"

namespace pf::script {
namespace {

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's fatal macros need a function returning void.
// After a failed parse the steps come back as they are, so callers assert the size before they
// index into them.
std::vector<Step> Parse(const std::string& text) {
  std::vector<Step> steps;
  std::string error;
  EXPECT_TRUE(ParseScript(text, steps, error)) << error;
  return steps;
}

// The steps argument is only there to satisfy the call: these tests look at the message and not at
// what was read before the bad line.
std::string ErrorOf(const std::string& text) {
  std::vector<Step> steps;
  std::string error;
  EXPECT_FALSE(ParseScript(text, steps, error)) << text;
  return error;
}

TEST(ScriptParse, KeysTextAndMenus) {
  // Two layers of escapes: C++ turns \\\" into \" and \\n into backslash and n, which the script
  // reader then has to turn into a quote and a line feed. The key line ends in \r\n and the others
  // in \n.
  auto s = Parse("# a comment\n\n  key Alt+F Down Ctrl+Shift+Tab F10 a ?\r\ntype \"say \\\"hi\\\"\\n\"\nmenu \"&File\" \"E&xit\"\n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].line, 3);
  // Neither the two leading blanks nor the carriage return may be left in the text, which Idle
  // writes to the transcript.
  EXPECT_EQ(s[0].text, "key Alt+F Down Ctrl+Shift+Tab F10 a ?");
  ASSERT_EQ(s[0].keys.size(), 6u);
  EXPECT_EQ(s[0].keys[0].vk, static_cast<unsigned>('F'));
  EXPECT_EQ(s[0].keys[0].mods, pf::uidriver::kAlt);
  EXPECT_EQ(s[0].keys[1].vk, static_cast<unsigned>(VK_DOWN));
  EXPECT_EQ(s[0].keys[2].mods, pf::uidriver::kCtrl | pf::uidriver::kShift);
  EXPECT_EQ(s[0].keys[3].vk, static_cast<unsigned>(VK_F10));
  // A lower case letter gives the same virtual key as its capital.
  EXPECT_EQ(s[0].keys[4].vk, static_cast<unsigned>('A'));
  EXPECT_EQ(s[0].keys[5].mods, pf::uidriver::kShift);  // '?' is Shift+/ on the US layout
  EXPECT_EQ(s[1].str, "say \"hi\"\n");
  EXPECT_EQ(s[2].items, (std::vector<std::string>{"&File", "E&xit"}));
}

TEST(ScriptParse, WindowPaths) {
  auto s = Parse(
      "click #32770 \"Open\"/1152\n"
      "click \"Sample - Untitled\"/Edit at 5 -2\n"
      "dclick 1\n"
      "rclick ./Button \"&OK\"\n"
      "set text #32770 \"Your Name\"/201 \"Ann\"\n"
      "expect text PfSample/10 \"\"\n"
      "click at 100 200\n"
      "click <My Frame Class> \"Main\"/<Odd/Name>/12\n");
  ASSERT_EQ(s.size(), 8u);
  const WindowPath& p = s[0].path;
  ASSERT_EQ(p.parts.size(), 2u);
  EXPECT_FALSE(p.fromActive);
  // A # opens a comment at the start of a line, but here, within a step, it belongs to the class
  // name.
  EXPECT_EQ(p.parts[0].cls, "#32770");
  EXPECT_TRUE(p.parts[0].hasTitle);
  EXPECT_EQ(p.parts[0].title, "Open");
  // A part of digits alone is a control id, which Matches compares with child windows only.
  EXPECT_EQ(p.parts[1].id, 1152);
  // Only the path itself is kept, without the step word before it.
  EXPECT_EQ(p.written, "#32770 \"Open\"/1152");
  EXPECT_EQ(s[1].path.parts[0].cls, "");
  EXPECT_EQ(s[1].path.parts[1].cls, "Edit");
  EXPECT_TRUE(s[1].hasPoint);
  // Negative coordinates are valid: -2 is a point above the window's client area.
  EXPECT_EQ(s[1].y, -2);
  // The path starts with a control id, so the search begins below the active window.
  EXPECT_TRUE(s[2].path.fromActive);
  EXPECT_EQ(s[2].mouse, Mouse::Double);
  EXPECT_TRUE(s[3].path.fromActive);
  // The leading "." only sets fromActive and takes no place in parts, so Button is part 0.
  EXPECT_EQ(s[3].path.parts[0].title, "&OK");
  EXPECT_EQ(s[4].str, "Ann");
  EXPECT_EQ(s[4].path.parts[1].id, 201);
  EXPECT_EQ(s[5].str, "");
  // Without a path RunStep uses the point as it stands, not as a window's client point.
  EXPECT_FALSE(s[6].hasPath);
  EXPECT_EQ(s[6].x, 100);
  // The slash inside <Odd/Name> does not split the path: three parts, not four.
  ASSERT_EQ(s[7].path.parts.size(), 3u);
  EXPECT_EQ(s[7].path.parts[0].cls, "My Frame Class");
  EXPECT_EQ(s[7].path.parts[0].title, "Main");
  EXPECT_EQ(s[7].path.parts[1].cls, "Odd/Name");
  EXPECT_EQ(s[7].path.parts[2].id, 12);
}

TEST(ScriptParse, AnswersWaitsSnapshotsAndExpectations) {
  auto s = Parse(
      "answer box \"Sample\" \"Save changes\" No\n"
      "answer box Yes\n"
      "answer dialog \"Your Name\" Cancel\n"
      "answer dialog \"Open\" \"&Open\"\n"
      "answer dialog template 1536 2\n"
      "wait window #32770 \"Open\" within 3000\n"
      "snapshot window PfSample shots/main.png\n"
      "snapshot screen \"all of it.png\"\n"
      "expect no window #32770\n"
      "expect file C:\\tmp\\out.txt \"hello\"\n"
      "advance 500ms\n"
      "timeout 2000\n"
      "tree\n"
      "quit\n");
  ASSERT_EQ(s.size(), 14u);
  EXPECT_EQ(s[0].kind, StepKind::AnswerBox);
  EXPECT_EQ(s[0].str, "Sample");
  EXPECT_EQ(s[0].str2, "Save changes");
  EXPECT_EQ(s[0].number, IDNO);
  EXPECT_EQ(s[1].str, "");
  EXPECT_EQ(s[1].number, IDYES);
  EXPECT_EQ(s[2].number, IDCANCEL);
  // A button given in quotes is kept as text and number stays 0; AnswerDialogStep then looks for a
  // Button with that title instead of an id.
  EXPECT_EQ(s[3].str2, "&Open");
  // The template id travels in x because number already holds the button id. AnswerDialogStep
  // ignores the caption when x is not 0.
  EXPECT_EQ(s[4].x, 1536);
  EXPECT_EQ(s[4].number, 2);
  EXPECT_EQ(s[5].number, 3000);
  EXPECT_EQ(s[5].path.parts[0].title, "Open");
  EXPECT_EQ(s[6].str, "shots/main.png");
  // The slash in shots/main.png belongs to the file name, so the path keeps its single part.
  EXPECT_EQ(s[6].path.parts.size(), 1u);
  EXPECT_EQ(s[7].str, "all of it.png");
  EXPECT_TRUE(s[8].negate);
  // Outside quotes backslashes are literal: the \t in C:\tmp stays two characters.
  EXPECT_EQ(s[9].str, "C:\\tmp\\out.txt");
  EXPECT_TRUE(s[9].hasText);
  EXPECT_EQ(s[10].number, 500);
  EXPECT_EQ(s[12].kind, StepKind::Tree);
  EXPECT_EQ(s[13].kind, StepKind::Quit);
}

TEST(ScriptParse, DragsWithAHeldModifier) {
  auto s = Parse("drag at 10 20 to -30 40\ndrag at 1 2 to 3 4 with Ctrl\nrdrag at 5 6 to 7 8 with Shift\n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, StepKind::Drag);
  EXPECT_EQ(s[0].x2, -30);
  EXPECT_EQ(s[0].mouse, Mouse::Left);
  // With no held key PlanDrag queues only moves, the press and the release.
  EXPECT_TRUE(s[0].keys.empty());
  ASSERT_EQ(s[1].keys.size(), 1u);
  // The held modifier is a key of its own in vk, since PlanDrag sends it down before the press and
  // lets it go after the release.
  EXPECT_EQ(s[1].keys[0].vk, unsigned(VK_CONTROL));
  EXPECT_EQ(s[1].y2, 4);
  EXPECT_EQ(s[2].kind, StepKind::Drag);
  EXPECT_EQ(s[2].mouse, Mouse::Right);
  ASSERT_EQ(s[2].keys.size(), 1u);
  EXPECT_EQ(s[2].keys[0].vk, unsigned(VK_SHIFT));
}

// Drags by windows' client points: from one window to a point of its own or of another window.
TEST(ScriptParse, DragsByWindowPoints) {
  auto s = Parse("drag \"Doc\"/59648 at 10 20 to 30 40\n"
                 "drag Frame \"A\"/10 at 1 2 to Frame \"B\" at -3 4 with Ctrl\n"
                 "drag at 5 6 to 1000 at 7 8\n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].hasPath);
  EXPECT_EQ(s[0].path.written, "\"Doc\"/59648");
  // The second point names no window, so PlanDrag measures it in the first one.
  EXPECT_FALSE(s[0].hasPath2);
  EXPECT_EQ(s[0].x, 10);
  EXPECT_EQ(s[0].y2, 40);
  EXPECT_TRUE(s[1].hasPath);
  EXPECT_EQ(s[1].path.written, "Frame \"A\"/10");
  EXPECT_TRUE(s[1].hasPath2);
  EXPECT_EQ(s[1].path2.written, "Frame \"B\"");
  EXPECT_EQ(s[1].x2, -3);
  ASSERT_EQ(s[1].keys.size(), 1u);
  // The mixed form: 5 6 is used as it stands, 7 8 is a client point of control 1000.
  EXPECT_FALSE(s[2].hasPath);
  EXPECT_TRUE(s[2].hasPath2);
  EXPECT_EQ(s[2].path2.parts.size(), 1u);
  EXPECT_EQ(s[2].path2.parts[0].id, 1000);
  EXPECT_EQ(s[2].x, 5);
  EXPECT_EQ(s[2].x2, 7);
}

// A click given while the program works: a click on a window, marked so; a menu choice and keys
// the same.
TEST(ScriptParse, BusyClicksNameTheirWindow) {
  auto s = Parse("busy click \"Search Progress\"/1 at 3 4\nclick \"Busy\"\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(s[0].whileBusy);
  EXPECT_EQ(s[0].kind, StepKind::Click);
  EXPECT_TRUE(s[0].hasPath);
  EXPECT_EQ(s[0].y, 4);
  // The mark must not carry over to the next line: Idle fails the run when it reaches a step
  // marked busy.
  EXPECT_FALSE(s[1].whileBusy);
  // A menu choice too: its items as a menu step has them.
  s = Parse("busy menu \"P&arse\" \"&Stop Parse\"\n");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].whileBusy);
  EXPECT_EQ(s[0].kind, StepKind::Menu);
  EXPECT_EQ(s[0].items, (std::vector<std::string>{"P&arse", "&Stop Parse"}));
  // And keys, such as the ones that open a menu.
  s = Parse("busy key Alt+A Escape\n");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].whileBusy);
  EXPECT_EQ(s[0].kind, StepKind::Key);
  ASSERT_EQ(s[0].keys.size(), 2u);
  EXPECT_EQ(s[0].keys[1].vk, unsigned(VK_ESCAPE));
}

// A wait for a window's text: the path before the text, an optional limit after it.
TEST(ScriptParse, WaitTextTakesThePathTheTextAndALimit) {
  auto s = Parse(
      "wait text <Peerline Dbgr Class> \"Vantorix C++ -  <debugging> [break]\"\n"
      "wait text Main/12 \"done\" within 4000\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, StepKind::WaitText);
  EXPECT_EQ(s[0].path.parts[0].cls, "Peerline Dbgr Class");
  // Brackets and double blanks inside quotes must survive, as Idle compares the window's text
  // exactly.
  EXPECT_EQ(s[0].str, "Vantorix C++ -  <debugging> [break]");
  // -1 stands for no limit given, and RunStep then takes the step timeout. The field's default of
  // 0 would count as a limit.
  EXPECT_EQ(s[0].number, -1);
  EXPECT_EQ(s[1].path.parts[1].id, 12);
  EXPECT_EQ(s[1].str, "done");
  EXPECT_EQ(s[1].number, 4000);
}

TEST(ScriptParse, WaitFileTakesTheFileTheTextAndALimit) {
  auto s = Parse(
      "wait file \"spy.spy\" \"[00002]\"\n"
      "wait file \"a b.log\" \"x\" within 300\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, StepKind::WaitFile);
  // Here str is the file and str2 the text, unlike wait text, which keeps its text in str.
  EXPECT_EQ(s[0].str, "spy.spy");
  EXPECT_EQ(s[0].str2, "[00002]");
  EXPECT_EQ(s[0].number, -1);
  EXPECT_EQ(s[1].str, "a b.log");
  EXPECT_EQ(s[1].number, 300);
}

TEST(ScriptParse, BadLinesSayWhere) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"key\n", "line 1: expected a key"},
      {"quit\nkey Hyper+A\n", "line 2: unknown modifier \"Hyper\" (Alt, Ctrl, Shift)"},
      {"key Ctrl+Frob\n", "line 1: unknown key \"Frob\""},
      {"type \"open\n", "line 1: a text in quotes is not closed"},
      {"type hello\n", "line 1: expected the text to type in quotes"},
      {"click #32770//1\n", "line 1: an empty part in the window path"},
      {"answer box \"A\" Maybe\n", "line 1: unknown button \"Maybe\""},
      {"answer sometimes OK\n", "line 1: expected answer box or answer dialog"},
      {"advance soon\n", "line 1: expected the milliseconds"},
      {"timeout 0\n", "line 1: a timeout of 0 ms"},
      {"wait text Main\n", "line 1: expected wait text PATH \"text\""},
      {"wait file \"a.log\"\n", "line 1: expected the text the file holds in quotes"},
      {"wait long\n", "line 1: expected wait window PATH or wait text PATH \"text\""},
      {"jump high\n", "line 1: unknown step \"jump\""},
      {"quit now\n", "line 1: unexpected \"now\""},
      {"click <Frame \n", "line 1: a class name in <> is not closed"},
      {"drag at 1 2 to 3 4 with A\n", "line 1: only Ctrl, Shift or Alt can be held"},
      {"drag at 1 2 to 3 4 with\n", "line 1: expected [PATH] at X Y to [PATH at] X Y [with Ctrl|Shift|Alt]"},
      {"drag Main to 3 4\n", "line 1: unexpected \"to\" in the window path"},
      {"drag Main at 1 2 to Other 3 4\n", "line 1: expected X"},
      {"drag at 1 2 to 3 4 Ctrl\n", "line 1: unexpected \"Ctrl\""},
      {"busy click at 3 4\n", "line 1: only a click on a window, a menu choice or keys can be given while the program is busy"},
      {"busy type \"x\"\n", "line 1: only a click on a window, a menu choice or keys can be given while the program is busy"},
      {"busy quit\n", "line 1: only a click on a window, a menu choice or keys can be given while the program is busy"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(ScriptParse, QuotedTextsAndButtonNames) {
  // A control character without a short escape is written as \x and two hex digits.
  EXPECT_EQ(Quote("a \"b\"\\\n\t\x01"), "\"a \\\"b\\\"\\\\\\n\\t\\x01\"");
  EXPECT_EQ(ButtonName(IDYES), "IDYES");
  // An id without a name comes back as its decimal number.
  EXPECT_EQ(ButtonName(1152), "1152");
  EXPECT_EQ(ButtonByName("cancel"), IDCANCEL);
  EXPECT_EQ(ClassText("#32770"), "#32770");
  EXPECT_EQ(ClassText("My Frame"), "<My Frame>");
  // Bare 1234 would read as a control id in a path, so the brackets keep it a class name.
  EXPECT_EQ(ClassText("1234"), "<1234>");
}

}  // namespace
}  // namespace pf::script
