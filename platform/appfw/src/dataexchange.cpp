// Dialog data exchange and validation with the standard messages.
#include "appfw/dataexchange.h"

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appfw/app.h"
#include "appfw/exception.h"

// Moves values between dialog controls and variables, and checks them. One exchange object goes
// through a sequence of DDX and DDV calls, and its flag sets the direction: TRUE reads controls
// into variables, FALSE writes variables to controls. Each DDX call records its control as the
// last one, so a DDV call must directly follow the DDX call for the same value. A failure shows a
// message, puts the focus on that recorded control and throws, so the remaining calls are skipped
// and variables already read keep their new values.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr), m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
  if (!h) AfxThrowNotSupportedException();  // the dialog has no such control: a program fault
  // Recorded for Fail and for the validation that follows. The edit mark is cleared here so that
  // one from an earlier control does not carry over.
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which resets the mark.
  m_bEditLastControl = TRUE;
  return h;
}

// Ends the exchange by throwing, in both directions, so it never returns normally. The focus moves
// only when reading controls, since only then has the user typed something to correct.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    // The control that failed gets the focus, with its text selected for retyping.
    if (m_pDlgWnd && m_pDlgWnd->m_hWnd)
      ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
    else
      ::SetFocus(m_hWndLastControl);
    // The range 0 to -1 selects the whole text.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void AFXAPI AfxFailDataExchange(CDataExchange* pDX, UINT nIDPrompt, LPCTSTR lpsz1, LPCTSTR lpsz2) {
  CString format;
  // The program's own string resource with this id wins over the library's standard wording.
  if (!format.LoadString(nIDPrompt)) format = AfxStandardPrompt(nIDPrompt);
  CString text;
  LPCTSTR inserts[2] = {lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : ""};
  AfxFormatStrings(text, format, inserts, 2);
  // The message is shown before Fail, so the focus is set after the box has closed and is not
  // taken away by it.
  AfxMessageBox((LPCTSTR)text, MB_ICONEXCLAMATION, nIDPrompt);
  pDX->Fail();
}

namespace {

std::string DdxWindowText(HWND h) {
  int n = ::GetWindowTextLengthA(h);
  std::string s((size_t)n + 1, '\0');
  ::GetWindowTextA(h, s.data(), n + 1);
  // The reported length may exceed the real one, so the string is cut at the terminator actually
  // written.
  s.resize(strlen(s.c_str()));
  return s;
}

// A whole text as a signed or unsigned integer: blanks around it, an optional sign (no minus for
// unsigned) and decimal digits; nothing else.
bool DdxParseLong(const std::string& text, bool allowSign, long long& out) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') p++;
  const char* start = p;
  if (*p == '-' || *p == '+') {
    if (*p == '-' && !allowSign) return false;
    p++;
  }
  // Demands a digit right after the sign, because strtoll would by itself skip further blanks. So
  // " +42 " gives 42, while "- 5", "+" and an empty text fail.
  if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* end = nullptr;
  // Starts at the sign, not after it, so that the minus is applied. Anything but blanks after the
  // number, as in "12x", is rejected below.
  long long v = strtoll(start, &end, 10);
  if (errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end) return false;
  out = v;
  return true;
}

bool DdxParseDouble(const std::string& text, double& out) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') p++;
  // An empty or blank text is an error, not zero.
  if (!*p) return false;
  errno = 0;
  char* end = nullptr;
  double v = strtod(p, &end);
  // Nothing converted, or a number outside the range of double, is a failure. strtod also accepts
  // exponents, so "1e3" gives 1000.
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end) return false;
  out = v;
  return true;
}

// An integer of the control within [lo, hi]; else the message for the kind and Fail.
long long DdxSaveInteger(CDataExchange* pDX, HWND h, bool allowSign, long long lo, long long hi, UINT prompt) {
  long long v = 0;
  // A failure throws, so the return is reached only with a value in range, and the caller's
  // narrowing cast loses nothing. On failure the variable is never assigned. For a BYTE, "300"
  // parses but exceeds 255 and gets the same message as "abc".
  if (!DdxParseLong(DdxWindowText(h), allowSign, v) || v < lo || v > hi) AfxFailDataExchange(pDX, prompt);
  return v;
}

