// The names of the undo steps.
#include "easel/undo.h"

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
    default: return "";
  }
}
