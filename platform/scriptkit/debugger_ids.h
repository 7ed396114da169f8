// Ids of the kit's debugger window (template and controls).
#pragma once
#define IDD_KIT_DEBUGGER 700
#define IDC_KIT_SOURCE 701
#define IDC_KIT_STATUS 702
#define IDC_KIT_COMPILE 703
#define IDC_KIT_RUN 704
#define IDC_KIT_HELP 705
