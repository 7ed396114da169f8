// app.h : the sample application
#pragma once

class CMyApp : public CWinApp
{
public:
    virtual BOOL InitInstance();

    //{{AFX_MSG(CMyApp)
    afx_msg void OnAppAbout();
    //}}AFX_MSG
    DECLARE_MESSAGE_MAP()
};
