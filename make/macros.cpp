// Macro definitions, deferred references and the expansion of references in text.
#include "macros.h"

#include <algorithm>
#include <new>

#include "diagnostics.h"
#include "run_state.h"
#include "text_helpers.h"

namespace tinker {
namespace {

// Stores macro definitions in a list of entries and replaces the references in a text by their
// values. A new definition first has references to its own name replaced by the present value.
// Values can hold marker bytes for references put off until later: Resolve fills them in at
// lookup, and RestoreDeferred turns those left back into dollar references. Expand scans a text
// from left to right, asks Replacement for the value of a reference and scans ordinary values
// again in place, while a stack of open names reveals cycles. Limits on nesting and on text length
// turn runaway definitions into errors.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The result is a view into the caller's characters and must not outlive them. A text of blanks
// alone gives an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Replaces every occurrence inside [from, to); answers where that range ends afterwards.
size_t ReplaceAll(std::string& text, size_t from, size_t to, std::string_view oldText, std::string_view newText) {
  // An empty search text would be found at every position, and the loop would insert without end.
  if (oldText.empty()) return to;
  size_t position = text.find(oldText, from);
  // An occurrence that reaches past the end of the range is left alone.
  while (position != std::string::npos && position + oldText.size() <= to) {
    text.replace(position, oldText.size(), newText);
    // The range end moves with the text: with an end of 10, 3 characters replaced by 1 give 8.
    // Adding before subtracting keeps the unsigned value from passing below zero.
    to = to + newText.size() - oldText.size();
    // The search goes on behind the inserted text, so replacing "a" by "aa" comes to an end.
    position = text.find(oldText, position + newText.size());
  }
  return to;
}

// The two views must not point into the text, which is rewritten while they are still being read.
void ReplaceAll(std::string& text, std::string_view oldText, std::string_view newText) {
  ReplaceAll(text, 0, text.size(), oldText, newText);
}

// Deferred bytes left in a copied value become reference text again, to be expanded by the scan.
void RestoreDeferred(std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The named marker stands for "$(" alone, because the name and its ")" already follow it in the
  // value: marker, "X" and ")" become "$(X)".
  for (char c : text) {
    if (c == kDeferredChar)
      out += '$';
    else if (c == kDeferredNamed)
      out += "$(";
    else
      out += c;
  }
  text = std::move(out);
}

// The substitution of a redefinition over a value expanded for later: the text is substituted,
// and each reference still left in it (a macro not yet defined) gets the substitution added, so
// that it applies when that reference is expanded.
std::string SubstituteOutsideReferences(const std::string& text, const std::string& oldText,
                                        const std::string& newText) {
  std::string out, plain;
  // Plain text is gathered between references and substituted piece by piece, so an occurrence
  // cannot run across a reference.
  auto flush = [&] {
    ReplaceAll(plain, oldText, newText);
    out += plain;
    plain.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    // The pair is taken whole, or its second dollar would make a reference of the "(" in "$$(X)".
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') {
      plain += "$$";
      i += 2;
      continue;
    }
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
      size_t close = text.find(')', i + 2);
      if (close != std::string::npos) {
        flush();
        std::string reference = text.substr(i, close - i);
        // With ".c" and ".obj", "a.c $(Y)" becomes "a.obj $(Y:.c=.obj)". A reference that already
        // has a ":" stays as written, since it can carry one substitution.
        if (reference.find(':') == std::string::npos) reference += ":" + oldText + "=" + newText;
        out += reference + ")";
        i = close + 1;
        continue;
      }
    }
    plain += text[i++];
  }
  flush();
  return out;
}


bool NeedsQuotes(const std::string& name) { return name.find_first_of(" ()") != std::string::npos; }
// Quotes keep a name with a blank or a parenthesis together as one word when it is put in a list
// or a command.
std::string Quoted(const std::string& name) { return NeedsQuotes(name) ? "\"" + name + "\"" : name; }

