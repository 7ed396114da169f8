// The debugger's command line interpreter (cmdwin.h).
#include "cmdwin.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace CmdWin {
namespace {

// Token kinds: the scanner's own, then the command words.
enum Token : int {
  kNone = 0,
  kIdent = 1,
  kNumber = 2,
  kOther = 3,
  kDot = 4,  // "." after the command word
  kStar = 5,
  kEnd = 6,
  // Execute takes the range kBP to kG as commands, so the scanner's own kinds must stay below 7.
  // The words here run from 7 to 31, just short of kDotCommand; one more would collide with it.
  kBP = 7, kBC, kBD, kBE, kBL, kDB, kDA, kDI, kDU, kDW, kDD, kDS, kDL, kDT, kSA, kSS, kK, kL, kM, kP, kQ, kR, kT, kU, kV,
  kDotCommand = 32,
  kWhat = 33,
  kHELP = 34,
  kCLS = 35,
  kG = 36,
};

struct Word {
  const char* text;
  int token;
};
// Scanner::Next compares a whole upper-cased identifier with these, so "bp" matches and "BPX" does
// not, and the order of the entries does not matter.
constexpr Word kWords[] = {{"BP", kBP}, {"BC", kBC}, {"BD", kBD}, {"BE", kBE}, {"BL", kBL}, {"DB", kDB}, {"DA", kDA},
                           {"DI", kDI}, {"DU", kDU}, {"DW", kDW}, {"DD", kDD}, {"DS", kDS}, {"DL", kDL}, {"DT", kDT},
                           {"SA", kSA}, {"SS", kSS}, {"K", kK},   {"L", kL},   {"M", kM},   {"P", kP},   {"Q", kQ},
                           {"R", kR},   {"T", kT},   {"U", kU},   {"V", kV},   {"HELP", kHELP}, {"CLS", kCLS}, {"G", kG}};

// The memory view's format commands of the display words.
struct Format {
  int token;
  unsigned command;
};
constexpr Format kFormats[] = {{kDB, 16003}, {kDA, 16002}, {kDI, 16006}, {kDU, 16005}, {kDW, 16004},
                               {kDD, 16011}, {kDS, 16008}, {kDL, 16009}, {kDT, 16010}};

// An error of the command in hand: its message, caught by Execute.
struct Raised {
  std::string message;
};
// Being noreturn, it can end a switch case or a branch without a return. It must run inside the
// try block of Execute, which turns the message into output.
[[noreturn]] void Raise(const char* message) { throw Raised{message}; }

// A callback may be left empty; each is tested before it is called. An empty one counts as a
// failure where its answer is needed, and otherwise the step is skipped.
Host cw_host;
// SA and U set this, SS and V clear it; P and T read it to choose which step command to send.
bool cw_assembly = false;

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\f' || c == '\t'; }
// The null character counts as a delimiter because Scanner::At returns it past the end, so a
// number may end the line.
bool IsDelimiter(char c) { return IsBlank(c) || c == ':' || c == ',' || c == '\0'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
int HexValue(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(static_cast<unsigned char>(c)) - 'A' + 10); }

// Location kinds.
enum Where { kLine = 0, kHere = 1, kSegmented = 2, kOffset = 3, kExpression = 4 };
// `kind` tells which field counts: `line` for kLine, `expression` for kExpression, and `address`
// for the other three.
struct Location {
  Where kind = kExpression;
  uint16_t line = 0;
  dbg::TargetAddrRec address;
  std::string expression;
};

// The scanner over one line.
class Scanner {
 public:
  explicit Scanner(std::string text) : text_(std::move(text)) {
    // Text beyond 256 characters is dropped before scanning, so it can neither take effect nor
    // raise an error.
    if (text_.size() > 256) text_.resize(256);
  }

