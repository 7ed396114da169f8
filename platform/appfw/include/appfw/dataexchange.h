// Dialog data exchange (DDX_) and validation (DDV_).
//
// DoDataExchange lists, for each control, how its value is moved: into the control when
// m_bSaveAndValidate is FALSE, out of it (checked) when TRUE. A value that does not parse or is
// out of range shows the library's standard message ("Please enter an integer.", "Please enter
// an integer between %1 and %2.", ...), puts the focus on the control (its text selected) and
// ends the exchange: UpdateData answers FALSE and the dialog stays open.
#pragma once

#include "appfw/string.h"
#include "appfw/window.h"

class APPFW_API CDataExchange {
public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

  // The control the following DDV_ checks apply to.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Focus to the last control prepared, then ends the exchange (throws a user exception).
  [[noreturn]] void Fail();

  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
};

// Text of an edit control (or any control with a text).
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // DWORD too (the same type here)
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
APPFW_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

// Buttons: check box state (0, 1, 2); radio group index from the group's first button (-1: none).
APPFW_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
APPFW_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// List and combo boxes: the selection's text or index. The String forms select the first item
// that starts with the text; the StringExact forms the item equal to it.
APPFW_API void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
APPFW_API void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
APPFW_API void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
APPFW_API void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
APPFW_API void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
APPFW_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

// Scroll-bar position.
APPFW_API void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);

// Attaches a control object to the dialog's control (first exchange only).
APPFW_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Checks after the exchange of the same control.
APPFW_API void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);
APPFW_API void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
APPFW_API void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
APPFW_API void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
APPFW_API void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
APPFW_API void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
APPFW_API void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
APPFW_API void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
APPFW_API void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);

// The standard message of a failed exchange (the prompt's text with %1/%2 filled) and Fail().
[[noreturn]] APPFW_API void AFXAPI AfxFailDataExchange(CDataExchange* pDX, UINT nIDPrompt, LPCTSTR lpsz1 = nullptr,
                                                       LPCTSTR lpsz2 = nullptr);
