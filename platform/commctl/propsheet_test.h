// Ids of the property sheet tests' templates and controls.
#define IDD_PS_GENERAL 100
#define IDD_PS_ADVANCED 101
#define IDD_WIZ_ONE 110
#define IDD_WIZ_TWO 111
#define IDD_WIZ_THREE 112
#define IDC_PS_NAME 1001
#define IDC_PS_CHECK 1002
#define IDS_PS_TITLE 2001
