// The Class and Hierarchy tabs of the options sheet: how the class list is ordered and its font,
// the hierarchy view's popups and its font, stored into the shared set of the view kind or, with
// "A&pply Here Only", into the set of the view the sheet was opened from; and the Project tab:
// the parser settings of the current browser project.
#pragma once

#include <string>

#include "edoptbas.h"
#include "optdlg.h"
#include "optset.h"

class cAgent;

// The shared set of a view kind and the set of one view (either may be absent).
struct sViewOptionSets {
  sViewOptionSets(uint16_t id, cAgent* view, const char* module, int line);
  ~sViewOptionSets();
  sViewOptionSets(const sViewOptionSets&) = delete;
  sViewOptionSets& operator=(const sViewOptionSets&) = delete;
  iOptionSet* Reader() const { return view ? view : shared; }
  // Sets the record into the chosen set and announces the change.
  void Store(const void* record, bool hereOnly);
  iOptionSet* shared = nullptr;
  iOptionSet* view = nullptr;
};

class cClassOptionsPage : public cOptionPage {
 public:
  explicit cClassOptionsPage(cAgent* view);
  bool ValidateData() override;
  const sClassViewOptions& Record() const { return m_record; }

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  sClassViewOptions m_record;
  int m_radio = 0;
  cFontComboBox m_fonts;
  sViewOptionSets m_sets;
};

class cHierOptionsPage : public cOptionPage {
 public:
  explicit cHierOptionsPage(cAgent* view);
  bool ValidateData() override;
  const sHierViewOptions& Record() const { return m_record; }

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  sHierViewOptions m_record;
  cFontDesc m_font;
  cFontComboBox m_fonts;
  sViewOptionSets m_sets;
};

class cProjectOptionsPage : public cOptionPage {
 public:
  // `options`: the project's parser settings, whose reference the page takes over; null when the
  // project offers none (the page then shows the defaults and cannot be changed).
  explicit cProjectOptionsPage(iParserOptions* options);
  ~cProjectOptionsPage() override;
  bool ValidateData() override;
  iParserOptions* Options() const { return m_options; }

 protected:
  void OnInitDialog() override;

 private:
  iParserOptions* m_options;
  sParserOptions m_read;
  std::string m_include, m_exclude, m_defines;
  int32_t m_platform = 5, m_includeAppend = 1, m_excludeAppend = 1;
};

// The parser settings of the current browser project (the application's commands, interface 28,
// answer the project; it answers 35); null when there are none.
iParserOptions* CurrentParserOptions();
