// Identifiers of the dog-food resources; shared by the script and the test.
#define IDM_MAIN 100
#define IDM_OPEN 101
#define IDM_EXIT 102
#define IDD_ABOUT 200
#define IDC_NAME 201
#define IDA_MAIN 300
#define IDS_HELLO 1
#define IDS_BYE 17
