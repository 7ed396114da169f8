// view.h : the sample view
#pragma once

class CMyView : public CView
{
protected:
    DECLARE_DYNCREATE(CMyView)

    //{{AFX_MSG(CMyView)
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    //}}AFX_MSG
    DECLARE_MESSAGE_MAP()
};