  int Next() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    start_ = at_;
    if (at_ >= text_.size()) return token_ = kEnd;
    const char c = text_[at_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::string ident;
      while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' || text_[at_] == '$'))
        ident += text_[at_++];
      if (ident.size() > 255) ident.resize(255);
      ident_ = ident;
      // Only the first command on the line is looked up. After it the same letters are ordinary
      // identifiers, so in "U K" the K is an expression.
      if (!commandSeen_) {
        std::string upper;
        for (char ch : ident) upper += char(std::toupper(static_cast<unsigned char>(ch)));
        for (const Word& w : kWords)
          if (upper == w.text) {
            commandSeen_ = true;
            return token_ = w.token;
          }
      }
      return token_ = kIdent;
    }
    // When the digits do not form a complete number, as in "12+4", the token becomes kOther and
    // `start_` stays on the first digit. ParseLocation can then take the whole text as an
    // expression.
    if (std::isdigit(static_cast<unsigned char>(c))) return token_ = ReadNumber() ? kNumber : (at_ = start_ + 1, kOther);
    ++at_;
    if (c == '.') {
      const bool first = !commandSeen_;
      commandSeen_ = true;
      return token_ = first ? kDotCommand : kDot;
    }
    if (c == '?' && !commandSeen_) {
      commandSeen_ = true;
      return token_ = kWhat;
    }
    if (c == '*') return token_ = kStar;
    return token_ = kOther;
  }

  int token() const { return token_; }
  bool segmented() const { return segmented_; }
  uint32_t value() const { return value_; }
  uint16_t segment() const { return segment_; }
  // The text from the start of the current token to the end of the line.
  std::string RestFromToken() const { return text_.substr(start_); }
  // The text after the current token.
  std::string Rest() const { return text_.substr(at_); }
  // Looks ahead without moving the scanner, so the current token and Rest stay as they were.
  bool AtEnd() const {
    size_t i = at_;
    while (i < text_.size() && IsBlank(text_[i])) ++i;
    return i >= text_.size();
  }

 private:
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  // A number or a segment:offset address at the current character (a digit).
  bool ReadNumber() {
    size_t i = at_;
    // Both readings are built side by side because the base is known only later: "12" is decimal
    // 12, "12A" is hexadecimal 298, and in "12:34" the colon makes the segment 0x12.
    uint64_t dec = 0, hex = 0;
    bool isHex = false, decOver = false, hexOver = false;
    // A hexadecimal digit must follow the prefix. A bare "0x" is read as 0, then fails the
    // delimiter test at the x.
    if (At(i) == '0' && (At(i + 1) == 'x' || At(i + 1) == 'X') && IsHex(At(i + 2))) {
      i += 2;
      isHex = true;
      for (; IsHex(At(i)); ++i) {
        hex = hex * 16 + uint64_t(HexValue(At(i)));
        if (hex > 0xFFFFFFFFull) hexOver = true;
      }
    } else {
      for (; IsHex(At(i)); ++i) {
        const char ch = At(i);
        if (!std::isdigit(static_cast<unsigned char>(ch))) isHex = true;
        if (!isHex) {
          dec = dec * 10 + uint64_t(ch - '0');
          if (dec > 0xFFFFFFFFull) decOver = true;
        }
        hex = hex * 16 + uint64_t(HexValue(ch));
        if (hex > 0xFFFFFFFFull) hexOver = true;
      }
    }
    if (!IsDelimiter(At(i))) return false;
    // Only the reading in use is checked: ten decimal digits such as 4294967295 pass, although the
    // same digits read as hexadecimal are too large.
    if (isHex ? hexOver : decOver) Raise("number out of range");
    segmented_ = false;
    value_ = uint32_t(isHex ? hex : dec);
    if (At(i) == ':') {
      // segment:offset, both hexadecimal.
      const uint16_t seg = uint16_t(hex & 0xFFFF);
      size_t j = i + 1;
      if (At(j) == '0' && (At(j + 1) == 'x' || At(j + 1) == 'X')) j += 2;
      if (!IsHex(At(j))) return false;
      uint64_t off = 0;
      for (; IsHex(At(j)); ++j) {
        off = off * 16 + uint64_t(HexValue(At(j)));
        if (off > 0xFFFFFFFFull) Raise("number out of range");
      }
      if (!IsDelimiter(At(j))) return false;
      // A well-formed address with too large an offset is an error at once; returning false would
      // let it be tried as an expression.
      if (off > TargetArith::MaxOffset(dbg::AddrSegmented)) Raise("invalid address");
      segmented_ = true;
      segment_ = seg;
      value_ = uint32_t(off);
      i = j;
    }
    at_ = i;
    return true;
  }

