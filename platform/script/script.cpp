// Reading scripts of user actions into steps.
#include "script.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "pfi/uidriver.h"

namespace pf::script {

namespace {

// Turns script text into a list of steps and holds the name tables that go with it. ParseScript
// cuts the text into lines and gives each one that is neither blank nor a remark to ParseLine,
// which has Tokenize split it and then, by its verb, walks the tokens with a LineParser and fills
// a Step. The first error ends the reading, and its reason travels up to ParseScript, which puts
// the line number before it. The functions at the end translate keys and buttons and write class
// names and texts in script form.
enum class TokKind { Word, String, Slash };

struct Token {
  TokKind kind;
  std::string text;
  // Half-open offsets that include quotes or brackets. They let the parser copy the original
  // spelling out of the line, and two tokens stand without a blank between them when one's end
  // equals the next one's begin.
  size_t begin, end;       // where it stands in the line
  // Keeps <123> a class name where a bare 123 is a control id.
  bool bracketed = false;  // a <class name>
};

// Appends the tokens of one line to out. It fails on an unclosed quote or bracket; what the tokens
// mean is left to the parser.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    size_t begin = i;
    if (c == '/') {
      // A braced list is evaluated from left to right, so begin is the slash's place and ++i gives
      // the offset after it.
      out.push_back({TokKind::Slash, "/", begin, ++i, false});
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          // n, t and r stand for control characters; any other character after a backslash stands
          // for itself, which is how a quote or a backslash gets into a text.
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
          continue;
        }
        s += d;
      }
      if (!closed) {
        error = "a text in quotes is not closed";
        return false;
      }
      out.push_back({TokKind::String, s, begin, i, false});
      continue;
    }
    if (c == '<') {
      // A class name in angle brackets may hold blanks and slashes.
      size_t close = line.find('>', i + 1);
      if (close == std::string::npos) {
        error = "a class name in <> is not closed";
        return false;
      }
      // The text leaves the brackets out but the span keeps them: <a b> gives "a b" with an end
      // just past the >.
      out.push_back({TokKind::Word, line.substr(i + 1, close - i - 1), begin, close + 1, true});
      i = close + 1;
      continue;
    }
    // A bare word runs to a blank, a quote or a slash. Its first character is none of these, so
    // the loop takes at least one and the scan moves on.
    std::string w;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '/') w += line[i++];
    out.push_back({TokKind::Word, w, begin, i, false});
  }
  return true;
}

