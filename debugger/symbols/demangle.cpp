// The C++ name demangler (sym/demangle.h): one cursor over the name, name and argument-type slots
// for back-references, and the rules of the decoration grammar.
#include "sym/demangle.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace Demangle {
namespace {

// Turns a Microsoft-style decorated C++ name into readable parts and a kind number. Undecorate
// copies the name, runs DmState::decorated over it and falls back to the raw name with kind 0 when
// a rule fails. Each rule reads from the shared cursor and answers false on text it cannot read,
// possibly after moving the cursor, so callers that try an alternative must save and restore it.
// The order of reading matters, since names and argument types fill slots that later digits refer
// to. These marks stand in for names not known until the scope or type has been read.
constexpr char kCtorMark = '\x01', kDtorMark = '\x02', kConvMark = '\x03';
// Slot texts may be longer than results: a slot keeps up to 511 characters, while most composed
// texts are cut at 256.
constexpr size_t kSlotCap = 511, kTextCap = 256;

struct DmState {
  const char* p;
  const char* end;
  std::vector<std::string> names, args;
  std::string returnType;  // of the last function type read (a conversion operator's target)

  // Past the end both peek and take give a zero character, and take does not move, so truncated
  // names fail in the rules instead of being read beyond the buffer.
  char peek(size_t k = 0) const { return p + k < end ? p[k] : '\0'; }
  char take() { return p < end ? *p++ : '\0'; }
  static std::string cut(std::string s, size_t cap = kTextCap) {
    if (s.size() > cap) s.resize(cap);
    return s;
  }

