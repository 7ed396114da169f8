// Resource numbers of the sample drawing server (read by the resource compiler too).
#pragma once

#define IDR_INKTYPE 200
#define IDR_INK_INPLACE 201

#define ID_INK_CLEAR 33001
#define ID_INK_THICKER 33002
