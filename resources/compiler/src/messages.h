// The compiler's message table: every message in number order with its symbolic name and text,
// and the warning-to-message table.
#pragma once

namespace kiln {

// Keeps the message texts and the warning numbers each in one list macro, which is expanded
// several times with a different X so that the derived tables cannot drift apart. The message list
// becomes the MessageNumber enum here and the kMessages array in messages.cpp, both in row order,
// so an enumerator is the index of its text. The warning list becomes the Warning enum here and a
// table in messages.cpp that leads from a warning number to its message. To print a warning, its
// number goes through WarningMessage and the result through MessageText.
#define KILN_MESSAGES(X) \
  X(MsgFatalPrefix, "Fatal error: ") \
  X(MsgUnrecognizedParameter, "unrecognized parameter '%s'") \
  X(MsgPrematureEnd, "premature end of source file") \
  X(MsgNumberTooLarge, "number %s is too large") \
  X(MsgCharConstantTooLong, "too many characters in character string") \
  X(MsgIdentifierTooLong, "identifier is longer than 127 chars") \
  X(MsgUnrecognizedToken, "unrecognized token") \
  X(MsgStatementExpected, "statement expected") \
  X(MsgHexDigitExpected, "hex digit expected") \
  X(MsgNumberNotRepresentable, "number is not representable") \
  X(MsgAcceleratorTypeRequired, "accelerator type [ASCII or VIRTKEY] required") \
  X(MsgNoInputFileSpecified, "no input file specified") \
  X(MsgVirtkeyWithAscii, "VIRTKEY type used with ASCII character") \
  X(MsgBadDefineSwitch, "bad -D switch, %s") \
  X(MsgErrorPrefix, "Error: ") \
  X(MsgVirtkeyTwice, "VIRTKEY type specified more than once") \
  X(MsgUnrecognizedPragma, "unrecognized pragma") \
  X(MsgIllegalCharacter, "illegal character, ascii %s decimal") \
  X(MsgAsciiTwice, "ASCII type specified more than once") \
  X(MsgMacroNotDefined, "macro '%s' is not defined") \
  X(MsgAltTwice, "ALT modifier specified more than once") \
  X(MsgUnrecognizedPreprocessingDirective, "unrecognized preprocessing directive '#%s'") \
  X(MsgShiftTwice, "SHIFT modifier specified more than once") \
  X(MsgEndLineExpected, "end of line expected") \
  X(MsgControlTwice, "CONTROL modifier specified more than once") \
  X(MsgLineNumberExpected, "line number expected") \
  X(MsgNoinvertTwice, "NOINVERT modifier specified more than once") \
  X(MsgTooManyErrors, "too many errors\n") \
  X(MsgAcceleratorSingleCharacter, "accelerator must be a single character") \
  X(MsgAcceleratorNotLetter, "^accelerator must be a letter from A to Z") \
  X(MsgFilespecStringExpected, "filespec string expected") \
  X(MsgEndifWithoutIf, "'#endif' found without '#if'") \
  X(MsgEofBeforeEndif, "end of file found before '#endif'") \
  X(MsgElseWithoutIf, "'#else' or '#elif' found without '#if'") \
  X(MsgEofInArgument, "end of file found before end of argument") \
  X(MsgExpectedIntegerOrString, "expected integer or string identifier") \
  X(MsgMacroCantBeRedefined, "macro '%s' can't be #undef'd or #define'd") \
  X(MsgNotBitmapFile, "'%s' is not a valid Windows 3.0 or OS/2 1.x bitmap") \
  X(MsgBitmapFileEnds, "Premature end of bitmap resource file: '%s'") \
  X(MsgNotCursorFile, "'%s' doesn't contain a valid Windows 3.0 cursor resource") \
  X(MsgNotIconFile, "'%s' doesn't contain a valid Windows 3.0 icon resource") \
  X(MsgCursorFileEnds, "Premature end of cursor resource file: '%s'") \
  X(MsgIconFileEnds, "Premature end of icon resource file: '%s'") \
  X(MsgExpectedBegin, "expected BEGIN or '{'") \
  X(MsgExpectedEnd, "expected END or '}'") \
  X(MsgExpectedStyleType, "expected STYLE type") \
  X(MsgExpectedCaptionTextFollow, "expected CAPTION TEXT to follow") \
  X(MsgExpectedMenuNumberNameFollow, "expected MENU number or name to follow") \
  X(MsgAlreadyDefined, "'%s' is already defined") \
  X(MsgExpectedFontNameFollow, "expected FONT NAME to follow") \
  X(MsgExpectedPointsizeFollow, "expected POINTSIZE to follow") \
  X(MsgPredefinedClassAsDialogClass, "can't use predefined CONTROL classes as a DIALOG class") \
  X(MsgMaximumWidthBitsExceeded, "maximum width of %s bits exceeded") \
  X(MsgSizeNotKnown, "size of %s is not known") \
  X(MsgExpectedClassNumberNameFollow, "expected CLASS number or name to follow") \
  X(MsgExpectedControlStatement, "expected CONTROL statement") \
  X(MsgExpectedTextLabel, "expected TEXT label") \
  X(MsgCantOpenResponseFile, "can't open response file") \
  X(MsgExpectedIdControl, "expected ID for control") \
  X(MsgExpectedCoordinates, "expected coordinates X,Y,WIDTH,HEIGHT") \
  X(MsgExpectedYWidthHeight, "expected coordinates Y,WIDTH,HEIGHT") \
  X(MsgExpectedDimensionWidthHeight, "expected dimension WIDTH,HEIGHT") \
  X(MsgExpectedDimensionHeight, "expected dimension HEIGHT") \
  X(MsgExpectedStyleFollowClass, "expected STYLE to follow CLASS") \
  X(MsgExpectedClassSpec, "expected CLASS specification") \
  X(MsgExpectedId, "expected ID") \
  X(MsgExpectedControlTextString, "expected CONTROL TEXT string") \
  X(MsgExpectedIntegerValueFollowFrom, "expected integer value to follow FROM keyword") \
  X(MsgExpectedIntegerValueFollowStep, "expected integer value to follow STEP keyword") \
  X(MsgCanEnumeratedEnumresid, "can only be enumerated by ENUMRESID") \
  X(MsgExpectedKeywordFollowKeyword, "expected keyword to follow FOR keyword") \
  X(MsgExpectedOutputFileName, "expected \"filename\" to follow OUTPUTFILE keyword") \
  X(MsgOnOffSpecifiedMoreThan, "ON/OFF specified more than once") \
  X(MsgFromSpecifiedMoreThanOnce, "FROM specified more than once") \
  X(MsgStepSpecifiedMoreThanOnce, "STEP specified more than once") \
  X(MsgForTwiceMenu, "FOR specified more than once for MENU") \
  X(MsgForTwiceDialog, "FOR specified more than once for DIALOG") \
  X(MsgForTwiceAccelerators, "FOR specified more than once for ACCELERATORS") \
  X(MsgForTwiceStringtable, "FOR specified more than once for STRINGTABLE") \
  X(MsgForTwiceErrtable, "FOR specified more than once for ERRTABLE") \
  X(MsgForTwiceRcdata, "FOR specified more than once for RCDATA") \
  X(MsgDeclaredAsSomethingElse, "'%s' previously declared as something else") \
  X(MsgForTwiceUserdefined, "FOR specified more than once for USERDEFINED") \
  X(MsgForTwiceBitmap, "FOR specified more than once for BITMAP") \
  X(MsgUnableOpenInputFile, "unable to open input file '%s'") \
  X(MsgUnableOpenOutputFile, "unable to open output file '%s'") \
  X(MsgDivide0, "divide by 0") \
  X(MsgForTwiceFont, "FOR specified more than once for FONT") \
  X(MsgForTwiceIcon, "FOR specified more than once for ICON") \
  X(MsgDuplicateFileNames, "duplicate file names '%s'") \
  X(MsgBadFileName, "bad file name '%s'") \
  X(MsgCantNestComments, "can't nest comments") \
  X(MsgForTwiceCursor, "FOR specified more than once for CURSOR") \
  X(MsgOutputfileSpecifiedMoreThanOnce, "OUTPUTFILE specified more than once") \
  X(MsgFontFileEnds, "Premature end of font resource file: '%s'") \
  X(MsgExpectedMenuitemPopup, "expected MENUITEM or POPUP") \
  X(MsgExpectedStringMenuLabel, "expected string menu label") \
  X(MsgExpectedIntegerMenuResult, "expected integer menu result") \
  X(MsgKeywordTextOrIntegerExpected, "keyword, text, or integer identifier expected") \
  X(MsgUserResourceNeedsOrdinal, "user defined resource must of have an integer ordinal ID") \
  X(MsgExpectedStatement, "expected STATEMENT") \
  X(MsgFileNameTooLong, "file name is greater than 255 characters, truncating") \
  X(MsgFileNameExpected, "file name expected") \
  X(MsgKeywordOutContext, "KEYWORD out of context") \
  X(MsgUnterminatedString, "unterminated string") \
  X(MsgExpectedData, "expected integer, long, or string data") \
  X(MsgStringConstantExpected, "string constant expected") \
  X(MsgErrorWritingOutputFile, "error writing output file") \
  X(MsgOctalDigitExpected, "octal digit expected") \
  X(MsgStringIdExpected, "string ID expected") \
  X(MsgText, "%s") \
  X(MsgOutMemory, "out of memory") \
  X(MsgCommandLinePrefix, "Command line error: ") \
  X(MsgMoreThanOneLoadOption, "more than one load option specified") \
  X(MsgConflictingMemoryOptions, "more conflicting memory options specified") \
  X(MsgEofInComment, "end of file found before end of comment") \
  X(MsgWarningPrefix, "Warning %d: ") \
  X(MsgLexicalPrefix, "Lexical error: ") \
  X(MsgPreprocessorPrefix, "Preprocessor error: ") \
  X(MsgPositionPrefix, "%s(%d) : ") \
  X(MsgSpecifiedMoveableMoreThanOnce, "specified MOVEABLE more than once") \
  X(MsgTypeSizeExceeds64k, "size of type exceeds 64k") \
  X(MsgSpecifiedDiscardableMoreThanOnce, "specified DISCARDABLE more than once") \
  X(MsgSpecifiedFixedMoreThanOnce, "specified FIXED more than once") \
  X(MsgCursorsExpectCurFileExtension, "cursors expect .CUR file extension") \
  X(MsgIconsExpectIcoFileExtension, "icons expect .ICO file extension") \
  X(MsgLastLineWithoutNewline, "last line in file had no \\n") \
  X(MsgFontsExpectFntFileExtension, "fonts expect .FNT file extension") \
  X(MsgBitmapsExpectBmpDibDdb, "bitmaps expect .BMP, .DIB, or .DDB file extension") \
  X(MsgRcdataFileImported, "MS RC doesn't import files for RCDATA. RC does.") \
  X(MsgExtraneousComma, "extraneous comma(s)") \
  X(MsgIconControlStyle, "ICON controls can only have a STYLE of SS_ICON") \
  X(MsgControlClassBelow0x80, "invalid CLASS for CONTROL, value must be >= 0x80") \
  X(MsgUndefinedEscapeSequence, "undefined escape sequence") \
  X(MsgMenubarbreakSetMoreThanOnce, "MENUBARBREAK set more than once") \
  X(MsgMenubreakSetMoreThanOnce, "MENUBREAK set more than once") \
  X(MsgMenubarbreakMenubreakBothSet, "MENUBARBREAK and MENUBREAK both set") \
  X(MsgHelpHasNoEffect, "HELP keyword currently has no effect on MENUITEM") \
  X(MsgCheckedSetMoreThanOnce, "CHECKED set more than once") \
  X(MsgGrayedSetMoreThanOnce, "GRAYED set more than once") \
  X(MsgInactiveSetMoreThanOnce, "INACTIVE set more than once") \
  X(MsgBitmapSetMoreThanOnce, "BITMAP set more than once") \
  X(MsgOwnerdrawSetMoreThanOnce, "OWNERDRAW set more than once") \
  X(MsgGrayedInactiveBothSet, "GRAYED and INACTIVE both set") \
  X(MsgStringTooLong, "string length exceeds 255 characters, truncating") \
  X(MsgDuplicateStringId, "duplicate string identifier, overwriting previous entry") \
  X(MsgLongForInteger, "expected integer value, found long value") \
  X(MsgEmptyMenusNotAllowed, "empty menus are not allowed") \
  X(MsgEmptyDialogBoxesNotAllowed, "empty dialog boxes are not allowed") \
  X(MsgAcceleratorIdValueExpected, "accelerator ID value expected") \
  X(MsgUndefinedIdentifier, "undefined identifier: '%s'") \
  X(MsgExpectedRightParen, "expected ')'") \
  X(MsgIntegerConstantExpected, "integer constant expected") \
  X(MsgIdentifierExpected, "identifier expected") \
  X(MsgExpectedColon, "expected ':'") \
  X(MsgEnumFileExtension, "ENUM output files expect .H/.HPP file extension") \
  X(MsgEnumNotImplemented, "ENUM is not implemented in this version of RC") \
  X(MsgExpectedOnOffFollowIdonly, "expected ON or OFF to follow IDONLY") \
  X(MsgKeywordAfterResourceId, "expected keyword to follow resource id") \
  X(MsgMemoryKeywordsForAccelerators, "MEMORY keywords are not allowed for ACCELERATORs") \
  X(MsgSpecifiedPureMoreThanOnce, "specified PURE more than once") \
  X(MsgPreprocessorWarningPrefix, "Preprocessor warning: ") \
  X(MsgInvalidUseNotKeyword, "Invalid use of NOT keyword") \
  X(MsgErrorDirective, "#error directive") \
  X(MsgExpectedFileVersion, "expected integer values to follow FILEVERSION keyword") \
  X(MsgExpectedProductVersion, "expected integer value to follow PRODUCTVERSION keyword") \
  X(MsgExpectedFileFlagsMask, "expected integer value to follow FILEFLAGSMASK keyword") \
  X(MsgExpectedFileFlags, "expected integer value to follow FILEFLAGS keyword") \
  X(MsgExpectedFileOs, "expected integer value to follow FILEOS keyword") \
  X(MsgExpectedFileType, "expected integer value to follow FILETYPE keyword") \
  X(MsgExpectedFileSubtype, "expected integer value to follow FILESUBTYPE keyword") \
  X(MsgMissingStringFileInfo, "missing StringFileInfo table for VERSIONINFO resource") \
  X(MsgInvalidTextVersioninfoResource, "invalid text in VERSIONINFO resource") \
  X(MsgExpectingStringFileInfoValue, "Expecting VALUE statement for StringFileInfo portion of VERSIONINFO resource") \
  X(MsgExpectingVarFileInfoValue, "Expecting VALUE statement for VarFileInfo portion of VERSIONINFO resource") \
  X(MsgInvalidStringfileinfoKeyword, "Invalid StringFileInfo keyword") \
  X(MsgInvalidVarfileinfoKeyword, "invalid VarFileInfo keyword") \
  X(MsgThisKeywordNotSupported, "this keyword is not supported") \
  X(MsgLanguageNeeds32Bit, "-l valid only for 32-bit Res Files") \
  X(MsgInvalidLanguageId, "Invalid hexadecimal language Id specified") \
  X(MsgLanguageIgnored16Bit, "LANGUAGE statement ignored for 16-Bit Res") \
  X(MsgVersionIgnored16Bit, "VERSION statement ignored for 16-Bit Res") \
  X(MsgCharacteristicsIgnored16Bit, "CHARACTERISTICS statement ignored for 16-Bit Res") \
  X(MsgExstyleRequiresDialogexTemplate, "EXSTYLE requires DIALOGEX template") \
  X(MsgInternalError, "internal error %s") \
  X(MsgMultipleInputFiles, "multiple input files specified ") \
  X(MsgMisplacedResourceSizePragma, "misplaced resource size pragma") \
  X(MsgUnexpectedEndFile, "unexpected end of file") \
  X(MsgTooManyArguments, "too many arguements") \
  X(MsgInvalidNumericExpression, "Invalid Numeric Expression") \
  X(MsgCodePageNeeds32Bit, "-c valid only for 32-bit Res Files") \
  X(MsgInvalidCodePage, "Invalid Code Page Value Specified") \
  X(MsgExpectedFileInfoBlock, "expected string \"StringFileInfo\" or \"VarFileInfo\"") \
  X(MsgInputIsRes, "input file cannot be .res") \
  X(MsgExpectingButtonOrSeparator, "Expecting BUTTON or SEPARATOR statement") \
  X(MsgExpressionTooDeep, "expression nested too deeply (more than %s levels)") \
  X(MsgMenuTooDeep, "menu nested too deeply (more than %s levels)") \
  X(MsgMacroArgumentsTooDeep, "macro arguments nested too deeply (more than %s levels)") \
  X(MsgMacroExpansionTooLong, "macro expansion too long (more than %s characters in one line)")

// A message's number is its row's position, counted from 0: MsgFatalPrefix is 0,
// MsgUnrecognizedParameter 1, MsgPrematureEnd 2. A row inserted in the middle raises all numbers
// after it, while one added at the end leaves the existing numbers alone. Code should therefore
// use the names and not the values, and everything that includes this header must be rebuilt after
// a change. MessageCount follows the last row, so it equals the number of messages and serves as
// array size and upper bound; a static_assert in messages.cpp holds it to 256 at most.
enum MessageNumber : int {
// Keeps the name and drops the text. It still needs both parameters, because each row passes two
// arguments to whatever X is. The comma belongs to the macro, which is also what separates the
// last row from MessageCount.
#define KILN_MESSAGE_ENUM(name, text) name,
  // Each X(name, text) row turns into one enumerator, so the body reads MsgFatalPrefix,
  // MsgUnrecognizedParameter and so on. The rows form a single macro, joined by backslashes: every
  // row but the last needs one, with nothing after it on the line. A row added at the end
  // therefore also means adding a backslash to the row before it.
  KILN_MESSAGES(KILN_MESSAGE_ENUM)
#undef KILN_MESSAGE_ENUM
  MessageCount
};

// The warnings by number, each with the message of the same name (MsgXxx for WarXxx); the numbers
// missing from the table are never issued.
#define KILN_WARNINGS(X) \
  X(ExtraneousComma, 1) \
  X(MenubarbreakSetMoreThanOnce, 2) \
  X(MenubreakSetMoreThanOnce, 3) \
  X(MenubarbreakMenubreakBothSet, 4) \
  X(HelpHasNoEffect, 5) \
  X(CheckedSetMoreThanOnce, 6) \
  X(GrayedSetMoreThanOnce, 7) \
  X(InactiveSetMoreThanOnce, 8) \
  X(BitmapSetMoreThanOnce, 9) \
  X(OwnerdrawSetMoreThanOnce, 10) \
  X(GrayedInactiveBothSet, 11) \
  X(MoreThanOneLoadOption, 12) \
  X(ConflictingMemoryOptions, 13) \
  X(SpecifiedMoveableMoreThanOnce, 14) \
  X(SpecifiedDiscardableMoreThanOnce, 15) \
  X(SpecifiedFixedMoreThanOnce, 16) \
  X(CursorsExpectCurFileExtension, 17) \
  X(IconsExpectIcoFileExtension, 18) \
  X(FontsExpectFntFileExtension, 19) \
  X(BitmapsExpectBmpDibDdb, 20) \
  X(RcdataFileImported, 21) \
  X(StringTooLong, 22) \
  X(DuplicateStringId, 23) \
  X(VirtkeyWithAscii, 24) \
  X(VirtkeyTwice, 25) \
  X(AsciiTwice, 26) \
  X(AltTwice, 27) \
  X(ShiftTwice, 28) \
  X(ControlTwice, 29) \
  X(NoinvertTwice, 30) \
  X(IconControlStyle, 32) \
  X(ControlClassBelow0x80, 33) \
  X(LongForInteger, 34) \
  X(EnumFileExtension, 35) \
  X(AlreadyDefined, 36) \
  X(EnumNotImplemented, 37) \
  X(MemoryKeywordsForAccelerators, 38) \
  X(SpecifiedPureMoreThanOnce, 39) \
  X(LanguageIgnored16Bit, 40) \
  X(VersionIgnored16Bit, 41) \
  X(CharacteristicsIgnored16Bit, 42) \
  X(CantNestComments, 43)

// Unlike the messages, warnings carry explicit numbers, so rows can be reordered without changing
// them, and gaps are possible: 0 and 31 have no row. A warning number is not a message number;
// WarExtraneousComma is 1, while MsgExtraneousComma has whatever position its row has. Two rows
// must not share a number, since the enumerators would be equal and the later row would overwrite
// the earlier one in the table of messages.cpp. Both enums are unscoped, so their names share the
// namespace and the Msg and War prefixes keep them apart.
enum Warning : int {
// Pastes the prefix onto the row's name: X(StringTooLong, 22) becomes WarStringTooLong = 22. In
// messages.cpp the same row becomes msg[22] = MsgStringTooLong. The name must therefore also exist
// in the message list with the Msg prefix, otherwise messages.cpp does not compile. Adding a
// warning thus takes a row in each list.
#define KILN_WARNING_ENUM(name, number) War##name = number,
  // The macro leaves a comma after the last enumerator too, which C++ allows in an enum.
  KILN_WARNINGS(KILN_WARNING_ENUM)
#undef KILN_WARNING_ENUM
};
// One more than the highest warning number, 43, because the table is indexed by the number itself
// and slot 0 exists without being used. It is kept by hand: a warning numbered 44 needs 45 here.
// If that is forgotten, the build stops, since the table is filled in a constant expression, where
// writing past the end of the array is an error.
constexpr int kWarningCount = 44;

// The extern matters: a const array at namespace scope is otherwise private to its source file,
// and messages.cpp gets external linkage for its definition by including this declaration first.
// The index is a MessageNumber and is not checked here. Reading the array directly also bypasses
// the two texts that differ in tool builds, so MessageText is the way to get the wording that fits
// the build.
extern const char* const kMessages[MessageCount];
// The message of a warning number; 0 for a number that is never issued.
int WarningMessage(int warnum);
// Returns a string literal, which the caller must not free or change. A number out of range gives
// an empty string, not null. Message 0 is a real text, "Fatal error: ", so a 0 from WarningMessage
// has to be tested before it is passed on here. Many texts are formats whose arguments the caller
// supplies in order: MsgPositionPrefix, "%s(%d) : ", takes a string and then an int. Some limits
// are also inserted with %s, as in MsgMenuTooDeep, so such a number has to be turned into text
// first.
const char* MessageText(int n, bool toolBuild);
}  // namespace kiln
