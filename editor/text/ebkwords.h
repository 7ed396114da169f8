// The built-in keyword sets of the editor's languages, which drive the colouring of keywords:
// Java, HTML (matched without regard to case), C and C++, and C++ with the system's and the
// class library's names.
#pragma once

#include <cstddef>
#include <cstring>

constexpr int kLanguageNone = 0;
constexpr int kLanguageJava = 1;
constexpr int kLanguageHtml = 2;
constexpr int kLanguageCpp = 3;
constexpr int kLanguageMfc = 4;

class cKeywordSet {
 public:
  explicit cKeywordSet(int language);
  bool Contains(const char* text, std::size_t n) const;
  bool Contains(const char* text) const { return Contains(text, std::strlen(text)); }
  // The number of entries of the set's list (a few names occur twice in the Java list).
  std::size_t ListEntries() const;
  int Language() const { return m_language; }

 private:
  int m_language;
};

// The set of a language, or null for none and any unknown language.
const cKeywordSet* GetKeywordSet(int language);
