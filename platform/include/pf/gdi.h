// Painting: device contexts, drawing objects, regions, bitmaps and DIBs, palettes, text, icons
// and the rectangle helpers the drawing functions share. Records keep the 32-bit field order.
#pragma once

#include "pf/types.h"

// ---- colours ----
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// The 2 in the top byte tags the value as a palette-relative colour while the low three bytes stay
// a plain RGB, so the Get*Value macros still work on it. PALETTERGB(255, 128, 0) is 0x02000000 |
// 0x000080FF = 0x020080FF.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// Here the low word is a palette index, not a colour, so the Get*Value macros give nothing useful
// on it. The WORD cast cuts the index to 16 bits before the DWORD cast, which keeps a negative or
// large argument from spilling into the tag byte: PALETTEINDEX(5) is 0x01000005.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The WORD cast drops blue and the tag byte before the shift: for 0x00336699 it leaves 0x6699, and
// the shift gives 0x66.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
// After the shift a palette tag is still there above blue, and LOBYTE removes it: 0x02336699 >> 16
// is 0x0233, which yields 0x33.
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// RGB leaves the top byte 0, so no RGB colour equals this value; white is 0x00FFFFFF. Compare all
// 32 bits, because the three colour bytes alone look like white.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// Going through LONG_PTR widens -1 to the full pointer size, so all bits of the handle are set on
// 32-bit and 64-bit builds alike. It is not null, so a plain null test does not catch it.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// ---- object types (GetObjectType) ----
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
// A memory DC has a type of its own, so a check for a device context that compares with OBJ_DC
// alone misses it, as it does the two metafile DC types, 4 and 12.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// ---- stock objects ----
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The numbering skips 9, so code that walks the stock objects from 0 to 17 must expect a gap
// there.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// ---- binary raster operations ----
#define R2_BLACK 1
// Each code is a four-row truth table plus one, the row being pen * 2 + destination. R2_COPYPEN is
// 13: 12 is binary 1100, set just where the pen bit is 1. R2_XORPEN is 7: 6 is binary 0110, set
// where pen and destination differ.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
// An inclusive bound: valid codes run from 1 to 16, and 0 is left free to mean failure.
#define R2_LAST 16

// ---- ternary raster operations ----
#define SRCCOPY (DWORD)0x00CC0020
// Bits 16 to 23 are an eight-row truth table, the row being pattern * 4 + source * 2 +
// destination. SRCPAINT has 0xEE, binary 11101110, which is 0 just in rows 0 and 4, where source
// and destination are both 0: source OR destination, whatever the pattern.
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define SRCERASE (DWORD)0x00440328
#define NOTSRCCOPY (DWORD)0x00330008
#define NOTSRCERASE (DWORD)0x001100A6
#define MERGECOPY (DWORD)0x00C000CA
#define MERGEPAINT (DWORD)0x00BB0226
#define PATCOPY (DWORD)0x00F00021
// In spite of its name this one needs a source: 0xFB is 0 just in row 2 (pattern 0, source 1,
// destination 0), which is pattern OR NOT source OR destination. It is therefore not usable with
// PatBlt, which has no source.
#define PATPAINT (DWORD)0x00FB0A09
#define PATINVERT (DWORD)0x005A0049
#define DSTINVERT (DWORD)0x00550009
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062
// Packs two operations for MaskBlt: the top byte takes the background's truth table, the rest is
// the foreground code unchanged. MAKEROP4(SRCCOPY, PATCOPY) shifts 0x00F00021 to 0xF0002100, masks
// it to 0xF0000000 and gives 0xF0CC0020. The foreground applies where the mask bit is 1.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// ---- background modes, mapping modes, fill modes, stretch modes ----
#define TRANSPARENT 1
// These groups reuse the same small integers: 1 is TRANSPARENT, MM_TEXT, ALTERNATE and
// BLACKONWHITE. The setters take a plain int, so the compiler does not notice a constant from the
// wrong group.
#define OPAQUE 2
#define MM_TEXT 1
// In modes 2 to 6 the y axis grows upwards, unlike MM_TEXT, so points below the origin have
// negative y.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// ---- text alignment and output ----
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) contains TA_BOTTOM (8). Mask
// the field first and then compare: (align & 6) == TA_RIGHT, since align & TA_RIGHT is also
// non-zero for centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x00000000
// DT_LEFT and DT_TOP are 0, so they cannot be tested with &; they hold when the other alignment
// bits of their axis are clear.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// With this flag, DrawText takes the tab width from bits 8 to 15 of the format, which are the bits
// of DT_NOCLIP to DT_END_ELLIPSIS. A width of 4 is 0x0400, the same bit as DT_CALCRECT, so those
// flags cannot be combined with it. DrawTextEx has iTabLength for the width instead.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Lets the shortened text be written back into the caller's string, so the buffer must be
// writable. That is why DrawTextExA takes an LPSTR where DrawTextA takes an LPCSTR.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000

