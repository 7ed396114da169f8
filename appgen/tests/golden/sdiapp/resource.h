// resource.h: the resource numbers of Hello (read by the resource compiler too).
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
