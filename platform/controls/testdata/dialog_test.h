// Ids of the dialog manager's test resources.
#define IDD_KEYS 101
// The IDD_ values name dialog templates; a test passes one through MAKEINTRESOURCEA, so the
// template and the test must agree on the number.
#define IDD_SAMPLE 102
#define IDD_EXT 103
#define IDD_NESTED 104
#define IDD_OWNERDRAW 105
#define IDD_STATICS 106
#define IDD_SUBPAGE 107
#define IDD_HOST 108

#define IDI_DISC 200
#define IDB_QUARTERS 201

// GetDlgItem and WM_COMMAND know a control by its id alone, so ids have to differ within a dialog.
#define IDC_GROUP 1001
#define IDC_RED 1002
#define IDC_GREEN 1003
#define IDC_BLUE 1004
#define IDC_CHECK 1005
#define IDC_DISABLED 1006
#define IDC_HIDDEN 1007
#define IDC_LABEL 1008
#define IDC_APPLY 1009
#define IDC_TARGET 1010
#define IDC_THREE 1011

#define IDC_NAME 1020
#define IDC_LIST 1021
#define IDC_COMBO 1022
#define IDC_SCROLL 1023
#define IDC_PICTURE 1024
#define IDC_PICTURE_BMP 1025
#define IDC_ETCHED 1026
#define IDC_SUNKEN 1027
#define IDC_NOTIFY 1028
#define IDC_RECT 1029
#define IDC_FRAME 1030
#define IDC_NOPREFIX 1031
#define IDC_CENTER 1032
#define IDC_RIGHT 1033
#define IDC_DRAWN 1034
#define IDC_PAGE 1035
#define IDC_PAGEBUTTON 1036
#define IDC_NUMBER 1037

// Styles of the other control classes the sample dialog uses.
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef LBS_NOTIFY
// Defined only when no earlier header has done so, which avoids a clashing redefinition.
#define LBS_NOTIFY 0x0001L
#endif
#ifndef CBS_DROPDOWNLIST
#define CBS_DROPDOWNLIST 0x0003L
#endif