// ---- pens ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// An ExtCreatePen style packs four fields, each read through its own mask. PS_GEOMETRIC |
// PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH is 0x00012201, and & PS_STYLE_MASK gives back 1. Round
// caps, round joins and cosmetic pens are 0, so compare the masked field rather than testing a
// bit.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// ---- brushes ----
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// ---- regions ----
#define ERROR 0
// An empty result is a success with a non-zero code; failure is 0. Callers that test for an empty
// region must compare with NULLREGION, not with 0.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- flood fill ----
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

// ---- device capabilities ----
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
// The vertical size comes before the horizontal one here, the reverse of HORZRES and VERTRES.
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
// The three DT_ values from here on are answers to GetDeviceCaps(TECHNOLOGY), not DrawText flags,
// though they share the prefix: DT_RASDISPLAY is 1, the same number as DT_CENTER.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
// The RC_ values are bits of the RASTERCAPS answer, so test them with &.
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// ---- fonts ----
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
// The default is 1, not 0: a LOGFONT filled with zeros asks for ANSI_CHARSET, so set lfCharSet
// explicitly when the default is wanted.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family sits in the high four bits and the pitch in the low ones, so one byte carries both:
// FF_SWISS | VARIABLE_PITCH is 0x20 | 0x02 = 0x22.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The sense is the reverse of the name: in tmPitchAndFamily this bit is set for a variable-pitch
// font and clear for a fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

// ---- bitmaps and DIBs ----
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// Three DWORD masks for red, green and blue stand where the colour table would start, so the 12
// bytes count when finding the pixels after a 40-byte header.
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit palette indexes instead of RGBQUADs, which changes its size:
// 256 entries take 512 bytes, not 1024.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// ---- icons ----
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_DEFAULTSIZE 0x0040

// ---- edges (DrawEdge) ----
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER 0x0003
#define BDR_INNER 0x000c
// A raised or sunken edge is one outer bit plus one inner bit: 0x0001 | 0x0004 = 0x0005.
// EDGE_ETCHED and EDGE_BUMP mix the two kinds, giving 0x0006 and 0x0009.
#define BDR_RAISED 0x0005
#define BDR_SUNKEN 0x000a
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the caller's rectangle to the area inside the edge, which is why its
// rectangle parameter is not const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// ---- system colours ----
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// The names from here to the end of the group are second names for the same numbers, so a switch
// that lists both names of a pair does not compile.
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

// ---- palettes ----
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define SYSPAL_ERROR 0
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2