// Digits without a sign, at most nine of them: 999999999 still fits an int, so std::stoi on an
// accepted text cannot overflow.
bool IsNumber(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Tells whether the two texts are equal apart from case. The casts matter because tolower is
// undefined for negative char values.
bool Lower(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t k = 0; k < n; ++k)
    if (tolower(static_cast<unsigned char>(a[k])) != tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

// A cursor, i, over the tokens of one line. The reading methods move it past what they accept and
// return false through Fail otherwise, so calls can be chained with &&. It refers to the line
// rather than copying it, so the line must outlive it.
struct LineParser {
  const std::string& line;
  std::vector<Token> t;
  size_t i = 0;
  std::string error;

  bool End() const { return i >= t.size(); }
  // Looks without moving the cursor; a k past the end is simply false, so callers need no check of
  // their own. A text in quotes does not match.
  bool IsWord(size_t k, const char* w) const { return k < t.size() && t[k].kind == TokKind::Word && Lower(t[k].text, w); }
  bool Fail(const std::string& e) {
    // The first reason is kept, so a precise message from deep inside is not replaced by a vaguer
    // one on the way out.
    if (error.empty()) error = e;
    return false;
  }

  bool Number(int& out, const char* what) {
    if (End() || t[i].kind != TokKind::Word || !IsNumber(t[i].text)) return Fail(std::string("expected ") + what);
    out = std::stoi(t[i++].text);
    return true;
  }

  bool SignedNumber(int& out, const char* what) {
    // The tokenizer leaves a minus joined to its digits, so "-12" is one word: the sign is checked
    // here and "12" goes through the same nine-digit limit.
    if (!End() && t[i].kind == TokKind::Word && t[i].text.size() > 1 && t[i].text[0] == '-' &&
        IsNumber(t[i].text.substr(1))) {
      out = -std::stoi(t[i++].text.substr(1));
      return true;
    }
    return Number(out, what);
  }

  // A path made of the tokens [i, end).
  bool Path(size_t end, WindowPath& p) {
    // end is the index after the path's last token. On success the cursor stands exactly there,
    // which callers rely on to read what follows.
    if (i >= end) return Fail("expected a window path");
    p.written = line.substr(t[i].begin, t[end - 1].end - t[i].begin);
    if (t[i].kind == TokKind::Word && t[i].text == ".") {
      p.fromActive = true;
      ++i;
      // A lone "." is a whole path; with more after it, as in ./12, a slash must come next.
      if (i == end) return true;
      if (t[i].kind != TokKind::Slash) return Fail("expected / after . in the path");
      ++i;
    }
    while (true) {
      if (i >= end) return Fail("the window path ends with /");
      PathPart part;
      if (t[i].kind == TokKind::Slash) return Fail("an empty part in the window path");
      if (t[i].kind == TokKind::Word && !t[i].bracketed && IsNumber(t[i].text)) {
        part.id = std::stoi(t[i++].text);
        // A path that begins with an id is taken from the active window, so 12/Edit is marked just
        // like ./12/Edit.
        if (p.parts.empty() && !p.fromActive) p.fromActive = true;
      } else {
        // A part is a class, a title or a class followed by a title. A slash was refused above, so
        // one of them is present here; hasTitle tells an empty title from none.
        if (t[i].kind == TokKind::Word) part.cls = t[i++].text;
        if (i < end && t[i].kind == TokKind::String) {
          part.hasTitle = true;
          part.title = t[i++].text;
        }
      }
      p.parts.push_back(part);
      if (i == end) return true;
      if (t[i].kind != TokKind::Slash) return Fail("unexpected \"" + t[i].text + "\" in the window path");
      ++i;
    }
  }

  // The tokens up to the first word `stop` (or the end).
  size_t Until(const char* stop) const {
    // Starts at the cursor, so earlier words do not count, and a quoted "at" is no stop word.
    // Without a match the result is t.size(), which serves directly as the end of a path.
    for (size_t k = i; k < t.size(); ++k)
      if (IsWord(k, stop)) return k;
    return t.size();
  }

  bool Text(std::string& out, const char* what) {
    if (End() || t[i].kind != TokKind::String) return Fail(std::string("expected ") + what + " in quotes");
    out = t[i++].text;
    return true;
  }

  // A file name: a word or a text in quotes.
  bool FileName(std::string& out) {
    if (End() || t[i].kind == TokKind::Slash) return Fail("expected a file name");
    // A bare name may hold slashes: take the line from here to the end of the next blank-free run.
    if (t[i].kind == TokKind::Word || t[i].kind == TokKind::Slash) {
      // Joins tokens that touch: out/a.txt is three tokens, and since each begins where the one
      // before ends, the name is copied whole from the line. A blank or a quoted text ends it.
      size_t begin = t[i].begin, k = i;
      while (k + 1 < t.size() && t[k + 1].kind != TokKind::String && t[k + 1].begin == t[k].end) ++k;
      out = line.substr(begin, t[k].end - begin);
      i = k + 1;
      return true;
    }
    out = t[i++].text;
    return true;
  }

  // Comes last in a step, so that leftover words are reported instead of ignored.
  bool Done() {
    if (!End()) return Fail("unexpected \"" + t[i].text + "\"");
    return true;
  }
};

bool ParseKey(const std::string& word, Key& k, std::string& error) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t plus = word.find('+', start);
    // A plus at the very end is the key itself, not a separator: "Ctrl++" splits into "Ctrl" and
    // "+", and "+" alone stays one part.
    if (plus == std::string::npos || plus + 1 == word.size()) {
      parts.push_back(word.substr(start));
      break;
    }
    parts.push_back(word.substr(start, plus - start));
    start = plus + 1;
  }
  for (size_t n = 0; n + 1 < parts.size(); ++n) {
    const std::string& m = parts[n];
    if (Lower(m, "Alt")) k.mods |= pf::uidriver::kAlt;
    else if (Lower(m, "Ctrl") || Lower(m, "Control")) k.mods |= pf::uidriver::kCtrl;
    else if (Lower(m, "Shift")) k.mods |= pf::uidriver::kShift;
    else {
      error = "unknown modifier \"" + m + "\" (Alt, Ctrl, Shift)";
      return false;
    }
  }
  const std::string& name = parts.back();
  k.vk = KeyByName(name);
  // Characters without a name of their own are looked up in the keyboard layout. The low byte is
  // the key and bit 0x100 means Shift; on a US layout "+" gives 0x1BB, so key 0xBB with Shift. The
  // result -1 means no key types it, and vk stays 0.
  if (!k.vk && name.size() == 1) {
    SHORT s = VkKeyScanA(name[0]);
    if (s != -1) {
      k.vk = static_cast<unsigned>(s & 0xFF);
      if (s & 0x100) k.mods |= pf::uidriver::kShift;
    }
  }
  if (!k.vk) {
    error = "unknown key \"" + name + "\"";
    return false;
  }
  return true;
}

