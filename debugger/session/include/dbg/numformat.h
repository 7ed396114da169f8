// Number and REAL text of the debugger's views: target integers by display kind (0 binary,
// 1 character, 2 hexadecimal, 4 signed decimal, 5 unsigned decimal, 6 REAL), tagged addresses and
// IEEE reals in the debugger's own scientific form. Results are bounded strings: a buffer and its
// highest index.
#pragma once

#include <cstdint>

#include "dbg/addr.h"

namespace NumFormat {
void Init();
void ByteToText(int kind, bool marker, uint8_t value, int high, char* dest);
void WordToText(int kind, bool marker, uint16_t value, int high, char* dest);
void LongToText(int kind, bool marker, const uint8_t* four, int width, int high, char* dest);
void IntToText(const int32_t* value, int high, char* dest);
void CardToText(const uint16_t words[2], int high, char* dest);
void AddrToText(bool marker, dbg::TargetAddrRec a, int high, char* dest);
void RealToText(const double* x, int n, int high, char* dest);
void PascalRealToText(const uint8_t six[6], int n, int high, char* dest);
void LongRealToText(const uint8_t ten[10], int n, int high, char* dest);
void PowerOfTen(int16_t n, double* out);
uint16_t Min16(uint16_t a, uint16_t b);
uint16_t Max16(uint16_t a, uint16_t b);
void Release();
}  // namespace NumFormat
