// The built-in keyword sets of the editor's languages (see ebkwords.h).
#include "ebkwords.h"

#include <cctype>
#include <string>
#include <unordered_set>

namespace ebkwords_local {

// Java.
const char* const kJava[] = {
    "abstract", "boolean", "break", "byte", "byvalue", "case", "catch", "char", "class", "const", "continue",
    "default", "do", "double", "else", "extends", "false", "final", "finally", "float", "for", "goto", "if",
    "implements", "import", "instanceof", "int", "interface", "long", "native", "new", "null", "package",
    "private", "protected", "public", "return", "short", "static", "super", "switch", "synchronized", "this",
    "threadsafe", "throw", "transient", "true", "try", "void", "while", "cast", "future", "generic", "inner",
    "operator", "outer", "rest", "throws", "var", "volatile", "Character", "Boolean", "String", "Class",
    "ClassCastException", "Double", "Float", "Long", "Exception", "Integer", "System", "Math",
    "InternalError", "Thread", "IllegalArgumentException", "Object", "ClassNotFoundException",
    "InterruptedException", "NoSuchMethodException", "InstantiationError", "NoSuchFieldError",
    "ArrayStoreException", "Throwable", "Number", "Runtime", "NullPointerException", "ArithmeticException",
    "NumberFormatException", "Runnable", "StringBuffer", "IncompatibleClassChangeError", "ThreadDeath",
    "VirtualMachineError", "ClassCircularityError", "LinkageError", "ThreadGroup", "ClassFormatError",
    "NoClassDefFoundError", "SecurityManager", "Error", "RuntimeException", "Process",
    "NegativeArraySizeException", "StackOverflowError", "UnknownError", "NoSuchMethodError",
    "IllegalAccessException", "OutOfMemoryError", "UnsatisfiedLinkError", "ClassLoader",
    "AbstractMethodError", "IllegalAccessError", "ArrayIndexOutOfBoundsException", "SecurityException",
    "VerifyError", "StringIndexOutOfBoundsException", "IllegalThreadStateException",
    "IndexOutOfBoundsException", "InstantiationException", "AbstractMethodError", "ArithmeticException",
    "ArrayIndexOutOfBoundsException", "ArrayStoreException", "CloneNotSupportedException", "Cloneable",
    "Compiler", "IllegalMonitorStateException", "IndexOutOfBoundsException", "@see", "@version", "@author",
    "@param", "@return", "@exception",
};

// C and C++.
const char* const kCpp[] = {
    "asm", "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "int", "long", "register", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "catch",
    "class", "delete", "friend", "inline", "new", "operator", "private", "protected", "public", "template",
    "this", "throw", "try", "virtual", "__asm", "__cdecl", "__cs", "__emit__", "__export", "__far",
    "__fortran", "__handle", "__huge", "__loadds", "__near", "__pascal", "__ss", "__stdcall", "__with__",
    "_try", "_except", "_finally", "__import",
};

// The system's and the class library's names, ahead of the C and C++ keywords in the MFC set.
const char* const kSystem[] = {
    "NULL", "TRUE", "FALSE", "BOOL", "UCHAR", "USHORT", "UINT", "ULONG", "NEAR", "PASCAL", "FAR", "EXPORT",
    "WORD", "DWORD", "BYTE", "CALLBACK", "WINAPI", "WINAPIV", "APIENTRY", "APIPRIVATE", "main", "WinMain",
    "LibMain", "LPSTR", "WPARAM", "LPARAM", "LRESULT", "HWND", "HTASK", "HANDLE", "HGLOBAL", "HLOCAL",
    "HACCEL", "HBITMAP", "HBRUSH", "HDC", "HDESK", "HENHMETAFILE", "HFONT", "HICON", "HMENU", "HMETAFILE",
    "HINSTANCE", "HMODULE", "HPALETTE", "HPEN", "HRGN", "HRSRC", "HSTR", "HWINSTA", "HKL", "HFILE", "HCURSOR",
    "LOGFONT", "COLORREF", "CSize", "CPoint", "CRect", "CObject", "CException", "CResourceException",
    "CUserException", "CGdiObject", "CPen", "CBrush", "CFont", "CBitmap", "CPalette", "CRgn", "CDC",
    "CClientDC", "CWindowDC", "CPaintDC", "CMenu", "CCmdTarget", "CWnd", "CStatic", "CButton", "CListBox",
    "CComboBox", "CEdit", "CScrollBar", "CFrameWnd", "CMDIFrameWnd", "CMDIChildWnd", "CView", "CScrollView",
    "CWinApp", "CDocTemplate", "CSingleDocTemplate", "CMultiDocTemplate", "CDocument", "CCmdUI",
    "CDataExchange",
};

// HTML names, matched without regard to case.
const char* const kHtml[] = {
    "APPLET", "PARAM", "DOCTYPE", "HTML", "PUBLIC", "IETF", "DTD", "EN", "HEAD", "TITLE", "BASE", "HREF",
    "ISINDEX", "LINK", "META", "HTTP-EQUIV", "NAME", "CONTENT", "NEXTID", "BODY", "H1", "H2", "H3", "H4",
    "H5", "H6", "P", "PRE", "WIDTH", "ADRESS", "ADDRESS", "BLOCKQUOTE", "UL", "LI", "OL", "DIR", "MENU", "DL",
    "COMPACT", "DT", "DD", "CITE", "CODE", "EM", "KBD", "SAMP", "STRONG", "VAR", "B", "I", "TT", "A", "REL",
    "REV", "URN", "METHODS", "BR", "HR", "IMG", "ALIGN", "ALT", "ISMAP", "SRC", "FORM", "ACTION", "METHOD",
    "ENCTYPE", "INPUT", "TYPE", "TEXT", "MAXLENGTH", "SIZE", "VALUE", "PASSWORD", "CHECKBOX", "CHECKED",
    "RADIO", "IMAGE", "HIDDEN", "SUBMIT", "RESET", "SELECT", "MULTIPLE", "TEXTAREA", "COLS", "ROWS", "PROMPT",
    "LEFT", "RIGHT", "NOSHADE", "DISC", "CIRCLE", "SQUARE", "1", "START", "ONLY", "SAME", "AS", "TOP",
    "TEXTTOP", "MIDDLE", "ABSMIDDLE", "BASELINE", "BOTTOM", "ABSBOTTOM", "HEIGHT", "BORDER", "VSPACE",
    "HSPACE", "CLEAR", "ALL", "NOBR", "WBR", "FONT", "BASEFONT", "CENTER",
};

// Takes n bytes, so the text needs no NUL: "href=" with n = 4 gives "HREF".
std::string Upper(const char* text, std::size_t n) {
  std::string out(text, n);
  // toupper is defined only for unsigned char values and EOF; without the inner cast a byte above
  // 127 could reach it as a negative number.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Builds the lookup sets from the arrays once. A name listed twice, such as "ArithmeticException"
// in kJava, is held once here but counted twice by ListEntries.
struct sSets {
  std::unordered_set<std::string> java, cpp, mfc, html;
  sSets() {
    for (const char* w : kJava) java.insert(w);
    // Every C and C++ keyword goes into both sets, so the MFC set is kCpp and kSystem together and
    // a word added to kCpp reaches both languages.
    for (const char* w : kCpp) cpp.insert(w), mfc.insert(w);
    for (const char* w : kSystem) mfc.insert(w);
    // The names are stored as written, while Contains turns the text it looks for into capitals;
    // an entry with a small letter in kHtml would never match.
    for (const char* w : kHtml) html.insert(w);
  }
};

const sSets& Sets() {
  // Built on the first call and constant afterwards, so lookups only read it.
  static const sSets sets;
  return sets;
}

}  // namespace ebkwords_local

// Holds just the language number; the words live in the shared sets, which makes these objects
// cheap to create.
cKeywordSet::cKeywordSet(int language) : m_language(language) {}

const cKeywordSet* GetKeywordSet(int language) {
  // The four objects last until the program ends: callers must not delete them, and the same
  // language gives the same pointer each time.
  static const cKeywordSet java(kLanguageJava), html(kLanguageHtml), cpp(kLanguageCpp), mfc(kLanguageMfc);
  switch (language) {
    case kLanguageJava: return &java;
    case kLanguageHtml: return &html;
    case kLanguageCpp: return &cpp;
    case kLanguageMfc: return &mfc;
    default: return nullptr;
  }
}

// Looks up exactly n bytes, so a word can be tested in the middle of a line: "int x" with n = 3
// finds "int". Except for HTML the case must match: the Java set has "String" but not "string". An
// unknown language matches nothing.
bool cKeywordSet::Contains(const char* text, std::size_t n) const {
  using namespace ebkwords_local;
  const sSets& sets = Sets();
  switch (m_language) {
    case kLanguageJava: return sets.java.count(std::string(text, n)) != 0;
    case kLanguageCpp: return sets.cpp.count(std::string(text, n)) != 0;
    case kLanguageMfc: return sets.mfc.count(std::string(text, n)) != 0;
    case kLanguageHtml: return sets.html.count(Upper(text, n)) != 0;
    default: return false;
  }
}

std::size_t cKeywordSet::ListEntries() const {
  using namespace ebkwords_local;
  switch (m_language) {
    case kLanguageJava: return sizeof kJava / sizeof kJava[0];
    case kLanguageCpp: return sizeof kCpp / sizeof kCpp[0];
    // The MFC list has no array of its own, so its length is the sum of the two it is made from.
    // Taking the sizes from the arrays keeps the count right when a word is added.
    case kLanguageMfc: return sizeof kSystem / sizeof kSystem[0] + sizeof kCpp / sizeof kCpp[0];
    case kLanguageHtml: return sizeof kHtml / sizeof kHtml[0];
    default: return 0;
  }
}

namespace {
// Plain ASCII ranges, independent of the locale: an accented letter or any other byte above 127
// ends a word and cannot start one.
bool CustomStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool CustomPart(char c) { return CustomStart(c) || (c >= '0' && c <= '9'); }
}  // namespace

// Replaces all earlier words. "ab, 2cde ab" gives the list "ab", "cde", "ab" but a set of two
// words, with shortest 2 and longest 3; the '2' is skipped because a digit cannot start a word.
// Pointers obtained earlier from List must not be used after this call.
void cCustomKeywords::Set(const std::string& text) {
  m_set.clear();
  m_list.clear();
  // The largest size_t, so the first word found always replaces it. If no word is found it stays,
  // and Shortest answers 0 from the empty set instead.
  m_shortest = static_cast<std::size_t>(-1);
  m_longest = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!CustomStart(text[i])) {
      ++i;
      continue;
    }
    // A start character is also a part character, so the word has at least one letter and the
    // outer loop always moves on.
    std::size_t end = i;
    while (end < text.size() && CustomPart(text[end])) ++end;
    const std::string word = text.substr(i, end - i);
    m_list.insert(m_list.end(), word.begin(), word.end());
    m_list.push_back('\0');
    // A repeat is already in the set and has been measured, so only new words can change the two
    // lengths.
    if (m_set.insert(word).second) {
      if (word.size() < m_shortest) m_shortest = word.size();
      if (word.size() > m_longest) m_longest = word.size();
    }
    i = end;
  }
  // The empty word that ends the list; NextInList depends on it to stop within the array.
  m_list.push_back('\0');
}

// `word` must be the start of a word in a list laid out by Set. Null is accepted, so the result of
// List can be passed on even when there are no keywords.
const char* cCustomKeywords::NextInList(const char* word) {
  if (!word || !*word) return nullptr;
  // Steps over the word and its NUL. In "ab", "cde", "" the step from "ab" reaches "cde", and the
  // step from "cde" reaches the empty word, which becomes null.
  const char* next = word + std::strlen(word) + 1;
  return *next ? next : nullptr;
}

// One object for the whole editor, made on first use; what one caller sets, every other caller
// sees.
cCustomKeywords& CustomKeywords() {
  static cCustomKeywords keywords;
  return keywords;
}