  bool decorated(Parts& out, int* kind);
  bool special(Parts& out, int* kind, bool* handled);
  bool signedNumber(long long& out);
  bool nameOrOperator(std::string& out);
  bool operatorName(std::string& out);
  // The scope pieces outermost first ('Inner@Outer@@' is 'Outer::Inner::'); `innermost` is the
  // piece read first, the class a constructor or destructor is named after.
  bool scopeList(std::string& out, std::string* innermost = nullptr);
  bool simpleName(std::string& out);
  bool templateName(std::string& out);
  bool symbolType(std::string& decl, std::string& args, int* kind);
  bool type(std::string& out);
  bool typeWithRef(std::string& out);
  bool modifiers(std::string& out);
  bool number(std::string& out);
  bool basedOn(std::string& out);
  bool functionType(std::string& conv, std::string& args);
  bool dataType(std::string& out);
  bool vcallText(std::string& out);
  bool pointerText(std::string& out);
  bool className(std::string& out);
  bool argumentList(std::string& out);
};

bool DmSimpleChar(char c) { return isalnum(uint8_t(c)) || c == '_' || c == '$' || c == '?'; }

bool DmState::decorated(Parts& out, int* kind) {
  if (take() != '?') return false;
  names.clear();
  args.clear();
  bool handled = false;
  if (!special(out, kind, &handled)) return false;
  if (handled) return true;
  std::string full;
  if (!nameOrOperator(full)) return false;
  std::string member = full;
  std::string scope, ownClass;
  // A second '@' right after the name means global scope; otherwise the scope list reads its own
  // closing '@'.
  if (peek() == '@') {
    take();
  } else {
    if (!scopeList(scope, &ownClass)) return false;
    full = scope + full;
  }
  std::string decl, a;
  if (!symbolType(decl, a, kind)) return false;
  if (!full.empty() && (full.back() == kCtorMark || full.back() == kDtorMark)) {
    // The constructor or destructor takes the name of its own class, the innermost scope piece
    // (a template's with its arguments, whatever scopes they name).
    member = (full.back() == kCtorMark ? "" : "~") + ownClass;
    full.pop_back();
    full += member;
  }
  if (!full.empty() && full.back() == kConvMark) {
    // A conversion operator is named after the type it converts to, its function's return type.
    full.pop_back();
    member = "operator " + returnType;
    full += member;
  }
  out.fullName = full + a;
  out.memberName = member;
  out.scope = scope;
  out.argList = a;
  out.declText = decl;
  return true;
}

// Numbers of the RTTI descriptors: a digit stands for 1 to 10, letters A to P for hexadecimal
// digits ending in '@', a leading '?' for a negative one.
bool DmState::signedNumber(long long& out) {
  bool negative = peek() == '?';
  if (negative) take();
  char c = peek();
  long long v = 0;
  if (c >= '0' && c <= '9') {
    take();
    v = c - '0' + 1;
  } else {
    int digits = 0;
    while (peek() >= 'A' && peek() <= 'P') {
      if (++digits > 8) return false;
      v = v * 16 + (take() - 'A');
    }
    if (take() != '@') return false;
  }
  out = negative ? -v : v;
  return true;
}

// The compiler's own objects: string literals, dynamic initialisers and destructors of globals,
// and the run-time type descriptors. `handled` tells whether the name was one of them.
bool DmState::special(Parts& out, int* kind, bool* handled) {
  auto at = [&](const char* text) { return size_t(end - p) >= strlen(text) && strncmp(p, text, strlen(text)) == 0; };
  // The full name takes in out.argList, so a caller with arguments has to set that first.
  auto done = [&](const std::string& member, const std::string& scope, const std::string& before, int k) {
    out.memberName = cut(member);
    out.scope = cut(scope);
    out.fullName = cut(before + scope + member + out.argList);
    *kind = k;
    *handled = true;
    return true;
  };
  if (at("?_C@")) {
    // The rest of a string literal's name is dropped unread.
    p = end;
    return done("`string'", "", "", 9);
  }
  if (at("?__E") || at("?__F")) {
    const bool destructor = p[3] == 'F';
    p += 4;
    std::string name, scope;
    if (peek() == '?') {  // a static member: '?x@A@@...'
      take();
    }
    if (!simpleName(name)) return false;
    if (peek() == '@') take();
    else if (!scopeList(scope)) return false;
    std::string decl, a;
    int k = 0;
    if (!symbolType(decl, a, &k)) return false;
    out.argList = a;
    out.declText = decl;
    return done(std::string(destructor ? "`dynamic atexit destructor for '" : "`dynamic initializer for '") + scope +
                    name + "''",
                "", "", k);
  }
  if (at("?_R0?")) {
    p += 5;
    char cv = take();
    if (cv < 'A' || cv > 'D') return false;
    std::string t;
    if (!type(t) || take() != '@' || take() != '8') return false;
    out.declText = t;
    return done("`RTTI Type Descriptor'", "", t + " ", 14);
  }
  if (at("?_R1")) {
    p += 4;
    long long n[4];
    for (long long& v : n)
      if (!signedNumber(v)) return false;
    std::string scope;
    if (!scopeList(scope) || take() != '8') return false;
    return done("`RTTI Base Class Descriptor at (" + std::to_string(n[0]) + ", " + std::to_string(n[1]) + ", " +
                    std::to_string(n[2]) + ", " + std::to_string(n[3]) + ")'",
                scope, "", 14);
  }
  if (at("?_R2") || at("?_R3") || at("?_R4")) {
    const char which = p[3];
    p += 4;
    std::string scope;
    if (!scopeList(scope)) return false;
    std::string decl, a;
    int k = 0;
    if (!symbolType(decl, a, &k)) return false;
    out.declText = decl;
    return done(which == '2' ? "`RTTI Base Class Array'" : which == '3' ? "`RTTI Class Hierarchy Descriptor'"
                                                                          : "`RTTI Complete Object Locator'",
                scope, "", k);
  }
  return true;
}

bool DmState::nameOrOperator(std::string& out) {
  // A function template's own name: the template name with its arguments.
  if (peek() == '?' && peek(1) == '$') {
    p += 2;
    return templateName(out);
  }
  if (peek() == '?') {
    take();
    return operatorName(out);
  }
  return simpleName(out);
}

// Constructors, destructors and conversions give a one-character mark that decorated replaces
// later. The null entries for '0', '1' and 'B' are not reached, since those codes return before
// the tables are used.
bool DmState::operatorName(std::string& out) {
  static const char* const kDigit[] = {nullptr, nullptr, "operator new", "operator delete", "operator=",
                                       "operator>>", "operator<<", "operator!", "operator==", "operator!="};
  static const char* const kUpper[] = {"operator[]", nullptr,      "operator->", "operator*",  "operator++",
                                       "operator--", "operator-",  "operator+",  "operator&",  "operator->*",
                                       "operator/",  "operator%",  "operator<",  "operator<=", "operator>",
                                       "operator>=", "operator,",  "operator()", "operator~",  "operator^",
                                       "operator|",  "operator&&", "operator||", "operator*=", "operator+=",
                                       "operator-="};
  static const char* const kUnder[] = {"operator/=", "operator%=", "operator>>=", "operator<<=", "operator&=",
                                       "operator|=", "operator^=", "vftable",     "vbtable",     "vcall_thunk"};
  static const char* const kUnderLetter[] = {"metaclass",          "lcl_stat_guard_var", "",
                                             "ultim_vbase_dtor",   "vector_delete_dtor", "def_ctor_closure",
                                             "scalar_delete_dtor", "vector_ctor_itertr", "vector_dtor_itertr",
                                             "vector_vbctor_iter"};
  char c = take();
  if (c == '0') {
    out = std::string(1, kCtorMark);
    return true;
  }
  if (c == '1') {
    out = std::string(1, kDtorMark);
    return true;
  }
  if (c >= '2' && c <= '9') {
    out = kDigit[c - '0'];
    return true;
  }
  if (c == 'B') {
    out = std::string(1, kConvMark);
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    out = kUpper[c - 'A'];
    return true;
  }
  if (c == '_') {
    char d = take();
    if (d >= '0' && d <= '9') {
      out = kUnder[d - '0'];
      return true;
    }
    if (d >= 'A' && d <= 'J') {
      out = kUnderLetter[d - 'A'];
      return true;
    }
    if (d == 'U' || d == 'V') {
      out = d == 'U' ? "operator new[]" : "operator delete[]";
      return true;
    }
  }
  out = "?UnknownOp?";
  // The text set above does not reach the result: false makes Undecorate fall back to the raw
  // name.
  return false;
}

bool DmState::scopeList(std::string& out, std::string* innermost) {
  std::string text;
  bool first = true;
  for (;;) {
    char c = peek();
    if (c == '@') {
      take();
      out = cut(text);
      return true;
    }
    if (c == '\0') return false;
    std::string piece;
    if (c == '?' && peek(1) == '$') {
      p += 2;
      if (!templateName(piece)) return false;
    } else if (c == '?' && peek(1) == '?') {
      // The function a local static belongs to.
      take();
      Parts inner;
      int k = 0;
      // The enclosing function is a complete decorated name with slots of its own, so it gets a
      // fresh state; the outer cursor then moves to where that one stopped, and the outer slots
      // start empty again.
      DmState sub{p, end, {}, {}, {}};
      if (!sub.decorated(inner, &k)) return false;
      p = sub.p;
      names.clear();
      args.clear();
      piece = "`" + inner.fullName + "'";
    } else if (c == '?' && peek(1) == 'A' && peek(2) == '0' && peek(3) == 'x') {
      const char* close = static_cast<const char*>(memchr(p, '@', size_t(end - p)));
      if (!close) return false;
      p = close + 1;
      piece = "`anonymous namespace'";
    } else if (c == '?') {
      // A numbered block scope of a function.
      take();
      // Digits count from 1, so '?1' gives the piece '`2''.
      if (!number(piece)) return false;
      piece = "`" + piece + "'";
    } else {
      if (!simpleName(piece)) return false;
    }
    if (first && innermost) *innermost = piece;
    first = false;
    text = piece + "::" + text;
  }
}

// Reads a name up to its '@', or one digit that refers to a name read earlier. After 'f@Foo@' the
// digit 1 stands for 'Foo'; a digit for a slot not yet filled fails. No '@' follows a digit.
bool DmState::simpleName(std::string& out) {
  char c = peek();
  if (c >= '0' && c <= '9') {
    take();
    size_t i = size_t(c - '0');
    if (i >= names.size()) return false;
    out = names[i];
    return true;
  }
  std::string n;
  while (peek() != '@') {
    char d = peek();
    if (!DmSimpleChar(d)) return false;
    n += take();
  }
  take();
  if (n.empty()) return false;
  // Just the first ten names get a slot, since a reference is a single digit.
  if (names.size() < 10) names.push_back(cut(n, kSlotCap));
  out = cut(n);
  return true;
}

// Reads arguments until one cannot be read, puts the cursor back before it and takes the closing
// '@' if it is there. 'Vec@H@' gives 'Vec<int>'. The arguments read here take no slot themselves,
// though function types inside them may fill some.
bool DmState::templateName(std::string& out) {
  std::string n;
  if (!simpleName(n)) return false;
  std::vector<std::string> items;
  for (;;) {
    const char* save = p;
    std::string item;
    char c = peek();
    if (c >= '0' && c <= '9') {
      take();
      size_t i = size_t(c - '0');
      if (i >= args.size()) {
        p = save;
        break;
      }
      item = args[i];
    } else if (c == '$' && peek(1) == '0') {
      // an integer constant, "?" before it when it is negative
      p += 2;
      // '$0?0' gives -1 and '$0BA@' gives 0x10.
      const bool negative = peek() == '?';
      if (negative) take();
      if (!number(item)) {
        p = save;
        break;
      }
      if (negative) item = "-" + item;
    } else if (c == '$' && peek(1) == '$' && (peek(2) == 'V' || peek(2) == 'Z')) {
      // the mark of an empty argument pack, or of a pack's end: no argument of its own
      p += 3;
      continue;
    } else if (!typeWithRef(item)) {
      p = save;
      break;
    }
    items.push_back(item);
  }
  if (peek() == '@') take();
  std::string text = n + "<";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  out = cut(text + ">");
  return true;
}

// Gives the number as text: a digit as decimal 1 to 10, letters as hexadecimal, so '0' is '1' and
// 'BA@' is '0x10'. Unlike in signedNumber, a bare '@' is refused.
bool DmState::number(std::string& out) {
  char c = peek();
  if (c >= '0' && c <= '9') {
    take();
    out = std::to_string(c == '9' ? 10 : c - '0' + 1);
    return true;
  }
  std::string hex;
  uint32_t value = 0;
  while (peek() >= 'A' && peek() <= 'P') {
    // Checked before another digit is added, so the largest value accepted is 0x1000F and the
    // arithmetic cannot overflow.
    if (value > 0x1000) {
      out.clear();
      return false;
    }
    int d = take() - 'A';
    value = value * 16 + uint32_t(d);
    hex += "0123456789ABCDEF"[d];
  }
  if (hex.empty() || peek() != '@') {
    out.clear();
    return false;
  }
  take();
  out = "0x" + hex;
  return true;
}

bool DmState::basedOn(std::string& out) {
  static const char* const kBased[] = {"void ",    "self ",    "near* ",    "far* ", "huge* ",
                                       "based* ",  "segment ", "segment ",  "segment& ", " "};
  char c = take();
  if (c < '0' || c > '9') return false;
  std::string t = std::string("based on ") + kBased[c - '0'];
  if (c == '5') {
    std::string more;
    // Code 5 is based on another based form, so the rule calls itself; each call consumes a
    // character, which bounds the depth by the length of the name.
    if (!basedOn(more)) return false;
    t += more;
  } else if (c == '7') {
    std::string n;
    if (!simpleName(n)) return false;
    t += n;
  }
  out = cut(t);
  return true;
}

// Rule 11: data form "A" to "P", member form "Q" to "Z" and "0" to "5".
bool DmState::modifiers(std::string& out) {
  char c = take();
  if (c >= 'A' && c <= 'P') {
    // The letters go in groups of four for near, far, huge and based, and the place within the
    // group adds const and volatile: 'B' is 1, giving 'const near ', and 'F' is 5, giving 'const
    // far '.
    int k = c - 'A';
    std::string m;
    if (k < 4)
      m = "near ";
    else if (k < 8)
      m = "far ";
    else if (k < 12)
      m = "huge ";
    else if (!basedOn(m))
      return false;
    int q = k % 4;  // 0 plain, 1 const, 2 volatile, 3 both
    if (q == 1 || q == 3) m = "const " + m;
    if (q == 2 || q == 3) m = "volatile " + m;
    out = cut(m);
    return true;
  }
  int k;
  if (c >= 'Q' && c <= 'Z')
    k = c - 'Q';
  else if (c >= '0' && c <= '5')
    k = 10 + (c - '0');
  else
    return false;
  std::string m, based;
  if (k < 4)
    m = "near ";
  else if (k < 8)
    m = "far ";
  else if (k < 12)
    m = "huge ";
  else if (!basedOn(based))
    return false;
  int q = k % 4;
  if (q == 1 || q == 3) m += "const ";
  if (q == 2 || q == 3) m += "volatile ";
  std::string scope;
  // The member form is followed by the class it belongs to, which comes before the other words:
  // 'RFoo@@' gives 'Foo::near const '.
  if (!scopeList(scope)) return false;
  out = cut(based + scope + m);
  return true;
}

// Reads one type code. References, and void on its own, are not accepted here; typeWithRef and the
// pointer and function rules deal with those.
bool DmState::type(std::string& out) {
  static const char* const kBasic[] = {"signed char", "char",          "unsigned char", "short",     "unsigned short",
                                       "int",         "unsigned int",  "long",          "unsigned long", "__segment",
                                       "float",       "double",        "long double"};
  char c = peek();
  if (c >= 'C' && c <= 'O') {
    take();
    out = kBasic[c - 'C'];
    return true;
  }
  if (c == '_') {
    // The extended basic types.
    static const char* const kExtended[] = {"__int8",  "unsigned __int8",  "__int16",  "unsigned __int16",
                                            "__int32", "unsigned __int32", "__int64",  "unsigned __int64",
                                            "__int128", "unsigned __int128", "bool"};
    char d = peek(1);
    const char* t = d >= 'D' && d <= 'N' ? kExtended[d - 'D'] : d == 'S' ? "char16_t" : d == 'U' ? "char32_t"
                                                               : d == 'W' ? "wchar_t" : nullptr;
    if (!t) return false;
    p += 2;
    out = t;
    return true;
  }
  if (c >= 'P' && c <= 'S') {
    take();
    std::string t;
    if (!pointerText(t)) return false;
    // These words qualify the pointer itself and stand in front of what pointerText gives for the
    // target: 'PBD' is 'const near * char', and 'QBD' puts one more 'const ' before it.
    if (c == 'Q' || c == 'S') t = "const " + t;
    if (c == 'R' || c == 'S') t = "volatile " + t;
    out = cut(t);
    return true;
  }
  if (c >= 'T' && c <= 'W') {
    take();
    static const char* const kTag[] = {"union ", "struct ", "class ", "enum "};
    std::string t = kTag[c - 'T'];
    // An enum carries a digit for its underlying type: 'W4Color@@' gives 'enum int Color'.
    if (c == 'W') {
      static const char* const kBase[] = {"char ", "unsigned char ", "short ", "unsigned short ",
                                          "int ",  "unsigned int ",  "long ",  "unsigned long "};
      char b = take();
      if (b < '0' || b > '7') return false;
      t += kBase[b - '0'];
    }
    std::string n;
    if (!className(n)) return false;
    out = cut(t + n);
    return true;
  }
  // The number of dimensions comes first, then each extent, then the element type: 'Y123H' has two
  // dimensions, 3 and 4, and gives '[3][4]int'.
  if (c == 'Y') {
    take();
    std::string dims, count;
    char d = peek();
    if (!number(count)) return false;
    int n = d == '9' ? 10 : (d >= '0' && d <= '8' ? d - '0' + 1 : atoi(count.c_str()));
    for (int i = 0; i < n; ++i) {
      std::string v;
      if (!number(v)) return false;
      dims += "[" + v + "]";
    }
    std::string elem;
    if (!type(elem)) return false;
    out = cut(dims + elem);
    return true;
  }
  return false;
}

// 'A' and 'B' mean a reference here but near modifiers inside modifiers(), so the place in the
// name decides: in 'AAH' the first letter is the reference and the second the modifier, giving '&
// near int'.
bool DmState::typeWithRef(std::string& out) {
  if (peek() == 'A' || peek() == 'B') {
    bool vol = take() == 'B';
    std::string t;
    if (!dataType(t)) return false;
    out = cut(std::string(vol ? "volatile & " : "& ") + t);
    return true;
  }
  return type(out);
}

bool DmState::dataType(std::string& out) {
  char c = peek();
  if ((c >= '6' && c <= '9') || c == '_') {
    std::string t;
    if (!pointerText(t)) return false;
    out = t;
    return true;
  }
  std::string m, t;
  if (!modifiers(m)) return false;
  // Void has to be handled here, since type() does not know 'X'.
  if (peek() == 'X') {
    take();
    t = "void ";
  } else if (!type(t)) {
    return false;
  }
  out = cut(m + t);
  return true;
}

bool DmState::pointerText(std::string& out) {
  char c = peek();
  // The digits 6 to 9 and the based forms '_A' to '_D' point to functions; anything else is a data
  // pointer, with modifiers and a target type.
  bool fn = (c >= '6' && c <= '9') || (c == '_' && peek(1) >= 'A' && peek(1) <= 'D');
  if (!fn) {
    std::string m, t;
    if (!modifiers(m)) return false;
    if (peek() == 'X') {
      take();
      t = "void ";
    } else if (!type(t)) {
      return false;
    }
    out = cut(m + "* " + t);
    return true;
  }
  std::string based, model, extra;
  if (c == '_') {
    take();
    c = take();
    if (!basedOn(based)) return false;
  } else {
    take();
  }
  model = (c == '6' || c == '8' || c == 'A' || c == 'C') ? "near " : "far ";
  // Pointers to member functions also carry the class and the modifiers of `this`, which are read
  // before the function type.
  if (c == '8' || c == '9' || c == 'C' || c == 'D') {
    std::string scope, thisMod;
    if (!scopeList(scope) || !modifiers(thisMod)) return false;
    extra = scope + " [" + thisMod + "this]";
  }
  std::string conv, a;
  // '6AHH@Z' ends up as 'near * cdecl int(int)'.
  if (!functionType(conv, a)) return false;
  out = cut(based + model + extra + "* " + conv + a);
  return true;
}

bool DmState::className(std::string& out) {
  std::string n;
  if (peek() == '?' && peek(1) == '$') {
    p += 2;
    if (!templateName(n)) return false;
  } else if (!simpleName(n)) {
    return false;
  }
  if (peek() == '@') {
    take();
  } else {
    std::string scope;
    if (!scopeList(scope)) return false;
    // The scope list already ends in '::', so the name is simply put behind it.
    n = scope + n;  // 'Point@geo@@' is geo::Point
  }
  out = cut(n);
  return true;
}

bool DmState::functionType(std::string& conv, std::string& argsText) {
  char c = take();
  if (c < 'A' || c > 'K') return false;
  static const char* const kConv[] = {"cdecl ",   "cdecl ",   "pascal ",  "pascal ",   "syscall ", "syscall ",
                                      "stdcall ", "stdcall ", "fastcall ", "fastcall ", "interrupt "};
  std::string t = kConv[c - 'A'];
  // The codes come in pairs, the second of each adding saved registers; 'K' has no partner.
  if (c == 'B' || c == 'D' || c == 'F' || c == 'H' || c == 'J') t += "saveregs ";
  std::string ret;
  // '@' means no return type, as with constructors and destructors.
  if (peek() == '@') {
    take();
  } else if (peek() == 'X') {
    take();
    ret = "void ";
  } else if (peek() == '?') {
    take();
    std::string m;
    // The modifiers of the return type are read to move the cursor past them but do not appear in
    // the text.
    if (!modifiers(m) || !type(ret)) return false;
  } else if (!typeWithRef(ret)) {
    return false;
  }
  std::string a, exc;
  if (!argumentList(a)) return false;
  // The exception list follows the arguments in the same form; it is consumed so that the cursor
  // ends behind it, and its text and result are dropped.
  argumentList(exc);
  conv = cut(t + ret);
  argsText = a;
  // Set after the arguments, because a function pointer among them runs this rule too and would
  // otherwise leave its own return type behind. decorated needs the outermost one to name a
  // conversion operator.
  returnType = ret;
  while (!returnType.empty() && returnType.back() == ' ') returnType.pop_back();
  return true;
}

bool DmState::vcallText(std::string& out) {
  char c = take();
  if (c < 'A' || c > 'L') return false;
  // The code packs three choices: the lowest bit is near or far for the call, the next for `this`,
  // and the group of four for the table pointer. 'A' gives '(near this, near call, near vfptr) '.
  int k = c - 'A';
  std::string t = "(";
  t += (k % 4 < 2) ? "near " : "far ";
  t += "this, ";
  t += (k % 2 == 0) ? "near " : "far ";
  t += "call, ";
  if (k < 4) {
    t += "near ";
  } else if (k < 8) {
    t += "far ";
  } else {
    std::string b;
    if (!basedOn(b)) return false;
    t += b;
  }
  out = cut(t + "vfptr) ");
  return true;
}

// Reads an argument list with its end mark. 'PADH0@' gives '(near * char,int,near * char)': 'PAD'
// fills slot 0, and the digit 0 repeats it.
bool DmState::argumentList(std::string& out) {
  if (peek() == 'Z') {
    take();
    out = "(...)";
    return true;
  }
  if (peek() == 'X') {
    take();
    out = "(void)";
    return true;
  }
  std::string items;
  for (;;) {
    char c = peek();
    if (c >= '0' && c <= '9') {
      take();
      size_t i = size_t(c - '0');
      if (i >= args.size()) break;
      items += args[i] + ",";
      continue;
    }
    const char* start = p;
    std::string t;
    if (!typeWithRef(t)) {
      p = start;
      break;
    }
    // A one-letter type takes no slot, so slot numbers count only longer codes; giving it one
    // would shift the later references.
    if (p - start > 1 && args.size() < 10) args.push_back(cut(t, kSlotCap));
    items += t + ",";
  }
  size_t L = items.size();
  if (L > 1 && items.back() == ',') items.pop_back(), --L;
  // Types such as 'void ' end in a space, which would otherwise stand before the closing
  // parenthesis.
  if (L > 2 && items[L - 1] == ' ') items.resize(L - 1);
  std::string text = "(" + items;
  char c = take();
  // 'Z' after some arguments means that more may follow: 'HZ' gives '(int,...)'.
  if (c == 'Z') {
    out = cut(text + ",...)");
    return true;
  }
  if (c == '@') {
    out = cut(text + ")");
    return true;
  }
  out = "()";
  return false;
}

bool DmState::symbolType(std::string& decl, std::string& argsOut, int* kind) {
  bool based = false;
  if (peek() == '_') {
    if (peek(1) == '$' || (peek(1) >= '0' && peek(1) <= '9')) {
      decl = "?UnknownType?";
      *kind = 0;
      return false;
    }
    take();
    based = true;
  }
  char c = take();
  int k = 0;
  // The test of c itself is needed because strchr also finds the terminating zero, so the end of
  // the name would match the first group.
  if (strchr("ABEFIJMNQRUV", c) && c)
    k = 1;
  else if (strchr("CDKLST", c) && c)
    k = 2;
  else if (strchr("GHOPWX", c) && c)
    k = 3;
  else if (c == 'Y' || c == 'Z')
    k = 5;
  else if (c >= '0' && c <= '2')
    k = 8;
  else if (c == '3')
    k = 9;
  else if (c == '4')
    k = 10;
  else if (c == '5')
    k = 11;
  else if (c == '6')
    k = 12;
  else if (c == '7')
    k = 13;
  else if (c == '8')
    k = 14;
  else if (c == '$') {
    // A '$' takes a second character for the rarer kinds; one not listed leaves k at 0 and fails
    // below.
    char d = take();
    if (d >= '0' && d <= '5')
      k = 4;
    else if (d == 'A')
      k = 6;
    else if (d == 'B')
      k = 7;
  }
  if (k == 0) {
    decl = "?UnknownType?";
    *kind = 0;
    return false;
  }
  std::string prefix;
  if (based && !basedOn(prefix)) return false;
  *kind = k;
  if (k <= 5) {
    std::string thunk;
    if (k == 4) {
      std::string n1;
      if (!number(n1)) return false;
      thunk = " (" + n1 + ",";
    }
    if (k == 3) thunk = " (";
    if (k == 3 || k == 4) {
      std::string n;
      if (!number(n)) return false;
      thunk += n + ") ";
    }
    std::string m;
    // Kinds 2 and 5 have no `this` and so no modifiers to read.
    if ((k == 1 || k == 3 || k == 4) && !modifiers(m)) return false;
    std::string conv, a;
    if (!functionType(conv, a)) return false;
    // Puts `this` in front of the other arguments; substr(1) drops their own opening parenthesis,
    // so '(void)' becomes '([near this,]void)'.
    if (!m.empty()) a = "([" + m + "this," + "]" + a.substr(1);
    decl = cut(prefix + thunk + conv);
    argsOut = a;
    return true;
  }
  if (k == 6 || k == 8 || k == 9 || k == 10) {
    std::string n;
    if (k == 6 && !number(n)) return false;
    if (k == 10) {
      // A local static: the block number of the older compilers, or only its type.
      const char* save = p;
      // In 'HA' for a plain int, number() takes both letters as digits before the missing '@'
      // stops it, so the cursor has to go back for the type to be read.
      if (!number(n)) p = save;
    }
    std::string t, m;
    const char* save = p;
    if (!type(t)) {
      p = save;
      if (!dataType(t)) return false;
    }
    // The modifiers follow the type in the name but come before it in the text: '2HA' gives 'near
    // int'.
    if (!modifiers(m)) return false;
    decl = cut(prefix + m + n + t);
    return true;
  }
  if (k == 7) {
    std::string n, v;
    if (!number(n) || !vcallText(v)) return false;
    decl = cut(prefix + v + n);
    return true;
  }
  if (k == 11) {
    std::string n;
    if (!number(n)) return false;
    decl = cut(prefix + n);
    return true;
  }
  std::string m, vpath;
  // Kind 14 may end right after its code, as the descriptors read by special() can, and then has
  // no modifiers.
  if (k == 14 && p == end) {
    decl = cut(prefix);
    return true;
  }
  if (!modifiers(m)) return false;
  if (k != 14) {
    if (peek() == '@') {
      take();
    } else {
      std::string scopes;
      // Names the base for which a table exists: '6BBase@@@' gives 'const near (vpath Base::)'.
      // The list takes its own closing '@', and the next line takes the one that ends the path.
      if (!scopeList(scopes)) return false;
      if (peek() == '@') take();
      vpath = "(vpath " + scopes + ")";
    }
  }
  decl = cut(prefix + m + vpath);
  return true;
}

void DmPut(std::string& dst, const std::string& src, size_t cap) { dst = src.size() > cap ? src.substr(0, cap) : src; }

}  // namespace