// Expects a line with something other than blanks, since the first token is read without a check;
// ParseScript sees to that. On failure the step may be half filled and must not be used.
bool ParseLine(int lineNo, const std::string& text, Step& s, std::string& error) {
  LineParser p{text, {}, 0, {}};
  if (!Tokenize(text, p.t, error)) return false;
  s.line = lineNo;
  s.text = text;
  size_t first = 0;
  // Needs a second token, so "busy" alone is treated as a verb and refused as unknown.
  if (p.t.size() > 1 && p.t[0].kind == TokKind::Word && Lower(p.t[0].text, "busy")) {
    s.whileBusy = true;
    first = 1;
  }
  const std::string verb = p.t[first].kind == TokKind::Word ? p.t[first].text : std::string();
  p.i = first + 1;
  bool ok = true;
  // Shared by the click verbs and move. It takes "at X Y", a path, or a path with "at X Y";
  // hasPath and hasPoint record which were given.
  auto mouse = [&](Mouse m) {
    s.kind = StepKind::Click;
    s.mouse = m;
    if (p.IsWord(p.i, "at")) {
      ++p.i;
      s.hasPoint = true;
      return p.SignedNumber(s.x, "X") && p.SignedNumber(s.y, "Y") && p.Done();
    }
    size_t end = p.Until("at");
    s.hasPath = true;
    if (!p.Path(end, s.path)) return false;
    if (p.IsWord(p.i, "at")) {
      ++p.i;
      s.hasPoint = true;
      if (!p.SignedNumber(s.x, "X") || !p.SignedNumber(s.y, "Y")) return false;
    }
    return p.Done();
  };
  if (Lower(verb, "key")) {
    s.kind = StepKind::Key;
    if (p.End()) {
      error = "expected a key";
      return false;
    }
    for (; !p.End(); ++p.i) {
      Key k;
      // The reason goes into p.error, from where the end of the function copies it to the caller.
      if (!ParseKey(p.t[p.i].text, k, p.error)) {
        ok = false;
        break;
      }
      s.keys.push_back(k);
    }
  } else if (Lower(verb, "type")) {
    s.kind = StepKind::Type;
    ok = p.Text(s.str, "the text to type") && p.Done();
  } else if (Lower(verb, "click")) {
    ok = mouse(Mouse::Left);
  } else if (Lower(verb, "dclick")) {
    ok = mouse(Mouse::Double);
  } else if (Lower(verb, "rclick")) {
    ok = mouse(Mouse::Right);
  } else if (Lower(verb, "move")) {
    ok = mouse(Mouse::Move);
  } else if (Lower(verb, "drag") || Lower(verb, "rdrag")) {
    s.kind = StepKind::Drag;
    s.mouse = Lower(verb, "rdrag") ? Mouse::Right : Mouse::Left;
    // `drag PATH at X Y to [PATH2 at] X Y`: points of those windows' client areas (the second
    // point in the first window when no second path is given).
    if (!p.IsWord(p.i, "at")) {
      s.hasPath = true;
      ok = p.Path(p.Until("at"), s.path);
    }
    ok = ok && p.IsWord(p.i, "at") && (++p.i, p.SignedNumber(s.x, "X") && p.SignedNumber(s.y, "Y")) &&
         (p.IsWord(p.i, "to") || p.Fail("expected to"));
    // Steps over "to", then looks for another "at". In "to 9 9" there is none, so the numbers are
    // read directly; in "to Static at 9 9" the tokens before it are the second path.
    if (ok && (++p.i, p.Until("at") < p.t.size())) {
      s.hasPath2 = true;
      ok = p.Path(p.Until("at"), s.path2) && (++p.i, true);
    }
    ok = ok && p.SignedNumber(s.x2, "X") && p.SignedNumber(s.y2, "Y");
    // `with KEY`: a modifier (Ctrl, Shift, Alt) held down for the whole drag.
    if (ok && p.IsWord(p.i, "with")) {
      ++p.i;
      Key k;
      ok = !p.End() && ParseKey(p.t[p.i].text, k, p.error);
      // A modifier named alone comes back from ParseKey as the key itself, so "Ctrl" has vk
      // VK_CONTROL, while "Ctrl+A" has the vk of A and is refused.
      if (ok && k.vk != VK_CONTROL && k.vk != VK_SHIFT && k.vk != VK_MENU) ok = p.Fail("only Ctrl, Shift or Alt can be held");
      if (ok) s.keys.push_back(k), ++p.i;
    }
    ok = ok && p.Done();
    // The plain word tests above fail without leaving a reason, so the whole form is shown in that
    // case.
    if (!ok && p.error.empty()) p.error = "expected [PATH] at X Y to [PATH at] X Y [with Ctrl|Shift|Alt]";
  } else if (Lower(verb, "menu")) {
    s.kind = StepKind::Menu;
    for (; !p.End(); ++p.i) {
      if (p.t[p.i].kind == TokKind::Slash) {
        ok = p.Fail("menu items are texts in quotes");
        break;
      }
      s.items.push_back(p.t[p.i].text);
    }
    if (ok && s.items.empty()) ok = p.Fail("expected the menu item texts");
  } else if (Lower(verb, "answer")) {
    bool box = p.IsWord(1, "box"), dialog = p.IsWord(1, "dialog");
    if (!box && !dialog) return error = "expected answer box or answer dialog", false;
    p.i = 2;
    if (p.End()) return error = "expected the button that answers", false;
    const Token& last = p.t.back();
    // The button is the last token, and the optional arguments lie from index 2 up to it. In:
    // answer box "Sample" "Saved" OK, the button is at 4, the caption at 2 and the text at 3.
    size_t argsEnd = p.t.size() - 1;
    if (box) {
      s.kind = StepKind::AnswerBox;
      if (last.kind != TokKind::Word) return error = "expected the button (OK, Cancel, Yes, No ... or an id) last", false;
      s.number = IsNumber(last.text) ? std::stoi(last.text) : ButtonByName(last.text);
      // ButtonByName gives 0 for an unknown name, so 0 cannot serve as a button id.
      if (!s.number) return error = "unknown button \"" + last.text + "\"", false;
      if (argsEnd > p.i) ok = p.Text(s.str, "the caption");
      if (ok && argsEnd > p.i) ok = p.Text(s.str2, "the text");
      if (ok && p.i != argsEnd) ok = p.Fail("unexpected \"" + p.t[p.i].text + "\"");
    } else {
      s.kind = StepKind::AnswerDialog;
      if (last.kind == TokKind::String) {
        // A quoted button is to be found by its text, so number is not set here.
        s.str2 = last.text;
      } else if (last.kind == TokKind::Word) {
        s.number = IsNumber(last.text) ? std::stoi(last.text) : ButtonByName(last.text);
        if (!s.number) return error = "unknown button \"" + last.text + "\" (give its text in quotes)", false;
      } else {
        return error = "expected the button last", false;
      }
      if (p.IsWord(p.i, "template")) {
        ++p.i;
        int id = 0;
        ok = p.Number(id, "the template id");
        s.x = id;  // the template id
      } else if (argsEnd > p.i) {
        ok = p.Text(s.str, "the caption");
      }
      if (ok && p.i != argsEnd) ok = p.Fail("unexpected \"" + p.t[p.i].text + "\"");
    }
  } else if (Lower(verb, "set")) {
    if (!p.IsWord(1, "text")) return error = "expected set text PATH \"text\"", false;
    s.kind = StepKind::SetText;
    p.i = 2;
    // Four tokens are the least: set, text, a path and the new text. The last string is the text,
    // so in: set text Edit "a" "b", the title "a" still belongs to the path.
    if (p.t.size() < 4 || p.t.back().kind != TokKind::String) return error = "expected set text PATH \"text\"", false;
    s.hasPath = true;
    ok = p.Path(p.t.size() - 1, s.path) && p.Text(s.str, "the text");
  } else if (Lower(verb, "advance")) {
    s.kind = StepKind::Advance;
    // Cuts the unit from the token, so "250ms" reads as 250. A bare "ms" is left alone and fails
    // as a number.
    if (!p.End() && p.t[p.i].kind == TokKind::Word && p.t[p.i].text.size() > 2 &&
        p.t[p.i].text.compare(p.t[p.i].text.size() - 2, 2, "ms") == 0)
      p.t[p.i].text.resize(p.t[p.i].text.size() - 2);
    ok = p.Number(s.number, "the milliseconds") && p.Done();
  } else if (Lower(verb, "wait") && p.IsWord(1, "file")) {
    s.kind = StepKind::WaitFile;
    p.i = 2;
    s.hasText = true;
    ok = p.FileName(s.str) && p.Text(s.str2, "the text the file holds");
    // Means that no time was given, which "within 0" could not be told apart from if 0 were used.
    s.number = -1;
    if (ok && p.IsWord(p.i, "within")) {
      ++p.i;
      ok = p.Number(s.number, "the milliseconds");
    }
    ok = ok && p.Done();
  } else if (Lower(verb, "wait")) {
    if (!p.IsWord(1, "window") && !p.IsWord(1, "text"))
      return error = "expected wait window PATH or wait text PATH \"text\"", false;
    const bool text = p.IsWord(1, "text");
    s.kind = text ? StepKind::WaitText : StepKind::WaitWindow;
    p.i = 2;
    size_t end = p.Until("within");
    s.hasPath = true;
    if (text) {
      // Counted up to "within", so the text must stand directly before that word or at the end of
      // the line.
      if (end < 4 || p.t[end - 1].kind != TokKind::String) return error = "expected wait text PATH \"text\"", false;
      ok = p.Path(end - 1, s.path) && p.Text(s.str, "the text");
    } else {
      ok = p.Path(end, s.path);
    }
    s.number = -1;
    if (ok && p.IsWord(p.i, "within")) {
      ++p.i;
      ok = p.Number(s.number, "the milliseconds");
    }
    ok = ok && p.Done();
  } else if (Lower(verb, "snapshot")) {
    if (p.IsWord(1, "screen")) {
      s.kind = StepKind::SnapScreen;
      p.i = 2;
      ok = p.FileName(s.str) && p.Done();
    } else if (p.IsWord(1, "window")) {
      s.kind = StepKind::SnapWindow;
      p.i = 2;
      // The file is the last blank-free run of the line.
      size_t k = p.t.size();
      if (k < 4) return error = "expected snapshot window PATH FILE", false;
      // Walks back from the last token while tokens touch. In snapshot window ./12 out/a.bmp the
      // last token is 7; it goes back to 5, "out", where a blank stops it, leaving tokens 2 to 4
      // as the path. It does not go below 2, where the path begins.
      size_t first = k - 1;
      if (p.t[first].kind != TokKind::String)
        while (first > 2 && p.t[first - 1].kind != TokKind::String && p.t[first - 1].end == p.t[first].begin) --first;
      s.hasPath = true;
      ok = p.Path(first, s.path) && p.FileName(s.str) && p.Done();
    } else {
      return error = "expected snapshot screen FILE or snapshot window PATH FILE", false;
    }
  } else if (Lower(verb, "tree")) {
    s.kind = StepKind::Tree;
    if (!p.End()) {
      s.hasPath = true;
      ok = p.Path(p.t.size(), s.path);
    }
  } else if (Lower(verb, "expect")) {
    if (p.IsWord(1, "window") || (p.IsWord(1, "no") && p.IsWord(2, "window"))) {
      s.kind = StepKind::ExpectWindow;
      s.negate = p.IsWord(1, "no");
      // The word "no" moves the start of the path one token on.
      p.i = s.negate ? 3 : 2;
      s.hasPath = true;
      ok = p.Path(p.t.size(), s.path);
    } else if (p.IsWord(1, "text")) {
      s.kind = StepKind::ExpectText;
      p.i = 2;
      if (p.t.size() < 4 || p.t.back().kind != TokKind::String) return error = "expected expect text PATH \"text\"", false;
      s.hasPath = true;
      ok = p.Path(p.t.size() - 1, s.path) && p.Text(s.str, "the text");
    } else if (p.IsWord(1, "file")) {
      s.kind = StepKind::ExpectFile;
      p.i = 2;
      ok = p.FileName(s.str);
      if (ok && !p.End()) {
        // The text is optional here, unlike in "wait file"; the flag also tells an empty expected
        // text from none.
        s.hasText = true;
        ok = p.Text(s.str2, "the text the file holds");
      }
      ok = ok && p.Done();
    } else {
      return error = "expected expect window, expect no window, expect text or expect file", false;
    }
  } else if (Lower(verb, "timeout")) {
    s.kind = StepKind::Timeout;
    ok = p.Number(s.number, "the milliseconds") && p.Done();
    if (ok && s.number == 0) ok = p.Fail("a timeout of 0 ms");
  } else if (Lower(verb, "quit")) {
    s.kind = StepKind::Quit;
    ok = p.Done();
  } else {
    error = "unknown step \"" + (verb.empty() ? p.t[0].text : verb) + "\"";
    return false;
  }
  if (!ok) error = p.error.empty() ? "bad step" : p.error;
  // Checked once the step is known. The branches that look at token 1 have failed before this with
  // "busy" in front, because the verb itself then stands there.
  if (ok && s.whileBusy && !((s.kind == StepKind::Click && s.hasPath) || s.kind == StepKind::Menu || s.kind == StepKind::Key)) {
    error = "only a click on a window, a menu choice or keys can be given while the program is busy";
    return false;
  }
  return ok;
}

}  // namespace

