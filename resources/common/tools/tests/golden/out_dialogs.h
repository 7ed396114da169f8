// Symbols of the resource script.
//
#define IDC_EDIT1                                       101
#define IDS_TITLE                                       102
#define IDC_STATIC_NAME                                1001
#define IDC_EDIT3                                      1002
#define IDD_SHARED                                    40001

// The next values of new symbols.
#define _APS_NEXT_SYMED_VALUE                           101
#define _APS_NEXT_RESOURCE_VALUE                        102
#define _APS_NEXT_CONTROL_VALUE                        1001
#define _APS_NEXT_COMMAND_VALUE                       40001