  std::string text_;
  size_t at_ = 0, start_ = 0;
  int token_ = kNone;
  bool commandSeen_ = false;
  bool segmented_ = false;
  uint32_t value_ = 0;
  uint16_t segment_ = 0;
  std::string ident_;
};

void Send(unsigned id) {
  if (cw_host.sendCommand) cw_host.sendCommand(id);
}

// Commands call this before they ask the host to change anything, so a line with trailing text has
// no effect there.
void RequireEnd(const Scanner& s) {
  if (!s.AtEnd()) Raise("extra characters at end of command");
}

// The whole text must be one decimal number with optional blanks around it: " 3 " gives 3, while
// "3x" or no digits raises the caller's message. The range test inside the loop stops 70000 at its
// fifth digit, before `v` can overflow.
uint16_t Decimal16(const std::string& text, const char* message) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t j = i;
  uint32_t v = 0;
  for (; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])); ++j) {
    v = v * 10 + uint32_t(text[j] - '0');
    if (v > 65535) Raise("number out of range");
  }
  if (j == i) Raise(message);
  for (; j < text.size(); ++j)
    if (!IsBlank(text[j])) Raise(message);
  return uint16_t(v);
}

dbg::TargetAddrRec Here() {
  return cw_host.executionPosition ? cw_host.executionPosition() : dbg::FlatAddr(0);
}

// A plain number as an address: in a flat program the whole value (a 32-bit address); otherwise
// an offset in the current thread's code segment, at most 0xFFFF.
dbg::TargetAddrRec PlainAddress(uint32_t value) {
  // The current position supplies the tag and the segment, and only the offset is replaced.
  dbg::TargetAddrRec here = Here();
  if (here.tag == dbg::AddrFlat) return dbg::FlatAddr(value);
  if (value > 0xFFFF) Raise("invalid address");
  here.offset = value;
  return here;
}

// The location after a command word; `limitAllowed`: BP's "," is left for the caller.
Location ParseLocation(Scanner& s) {
  Location l;
  const int t = s.Next();
  if (t == kDot) {
    const int n = s.Next();
    if (n == kEnd) {
      l.kind = kHere;
      l.address = Here();
      return l;
    }
    if (n != kNumber || s.segmented()) Raise("line number expected");
    if (s.value() > 65535) Raise("number out of range");
    l.kind = kLine;
    l.line = uint16_t(s.value());
    return l;
  }
  if (t == kNumber) {
    if (s.segmented()) {
      l.kind = kSegmented;
      l.address = dbg::MakeAddr(dbg::AddrSegmented, s.segment(), s.value());
    } else {
      l.kind = kOffset;
      l.address = PlainAddress(s.value());
    }
    return l;
  }
  l.kind = kExpression;
  // The text starts at the token already read, so nothing of the expression is lost. An empty text
  // means no argument was given, which callers detect with Blank.
  l.expression = t == kEnd ? std::string() : s.RestFromToken();
  return l;
}

bool Blank(const std::string& text) {
  for (char c : text)
    if (!IsBlank(c)) return false;
  return true;
}

// A result of 1 from the host means the text cannot be evaluated, and any other nonzero result
// means a bad address. Without a callback the result is 1.
dbg::TargetAddrRec Evaluate(const std::string& text, uint16_t defaultSegment) {
  dbg::TargetAddrRec a;
  const int r = cw_host.evalAddress ? cw_host.evalAddress(text, defaultSegment, &a) : 1;
  if (r == 1) Raise("cannot evaluate address expression");
  if (r != 0) Raise("invalid address");
  return a;
}

// The address of a location that is not an expression.
dbg::TargetAddrRec AddressOf(const Location& l) {
  // Only a line number needs the host here; ParseLocation has already filled in the address of the
  // other kinds. Expressions must go through Evaluate instead.
  if (l.kind == kLine) {
    dbg::TargetAddrRec a;
    if (!cw_host.lineAddress || !cw_host.lineAddress(l.line, &a)) Raise("no statement in specified line");
    return a;
  }
  return l.address;
}

void BreakpointsChanged() {
  if (cw_host.breakpointsChanged) cw_host.breakpointsChanged();
  if (cw_host.rebuildViews) cw_host.rebuildViews(14);
}