// Fills the parts, each cut to `capacity` characters, and returns the kind, or 0 when the name is
// plain or cannot be read. Reading stops at a zero character or after `length`, whichever comes
// first.
int Undecorate(size_t length, const char* name, Parts* out, size_t capacity) {
  std::string copy(name, strnlen(name, length));
  *out = Parts{};
  if (copy.empty() || copy[0] != '?') {
    if (!copy.empty() && (copy[0] == '$' || copy[0] == '.' || copy[0] == '@')) {
      DmPut(out->fullName, copy.substr(1), capacity);
      return 0;
    }
    size_t last = std::string::npos;
    for (size_t i = 0; i < copy.size(); ++i) {
      if (copy[i] == ':') {
        // Remembers the start of the text after the latest '::'. 'A::B::f' ends with 6, which
        // splits it into scope 'A::B::' and member 'f'.
        last = i + 2;
        ++i;
      }
    }
    DmPut(out->fullName, copy, capacity);
    // The size check covers a name ending in a single ':', where the remembered position lies past
    // the end.
    if (last != std::string::npos && last <= copy.size()) {
      DmPut(out->memberName, copy.substr(last), capacity);
      DmPut(out->scope, copy.substr(0, last), capacity);
      return 9;
    }
    return 0;
  }
  DmState st{copy.data(), copy.data() + copy.size(), {}, {}, {}};
  Parts parts;
  int kind = 0;
  // The parts are collected in a local record, so a name that fails halfway gives the raw text and
  // no partial fields.
  if (!st.decorated(parts, &kind) || kind == 0) {
    DmPut(out->fullName, copy, capacity);
    return 0;
  }
  DmPut(out->fullName, parts.fullName, capacity);
  DmPut(out->memberName, parts.memberName, capacity);
  DmPut(out->scope, parts.scope, capacity);
  DmPut(out->argList, parts.argList, capacity);
  DmPut(out->declText, parts.declText, capacity);
  return kind;
}

}  // namespace Demangle
