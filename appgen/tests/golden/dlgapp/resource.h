// resource.h: the resource numbers of Hello (read by the resource compiler too).
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDD_MAIN_DIALOG 102
#define IDC_NAME 1000
#define IDC_ABOUT 1001