// ---- records ----
typedef struct tagLOGPEN {
  UINT lopnStyle;
  // A POINT, though a pen has one width: x holds it and y is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN, a
  // pointer to a packed DIB for BS_DIBPATTERNPT. It must hold a pointer, so the record grows from
  // 12 to 16 bytes on a 64-bit build.
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONTA {
  // A negative value asks for a character height, a positive one for a cell height that includes
  // the internal leading, and 0 for a default. For 10 points at 96 dots per inch, -MulDiv(10, 96,
  // 72) is -13.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 bytes include the terminating zero, so a face name has at most 31 characters.
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

typedef struct tagTEXTMETRICA {
  // Equals tmAscent + tmDescent and already contains tmInternalLeading. tmExternalLeading lies
  // outside it, so the distance between lines is tmHeight + tmExternalLeading.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Rows passed to CreateBitmap are padded to 16 bits: a 1-bit bitmap 17 pixels wide needs ((17 +
  // 15) / 16) * 2 = 4 bytes a row. DIB rows are padded to 32 bits instead, so the two strides
  // cannot be exchanged.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  // Blue comes first in memory, while a COLORREF has red in its lowest byte. Copying the four
  // bytes from one to the other swaps red and blue; build the value with RGB() instead.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  // Read this first, since it tells the header kinds apart: 40 for this record, 12 for
  // BITMAPCOREHEADER, whose fields have other widths and whose colour table is made of RGBTRIPLEs.
  DWORD biSize;
  // In pixels; uncompressed rows are padded to four bytes. At 24 bits a width of 5 gives 120 bits,
  // and ((120 + 31) / 32) * 4 = 16 bytes a row.
  LONG biWidth;
  // A positive height means the bottom row is stored first, a negative one the top row. Take the
  // absolute value before computing sizes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, so compute the size from the stride and height in that case.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // 0 means the full table for depths of up to 8 bits, so 256 colours at 8 bits, not an empty
  // table.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The array really has as many entries as the header calls for, so sizeof(BITMAPINFO) is too
  // small for most tables. A 256-colour one needs 40 + 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// 14 bytes in files; the layer reads and writes it field by field.
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  // The packing puts this field at offset 2 and bfOffBits at 10. With natural alignment it would
  // move to offset 4 and the record would grow to 16 bytes.
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
  // Comes first so that GetObject can fill either a BITMAP or the whole DIBSECTION, depending on
  // the size the caller passes.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

typedef struct tagPALETTEENTRY {
  // Red comes first here, unlike in RGBQUAD, so entries cannot be copied straight into a DIB
  // colour table.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Grows to palNumEntries entries: 256 of them need 4 + 256 * 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // For a black-and-white icon hbmColor is null and this bitmap is twice the icon's height, with
  // the AND mask in the upper half and the XOR mask in the lower.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

typedef struct tagDRAWTEXTPARAMS {
  // The caller sets this to sizeof(DRAWTEXTPARAMS) before the call; uiLengthDrawn is the field
  // that comes back.
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  // Holds nCount RECTs after the 32-byte header, so three rectangles take 32 + 3 * 16 = 80 bytes.
  // Don't use sizeof(RGNDATA) for the start of the data, as it counts this byte and its padding.
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;
#define RDH_RECTANGLES 1

typedef int(CALLBACK* GOBJENUMPROC)(LPVOID, LPARAM);
typedef void(CALLBACK* LINEDDAPROC)(int, int, LPARAM);
typedef BOOL(CALLBACK* GRAYSTRINGPROC)(HDC, LPARAM, int);

PF_BEGIN_C

// Rectangles.
PFAPI BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
PFAPI BOOL WINAPI SetRectEmpty(LPRECT lprc);
PFAPI BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// Moves both sides of each axis, so the width changes by twice dx: (10, 10, 20, 20) with 2, 2
// becomes (8, 8, 22, 22). Negative amounts shrink.
PFAPI BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
PFAPI BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
PFAPI BOOL WINAPI IsRectEmpty(const RECT* lprc);
PFAPI BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
// The right and bottom edges are outside: in (0, 0, 10, 10) the point (9, 9) is in and (10, 9) is
// not. Rectangles that share an edge therefore never both claim a point.
PFAPI BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
PFAPI BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
PFAPI BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
PFAPI BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The product is kept in 64 bits and the quotient rounded to nearest, so MulDiv(10, 96, 72) is 13
// from 13.33. A zero denominator or an overflow gives -1, which can also be a genuine result.
PFAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// System colours (the fixed table the layer starts with).
PFAPI DWORD WINAPI GetSysColor(int nIndex);
PFAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);

// Objects.
PFAPI HGDIOBJ WINAPI GetStockObject(int i);
// Returns the object it replaces. Keep that and select it back before deleting the new one, since
// an object must not be deleted while a DC holds it. With a region the answer is a region code,
// not a handle.
PFAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
PFAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
PFAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
// A plain macro, so it renames any later identifier spelled GetObject, class methods included.
// Code that declares and calls such a method must see this header in both places or in neither.
#define GetObject GetObjectA
PFAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
PFAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
PFAPI BOOL WINAPI UnrealizeObject(HGDIOBJ h);
PFAPI BOOL WINAPI GdiFlush(void);

// Device contexts.
PFAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
PFAPI HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
PFAPI HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm);
PFAPI BOOL WINAPI DeleteDC(HDC hdc);
PFAPI int WINAPI SaveDC(HDC hdc);
// A positive number is a level that SaveDC returned; a negative one counts back from the latest,
// so -1 undoes the last save. Levels saved after the restored one are lost.
PFAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
PFAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
PFAPI int WINAPI SetMapMode(HDC hdc, int iMode);
PFAPI int WINAPI GetMapMode(HDC hdc);
PFAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
PFAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
PFAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// A logical x maps to (x - window origin) * viewport extent / window extent + viewport origin.
// With origins 10 and 5 and extents 1 (window) and 2 (viewport), 30 becomes 20 * 2 / 1 + 5 = 45.
PFAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
PFAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
PFAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Extents take effect in MM_ISOTROPIC and MM_ANISOTROPIC, so set the mapping mode first.
PFAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
PFAPI BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
PFAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
PFAPI BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
// The parameter dx is the horizontal divisor, the counterpart of xd in ScaleWindowExtEx: the new x
// extent is the old one * xn / dx.
PFAPI BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int dx, int yn, int yd, LPSIZE lpsz);
PFAPI BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz);
PFAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
PFAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
PFAPI int WINAPI SetROP2(HDC hdc, int rop2);
PFAPI int WINAPI GetROP2(HDC hdc);
PFAPI int WINAPI SetBkMode(HDC hdc, int mode);
PFAPI int WINAPI GetBkMode(HDC hdc);
PFAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
PFAPI COLORREF WINAPI GetBkColor(HDC hdc);
PFAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
PFAPI COLORREF WINAPI GetTextColor(HDC hdc);
PFAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
PFAPI UINT WINAPI GetTextAlign(HDC hdc);
PFAPI int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
PFAPI int WINAPI GetTextCharacterExtra(HDC hdc);
PFAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
PFAPI int WINAPI GetPolyFillMode(HDC hdc);
PFAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
PFAPI int WINAPI GetStretchBltMode(HDC hdc);
PFAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
PFAPI BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
PFAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
PFAPI BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt);