// Empties steps first. After an error the steps of the lines before the bad one are still in the
// list, so the result must be checked before they are used.
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  size_t pos = 0;
  int lineNo = 0;
  // Using <= lets a last line without a newline through; pos is then set past the size to end the
  // loop. After a final newline one empty line is read and skipped.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    // A # starts a remark just as the first character that is not a blank; further on it belongs
    // to the step. Skipped lines are still counted, so the numbers in errors match the script.
    if (a == std::string::npos || line[a] == '#') continue;
    size_t b = line.find_last_not_of(" \t");
    line = line.substr(a, b - a + 1);
    Step s;
    std::string why;
    if (!ParseLine(lineNo, line, s, why)) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
    steps.push_back(std::move(s));
  }
  return true;
}

unsigned KeyByName(const std::string& name) {
  static const struct {
    const char* name;
    unsigned vk;
  } kKeys[] = {
      {"Return", VK_RETURN}, {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE},  {"Esc", VK_ESCAPE},
      {"Tab", VK_TAB},       {"Space", VK_SPACE},    {"Back", VK_BACK},      {"Backspace", VK_BACK},
      {"Delete", VK_DELETE}, {"Del", VK_DELETE},     {"Insert", VK_INSERT},  {"Ins", VK_INSERT},
      {"Home", VK_HOME},     {"End", VK_END},        {"PageUp", VK_PRIOR},   {"PgUp", VK_PRIOR},
      {"PageDown", VK_NEXT}, {"PgDn", VK_NEXT},      {"Left", VK_LEFT},      {"Right", VK_RIGHT},
      {"Up", VK_UP},         {"Down", VK_DOWN},      {"Alt", VK_MENU},       {"Ctrl", VK_CONTROL},
      {"Control", VK_CONTROL}, {"Shift", VK_SHIFT},  {"Apps", VK_APPS},      {"Pause", VK_PAUSE},
  };
  for (const auto& k : kKeys)
    if (Lower(name, k.name)) return k.vk;
  // The virtual key codes of letters and digits are their upper-case ASCII codes: "c" gives 0x43.
  // Alone, "F" is caught here as a letter before the function keys are tried.
  if (name.size() == 1 && isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<unsigned>(toupper(static_cast<unsigned char>(name[0])));
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && IsNumber(name.substr(1))) {
    int n = std::stoi(name.substr(1));
    // F5 gives VK_F1 + 4. Numbers outside 1 to 24 fall through to 0, the answer for an unknown
    // name.
    if (n >= 1 && n <= 24) return static_cast<unsigned>(VK_F1 + n - 1);
  }
  return 0;
}