void SetBreakpoint(Scanner& s) {
  Location l = ParseLocation(s);
  uint16_t limit = 1;
  if (l.kind == kExpression) {
    std::string text = l.expression;
    // The first comma ends the expression, so "main,5" is evaluated as "main". An expression
    // therefore cannot contain a comma itself.
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
      limit = Decimal16(text.substr(comma + 1), "limit value expected");
      text.resize(comma);
    }
    if (Blank(text)) Raise("expression expected");
    const dbg::TargetAddrRec a = Evaluate(text, Here().segment);
    if (!cw_host.setBreakpointAt || !cw_host.setBreakpointAt(a)) Raise("bad parameter");
    BreakpointsChanged();
    return;
  }
  // A number stops at the comma, so for "BP .25, 3" the rest is ", 3" and the line breakpoint gets
  // a limit of 3. Without a comma the limit stays 1.
  std::string rest = s.Rest();
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size()) {
    if (rest[i] != ',') Raise("extra characters at end of command");
    limit = Decimal16(rest.substr(i + 1), "limit value expected");
  }
  const dbg::TargetAddrRec a = AddressOf(l);
  const bool ok = l.kind == kLine ? cw_host.addLineBreakpoint && cw_host.addLineBreakpoint(l.line, a, limit)
                                  : cw_host.setBreakpointAt && cw_host.setBreakpointAt(a);
  if (!ok) Raise("bad parameter");
  BreakpointsChanged();
}

void ShowMemory(Scanner& s, unsigned format) {
  const int t = s.Next();
  dbg::TargetAddrRec current = cw_host.memoryAddress ? cw_host.memoryAddress() : dbg::FlatAddr(0);
  if (t == kNumber) {
    dbg::TargetAddrRec a = current;
    if (s.segmented()) {
      a = dbg::MakeAddr(dbg::AddrSegmented, s.segment(), s.value());
    } else if (current.tag == dbg::AddrFlat || Here().tag == dbg::AddrFlat) {
      a = dbg::FlatAddr(s.value());  // a 32-bit number in a flat program is a flat address
    } else {
      // Outside a flat program a plain number moves only the offset and keeps the segment the
      // memory view already shows.
      a.offset = s.value();
    }
    RequireEnd(s);
    if (cw_host.setMemoryAddress) cw_host.setMemoryAddress(a);
  } else if (t != kEnd) {
    const std::string text = s.RestFromToken();
    if (!Blank(text)) {
      const dbg::TargetAddrRec a = Evaluate(text, current.segment);
      if (cw_host.setMemoryAddress) cw_host.setMemoryAddress(a);
    }
  }
  // With no argument the address stays and only the format changes. A bad address has raised an
  // error by now, so neither command is sent for it.
  Send(212);
  Send(format);
  if (cw_host.rebuildViews) cw_host.rebuildViews(7);
}

