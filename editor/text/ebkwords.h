// The built-in keyword sets of the editor's languages, which drive the colouring of keywords:
// Java, HTML (matched without regard to case), C and C++, and C++ with the system's and the
// class library's names.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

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

// The user's own keywords (editor-wide, matched with case): the words of a text, each an
// identifier (a letter or '_' followed by letters, digits and '_'); everything else between them
// is skipped.
class cCustomKeywords {
 public:
  void Set(const std::string& text);
  bool Empty() const { return m_set.empty(); }
  bool Contains(const char* text, std::size_t n) const { return m_set.count(std::string(text, n)) != 0; }
  std::size_t Size() const { return m_set.size(); }
  // The lengths of the shortest and the longest word (0 and 0 while empty).
  std::size_t Shortest() const { return m_set.empty() ? 0 : m_shortest; }
  std::size_t Longest() const { return m_longest; }
  // The words as the text gives them (repeats included), each ended by a NUL, the list by an empty
  // word; null while the set is empty.
  const char* List() const { return m_set.empty() ? nullptr : m_list.data(); }
  // The word after `word` in the list, or null after the last.
  static const char* NextInList(const char* word);

 private:
  std::unordered_set<std::string> m_set;
  std::vector<char> m_list;
  std::size_t m_shortest = 0;
  std::size_t m_longest = 0;
};
cCustomKeywords& CustomKeywords();
