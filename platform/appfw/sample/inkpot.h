// What a container knows of Inkpot, the sample drawing server: its class identifier and the
// entry points of its DLL (INKPOT.DLL).
#pragma once

#include <pf/com.h>

// {6B1D2F40-57A1-4C3E-9E21-0F3A5C7D9B01}
inline const CLSID CLSID_InkpotDrawing = {0x6b1d2f40, 0x57a1, 0x4c3e, {0x9e, 0x21, 0x0f, 0x3a, 0x5c, 0x7d, 0x9b, 0x01}};

// BOOL InkpotRegister(void): registers the drawing's class object (once); FALSE when it cannot.
typedef BOOL (*INKPOT_REGISTER)(void);
// void InkpotRevoke(void): takes the class object back before the DLL goes.
typedef void (*INKPOT_REVOKE)(void);
