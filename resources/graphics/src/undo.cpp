// The names of the undo steps.
#include "easel/undo.h"

// Turns the numeric id of an undo step into the English label for it. The result is a string
// literal, so it lives as long as the program and must not be freed or written to.
const char* GE_UndoDescriptionText(UINT id) {
  switch (id) {
    case 1108: return "Set color depth";
    case 1526: return "Resize";
    case 1535: return "New image";
    case 1536: return "Delete image";
    case 1912: return "Hotspot";
    case 1502: return "Airbrush";
    case 1503: return "Brush";
    case 1504: return "Ellipse";
    case 1505: return "Eraser";
    case 1506: return "Line";
    case 1507: return "Pencil";
    case 1508: return "Rectangle";
    case 1509: return "RoundRect";
    case 1516: return "Fill";
    case 1517: return "Text";
    case 2227: return "Italic";
    case 2228: return "Underline";
    case 2229: return "Strikeout";
    case 2230: return "Weight";
    case 2231: return "Charset";
    case 2232: return "Family";
    case 2233: return "Device name";
    case 2234: return "Face name";
    case 2235: return "Copyright";
    case 2237: return "Default char";
    case 2238: return "Break char";
    case 2248: return "Horz. resolution";
    case 2249: return "Vert. resolution";
    case 2250: return "Font version";
    // The numbers step back here from 2250 to 2240. Order has no effect in this switch, since each
    // case returns, but a repeated number would not compile.
    case 2240: return "Font width";
    case 2241: return "Font height";
    case 2242: return "Avg width";
    case 2243: return "Max width";
    case 2244: return "Point size";
    case 2245: return "Int. leading";
    case 2246: return "Ext. leading";
    case 2247: return "Ascent";
    case 2254: return "Char range";
    case 2255: return "Proportional";
    // An id without a case, such as 2236 or 2239, gives an empty string and not null.
    default: return "";
  }
}