// Pens and brushes.
PFAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
PFAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
PFAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                               const DWORD* pstyle);
PFAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PFAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
PFAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
PFAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
PFAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);

// Lines, shapes and fills.
PFAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// The end point itself is not drawn, but it becomes the current position, so joined segments don't
// paint their shared point twice.
PFAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
PFAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
PFAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
PFAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
// asz holds csz counts, and apt must hold as many points as they add up to: counts of 3 and 4 need
// 7 points.
PFAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
PFAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
PFAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
PFAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
PFAPI BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
PFAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
PFAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
PFAPI BOOL WINAPI LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC lpProc, LPARAM data);
PFAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
PFAPI int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
PFAPI BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
// Drawn by XOR, so a second call with the same rectangle removes it. Calls must come in pairs with
// nothing repainted between them.
PFAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
PFAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
PFAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
PFAPI BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
PFAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
PFAPI BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color);
PFAPI BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);

// Blits.
PFAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
PFAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
PFAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                             int ySrc, int wSrc, int hSrc, DWORD rop);
PFAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                          int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);

// Regions and clipping.
PFAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
PFAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
PFAPI BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// hrgnDst must already be a valid region, as its contents are replaced and no handle is created;
// it may be one of the sources.
PFAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
PFAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
PFAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
PFAPI BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
PFAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
PFAPI BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Call it once with a null buffer to learn the size, then again with a buffer that large.
PFAPI DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
PFAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
PFAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
PFAPI BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);
PFAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
PFAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
PFAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
PFAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
PFAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
PFAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
PFAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
PFAPI int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
PFAPI BOOL WINAPI PtVisible(HDC hdc, int x, int y);
PFAPI BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect);

