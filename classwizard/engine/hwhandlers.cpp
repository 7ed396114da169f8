// Message handlers: pairing the map entries with the declarations through the message database,
// making new handlers and member variables, the page operations that add and delete them.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "hookwright.h"
#include "hwtext.h"

using namespace hwtext;

namespace {

// Each switch is handed to Warn with its own message: this one when a message macro has no
// database row, the next one when a declaration fits no handler.
bool g_warnPureMessage = true;
bool g_warnUnresolvedMember = true;

// The word right before the first "(" of a declaration.
std::string DeclaredName(const std::string& text) {
  // Searches backwards from the parenthesis, so return type and modifiers don't matter: "afx_msg
  // void OnSize (UINT n)" and "CWnd*OnSize(" both give "OnSize". Text without a "(" gives an empty
  // name, which callers must not treat as a match.
  size_t paren = text.find('(');
  if (paren == std::string::npos) return "";
  size_t end = paren;
  while (end > 0 && IsBlank(text[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsBlank(text[start - 1]) && text[start - 1] != '*' && text[start - 1] != '&') --start;
  return text.substr(start, end - start);
}

}  // namespace

// A literal "()" marks a window message macro that names no handler, such as "ON_WM_PAINT()", and
// gives 1. Everything else gives 2 and is split into its arguments by SplitMapEntry.
int cProjectParser::ClassifyMapEntry(const std::string& text) { return text.find("()") != std::string::npos ? 1 : 2; }

// Reads the entry from left to right, moving `at` past each word and then past its separators.
// "ON_BN_CLICKED(IDC_GO, OnGo)" yields macro ON_BN_CLICKED, object IDC_GO and handler OnGo.
int cProjectParser::SplitMapEntry(const std::string& text, std::string& macro, std::string& objectId,
                                  std::string& handler, std::string& notifyCode) {
  size_t at = SkipBlanks(text, 0);
  macro = Word(text, at, " \t(");
  at += macro.size();
  // These three macros carry the notification code before the object id. Without this step the
  // code would be taken for the id and the id for the handler. For other macros notifyCode is left
  // as the caller passed it.
  if (macro == "ON_NOTIFY" || macro == "ON_CONTROL" || macro == "ON_VBXEVENT") {
    while (at < text.size() && (IsBlank(text[at]) || text[at] == '(')) ++at;
    notifyCode = Word(text, at, " \t,");
    at += notifyCode.size();
  }
  while (at < text.size() && (IsBlank(text[at]) || text[at] == '(' || text[at] == ',')) ++at;
  objectId = Word(text, at, " \t,");
  at += objectId.size();
  while (at < text.size() && (IsBlank(text[at]) || text[at] == ',')) ++at;
  handler = Word(text, at, " \t)");
  return 1;
}

int cProjectParser::AddMethodForMapEntry(cMapInfo& cls, const std::string& text, const std::string& macro,
                                         const std::string& objectId, const std::string& handler,
                                         const std::string& notifyCode) {
  cProtoTypeEntry* match = nullptr;
  for (auto& p : cls.prototypes) {
    std::string name = DeclaredName(p->text);
    // The first declaration with the handler's name wins, whatever its case. Parameters are not
    // compared, because the map entry gives nothing but the name.
    if (!name.empty() && HwEqualNoCase(name, handler)) {
      match = p.get();
      break;
    }
  }
  auto m = std::make_unique<cMethodInfo>();
  m->kind = match ? mkCommand : mkCommandNoDecl;
  m->mapEntry = text;
  m->macro = macro;
  m->objectId = objectId;
  m->notifyCode = notifyCode;
  m->handlerName = handler;
  if (match) {
    // Takes the declaration out of the second pass in ResolveHandlers, which would otherwise warn
    // that it could not be resolved.
    match->matched = 1;
    m->prototype = match->text;
    // The whole declaration goes into the key because DeleteHandler later extracts the function
    // name from it, as the word before the "(".
    m->key = objectId + "::" + match->text;
  } else {
    m->prototype = "";
    m->key = macro + "::" + objectId + "::" + handler;
  }
  cls.methods.push_back(std::move(m));
  return 1;
}

// Cuts one token off at `pos` and reports what ended it: 1 blank, 2 "(", 3 ")", 4 comma, 5
// semicolon, 0 for "*" or the end of the text. The delimiter is consumed too. Adjoining delimiters
// give an empty token, so "()" yields one with delimiter 3, and callers must allow for that.
bool cProjectParser::NextPrototypeToken(const char*& pos, std::string& token, int& delimiter) {
  while (*pos == ' ' || *pos == '\t') ++pos;
  if (!*pos) return false;
  const char* end = pos;
  while (*end && !std::strchr(" \t(),;*", *end)) ++end;
  token.assign(pos, static_cast<size_t>(end - pos));
  switch (*end) {
    case ' ': case '\t': delimiter = 1; break;
    case '(': delimiter = 2; break;
    case ')': delimiter = 3; break;
    case ',': delimiter = 4; break;
    case ';': delimiter = 5; break;
    default: delimiter = 0; break;
  }
  // The terminator is not stepped over, so the call after the last token sees it and returns
  // false.
  pos = *end ? end + 1 : end;
  return true;
}

// Reduces a declaration to a string that ignores spacing, parameter names, "*" and the difference
// between BOOL and int. "afx_msg void OnSize(UINT nType, int cx, int cy);" becomes
// "afx_msgvoidOnSizeUINTintint". Only the first word of each parameter is kept, so an unnamed
// parameter list gives the same key.
std::string cProjectParser::MakePrototypeKey(const std::string& declaration) {
  std::string key;
  bool inside = false;
  int words = 0;
  const char* pos = declaration.c_str();
  std::string token;
  int delimiter = 0;
  while (NextPrototypeToken(pos, token, delimiter)) {
    // `words` counts the words already read in the current parameter. At "UINT" it is 0 and the
    // token stays; at "nType" it is 1 and the token is dropped. The comma or the closing
    // parenthesis sets it back to 0.
    const bool dropped = inside && (delimiter == 0 || delimiter == 1 || delimiter == 3 || delimiter == 4) && words >= 1;
    if (!dropped) key += token == "BOOL" ? "int" : token;
    if (inside && (delimiter == 0 || delimiter == 1)) ++words;
    if (delimiter == 2) inside = true;
    else if (delimiter == 3) { inside = false; words = 0; }
    else if (delimiter == 4) words = 0;
    else if (delimiter == 5) break;
    if (key.size() > 300) key.resize(300);
  }
  return key;
}

int cProjectParser::ResolveAllHandlers() {
  // Resolving appends to the class's methods, so running it twice on one class would list every
  // handler again; handlersResolved prevents that.
  for (size_t i = 0; i < classes.size(); ++i)
    if (!classes[i]->handlersResolved) ResolveHandlers(*classes[i]);
  return 1;
}

bool cProjectParser::PrototypesMatch(const std::string& a, const std::string& b) {
  return MakePrototypeKey(a.substr(0, 300)) == MakePrototypeKey(b.substr(0, 300));
}

// Turns the raw map entries and declarations of one class into method records. The map entries
// must come first: they mark the declarations they use, and what is still unmarked afterwards is
// either a known virtual override or gets a warning.
void cProjectParser::ResolveHandlers(cMapInfo& cls) {
  // A state record is added only if the class has none yet, and stateCount must grow together with
  // `states`.
  if (!FindState(cls.className)) {
    auto s = std::make_unique<cStateFileInfo>();
    s->className = cls.className;
    s->sourceFile = cls.sourceFile;
    s->headerFile = cls.headerFile;
    states.push_back(std::move(s));
    ++stateCount;
  }
  for (auto& e : cls.mapEntries) {
    if (ClassifyMapEntry(e->text) == 1) {
      ResolveWindowMessageEntry(cls, e->text);
      // Set whatever the result, so an entry that is malformed or not in the database counts as
      // dealt with too.
      e->handled = 1;
    } else {
      std::string macro, objectId, handler, notifyCode;
      SplitMapEntry(e->text, macro, objectId, handler, notifyCode);
      AddMethodForMapEntry(cls, e->text, macro, objectId, handler, notifyCode);
    }
  }
  for (auto& p : cls.prototypes) {
    if (p->matched) continue;
    ResolveUnmappedPrototype(cls, p->text);
    // Also set after a warning, so the same declaration is not reported a second time.
    p->matched = 1;
  }
  CheckDialogResource(cls);
  cls.handlersResolved = 1;
}

// Looks the macro up in the message database and pairs its row with a declaration of the class. In
// a row, t[1] is the map entry and t[2] the prototype. A macro that is not in the database adds no
// method, yet still returns 1.
int cProjectParser::ResolveWindowMessageEntry(cMapInfo& cls, const std::string& line) {
  std::string copy = line.substr(SkipBlanks(line, 0), 132);
  size_t close = copy.find(')');
  // ResolveHandlers passes only lines that contain "()", so from there this happens only when the
  // parenthesis lies beyond the 132 characters copied.
  if (close == std::string::npos) {
    Message("Map Macro does not end with ')'.");
    return 0;
  }
  // Drops whatever follows the closing parenthesis, such as a trailing comment, since it would
  // spoil the database lookup.
  copy.resize(close + 1);
  int index = FindAfxMessageByMacro(copy);
  if (index < 0) {
    Warn(g_warnPureMessage, "Error : Pure Message not in database");
    return 1;
  }
  const sAfxMessageEntry& entry = GetAfxMessageDatabase()[static_cast<size_t>(index)];
  cProtoTypeEntry* match = nullptr;
  for (auto& p : cls.prototypes) {
    // Compared by key, so a class may name its parameters differently from the database, or write
    // int for BOOL, and still match.
    if (PrototypesMatch(p->text, entry.t[2])) {
      match = p.get();
      break;
    }
  }
  auto m = std::make_unique<cMethodInfo>();
  m->kind = match ? mkWindowMessage : mkWindowNoDecl;
  m->mapEntry = entry.t[1];
  m->messageIndex = index;
  m->prototype = match ? entry.t[2] : "";
  // Filled in even without a declaration. In that case the prototype is empty and DeleteHandler
  // takes the function name from here.
  m->key = entry.t[2];
  if (match) match->matched = 1;
  cls.methods.push_back(std::move(m));
  return 1;
}

int cProjectParser::ResolveUnmappedPrototype(cMapInfo& cls, const std::string& text) {
  // Some handlers are virtual functions with no map entry, so they are recognised by name in the
  // declaration. The codes 1, 2 and 3 mean the same as the selector of AddVirtualOverride.
  int selector = text.find("OnOK") != std::string::npos           ? 1
                 : text.find("OnCancel") != std::string::npos     ? 2
                 : text.find("OnInitDialog") != std::string::npos ? 3
                                                                  : 0;
  if (!selector) {
    {
      char body[512];
      // snprintf cuts the text to fit `body`, so a very long declaration shortens the warning
      // instead of overrunning the buffer.
      snprintf(body, sizeof body,
               "Warning: Member function \"%s\"could not be resolved. Please check the following :\r"
               "1. The function definition matches afxwin.h.\r2. You have used type equivalences, e.g, int vs. "
               "BOOL.\r3. Please check that the file containing this function body in class %s has been included "
               "in the project.",
               text.c_str(), cls.className.c_str());
      Warn(g_warnUnresolvedMember, body);
    }
    return 0;
  }
  auto m = std::make_unique<cMethodInfo>();
  m->kind = mkOverride;
  m->messageIndex = 0;
  if (selector == 1) {
    m->prototype = "virtual void OnOK();";
    // FindHandlerForMessage recognises the handlers of the OK and Cancel buttons by this number, 1
    // for OnOK and 2 for OnCancel, and not by their text.
    m->override = 1;
  } else if (selector == 2) {
    m->prototype = "virtual void OnCancel();";
    m->override = 2;
  } else {
    m->prototype = "virtual BOOL OnInitDialog();";
    m->mapEntry = "ON_WM_INITDIALOG()";
  }
  cls.methods.push_back(std::move(m));
  return 1;
}

// Records whether the class's dialog id is among the known dialogs; kHwNotSet means the class has
// none. DialogOf and AddHandlerForMessage rely on the stored flag, so it has to be computed again
// if the dialog list or the id changes.
int cProjectParser::CheckDialogResource(cMapInfo& cls) {
  cls.hasDialogResource = 0;
  if (cls.dialogId != kHwNotSet)
    for (auto& d : dialogs)
      if (d->dialogId == cls.dialogId) cls.hasDialogResource = 1;
  return cls.hasDialogResource;
}

// ---- generation ----

std::string cMapInfo::FileNamesText() const {
  // Folders are cut off at the last backslash. "C:\app\main.h" with "C:\app\main.cpp" shows as
  // "main.h, main.cpp", and a class held in one file shows that name once.
  auto leaf = [](const std::string& path) {
    size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
  };
  std::string header = headerFile.empty() ? std::string() : leaf(headerFile);
  std::string source = sourceFile.empty() ? std::string() : leaf(sourceFile);
  std::string text = header;
  if (!HwEqualNoCase(source, header)) text += ", " + source;
  return text;
}

// Puts a name made from the object id in place of the "$...$" part of the pattern. With
// "OnDblclk$ID$" and "IDC_FILE_LIST" the result is "OnDblclkFileList". A pattern without "$" is
// kept whole and the id part is appended.
std::string cMapInfo::MakeHandlerName(const std::string& pattern, const std::string& objectId) {
  size_t open = pattern.find('$');
  std::string name = pattern.substr(0, open);
  std::string id = objectId.substr(0, 127);
  size_t underscore = id.find('_');
  if (underscore == std::string::npos) {
    // Ids without an underscore have no prefix to strip. IDOK and IDCANCEL get a fixed spelling;
    // others are just lowercased, so "IDHELP" adds "idhelp".
    if (id == "IDOK") name += "Ok";
    else if (id == "IDCANCEL") name += "Cancel";
    else
      for (char c : id) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else {
    bool upper = false;
    // Starts on the underscore itself, which drops the prefix and makes the next letter a capital.
    // Each later underscore vanishes in the same way and capitalises the letter after it.
    for (size_t i = underscore; i < id.size(); ++i) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(id[i])));
      if (c == '_') {
        upper = true;
        continue;
      }
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  if (open != std::string::npos) {
    size_t close = pattern.find('$', open + 1);
    if (close != std::string::npos) name += pattern.substr(close + 1);
  }
  if (name.size() > 511) name.resize(511);
  return name;
}

// Fills a code template: the first "$...$" becomes the class name, whatever stands between the
// signs, and "$BASE$" after it becomes the base class name. "$CLASS$::OnOK() { $BASE$::OnOK(); }"
// with CMyDlg and CDialog gives "CMyDlg::OnOK() { CDialog::OnOK(); }". The result is cut at 511
// characters.
std::string cMapInfo::SubstituteClassNames(const std::string& text, const std::string& className,
                                           const std::string& baseName) {
  size_t open = text.find('$');
  if (open == std::string::npos) return text;
  size_t close = text.find('$', open + 1);
  std::string result = text.substr(0, open) + className;
  std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
  size_t base = rest.find("$BASE$");
  if (base != std::string::npos) {
    size_t first = rest.find('$');
    result += rest.substr(0, first) + baseName;
    size_t after = rest.find('$', first + 1);
    result += after == std::string::npos ? std::string() : rest.substr(after + 1);
  } else {
    result += rest;
  }
  if (result.size() > 511) result.resize(511);
  return result;
}

// Adds OnOK, OnCancel or OnInitDialog for selector 1, 2 or 3. Unlike ResolveUnmappedPrototype,
// which records functions already declared, it also fills in a body and sets bodyPending. Nothing
// is saved here; AddHandlerForMessage does that. Any other selector leaves the class unchanged.
int cMapInfo::AddVirtualOverride(iHookwrightHost& host, int selector) {
  auto m = std::make_unique<cMethodInfo>();
  m->kind = mkOverride;
  m->bodyPending = 1;
  m->messageIndex = 0;
  const char* templ = nullptr;
  if (selector == 1) {
    m->prototype = "virtual void OnOK();";
    m->override = 1;
    templ = GetOnOKTemplate();
  } else if (selector == 2) {
    m->prototype = "virtual void OnCancel();";
    m->override = 2;
    templ = GetOnCancelTemplate();
  } else if (selector == 3) {
    m->prototype = "virtual BOOL OnInitDialog();";
    m->mapEntry = "ON_WM_INITDIALOG()";
    templ = GetOnInitDialogTemplate();
  } else {
    host.ShowMessage(kHwCaption, "Internal Error : Unexpected code in message without a map.", MB_OK);
    return 0;
  }
  m->body = SubstituteClassNames(templ, className, baseClassName);
  methods.push_back(std::move(m));
  return 1;
}

int cMapInfo::AddWindowMessageHandler(iHookwrightHost&, int index) {
  // The index is not checked, so it must come from a successful database search. These handlers
  // have a fixed name and signature, so the user is asked nothing.
  const sAfxMessageEntry& e = GetAfxMessageDatabase()[static_cast<size_t>(index)];
  auto m = std::make_unique<cMethodInfo>();
  m->kind = mkWindowMessage;
  m->bodyPending = 1;
  m->mapEntry = e.t[1];
  m->prototype = e.t[2];
  m->messageIndex = index;
  m->body = SubstituteClassNames(std::string(e.t[6]) + e.t[7], className, baseClassName);
  methods.push_back(std::move(m));
  return 1;
}

int cMapInfo::AddCommandHandler(iHookwrightHost& host, int index, const std::string& objectId) {
  const sAfxMessageEntry& e = GetAfxMessageDatabase()[static_cast<size_t>(index)];
  std::string name = MakeHandlerName(std::string(e.t[3]) + e.t[4], objectId);
  // Asked before anything is built, so declining leaves the class untouched. AddHandlerForMessage
  // reports the 0 as "cancelled".
  if (!host.AskFunctionName(name)) return 0;
  // Rows of these kinds share one macro among many notifications, so the code in t[0] has to go
  // into the map entry as its first argument, the place where SplitMapEntry reads it.
  const bool notify = e.kind == mkVbx || (e.kind >= 9 && e.kind <= 21);
  auto m = std::make_unique<cMethodInfo>();
  m->kind = mkCommand;
  m->bodyPending = 1;
  m->prototype = std::string(e.t[2]) + name + e.t[5] + ";";
  m->mapEntry = std::string(e.t[1]) + "(" + (notify ? std::string(e.t[0]) + "," : std::string()) + objectId + "," +
                name + ")";
  m->body = SubstituteClassNames(std::string(e.t[6]) + "::" + name + e.t[5] + "\n" + e.t[7], className, baseClassName);
  m->messageIndex = index;
  m->macro = e.t[1];
  m->objectId = objectId;
  if (notify) m->notifyCode = e.t[0];
  m->key = objectId + " : " + m->prototype;
  methods.push_back(std::move(m));
  return 1;
}

// ---- page operations ----

const cDialogInfo* cProjectParser::DialogOf(const cMapInfo& cls) const {
  // The flag set by CheckDialogResource decides first; while it is 0 the dialog list is not
  // searched at all.
  if (!cls.hasDialogResource) return nullptr;
  for (auto& d : dialogs)
    if (d->dialogId == cls.dialogId) return d.get();
  return nullptr;
}

const cControlInfo* cProjectParser::ControlOf(const cMapInfo& cls, const std::string& controlId) const {
  const cDialogInfo* d = DialogOf(cls);
  if (!d) return nullptr;
  for (auto& c : d->controls)
    if (HwEqualNoCase(c->controlId, controlId)) return c.get();
  return nullptr;
}

// Returns the position in cls.methods, or -1 if the message has no handler. The position holds
// only until a method is removed. Each branch must recognise what AddHandlerForMessage creates for
// the same kind of object, or duplicates would get past its check.
int cProjectParser::FindHandlerForMessage(cMapInfo& cls, const std::string& objectId, int entryIndex) {
  const sAfxMessageEntry& e = GetAfxMessageDatabase()[static_cast<size_t>(entryIndex)];
  const cControlInfo* control = objectId.empty() ? nullptr : ControlOf(cls, objectId);
  for (size_t i = 0; i < cls.methods.size(); ++i) {
    const cMethodInfo& m = *cls.methods[i];
    if (objectId.empty()) {
      // No object id means a message to the window itself. Dialog rows may also match by
      // prototype, which finds overrides that stand without a map entry.
      if (m.mapEntry == e.t[1] || (e.kind == mkDialog && m.prototype == e.t[2])) return static_cast<int>(i);
    } else if (!control) {
      // Not a control of the class's dialog, for instance a menu command: macro and id together
      // identify the handler.
      if (m.macro == e.t[1] && m.objectId == objectId) return static_cast<int>(i);
    } else if (std::strcmp(e.t[0], "BN_CLICKED") == 0 && (objectId == "IDOK" || objectId == "IDCANCEL")) {
      // Clicks on these two buttons are served by the virtual OnOK and OnCancel, which have no
      // macro to compare.
      if (m.override == (objectId == "IDOK" ? 1 : 2)) return static_cast<int>(i);
    } else if (control->kind >= 11 && control->kind <= 23) {
      // The macro is the same for every notification of such a control, so the code has to match
      // as well.
      if (m.macro == "ON_NOTIFY" && m.notifyCode == e.t[0] && m.objectId == objectId) return static_cast<int>(i);
    } else if (control->kind == ckVbx) {
      if (m.macro == "ON_VBXEVENT" && m.notifyCode == e.t[0] && m.objectId == objectId) return static_cast<int>(i);
    } else if (m.macro == e.t[1] && m.objectId == objectId) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Checks the message against the object, refuses a second handler, then adds one and saves the
// project. On failure it returns 0 with the reason in `why`, and nothing is saved.
int cProjectParser::AddHandlerForMessage(cMapInfo& cls, const std::string& objectId, const std::string& message,
                                         std::string& why) {
  int index = -1;
  int added = 0;
  if (objectId.empty()) {
    index = FindAfxMessageInKind(message, mkWindow);
    if (index < 0) index = FindAfxMessageInKind(message, mkDialog);
    if (index < 0) {
      why = "no window message " + message;
      return 0;
    }
    if (FindHandlerForMessage(cls, objectId, index) >= 0) {
      why = "the class already handles " + message;
      return 0;
    }
    added = GetAfxMessageDatabase()[static_cast<size_t>(index)].kind == mkDialog ? cls.AddVirtualOverride(m_host, 3)
                                                                                 : cls.AddWindowMessageHandler(m_host, index);
  } else {
    const cControlInfo* control = nullptr;
    bool command = false;
    // A class with a dialog accepts only the ids of its controls; a class without one accepts only
    // the project's command ids.
    if (cls.hasDialogResource) {
      control = ControlOf(cls, objectId);
    } else {
      for (const std::string& id : commandIds)
        if (HwEqualNoCase(id, objectId)) command = true;
    }
    if (!control && !command) {
      why = "no object id " + objectId + " for " + cls.className;
      return 0;
    }
    int kind = command ? mkCommands : MessageKindOfControl(control->kind);
    // A kind of 0 means the control has no messages on offer, and the search is skipped.
    index = kind ? FindAfxMessageInKind(message, kind) : -1;
    if (index < 0) {
      why = "no message " + message + " for " + objectId;
      return 0;
    }
    if (FindHandlerForMessage(cls, objectId, index) >= 0) {
      why = objectId + " already has a handler for " + message;
      return 0;
    }
    // The lookup ignores case, so the control's own spelling is used in the generated code.
    std::string id = control ? control->controlId : objectId;
    if (control && message == "BN_CLICKED" && (id == "IDOK" || id == "IDCANCEL"))
      added = cls.AddVirtualOverride(m_host, id == "IDOK" ? 1 : 2);
    else
      added = cls.AddCommandHandler(m_host, index, id);
    if (!added) why = "cancelled";
  }
  if (!added) return 0;
  SaveAll();
  return 1;
}

int cProjectParser::DeleteHandler(cMapInfo& cls, size_t methodIndex) {
  if (methodIndex >= cls.methods.size()) {
    Message("Please select a function first.");
    return 0;
  }
  if (Message("Delete this function? Please note that the function body will not be deleted.",
              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return 0;
  // Moved out before the erase, which would otherwise destroy the record; its key or prototype is
  // still needed for the search below.
  std::unique_ptr<cMethodInfo> removed = std::move(cls.methods[methodIndex]);
  cls.methods.erase(cls.methods.begin() + static_cast<long>(methodIndex));
  cls.modified = 1;
  SaveAll();
  if (Message("Do you wish to edit this file to delete the body ?", MB_OKCANCEL) == IDOK) {
    // Commands and undeclared window messages take the name from the key, the others from the
    // prototype. A key "IDC_GO : afx_msg void OnGo();" in class CMyDlg leads to a search for
    // "CMyDlg::OnGo".
    std::string from = removed->kind == mkCommand || removed->kind == mkCommandNoDecl || removed->kind == mkWindowNoDecl
                           ? removed->key
                           : removed->prototype;
    std::string search = cls.className + "::" + DeclaredName(from.substr(0, 256));
    std::string file = cls.sourceFile.empty() ? cls.headerFile : cls.sourceFile;
    m_host.OpenFileAtSelection(MakeProjectPath(file), search);
  }
  return 1;
}

// Lists the member types a control kind can have, as a control object or, in value mode, as plain
// data, together with the exchange function that fits. An empty list means no member is possible;
// the function name then stays kHwNotSetLow. ddxFunction may be null.
std::vector<std::string> cProjectParser::MemberTypes(int kind, bool valueMode, std::string* ddxFunction) {
  std::vector<std::string> types;
  std::string ddx = kHwNotSetLow;
  if (!valueMode) {
    static const char* const kControlTypes[] = {"", "CButton", "CButton", "CButton", "CListBox", "CComboBox", "CEdit",
                                                "", "CStatic"};
    // The table is indexed by control kind, so its order must follow the kind numbers. An empty
    // entry, as at 7, offers nothing.
    if (kind >= 1 && kind <= 8 && *kControlTypes[kind]) types = {kControlTypes[kind]};
    else if (kind == ckVbx) types = {"CVBControl*"};
    else if (kind >= 11 && kind <= 23 && kind != 22) types = {GetClassTypeName(kind + 11)};
    if (!types.empty()) ddx = kind == ckVbx ? "DDX_VBControl" : "DDX_Control";
  } else {
    switch (kind) {
      case ckRadio: types = {"int"}; ddx = "DDX_Radio"; break;
      case ckCheck: types = {"int"}; ddx = "DDX_Check"; break;
      case ckListBox: case ckStatic: types = {"CString"}; ddx = "DDX_Text"; break;
      case ckComboBox: types = {"CString"}; ddx = "DDX_CBString"; break;
      case ckEdit: types = {"CString", "int", "UINT", "long", "DWORD", "float", "double", "BYTE"}; ddx = "DDX_Text"; break;
      default: break;
    }
  }
  if (ddxFunction) *ddxFunction = ddx;
  return types;
}

// Validates the choice step by step and adds the member only at the very end. Each refusal returns
// before that, so the class stays unchanged and `why` holds the reason.
int cProjectParser::AddMemberVariable(cMapInfo& cls, const HwMemberChoice& choice, std::string& why) {
  const cDialogInfo* dialog = nullptr;
  for (auto& d : dialogs)
    if (d->dialogId == cls.dialogId) dialog = d.get();
  if (!dialog) {
    Message("This is not a dialog or dialog class missing from dialog list.");
    why = "no dialog";
    return 0;
  }
  const cControlInfo* control = nullptr;
  for (auto& c : dialog->controls)
    if (c->controlId == choice.controlId) control = c.get();
  if (!control) {
    Message("Error : Control ID missing from control list for this dialog.");
    why = "no control";
    return 0;
  }
  // A bare "m_" counts as no name at all.
  if (choice.memberName.empty() || choice.memberName == "m_") {
    Message("Please enter a member variable name first.");
    why = "no name";
    return 0;
  }
  if (choice.memberName.find(' ') != std::string::npos) {
    Message("Illegal member variable name.");
    why = "bad name";
    return 0;
  }
  const int kind = control->kind;
  std::string ddx;
  const std::vector<std::string> types = MemberTypes(kind, choice.valueMode, &ddx);
  bool offered = false;
  // The type must be one that MemberTypes lists for this control and mode; the code below relies
  // on that when it picks the validation function.
  for (const std::string& t : types)
    if (t == choice.typeName) offered = true;
  if (!offered) {
    why = "type " + choice.typeName + " is not offered for " + choice.controlId;
    return 0;
  }
  auto m = std::make_unique<cDataMemberInfo>();
  m->lineText = "Uninitialized - Created by Hookwright";
  m->typeName = choice.typeName;
  m->memberName = choice.memberName;
  m->controlId = choice.controlId;
  // A member is either a control object or a value, so exactly one of the two exchange slots is
  // filled and the other is marked kHwNotSet.
  m->hasControlDdx = choice.valueMode ? 0 : 1;
  m->hasValueDdx = choice.valueMode ? 1 : 0;
  m->valueDdxFunction = choice.valueMode ? ddx : kHwNotSet;
  m->controlDdxFunction = choice.valueMode ? kHwNotSet : ddx;
  // 40 stands for no validation and 39 for a character limit; hasDdv is derived from this code at
  // the end.
  int ddvCode = 40;
  std::string ddvFunction, low, high;
  if (!choice.valueMode) {
    if (kind == ckVbx) {
      m->hasInitialValue = 1;
      m->initialValue = "NULL";
    }
  } else if (kind == ckRadio || kind == ckCheck) {
    m->hasInitialValue = 1;
    m->initialValue = "FALSE";
  } else if (kind == ckListBox || kind == ckStatic || kind == ckComboBox ||
             (kind == ckEdit && choice.typeName == "CString")) {
    m->hasInitialValue = 1;
    m->initialValue = "";
    // The initial value is an empty string here, so this flag is what tells it from a number.
    m->initialIsString = 1;
    if ((kind == ckComboBox || kind == ckEdit) && !choice.maxChars.empty()) {
      char* end = nullptr;
      long long n = std::strtoll(choice.maxChars.c_str(), &end, 10);
      // `*end` rejects trailing characters as in "12a". A number too large for long long is
      // clamped by strtoll and so still fails the upper bound.
      if (*end || n < 1 || n > 2147483647LL) {
        Message("Please enter an integer between 1 and 2147483647.");
        why = "bad character count";
        return 0;
      }
      ddvCode = 39;
      ddvFunction = "DDV_MaxChars";
      // The combo box's count is its limit as well: a validation without one would not compile.
      low = choice.maxChars;
    }
  } else if (kind == ckEdit) {
    m->hasInitialValue = 1;
    m->initialValue = "0";
    low = choice.minText;
    high = choice.maxText;
    // Both limits blank means no validation. Just one of them filled in, say a maximum of 10
    // without a minimum, is refused below.
    if (!low.empty() || !high.empty()) {
      static const char* const kTypes[] = {"int", "UINT", "long", "DWORD", "float", "double", "BYTE"};
      static const char* const kFunctions[] = {"DDV_MinMaxInt",  "DDV_MinMaxUInt",   "DDV_MinMaxLong", "DDV_MinMaxDWord",
                                               "DDV_MinMaxFloat", "DDV_MinMaxDouble", "DDV_MinMaxByte"};
      // The two arrays run in parallel, so a new type needs its function at the same position.
      for (int i = 0; i < 7; ++i)
        if (choice.typeName == kTypes[i]) ddvFunction = kFunctions[i];
      ddvCode = DdxCode(ddvFunction);
      char* e1 = nullptr;
      char* e2 = nullptr;
      double a = std::strtod(low.c_str(), &e1), b = std::strtod(high.c_str(), &e2);
      if (low.empty() || high.empty() || *e1 || *e2) {
        Message("Please enter a number.");
        why = "bad limits";
        return 0;
      }
      if (a > b) {
        Message("Minimum Value cannot be greater than Maximum Value");
        why = "bad limits";
        return 0;
      }
      // Each limit within what its type holds ("UINT" and "DWORD" as the class library's signed
      // range checks take them: up to 2147483647).
      struct Range {
        const char* type;
        long long low, high;
      };
      static const Range kRanges[] = {{"int", -2147483648LL, 2147483647LL}, {"long", -2147483648LL, 2147483647LL},
                                      {"UINT", 0, 2147483647LL},             {"DWORD", 0, 2147483647LL},
                                      {"BYTE", 0, 255}};
      // float and double have no row and so no range check. For BYTE, limits of 0 and 300 fail
      // because 300 is above 255.
      for (const Range& r : kRanges) {
        if (choice.typeName != r.type) continue;
        // Integer types refuse a decimal point or an exponent even when the value is whole, so
        // "5.0" and "1e3" are turned down.
        const bool whole = low.find_first_of(".eE") == std::string::npos && high.find_first_of(".eE") == std::string::npos;
        const bool lowOk = !std::strcmp(r.type, "UINT") || (a >= static_cast<double>(r.low) && a <= static_cast<double>(r.high));
        if (!whole || !lowOk || b < static_cast<double>(r.low) || b > static_cast<double>(r.high)) {
          Message("Please enter an integer between " + std::to_string(r.low) + " and " + std::to_string(r.high) + ".");
          why = "limit out of range";
          return 0;
        }
      }
    }
  }
  m->hasDdv = ddvCode != 40 ? 1 : 0;
  if (m->hasDdv) {
    m->ddvCode = ddvCode;
    m->ddvFunction = ddvFunction;
    m->ddvIsMaxChars = ddvCode == 39 ? 1 : 0;
    m->ddvLow = low;
    m->ddvHigh = high;
  }
  // Marks the member as new before SaveAll runs; both must come after the last check.
  m->dirty = 1;
  cls.dataMembers.push_back(std::move(m));
  SaveAll();
  return 1;
}