// Separators stay in the parts, so joining the four in order gives the path back: "c:\src\a.c" is
// "c:", "\src\", "a" and ".c".
struct PathParts {
  std::string drive, directory, base, extension;
};

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.directory = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  // The directory is already cut off here, so a dot in it cannot be taken for an extension. The
  // last dot counts: "a.b.c" has the base "a.b". Without a dot the base is the whole rest.
  size_t dot = path.rfind('.');
  parts.base = std::string(path.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(path.substr(dot));
  return parts;
}

// For "c:\src\a.c", B gives "a", D gives "c:\src", F gives "a.c" and R gives "c:\src\a". Another
// letter gives the path unchanged.
std::string ApplyModifier(const std::string& path, char modifier) {
  PathParts parts = SplitPath(path);
  switch (modifier) {
    case 'B':
      return parts.base;
    case 'D': {
      // A path without a directory lies in the current one: "a.c" gives "." and "c:a.c" gives
      // "c:.".
      if (parts.directory.empty()) return parts.drive + ".";
      std::string directory = parts.directory;
      // The root keeps its backslash, or the drive's root would read as the current directory.
      if (directory.size() > 1) directory.pop_back();
      return parts.drive + directory;
    }
    case 'F':
      return parts.base + parts.extension;
    case 'R':
      return parts.drive + (parts.directory.empty() ? std::string(".\\") : parts.directory) + parts.base;
  }
  return path;
}

// The target name with its extension removed; a dot in a directory name is no extension.
std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t slash = name.find_last_of("\\/:");
  // A colon counts as a separator here too. "src\a.obj" becomes "src\a", while "v1.2\tool" has its
  // last dot before the slash and stays whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

// %|partsF: the letters pick drive, directory, base name and extension in the order written.
std::string FileParts(const std::string& name, std::string_view letters) {
  if (letters.empty()) return name;
  PathParts parts = SplitPath(name);
  std::string result;
  // For "src\a.c" the letters "pf" give "src\a". An unknown letter empties the whole result,
  // including the parts gathered before it.
  for (char letter : letters) {
    switch (letter) {
      case 'd': result += parts.drive; break;
      case 'p': result += parts.directory; break;
      case 'f': result += parts.base; break;
      case 'e': result += parts.extension; break;
      default: return std::string();
    }
  }
  return result;
}

// A separate flag is needed because the new text may be empty: "X:a=" is a substitution that
// deletes each "a".
struct Substitution {
  bool present = false;
  std::string oldText, newText;
};

// Splits ":old=new" off a reference's name; a ":" without "=" is a syntax error.
pf::Result<Substitution> SplitSubstitution(std::string_view& name, std::string_view referenceText) {
  Substitution substitution;
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return substitution;
  // The first "=" after the colon ends the old text, and later ones belong to the new text:
  // "X:a=b=c" replaces "a" by "b=c".
  size_t equals = name.find('=', colon + 1);
  if (equals == std::string_view::npos)
    return FatalError(MsgSubstitutionSyntax, kExitFatal, std::string(referenceText).c_str());
  substitution.present = true;
  substitution.oldText = std::string(name.substr(colon + 1, equals - colon - 1));
  substitution.newText = std::string(name.substr(equals + 1));
  // The name is shortened last, because the positions found above count from its full length.
  name = name.substr(0, colon);
  return substitution;
}

}  // namespace

// What one expansion knows of the command around it. The pointers are borrowed and have to stay
// valid until the expansion returns. A null target turns the special macros off, so that such
// names are looked up like ordinary ones.
struct MacroTable::ExpandContext {
  // When set, "$**" and "$?" are left in the text as written.
  bool iterating;
  const std::vector<MacroDependent>* dependents;
  const char* firstDependent;
  const char* target;
  // Set while a definition's own value is expanded for a substitution: "$$", special macros and
  // undefined macros stay as written, to be expanded when the new value is used.
  bool keepForLater = false;
};

