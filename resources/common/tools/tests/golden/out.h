// Symbols of the resource script.
//
#define IDD_ADDRESS                                     101
#define IDC_EDIT1                                      1000
#define IDC_CITY                                       1001
#define IDC_ZIP                                        1002
#define IDC_STATIC_NAME                                1003

// The next values of new symbols.
#define _APS_NEXT_SYMED_VALUE                           101
#define _APS_NEXT_RESOURCE_VALUE                        102
#define _APS_NEXT_CONTROL_VALUE                        1001
#define _APS_NEXT_COMMAND_VALUE                       40001
