// Keyword search in help files: whether a help file's keyword index ("|KWBTREE", found through
// the file's internal directory) holds a keyword, and the search across a list of help files
// that opens the help viewer at the keyword, offers a chooser when several files have it, or
// says that none has it. Every read of a file stays inside the file, its internal file and the
// page it belongs to, so a damaged file only fails to match.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "subdlg.h"

constexpr uint32_t kHelpFileMagic = 0x00035F3F;

// 1 when the file's keyword index holds the keyword (letters A-Z compared without case), 0
// otherwise; a file that is not a help file sets *notHelpFile.
int HelpFileHasKeyword(const char* path, const char* keyword, bool* notHelpFile = nullptr);

// Splits a help-file list at blanks, semicolons and commas.
std::vector<std::string> SplitHelpFileList(const char* list);

class cKeywordLookup {
 public:
  // locate: the full path of a listed name (null: the name as it is).
  using tLocate = std::function<std::string(const std::string&)>;
  cKeywordLookup(const char* fileList, tLocate locate = nullptr);

  // 1 when the help viewer or the chooser was opened, 0 when no file has the keyword.
  int Lookup(HWND owner, const char* keyword);
  const std::vector<std::string>& Matches() const { return m_matches; }

 private:
  std::string m_files;
  tLocate m_locate;
  std::vector<std::string> m_matches;
};

// The chooser (dialog 102 "Find.."), a dialog pane titled "Find Keyword: KEYWORD": the matching
// files, "&Goto" (or a double click) opens the chosen one at the keyword.
class cKeywordMatchDialog final : public cPane {
 public:
  cKeywordMatchDialog(const char* keyword, const std::vector<std::string>& matches, HWND owner);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  std::string m_keyword;
  std::vector<std::string> m_matches;
  HWND m_owner;
};
