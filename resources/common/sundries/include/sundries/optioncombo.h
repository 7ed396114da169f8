// A combo box whose choices come from a "CBLIST" resource of the module that owns the dialog: a u16
// count, then per entry a zero-terminated text and a u16 value. Picking an entry sends the parent a
// command whose id is the entry's value.
#pragma once

#include <appfw/controls.h>

#define RE_OCB_SELECTVALUE 0x500  // wParam: the value; answers 0
#define RE_OCB_GETVALUE 0x501     // answers the selected value

class PFAPI RE_OptionsComboBox : public CComboBox {
 public:
  RE_OptionsComboBox() = default;
  ~RE_OptionsComboBox() override = default;

  // Takes over the dialog's control `id`; enabled, fills it from its CBLIST (FALSE when there is
  // none) and selects the first entry; disabled, shows "N/A".
  BOOL Init(CWnd* parent, UINT id);
  // Selects the last entry with this value.
  void SelectValue(WORD value);
  WORD GetSelectedValue() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnSelChange();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL Fill();
  void ShowNotAvailable();

  BOOL m_bEnabled = TRUE;
  int m_nLastSelection = -1;
};
