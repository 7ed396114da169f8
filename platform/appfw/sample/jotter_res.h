// Resource numbers of the sample editor (read by the resource compiler too: #defines only).
#pragma once

#define IDR_MAINFRAME 128
#define IDR_JOTTYPE 129
#define IDD_ABOUTBOX 100
#define IDD_OPTIONS 101
#define IDD_PAGE_SUMMARY 102
#define IDD_PAGE_STATISTICS 103

#define IDC_TABWIDTH 1000
#define IDC_AUTHOR 1001
#define IDC_WORDWRAP 1002
#define IDC_SUMMARY_SUBJECT 1010
#define IDC_SUMMARY_AUTHOR 1011
#define IDC_STATS_LINES 1020
#define IDC_STATS_CHARS 1021

#define ID_TOOLS_OPTIONS 32771
#define ID_FILE_PROPERTIES 32772
#define ID_VIEW_FONT 32773
#define ID_INDICATOR_LINE 32780