// The result steers what follows: after kDone Execute flushes the views, while the other results
// are handed back without a flush.
Result RunCommand(int command, Scanner& s) {
  switch (command) {
    case kBP:
      SetBreakpoint(s);
      return kDone;
    case kBC: {
      const int t = s.Next();
      if (t == kStar) {
        RequireEnd(s);
        if (cw_host.clearBreakpoints) cw_host.clearBreakpoints();
        BreakpointsChanged();
        return kDone;
      }
      // Both paths raise, so control cannot run on into BD and BE below.
      if (t == kNumber) Raise("extra characters at end of command");
      Raise("value expected");
    }
    case kBD:
    case kBE: {
      const int t = s.Next();
      if (t != kNumber || s.segmented() || s.value() > 65535) Raise("value expected");
      RequireEnd(s);
      // BD and BE differ only in the flag passed here: true for BE, false for BD. If the host
      // refuses the number, the views are not rebuilt.
      if (!cw_host.enableBreakpoint || !cw_host.enableBreakpoint(uint16_t(s.value()), command == kBE)) Raise("bad parameter");
      BreakpointsChanged();
      return kDone;
    }
    case kBL:
      RequireEnd(s);
      Send(206);
      return kDone;
    case kSA:
      RequireEnd(s);
      Send(205);
      cw_assembly = true;
      return kDone;
    case kSS:
      RequireEnd(s);
      Send(216);
      cw_assembly = false;
      return kDone;
    case kK:
      RequireEnd(s);
      Send(207);
      return kDone;
    case kL:
      RequireEnd(s);
      Send(101);
      return kRunning;
    case kM:
      RequireEnd(s);
      Send(212);
      return kDone;
    case kP:
      RequireEnd(s);
      // P and T each have two commands, chosen by the mode that SA, U, SS or V last set.
      Send(cw_assembly ? 302 : 308);
      return kRunning;
    case kT:
      RequireEnd(s);
      Send(cw_assembly ? 303 : 312);
      return kRunning;
    case kQ:
      RequireEnd(s);
      return kQuit;
    case kR:
      RequireEnd(s);
      Send(215);
      return kDone;
    case kU: {
      // The mode changes before the location is read, so it remains assembly even if the location
      // raises an error.
      cw_assembly = true;
      const Location l = ParseLocation(s);
      if (l.kind == kExpression) {
        if (Blank(l.expression)) {
          Send(205);
          return kDone;
        }
        const dbg::TargetAddrRec a = Evaluate(l.expression, Here().segment);
        if (cw_host.setAssemblyAddress) cw_host.setAssemblyAddress(a);
      } else {
        RequireEnd(s);
        const dbg::TargetAddrRec a = AddressOf(l);
        if (cw_host.setAssemblyAddress) cw_host.setAssemblyAddress(a);
      }
      Send(205);
      if (cw_host.rebuildViews) cw_host.rebuildViews(8);
      return kDone;
    }
    case kV: {
      cw_assembly = false;
      const Location l = ParseLocation(s);
      // A line number goes to the host as it is, without AddressOf. Other locations become an
      // address first, and the host must find source for it.
      if (l.kind == kLine) {
        RequireEnd(s);
        if (cw_host.showSourceLine) cw_host.showSourceLine(l.line);
        Send(216);
        return kDone;
      }
      dbg::TargetAddrRec a;
      if (l.kind == kExpression) {
        if (Blank(l.expression)) {
          Send(216);
          return kDone;
        }
        a = Evaluate(l.expression, Here().segment);
      } else {
        RequireEnd(s);
        a = l.address;
      }
      if (!cw_host.showSourceAt || !cw_host.showSourceAt(a)) Raise("no source information");
      Send(216);
      return kDone;
    }
    case kDotCommand:
      Send(13004);
      return kDone;
    case kWhat:
    case kHELP:
      return kHelp;
    case kCLS:
      return kClear;
    case kG: {
      const Location l = ParseLocation(s);
      dbg::TargetAddrRec a;
      // A bare G sends 304, while one with a location hands its address to `runTo`. Both report
      // kRunning.
      if (l.kind == kExpression) {
        if (Blank(l.expression)) {
          Send(304);
          return kRunning;
        }
        a = Evaluate(l.expression, Here().segment);
      } else {
        RequireEnd(s);
        a = AddressOf(l);
      }
      if (cw_host.runTo) cw_host.runTo(a);
      return kRunning;
    }
    default:
      // The display words have no case of their own; this search pairs each with its format
      // command and leaves the rest to ShowMemory.
      for (const Format& f : kFormats)
        if (f.token == command) {
          ShowMemory(s, f.command);
          return kDone;
        }
      Raise("unrecognized command");
  }
}

}  // namespace

void SetHost(Host host) { cw_host = std::move(host); }

// Resets only the step mode; the callbacks given to SetHost stay in place.
void Init() { cw_assembly = false; }
bool AssemblyStepMode() { return cw_assembly; }

// Any old output is cleared first, so it stays empty unless the command fails. Only Raised is
// caught; another exception passes to the caller.
Result Execute(const std::string& text, std::string* output) {
  if (output) output->clear();
  try {
    Scanner s(text);
    const int command = s.Next();
    if (command < kBP || command > kG) Raise("unrecognized command");
    // A missing callback counts as no program. HELP and CLS are let through because they need
    // nothing from one.
    const bool loaded = cw_host.programLoaded && cw_host.programLoaded();
    if (!loaded && command != kHELP && command != kCLS) Raise("no application loaded");
    const Result r = RunCommand(command, s);
    if (r == kDone && cw_host.flushViews) cw_host.flushViews();
    return r;
  } catch (const Raised& e) {
    if (output) {
      *output = "Error: " + e.message;
      // The limit of 255 characters includes the "Error: " prefix.
      if (output->size() > 255) output->resize(255);
    }
    return kError;
  }
}

}  // namespace CmdWin