// Names are compared exactly, including case. The entries are held through pointers, so a result
// stays valid while the list grows, until that macro is undefined.
MacroEntry* MacroTable::Lookup(std::string_view name) {
  for (auto& entry : entries_)
    if (entry->name == name) return entry.get();
  return nullptr;
}

// With X holding "a", the value "$(X);b" becomes "a;b"; if X has no definition yet it becomes
// ";b". References to other macros are left for later expansion.
pf::Result<std::string> MacroTable::ReplaceSelfReferences(std::string_view name, std::string_view value) {
  MacroEntry* existing = Lookup(name);
  // A copy, because the expansion below can resolve entries and so rewrite their stored values.
  const std::string current = existing ? existing->value : std::string();
  std::string text(value);
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    size_t length = 0;
    Substitution substitution;
    if (c == '$' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == '$') {  // "$$" is a literal dollar, never a reference
        i += 2;
        continue;
      }
      if (next == '(') {
        size_t close = text.find(')', i + 2);
        if (close == std::string::npos) break;
        std::string_view inner = std::string_view(text).substr(i + 2, close - i - 2);
        size_t colon = inner.find(':');
        std::string_view refName = inner.substr(0, colon);
        // Another macro's reference is left alone, and so is one with ":" but no "=", whose syntax
        // error is reported when it is expanded. Only the "$" is passed, so the scan goes on
        // inside the parentheses.
        if (refName != name || (colon != std::string_view::npos && inner.find('=', colon) == std::string_view::npos)) {
          ++i;
          continue;
        }
        if (colon != std::string_view::npos) {
          size_t equals = inner.find('=', colon);
          substitution.present = true;
          substitution.oldText = std::string(inner.substr(colon + 1, equals - colon - 1));
          substitution.newText = std::string(inner.substr(equals + 1));
        }
        length = close - i + 1;
      } else if (name.size() == 1 && next == name[0]) {
        // "$X" refers to this macro only if its name is that single character.
        length = 2;
      } else {
        ++i;
        continue;
      }
    } else if (c == kDeferredNamed) {
      size_t close = text.find(')', i + 1);
      if (close == std::string::npos) break;
      // The whole text up to ")" has to equal the name, so a deferred reference with a
      // substitution does not match and is passed over.
      if (std::string_view(text).substr(i + 1, close - i - 1) != name) {
        i = close + 1;
        continue;
      }
      length = close - i + 1;
    } else if (c == kDeferredChar && i + 1 < text.size()) {
      if (!(name.size() == 1 && text[i + 1] == name[0])) {
        i += 2;
        continue;
      }
      length = 2;
    } else {
      ++i;
      continue;
    }
    if (substitution.present) {
      // The substitution works on the text the current value stands for: its references are
      // expanded now (with the macros defined so far), so that a chain of redefinitions with
      // substitutions, or a value made of other macros, is substituted in its expanded text.
      std::string inserted = current;
      RestoreDeferred(inserted);
      ExpandContext context{false, nullptr, nullptr, nullptr, true};
      // The macro's own name is open from the start, so a value that leads back to it through
      // other macros is reported as a cycle.
      std::vector<StackEntry> stack{{std::string(name), std::string::npos}};
      PF_TRY(Expand(context, inserted, stack));
      // With SRC as "a.c" and OBJ as "$(SRC)", defining OBJ as "$(OBJ:.c=.obj)" first expands the
      // old value to "a.c" and then stores "a.obj".
      inserted = SubstituteOutsideReferences(inserted, substitution.oldText, substitution.newText);
      text.replace(i, length, inserted);
      i += inserted.size();
      continue;
    }
    text.replace(i, length, current);
    // The scan goes on behind the inserted value, so a reference to the same name inside it is not
    // replaced again, which could go on forever.
    i += current.size();
  }
  return text;
}

