// The Member tab of the options sheet: grouping, order and font of member lists, stored into
// the shared member option set or, with "A&pply Here Only", into the set of the view the sheet
// was opened from.
#pragma once

#include "edoptbas.h"
#include "optdlg.h"
#include "optset.h"

class cMemberOptionsPage : public cOptionPage {
 public:
  explicit cMemberOptionsPage(cAgent* view);
  ~cMemberOptionsPage() override;
  bool ValidateData() override;
  const sMemberViewOptions& Record() const { return m_record; }
  bool HasViewSet() const { return m_viewSet != nullptr; }

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  sMemberViewOptions m_record;
  cFontComboBox m_fonts;
  iOptionSet* m_sharedSet = nullptr;
  iOptionSet* m_viewSet = nullptr;
};