namespace {
// Read in both directions by the two functions below, so names and ids must each stay unique.
const struct {
  const char* name;
  int id;
} kButtons[] = {{"OK", IDOK},         {"Cancel", IDCANCEL}, {"Abort", IDABORT}, {"Retry", IDRETRY},
                {"Ignore", IDIGNORE}, {"Yes", IDYES},       {"No", IDNO},       {"Close", IDCLOSE},
                {"Help", IDHELP}};
}  // namespace

int ButtonByName(const std::string& name) {
  for (const auto& b : kButtons)
    if (Lower(name, b.name)) return b.id;
  return 0;
}

// A standard button comes out as its constant's name, such as IDOK for IDOK's value; any other id
// is written as its number.
std::string ButtonName(int id) {
  for (const auto& b : kButtons) {
    if (b.id == id) {
      std::string s = "ID";
      for (const char* c = b.name; *c; ++c) s += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
      return s;
    }
  }
  return std::to_string(id);
}

std::string ClassText(const std::string& cls) {
  // Brackets are added where the bare name would be read differently: a blank, slash or quote
  // would split it, and digits alone would pass for an id, so 123 becomes <123>.
  if (cls.find_first_of(" \t/\"<") == std::string::npos && !cls.empty() && !IsNumber(cls)) return cls;
  return "<" + cls + ">";
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up are copied as they are; as negative char values they
    // would count as below 0x20 and be written in hex.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      // Two hex digits for the remaining control characters, so byte 1 comes out as \x01: four
      // characters and a terminator, which fit the buffer.
      snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace pf::script