// Gives the entry that was written, or null, without an error, when a definition of higher
// precedence stays in force. Callers have to tell null from failure.
pf::Result<MacroEntry*> MacroTable::DefineMacro(uint16_t flags, uint16_t precedence, std::string_view value,
                                                std::string_view name) {
  try {
    pf::Result<std::string> replaced = ReplaceSelfReferences(name, value);
    // The value is worked out first, so an error in it returns before an entry is added or
    // redefined.
    if (!replaced) return std::move(replaced).error();
    std::string newValue = std::move(replaced).value();
    // Resolve returns at once for an entry without this flag, so a value with these bytes has to
    // carry it to be filled in.
    if (newValue.find_first_of("\xFE\xFF") != std::string::npos) flags |= kMacroDeferred;
    MacroEntry* entry = Lookup(name);
    if (entry) {
      // Equal precedence replaces the old definition; only a strictly higher one holds against the
      // new.
      if (entry->precedence > precedence) return static_cast<MacroEntry*>(nullptr);
    } else {
      entries_.push_back(std::make_unique<MacroEntry>());
      entry = entries_.back().get();
      entry->name = std::string(name);
    }
    entry->value = std::move(newValue);
    entry->precedence = precedence;
    // The old flags are replaced, not merged. A macro from the environment that is defined again
    // without that flag is listed by PrintMacros from then on.
    entry->flags = flags;
    return entry;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

pf::Status MacroTable::DefineMacroText(uint16_t flags, uint16_t precedence, std::string_view text) {
  if (text.empty()) return pf::Ok();
  // The first "=" ends the name, so "A=b=c" defines A as "b=c".
  size_t equals = text.find('=');
  // FIXME: a text without "=" is no definition and is ignored.
  if (equals == std::string_view::npos) return pf::Ok();
  // A definition that yields to a higher precedence counts as success here too, since the null
  // entry is not passed on.
  PF_TRY(DefineMacro(flags, precedence, Trim(text.substr(equals + 1)), Trim(text.substr(0, equals))));
  return pf::Ok();
}

// Precedence is not asked, and an unknown name changes nothing. Entry pointers handed out earlier
// for this name become invalid.
void MacroTable::UndefineMacro(std::string_view name) {
  std::erase_if(entries_, [&](const std::unique_ptr<MacroEntry>& entry) { return entry->name == name; });
}

// Replaces the deferred references in an entry by the values they name, resolving those entries
// first, and stores the result in the entry. The resolving list holds the entries in progress on
// this path, which is what stops the recursion on a cycle.
pf::Status MacroTable::Resolve(MacroEntry& entry, bool keepUndefined, std::vector<const MacroEntry*>& resolving) {
  if (!(entry.flags & kMacroDeferred)) return pf::Ok();
  // A cycle among deferred references is left for the expansion, which reports it.
  if (std::find(resolving.begin(), resolving.end(), &entry) != resolving.end()) return pf::Ok();
  resolving.push_back(&entry);
  // This refers to the stored value itself, so the entry must not be assigned before the scan is
  // over. The recursion cannot rewrite it, since the entry is in the resolving list.
  const std::string& value = entry.value;
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    char c = value[i];
    std::string_view refName, refText;
    if (c == kDeferredChar && i + 1 < value.size()) {
      refText = std::string_view(value).substr(i, 2);
      refName = refText.substr(1);
      i += 2;
    } else if (c == kDeferredNamed) {
      size_t close = value.find(')', i + 1);
      if (close == std::string::npos) {
        // A marker without a closing ")" is no reference, and the rest is copied as it stands.
        out.append(value, i, std::string::npos);
        break;
      }
      refText = std::string_view(value).substr(i, close - i + 1);
      refName = refText.substr(1, refText.size() - 2);
      i = close + 1;
    } else {
      out += c;
      ++i;
      continue;
    }
    // A reference to the macro itself adds nothing, whatever keepUndefined says.
    if (refName == entry.name) continue;
    std::string_view lookupName = refName.substr(0, refName.find(':'));
    MacroEntry* referenced = Lookup(lookupName);
    if (referenced && std::find(resolving.begin(), resolving.end(), referenced) != resolving.end())
      referenced = nullptr;
    if (referenced) {
      PF_TRY(Resolve(*referenced, keepUndefined, resolving));
      // The substitution works on a copy, so the other macro keeps its own value.
      std::string copy = referenced->value;
      size_t colon = refName.find(':');
      if (colon != std::string_view::npos) {
        size_t equals = refName.find('=', colon);
        if (equals != std::string_view::npos)
          ReplaceAll(copy, refName.substr(colon + 1, equals - colon - 1), refName.substr(equals + 1));
      }
      if (out.size() + copy.size() > kMaxExpandedText)
        return FatalError(MsgSyntax, kExitFatal, entry.name.c_str(), "macro definition too long");
      out += copy;
    } else if (keepUndefined) {
      // The marker is kept with the name, so a later lookup can still fill it in once that macro
      // is defined.
      out += refText;
    }
  }
  // An error returns above without this step and leaves the entry in the list, which the callers
  // then drop with the failed lookup.
  resolving.pop_back();
  entry.value = std::move(out);
  // The flag stays while the value still holds a marker, "$" or "%", so the next lookup goes
  // through it again.
  if (entry.value.find_first_of("$%\xFE\xFF") == std::string::npos) entry.flags &= ~kMacroDeferred;
  return pf::Ok();
}

// References to undefined macros are removed from the stored value for good. Use FindMacroKeep
// where such a macro may still be defined later. A null entry means the name is unknown.
pf::Result<MacroEntry*> MacroTable::FindMacro(std::string_view name) {
  try {
    MacroEntry* entry = Lookup(name);
    std::vector<const MacroEntry*> resolving;
    if (entry) PF_TRY(Resolve(*entry, false, resolving));
    return entry;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

pf::Result<MacroEntry*> MacroTable::FindMacroKeep(std::string_view name) {
  try {
    MacroEntry* entry = Lookup(name);
    std::vector<const MacroEntry*> resolving;
    if (entry) PF_TRY(Resolve(*entry, true, resolving));
    return entry;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

pf::Status MacroTable::ResolveAllDeferred() {
  try {
    // One list serves the whole loop, because Resolve takes off what it put on and leaves it empty
    // between entries.
    std::vector<const MacroEntry*> resolving;
    for (auto& entry : entries_) PF_TRY(Resolve(*entry, true, resolving));
    return pf::Ok();
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

// There are three outcomes: an error, an empty optional for an undefined macro, and a copy of the
// value, which may itself be an empty string.
pf::Result<std::optional<std::string>> MacroTable::OrdinaryValue(std::string_view name) {
  pf::Result<MacroEntry*> entry = FindMacroKeep(name);
  if (!entry) return std::move(entry).error();
  if (!*entry) return std::optional<std::string>();
  return std::optional<std::string>((*entry)->value);
}

pf::Result<std::optional<std::string>> MacroTable::MacroValueCopy(std::string_view name) {
  try {
    // Built before the split, which cuts the substitution off the name, so that a syntax error can
    // show the whole reference.
    std::string referenceText = "$(" + std::string(name) + ")";
    pf::Result<Substitution> substitution = SplitSubstitution(name, referenceText);
    if (!substitution) return std::move(substitution).error();
    pf::Result<std::optional<std::string>> found = OrdinaryValue(name);
    if (!found) return found;
    std::optional<std::string> value = std::move(found).value();
    if (!value) return value;
    RestoreDeferred(*value);
    // Without a substitution the references in the value come back unexpanded. With one they are
    // expanded first, so that it works on the text they stand for.
    if (substitution->present) {
      ExpandContext context{false, nullptr, nullptr, nullptr, true};
      pf::Result<std::string> expanded = ExpandedValue(context, name, std::move(*value), {});
      if (!expanded) return std::move(expanded).error();
      *value = std::move(expanded).value();
      ReplaceAll(*value, substitution->oldText, substitution->newText);
    }
    return value;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

// The name may carry a substitution, since it is put in a reference and expanded like any text. An
// undefined macro gives an empty string.
pf::Result<std::string> MacroTable::ExpandNamedMacro(std::string_view name) {
  std::string text = "$(" + std::string(name) + ")";
  PF_TRY(ExpandText(false, false, nullptr, nullptr, nullptr, text));
  return text;
}

pf::Result<std::string> MacroTable::ExpandedValue(const ExpandContext& context, std::string_view name,
                                                  std::string value, const std::vector<StackEntry>& stack) {
  // Each level recurses through Expand once more: a runaway nesting would exhaust the stack.
  if (stack.size() >= kMaxMacroNesting) return FatalError(MsgMacroNesting, kExitFatal, std::string(name).c_str());
  // Every name being expanded around this reference is still open, wherever its text ends.
  std::vector<StackEntry> inner;
  inner.reserve(stack.size() + 1);
  // Offsets into the outer text mean nothing in the value, so the end is set to npos, which the
  // scan never reaches.
  for (const StackEntry& entry : stack) inner.push_back({entry.name, std::string::npos});
  inner.push_back({std::string(name), std::string::npos});
  PF_TRY(Expand(context, value, inner));
  return value;
}

// Finds the text for one reference, trying in order: references kept for later, the literal
// dollar, the special macros of a target, and ordinary macros. The expanded flag tells Expand that
// the value is finished and must not be scanned again.
pf::Result<std::string> MacroTable::Replacement(const ExpandContext& context, std::string_view name,
                                                std::string_view referenceText, bool parenthesised,
                                                const std::vector<StackEntry>& stack, bool& expanded) {
  expanded = false;
  Substitution substitution;
  if (parenthesised) {
    pf::Result<Substitution> split = SplitSubstitution(name, referenceText);
    if (!split) return std::move(split).error();
    substitution = std::move(split).value();
  }
  if (context.keepForLater) {
    bool special = name.starts_with("$") || name.starts_with("@") || name.starts_with("*") ||
                   name.starts_with("<") || name.starts_with("?");
    // Giving back the reference text makes Expand step over it, since it sees that nothing
    // changed.
    if (special || !Lookup(name)) return std::string(referenceText);
  }
  // "$$" becomes a single dollar. Only with a target does a name that starts with "$@" go on to
  // the special macros below.
  if (!name.empty() && name[0] == '$' && !(context.target && name.starts_with("$@"))) return std::string("$");
  if (context.target) {
    enum class Kind { None, Single, List } kind = Kind::None;
    std::string value;
    // Where a modifier letter would stand: at 1 in "@F" and at 2 in "$@F" or "**F".
    size_t modifierAt = 1;
    if (name.starts_with("$@")) {
      kind = Kind::Single;
      value = context.target;
      modifierAt = 2;
    } else if (name.starts_with("**") || name.starts_with("?")) {
      bool all = name[0] == '*';
      if (context.iterating) return std::string(referenceText);
      // A missing list gives a warning, while a list that is present but empty gives an empty
      // string silently.
      if (!context.dependents) {
        Warning(MsgSpecialUndefined, all ? "$**" : "$?");
        return std::string();
      }
      kind = Kind::List;
      for (const MacroDependent& dependent : *context.dependents) {
        // "$**" takes the whole list and "$?" only the dependents marked newer. Names are quoted
        // one by one, so a.c and my file.h give a.c "my file.h".
        if (!all && !dependent.newer) continue;
        if (!value.empty()) value += ' ';
        value += Quoted(dependent.name);
      }
      modifierAt = all ? 2 : 1;
    } else if (name.starts_with("@")) {
      kind = Kind::Single;
      value = context.target;
    } else if (name.starts_with("*")) {
      kind = Kind::Single;
      value = WithoutExtension(context.target);
    } else if (name.starts_with("<")) {
      kind = Kind::Single;
      value = context.firstDependent ? context.firstDependent : "";
    }
    if (kind != Kind::None) {
      if (substitution.present) {
        ReplaceAll(value, substitution.oldText, substitution.newText);
      } else if (modifierAt < name.size()) {
        char modifier = name[modifierAt];
        if (modifier == 'B' || modifier == 'D' || modifier == 'F' || modifier == 'R')
          value = ApplyModifier(value, modifier);
      }
      // Quoting comes after the modifier, which can remove the need for it: "my dir\a.c" with F is
      // plain a.c. Names in a list were quoted when they were joined.
      if (kind == Kind::Single) value = Quoted(value);
      return value;
    }
  }
  pf::Result<std::optional<std::string>> found = OrdinaryValue(name);
  if (!found) return std::move(found).error();
  std::optional<std::string> value = std::move(found).value();
  if (!value) return std::string();
  RestoreDeferred(*value);
  if (substitution.present) {
    // The substitution applies to what the value stands for, not to the references written in it.
    pf::Result<std::string> expandedValue = ExpandedValue(context, name, std::move(*value), stack);
    if (!expandedValue) return expandedValue;
    *value = std::move(expandedValue).value();
    ReplaceAll(*value, substitution.oldText, substitution.newText);
    expanded = true;
  }
  return *value;
}

pf::Result<bool> MacroTable::ExpandText(bool wantBlankCheck, bool iterating, const std::vector<MacroDependent>* dependents,
                            const char* firstDependent, const char* target, std::string& text) {
  // A text without "$" or "%" is left untouched and skips the expansion. Only on this short path
  // does wantBlankCheck decide whether blanks are looked for.
  bool references = false;
  for (char c : text)
    if (c == '$' || c == '%') {
      references = true;
      break;
    }
  if (!references) return wantBlankCheck && HasBlankOutsideQuotes(text);
  try {
    ExpandContext context{iterating, dependents, firstDependent, target};
    // The stack is a member that is used again by later calls. Names left by a call that ended in
    // an exception would otherwise be taken for open ones and reported as cycles.
    stack_.clear();
    pf::Status expanded = Expand(context, text, stack_);
    stack_.clear();
    if (!expanded) return std::move(expanded).error();
    return HasBlankOutsideQuotes(text);
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

// Rewrites the text in place. After an ordinary value is inserted the position stays at its start,
// so references inside it are expanded next. A stack entry holds a macro's name and the offset
// where its inserted text ends.
pf::Status MacroTable::Expand(const ExpandContext& context, std::string& text, std::vector<StackEntry>& stack) {
  const char* firstDependent = context.firstDependent;
  const char* target = context.target;
  {
    size_t i = 0;
    while (i < text.size()) {
      // A macro is closed once the scan has passed its text. With X as "ab", "$(X)$(X)" becomes
      // "ab$(X)" with X open up to 2; at 2 it is dropped, so the second reference is no cycle.
      std::erase_if(stack, [i](const StackEntry& entry) { return entry.end <= i; });
      char c = text[i];
      if ((c != '$' && c != '%') || i + 1 == text.size()) {
        ++i;
        continue;
      }
      char next = text[i + 1];
      size_t length = 0;
      std::string replacement;
      bool rescan = false;
      if (c == '%' && context.keepForLater) {
        ++i;
        continue;
      }
      if (c == '%') {
        if (next == 's') {
          length = 2;
          if (firstDependent) replacement = firstDependent;
        } else if (next == '%') {
          length = 2;
          if (firstDependent) replacement = "%";
        } else if (next == '|') {
          // The first "F" ends the letters. In "%|fF" it stands at offset 3, so the length is 4
          // and the letters are "f". Without an "F" the "%" is ordinary text.
          size_t f = text.find('F', i + 2);
          if (f == std::string::npos) {
            ++i;
            continue;
          }
          length = f - i + 1;
          if (firstDependent)
            replacement = FileParts(firstDependent, std::string_view(text).substr(i + 2, f - i - 2));
        } else {
          ++i;
          continue;
        }
        text.replace(i, length, replacement);
        // Open macros end later or earlier by the change in length: an end of 10 becomes 13 when 2
        // characters give way to 5. The value npos is a mark, not an offset, and must not move.
        for (StackEntry& entry : stack)
          if (entry.end != std::string::npos) entry.end = entry.end + replacement.size() - length;
        // Inserted file names are not scanned again, so a "$" in one stays as it is.
        i += replacement.size();
        continue;
      }
      std::string name;
      bool parenthesised = false;
      // Starts as a success holding null, so the error branch further down is taken only when the
      // lookup of a letter was made and failed.
      pf::Result<MacroEntry*> letterMacro = static_cast<MacroEntry*>(nullptr);
      if (next == '$' && target && i + 2 < text.size() && text[i + 2] == '@') {
        length = 3;
        name = "$@";
      } else if (next == '$') {
        length = 2;
        name = "$";
      } else if (next == '(') {
        size_t close = text.find(')', i + 2);
        if (close == std::string::npos) {
          ++i;
          continue;
        }
        length = close - i + 1;
        name = text.substr(i + 2, close - i - 2);
        parenthesised = true;
        rescan = true;
      } else if (next == '*' && i + 2 < text.size() && text[i + 2] == '*') {
        // Tested before the single "*", which would otherwise take the first star and leave the
        // second in the text.
        length = 3;
        name = "**";
      } else if (next == '*' || next == '<' || next == '?' || next == '@') {
        length = 2;
        name = std::string(1, next);
      } else if (IsLetter(next) && (letterMacro = FindMacroKeep(std::string_view(&next, 1))).ok() && *letterMacro) {
        // A letter after "$" is a reference only if that macro is defined; otherwise both
        // characters stay in the text.
        length = 2;
        name = std::string(1, next);
        rescan = true;
      } else if (!letterMacro) {
        return std::move(letterMacro).error();
      } else {
        ++i;
        continue;
      }
      // With A as "$(B)" and B as "$(A)", expanding "$(A)" opens A, then B inside it, and then
      // meets A while it is still open.
      for (const StackEntry& entry : stack)
        if (entry.name == name) return FatalError(MsgMacroCycle, kExitFatal, name.c_str());
      std::string referenceText = text.substr(i, length);
      bool expanded = false;
      pf::Result<std::string> replaced = Replacement(context, name, referenceText, parenthesised, stack, expanded);
      if (!replaced) return std::move(replaced).error();
      replacement = std::move(replaced).value();
      // Checked before the text is built: a few definitions that each double the last would
      // otherwise make a text of gigabytes.
      if (text.size() - length + replacement.size() > kMaxExpandedText)
        return FatalError(MsgSyntax, kExitFatal, name.c_str(), "macro definition too long");
      text.replace(i, length, replacement);
      for (StackEntry& entry : stack)
        if (entry.end != std::string::npos) entry.end = entry.end + replacement.size() - length;
      // Pushed after the ends were moved, because this end already counts in the new text. If the
      // scan steps over the value, the next turn drops the entry again.
      stack.push_back({std::move(name), i + replacement.size()});
      // A reference left as it stands (the dependent lists of an iterated command) is not scanned
      // again, nor is a substituted value, which was expanded before the substitution.
      if (!rescan || expanded || replacement == referenceText) i += replacement.size();
    }
  }
  return pf::Ok();
}

void MacroTable::PrintMacros() const {
  Print("\nTINKER macros:\n\n");
  for (const auto& entry : entries_)
    if (!(entry->flags & kMacroFromEnvironment)) {
      // References still deferred are shown as the makefile wrote them.
      std::string value = entry->value;
      // Works on a copy, so the stored value keeps its markers and can still be resolved later.
      RestoreDeferred(value);
      Print("%13s = %s\n", entry->name.c_str(), value.c_str());
    }
  Print("\n");
}

// The table belongs to the state of the current run, so definitions made in one run are not seen
// in another.
MacroTable& Macros() {
  return RunState<MacroTable>();
}

}  // namespace tinker
