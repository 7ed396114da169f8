// The compile-error dialog (template 143) and the splitting of the editor command it runs.
#pragma once

#include <appfw/appfw.h>

#include <string>
#include <vector>

namespace atelier {

class CCompileErrorDlg : public CDialog {
 public:
  CCompileErrorDlg(UINT captionId, LPCTSTR text, LPCTSTR file, long line, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CString m_strEditor;
  CString m_strCommand;  // the command line last built

 protected:
  afx_msg void OnEditCode();
  afx_msg void OnAbort();
  DECLARE_MESSAGE_MAP()

  UINT m_nCaptionID;
  CString m_strText;
  CString m_strFile;
  long m_nLine;
};

}  // namespace atelier
