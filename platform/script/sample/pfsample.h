// Command and control ids of the sample program.
#pragma once

#define IDM_SAMPLE 1
#define IDA_SAMPLE 2
#define IDD_NAME 200

#define IDC_TEXT 10
#define IDC_NAME 201

#define CM_NEW 100
#define CM_OPEN 101
#define CM_SAVEAS 102
#define CM_PRINT 103
#define CM_EXIT 104
#define CM_COPY 200
#define CM_NAME 201
#define CM_WORK 202
#define CM_STOPWORK 203
#define CM_RELAY 204
#define CM_HELP 300
#define CM_ABOUT 301
#define CM_SYSINFO 302