void DdxSetText(HWND h, const char* text) {
  // Only a changed text is set, so an edit control keeps its selection and undo state.
  if (DdxWindowText(h) != text) ::SetWindowTextA(h, text);
}

std::string DdxFormatReal(double v, int digits) {
  char buf[64];
  // With 6 digits a float 0.1 shows as "0.1"; more would expose its binary rounding as
  // 0.100000001.
  snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // A BYTE is exchanged as a number from 0 to 255, not as a character. A minus sign is refused
    // even in "-0".
    value = (BYTE)DdxSaveInteger(pDX, h, false, 0, 255, AFX_IDP_PARSE_BYTE);
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "%u", (unsigned)value);
    DdxSetText(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = (short)DdxSaveInteger(pDX, h, true, -32768, 32767, AFX_IDP_PARSE_INT);
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", (int)value);
    DdxSetText(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The number is parsed as a 64-bit value first, so 2147483648 is seen as too large instead of
    // wrapping to a negative int.
    value = (int)DdxSaveInteger(pDX, h, true, INT32_MIN, INT32_MAX, AFX_IDP_PARSE_INT);
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", value);
    DdxSetText(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  // A long holds the platform's 32-bit LONG values.
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = (long)DdxSaveInteger(pDX, h, true, INT32_MIN, INT32_MAX, AFX_IDP_PARSE_INT);
  } else {
    // Wide enough even where long has 64 bits: 20 characters with the sign, plus the terminator.
    char buf[24];
    snprintf(buf, sizeof buf, "%ld", value);
    DdxSetText(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The upper limit 4294967295 fits the 64-bit intermediate, so the full unsigned range is
    // accepted.
    value = (UINT)DdxSaveInteger(pDX, h, false, 0, UINT32_MAX, AFX_IDP_PARSE_UINT);
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "%u", value);
    DdxSetText(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d = 0;
    // The float limits are checked while the value is still a double, because converting one that
    // does not fit is undefined.
    if (!DdxParseDouble(DdxWindowText(h), d) || d > FLT_MAX || d < -FLT_MAX) AfxFailDataExchange(pDX, AFX_IDP_PARSE_REAL);
    value = (float)d;
  } else {
    DdxSetText(h, DdxFormatReal(value, FLT_DIG).c_str());
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d = 0;
    if (!DdxParseDouble(DdxWindowText(h), d)) AfxFailDataExchange(pDX, AFX_IDP_PARSE_REAL);
    value = d;
  } else {
    DdxSetText(h, DdxFormatReal(value, DBL_DIG).c_str());
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = DdxWindowText(h).c_str();
  else
    DdxSetText(h, (LPCTSTR)value);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  // The value is the check state itself: 0 unchecked, 1 checked, 2 indeterminate for three-state
  // buttons.
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
  else
    ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
}

// Exchanges the zero-based position of the checked button within its group; nIDC must name the
// group's first button. When saving, -1 means none is checked; when loading, -1 clears them all.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND first = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from its first button to the next control that starts a group.
  int index = 0;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
    // Other controls inside the group are passed over without being counted. For button A, a
    // label, then buttons B and C, a checked C gives 2.
    if (!(::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    index++;
  }
}

namespace {

// The two message numbers are parameters so that list boxes and combo boxes can share this. An
// index the control refuses gives an empty string.
CString DdxItemText(HWND h, UINT getLen, UINT getText, int index) {
  CString s;
  LRESULT n = ::SendMessageA(h, getLen, (WPARAM)index, 0);
  if (n < 0) return s;
  ::SendMessageA(h, getText, (WPARAM)index, reinterpret_cast<LPARAM>(s.GetBufferSetLength((int)n)));
  s.ReleaseBuffer();
  return s;
}

}  // namespace

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int i = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
    // No selection is saved as an empty string. When loading, the match below is by beginning, so
    // "App" can select "Apple"; without a match the selection is cleared.
    value = i >= 0 ? DdxItemText(h, LB_GETTEXTLEN, LB_GETTEXT, i) : CString();
  } else if (::SendMessageA(h, LB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)value)) == LB_ERR) {
    ::SendMessageA(h, LB_SETCURSEL, (WPARAM)-1, 0);
  }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_LBString(pDX, nIDC, value);
    return;
  }
  // The search compares the whole item, ignoring case, and -1 makes it start at the top. If
  // nothing matches, the old selection is removed.
  LRESULT i = ::SendMessageA(h, LB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)value));
  ::SendMessageA(h, LB_SETCURSEL, (WPARAM)(i == LB_ERR ? -1 : i), 0);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // No selection is -1 both ways: it is what the list box reports, and setting it clears the
  // selection.
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
  else
    ::SendMessageA(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // The low two style bits hold the combo box kind; only the drop-down list has no edit field.
  bool editable = (::GetWindowLongA(h, GWL_STYLE) & 3) != CBS_DROPDOWNLIST;
  if (pDX->m_bSaveAndValidate) {
    if (editable) {
      value = DdxWindowText(h).c_str();
    } else {
      int i = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
      value = i >= 0 ? DdxItemText(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, i) : CString();
    }
    return;
  }
  // A text that begins no item goes into the edit field if there is one. A drop-down list can't
  // show it and keeps its present selection.
  if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)value)) == CB_ERR && editable)
    ::SetWindowTextA(h, value);
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_CBString(pDX, nIDC, value);
    return;
  }
  LRESULT i = ::SendMessageA(h, CB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)value));
  // Only an exact item is selected here. Otherwise an editable box shows the text as typed, and a
  // drop-down list is left alone.
  if (i != CB_ERR)
    ::SendMessageA(h, CB_SETCURSEL, (WPARAM)i, 0);
  else if ((::GetWindowLongA(h, GWL_STYLE) & 3) != CBS_DROPDOWNLIST)
    ::SetWindowTextA(h, value);
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
  else
    ::SendMessageA(h, CB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Only the position is exchanged. The program sets the scroll range itself, and value should lie
  // within it.
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(h, SB_CTL);
  else
    ::SetScrollPos(h, SB_CTL, value, TRUE);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Subclassing happens once, on the first exchange. Later passes return here, in either
  // direction, and leave the recorded last control as it was.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// ---- Validation ----

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
  // Saving checks the length; loading instead limits typing in the edit control, so the user
  // rarely meets the message. The limit needs the last control to have been prepared as an edit
  // control, which DDX_Text does.
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      char n[16];
      snprintf(n, sizeof n, "%d", nChars);
      AfxFailDataExchange(pDX, AFX_IDP_PARSE_STRING_SIZE, n);
    }
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
  }
}