// Bitmaps and DIBs.
PFAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
PFAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm);
PFAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
PFAPI HBITMAP WINAPI CreateDiscardableBitmap(HDC hdc, int cx, int cy);
// Stores the address of the pixels through ppvBits. That memory lives as long as the bitmap, and
// GdiFlush should come before direct access so that pending drawing is finished.
PFAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                      HANDLE hSection, DWORD offset);
PFAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                    const BITMAPINFO* pbmi, UINT iUsage);
PFAPI LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
PFAPI LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
PFAPI BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
PFAPI BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz);
// With lpvBits null and biBitCount 0 it fills in the header alone, which lets a caller size its
// buffer first. Otherwise lpbmi needs room for the colour table too.
PFAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                           UINT usage);
PFAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                           const BITMAPINFO* lpbmi, UINT ColorUse);
PFAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                   UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                   UINT ColorUse);
PFAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                               int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                               UINT iUsage, DWORD rop);
PFAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
PFAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);

// Palettes.
PFAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
PFAPI HPALETTE WINAPI CreateHalftonePalette(HDC hdc);
// Selecting doesn't map the colours yet; RealizePalette has to follow before drawing with them.
PFAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
PFAPI UINT WINAPI RealizePalette(HDC hdc);
PFAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
PFAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
PFAPI BOOL WINAPI AnimatePalette(HPALETTE hPal, UINT iStartIndex, UINT cEntries, const PALETTEENTRY* ppe);
PFAPI BOOL WINAPI ResizePalette(HPALETTE hpal, UINT n);
PFAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
PFAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
PFAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
PFAPI UINT WINAPI GetSystemPaletteUse(HDC hdc);
PFAPI UINT WINAPI SetSystemPaletteUse(HDC hdc, UINT use);

// Fonts and text.
PFAPI HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                               DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                               DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                               LPCSTR pszFaceName);
PFAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
PFAPI int WINAPI AddFontResourceA(LPCSTR lpFileName);
PFAPI BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName);
#define AddFontResource AddFontResourceA
#define RemoveFontResource RemoveFontResourceA
PFAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
PFAPI BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                              const INT* lpDx);
// A cchText of -1 means the text ends at its zero byte. The answer is the text's height, not a
// plain success flag.
PFAPI int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
PFAPI int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format,
                             LPDRAWTEXTPARAMS lpdtp);
PFAPI LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                                 const INT* lpnTabStopPositions, int nTabOrigin);
PFAPI DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                        const INT* lpnTabStopPositions);
PFAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
PFAPI BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
PFAPI BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                        LPINT lpnDx, LPSIZE lpSize);
PFAPI BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
PFAPI BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
PFAPI BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
PFAPI int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
PFAPI BOOL WINAPI GrayStringA(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount,
                              int X, int Y, int nWidth, int nHeight);
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define DrawText DrawTextA
#define DrawTextEx DrawTextExA
#define TabbedTextOut TabbedTextOutA
#define GetTabbedTextExtent GetTabbedTextExtentA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentExPoint GetTextExtentExPointA
#define GetTextMetrics GetTextMetricsA
#define GetCharWidth GetCharWidthA
#define GetCharWidth32 GetCharWidth32A
#define GetTextFace GetTextFaceA
#define GrayString GrayStringA

// Icons and cursors.
PFAPI HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
PFAPI HICON WINAPI CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                              const BYTE* lpbANDbits, const BYTE* lpbXORbits);
PFAPI HCURSOR WINAPI CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                                  const void* pvANDPlane, const void* pvXORPlane);
PFAPI HICON WINAPI CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer);
PFAPI HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                                            int cyDesired, UINT Flags);
PFAPI int WINAPI LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon);
PFAPI int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags);
// Creates new bitmaps for hbmMask and hbmColor, which the caller must delete, or each call leaks
// two objects.
PFAPI BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
PFAPI HICON WINAPI CopyIcon(HICON hIcon);
PFAPI BOOL WINAPI DestroyIcon(HICON hIcon);
PFAPI BOOL WINAPI DestroyCursor(HCURSOR hCursor);
PFAPI BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
PFAPI BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                             UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);

PF_END_C
