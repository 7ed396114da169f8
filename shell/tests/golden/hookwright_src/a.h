// a.h : the sample dialog
#pragma once

class CMyDlg : public CDialog
{
public:
    CMyDlg(CWnd* pParent = NULL);

// Dialog Data
    //{{AFX_DATA(CMyDlg)
    enum { IDD = IDD_MY };
    CString m_strTitle;
    //}}AFX_DATA

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    // Generated message map functions
    //{{AFX_MSG(CMyDlg)
    afx_msg void OnPaint();
    // the OK button
    afx_msg void OnOK();
#ifdef EXTRA

#endif
    //}}AFX_MSG
    DECLARE_MESSAGE_MAP()
};