namespace {

// Serves all the integer checks: each type passed in, from BYTE to DWORD, fits into long long
// unchanged, so one signed comparison is correct. Values being loaded are not checked. The limits
// become the inserts of the message.
void DdvSigned(CDataExchange* pDX, long long value, long long lo, long long hi) {
  if (!pDX->m_bSaveAndValidate || (value >= lo && value <= hi)) return;
  char a[24], b[24];
  snprintf(a, sizeof a, "%lld", lo);
  snprintf(b, sizeof b, "%lld", hi);
  AfxFailDataExchange(pDX, AFX_IDP_PARSE_INT_RANGE, a, b);
}

void DdvReal(CDataExchange* pDX, double value, double lo, double hi, int digits) {
  // The test asks whether the value is inside the range, so a NaN, for which both comparisons are
  // false, fails. Both limits themselves are accepted.
  if (!pDX->m_bSaveAndValidate || (value >= lo && value <= hi)) return;
  AfxFailDataExchange(pDX, AFX_IDP_PARSE_REAL_RANGE, DdxFormatReal(lo, digits).c_str(), DdxFormatReal(hi, digits).c_str());
}

}  // namespace

void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) { DdvSigned(pDX, value, minVal, maxVal); }
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
  // Limits are printed with the same number of digits that DDX_Text uses for the type, so the
  // message matches what the control shows.
  DdvReal(pDX, value, minVal, maxVal, FLT_DIG);
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
  DdvReal(pDX, value, minVal, maxVal, DBL_DIG);
}
