// The compiler's numbered message texts and the warning table.
#include "messages.h"

namespace kiln {

const char* const kMessages[MessageCount] = {
#define KILN_MESSAGE_TEXT(name, text) text,
    KILN_MESSAGES(KILN_MESSAGE_TEXT)
#undef KILN_MESSAGE_TEXT
};

// Warning number -> message number; 0 and 255 mark numbers that are never issued.
const unsigned char kWarToMsg[44] = {
    255, MsgExtraneousComma, MsgMenubarbreakSetMoreThanOnce, MsgMenubreakSetMoreThanOnce,  // warnings 0-3
    MsgMenubarbreakMenubreakBothSet, MsgHelpHasNoEffect, MsgCheckedSetMoreThanOnce, MsgGrayedSetMoreThanOnce,  // warnings 4-7
    MsgInactiveSetMoreThanOnce, MsgBitmapSetMoreThanOnce, MsgOwnerdrawSetMoreThanOnce, MsgGrayedInactiveBothSet,  // warnings 8-11
    MsgMoreThanOneLoadOption, MsgConflictingMemoryOptions, MsgSpecifiedMoveableMoreThanOnce, MsgSpecifiedDiscardableMoreThanOnce,  // warnings 12-15
    MsgSpecifiedFixedMoreThanOnce, MsgCursorsExpectCurFileExtension, MsgIconsExpectIcoFileExtension, MsgFontsExpectFntFileExtension,  // warnings 16-19
    MsgBitmapsExpectBmpDibDdb, MsgRcdataFileImported, MsgStringTooLong, MsgDuplicateStringId,  // warnings 20-23
    MsgVirtkeyWithAscii, MsgVirtkeyTwice, MsgAsciiTwice, MsgAltTwice,  // warnings 24-27
    MsgShiftTwice, MsgControlTwice, MsgNoinvertTwice, 0,  // warnings 28-31
    MsgIconControlStyle, MsgControlClassBelow0x80, MsgLongForInteger, MsgEnumFileExtension,  // warnings 32-35
    MsgAlreadyDefined, MsgEnumNotImplemented, MsgMemoryKeywordsForAccelerators, MsgSpecifiedPureMoreThanOnce,  // warnings 36-39
    MsgLanguageIgnored16Bit, MsgVersionIgnored16Bit, MsgCharacteristicsIgnored16Bit, MsgCantNestComments,  // warnings 40-43
};  // 32-43

const char* MessageText(int n, bool toolBuild) {
  if (toolBuild && n == MsgExpectedFileVersion) return "expected integers seperated by commas to follow FILEVERSION keyword";
  if (toolBuild && n == MsgExpectedProductVersion) return "expected integers seperated by commas to follow PRODUCTVERSION keyword";
  if (n < 0 || n >= MessageCount) return "";
  return kMessages[n];
}

}  // namespace kiln
