// The library's export table: the utilities and the name-or-ordinal value's operations under their
// ordinals. The value's operations are exported as functions taking the value first (the object a
// member function works on); the file forms read and write byte streams.
#include <pf/module.h>

#include <new>

#include "sundries/blocks.h"
#include "sundries/clipboard.h"
#include "sundries/dialogfont.h"
#include "sundries/optioncombo.h"
#include "sundries/windows.h"
#include "sundries/nameord.h"
#include "sundries/util.h"

namespace {

using Value = RU_CNameOrOrdinal;

// Gives C++ classes a flat interface: each wrapper takes the object as its first argument and
// forwards to one member function, and the table at the end binds wrappers and plain utilities to
// ordinals. Construction wrappers use placement new, so the caller supplies raw memory of the
// right size and alignment and keeps ownership of it. A caller must construct an object first,
// then use the other wrappers, and finally call the matching destroy wrapper exactly once before
// reusing or freeing the memory.
void FromOrdinal(Value* self, int ordinal) { new (self) Value(ordinal); }
// The pointer may carry a number instead of an address, in the way of MAKEINTRESOURCE, so it must
// not be treated as text before that has been decided.
void FromNameOrOrdinal(Value* self, const char* nameOrOrdinal) { new (self) Value(nameOrOrdinal); }
// Runs the destructor only. The memory itself stays with the caller, who has to release it by the
// means it was obtained.
void Destroy(Value* self) { self->~Value(); }
// Builds a new value in raw memory. Calling it on a live value would skip that value's destructor
// and lose what its name string holds; Assign is the one for live values.
void Copy(Value* self, const Value* other) { new (self) Value(*other); }
// Needs a self that has already been constructed, because the old contents are replaced rather
// than ignored.
void Assign(Value* self, const Value* other) { self->Assign(*other); }
void SetOrdinal(Value* self, int ordinal) { self->SetOrdinal(ordinal); }
// A pointer value below 0x10000 sets an ordinal, so null sets ordinal 0 and not an empty name.
void SetNameOrOrdinal(Value* self, const char* nameOrOrdinal) { self->SetNameOrOrdinal(nameOrOrdinal); }
BOOL IsString(const Value* self) { return self->IsString(); }
const char* GetName(const Value* self) { return self->GetName(); }
int GetOrdinal(const Value* self) { return self->GetOrdinal(); }
// The text argument must point to a constructed std::string. The string is assigned on this side
// of the boundary, so both sides have to agree on its layout and on the heap it uses.
void GetText(const Value* self, std::string* text) { *text = self->GetText(); }
// The order of the arguments matters. A plain ordinal 5 as self equals a symbol with ordinal 5,
// but with the symbol as self the answer is false.
BOOL IsEqual(const Value* self, const Value* other) { return self->IsEqual(*other); }
BOOL IsNotEqual(const Value* self, const Value* other) { return self->IsNotEqual(*other); }
// Names are compared with case here, while IsEqual ignores the case of ASCII letters.
BOOL Matches(const Value* self, const char* nameOrOrdinal) { return self->Matches(nameOrOrdinal); }
BOOL DiffersFrom(const Value* self, const char* nameOrOrdinal) { return self->DiffersFrom(nameOrOrdinal); }
// With is32 the units are 16 bits wide, otherwise 8 bits. The reader must be given the same flag,
// as the form does not record it.
void WriteToFile(const Value* self, pf::ByteWriter* out, BOOL is32) { self->Write(*out, is32); }
// Self must be a live value, not raw memory. When the answer is FALSE it still has its former
// contents.
BOOL ReadFromFile(Value* self, pf::ByteReader* in, BOOL is32) { return self->Read(*in, is32); }
// The value is not used, since the empty form is the same for all values. The parameter keeps the
// object-first shape that the other wrappers have.
void WriteEmptyToFile(const Value*, pf::ByteWriter* out, BOOL is32) { Value::WriteEmpty(*out, is32); }
BOOL ReadTextFromFile(Value* self, pf::ByteReader* in, BOOL is32) { return self->ReadText(*in, is32); }
void SetEmptyName(Value* self) { self->SetEmptyName(); }
BOOL IsEmptyName(const Value* self) { return self->IsEmptyName(); }
// Takes the pointer as text in every case, unlike SetNameOrOrdinal; null gives an empty name.
void SetName(Value* self, const char* name) { self->SetName(name); }
// The value keeps both the name and the number, but only the number is written by WriteToFile.
void SetSymbol(Value* self, const char* name, int ordinal) { self->SetSymbol(name, ordinal); }
BOOL IsSymbol(const Value* self) { return self->IsSymbol(); }

// The dialog font's operations, the font first.
using Font = RU_CDialogFont;
// The storage rule is the same as for the value: raw memory in, one FontDestroy later. Zero points
// select the system font and a negative number is a height in pixels.
void FontMake(Font* self, int points, LPCTSTR face, int weight, int italic) { new (self) Font(points, face, weight, italic); }
// Equals a call with zero points, so the result is the system font.
void FontMakeDefault(Font* self) { new (self) Font(); }
void FontCopy(Font* self, const Font* other) { new (self) Font(*other); }
// Also deletes the display font, so a control that still uses its handle must be given another
// font first.
void FontDestroy(Font* self) { self->~Font(); }
void FontSetFont(Font* self, int points, LPCTSTR face, int weight, int italic) { self->SetFont(points, face, weight, italic); }
// The size goes into the LOGFONT as it is, without scaling by the screen's resolution.
void FontSetFontExact(Font* self, int size, LPCTSTR face, int weight, int italic) { self->SetFontExact(size, face, weight, italic); }
BOOL FontIsSystemFont(const Font* self) { return self->IsSystemFont(); }
// Both outputs are written without a check, so neither pointer may be null, and face must point to
// a constructed CString.
void FontGetFaceAndSize(const Font* self, int* points, CString* face) { self->GetFaceAndSize(points, *face); }
HFONT FontGetFontHandle(const Font* self) { return self->GetFontHandle(); }
int FontGetWeight(const Font* self) { return self->GetWeight(); }
int FontGetItalic(const Font* self) { return self->GetItalic(); }
int FontGetPixelHeight(const Font* self) { return self->GetPixelHeight(); }
int FontGetPointSize(const Font* self) { return self->GetPointSize(); }
void FontGetTextMetrics(const Font* self, TEXTMETRICA* tm) { self->GetTextMetrics(tm); }
// Call FontDeleteDisplayFont first if a display font already exists, because creation does not
// remove the old one.
void FontCreateDisplayFont(Font* self) { self->CreateDisplayFont(); }
void FontDeleteDisplayFont(Font* self) { self->DeleteDisplayFont(); }
void FontWrite(const Font* self, CFile* file) { self->Write(*file); }
// FALSE means that the form was cut short or its face length was 256 or more; the font is then
// unchanged.
BOOL FontRead(Font* self, CFile* file) { return self->Read(*file); }
// The member functions are overloaded on RECT, POINT and SIZE, while a table row names a single
// function. Each overload therefore has a wrapper with its own name. The structure is converted in
// place, so the caller's original numbers are overwritten.
void FontDlgToPixRect(const Font* self, RECT* r) { self->DialogToPixels(r); }
void FontDlgToPixPoint(const Font* self, POINT* p) { self->DialogToPixels(p); }
void FontDlgToPixSize(const Font* self, SIZE* s) { self->DialogToPixels(s); }
// The truncating conversions are separate entries because they may not be swapped for the ones
// above: they go through different helpers of the font.
void FontDlgToPixTruncRect(const Font* self, RECT* r) { self->DialogToPixelsTruncated(r); }
void FontDlgToPixTruncPoint(const Font* self, POINT* p) { self->DialogToPixelsTruncated(p); }
void FontDlgToPixTruncSize(const Font* self, SIZE* s) { self->DialogToPixelsTruncated(s); }
void FontPixToDlgRect(const Font* self, RECT* r) { self->PixelsToDialog(r); }
void FontPixToDlgPoint(const Font* self, POINT* p) { self->PixelsToDialog(p); }
void FontPixToDlgSize(const Font* self, SIZE* s) { self->PixelsToDialog(s); }

// The guard's operations, the guard first.
using Guard = RU_CDisableWindows;
// The guard is built in the caller's memory, so nothing ends it by scope as a local variable would
// be; GuardDestroy has to be called explicitly on each path.
void GuardMake(Guard* self) { new (self) Guard(); }
void GuardDestroy(Guard* self) { self->~Guard(); }
void GuardEnable(Guard* self) { self->Enable(); }
void GuardDisable(Guard* self) { self->Disable(); }

// The option combo box's operations, the box first.
using Combo = RE_OptionsComboBox;
// Only the C++ object is made here. It has no window until ComboInit attaches it to an existing
// control.
void ComboMake(Combo* self) { new (self) Combo(); }
void ComboDestroy(Combo* self) { self->~Combo(); }
// The id serves twice: it finds the control in the parent, and it names the resource from which
// the list is filled.
BOOL ComboInit(Combo* self, CWnd* parent, UINT id) { return self->Init(parent, id); }
// A value that is not in the list leaves the selection as it was, and no answer tells the caller
// so.
void ComboSelectValue(Combo* self, WORD value) { self->SelectValue(value); }
// Zero is the answer when nothing has been selected, so an entry whose own value is 0 cannot be
// told apart from that.
WORD ComboGetSelectedValue(const Combo* self) { return self->GetSelectedValue(); }

}  // namespace

// A caller that links by ordinal depends on the number alone, so a number in use must keep its
// function and its signature; new functions need new numbers. The rows are grouped by subject and
// not sorted, so look through the whole table before choosing one. The text of a member function's
// row shows the C++ signature, without the object argument that the wrapper adds. RU_GetSharedFont
// stands under two ordinals, 1401 and 1402, and both lead to the same code.
PF_EXPORTS_BEGIN
PF_EXPORT(201, "RU_ReplaceFileName", RU_ReplaceFileName)
PF_EXPORT(202, "RU_ReplaceExtension", RU_ReplaceExtension)
PF_EXPORT(203, "RU_GetFileName", RU_GetFileName)
PF_EXPORT(204, "RU_GetDirectory", RU_GetDirectory)
PF_EXPORT(205, "RU_AddDefaultExtension", RU_AddDefaultExtension)
PF_EXPORT(206, "RU_MakeFullPath", RU_MakeFullPath)
PF_EXPORT(207, "RU_CheckPath", RU_CheckPath)
PF_EXPORT(208, "RU_EscapeBackslashes", RU_EscapeBackslashes)
PF_EXPORT(304, "RU_WriteCountedString", RU_WriteCountedString)
PF_EXPORT(305, "RU_ReadCountedString", RU_ReadCountedString)
PF_EXPORT(306, "RU_ReadByteCountedString", RU_ReadByteCountedString)
PF_EXPORT(309, "RU_WriteText16", RU_WriteText16)
PF_EXPORT(310, "RU_ReadText16", RU_ReadText16)
PF_EXPORT(313, "RU_WriteText8", RU_WriteText8)
PF_EXPORT(314, "RU_ReadText8", RU_ReadText8)
PF_EXPORT(317, "RU_WriteText", RU_WriteText)
PF_EXPORT(318, "RU_ReadText", RU_ReadText)
PF_EXPORT(321, "RU_WriteWideChars", RU_WriteWideChars)
PF_EXPORT(322, "RU_ReadWideChars", RU_ReadWideChars)
PF_EXPORT(323, "RU_GetCurrentDir", RU_GetCurrentDir)
PF_EXPORT(324, "RU_SetCurrentDir", RU_SetCurrentDir)
PF_EXPORT(601, "RU_CDialogFont::RU_CDialogFont(int,const char*,int,int)", FontMake)
PF_EXPORT(602, "RU_CDialogFont::RU_CDialogFont()", FontMakeDefault)
PF_EXPORT(603, "RU_CDialogFont::DialogToPixels(RECT*)", FontDlgToPixRect)
PF_EXPORT(604, "RU_CDialogFont::DialogToPixels(POINT*)", FontDlgToPixPoint)
PF_EXPORT(605, "RU_CDialogFont::DialogToPixels(SIZE*)", FontDlgToPixSize)
PF_EXPORT(606, "RU_CDialogFont::PixelsToDialog(POINT*)", FontPixToDlgPoint)
PF_EXPORT(607, "RU_CDialogFont::PixelsToDialog(SIZE*)", FontPixToDlgSize)
PF_EXPORT(608, "RU_CDialogFont::PixelsToDialog(RECT*)", FontPixToDlgRect)
PF_EXPORT(609, "RU_CDialogFont::GetPixelHeight", FontGetPixelHeight)
PF_EXPORT(610, "RU_CDialogFont::GetPointSize", FontGetPointSize)
PF_EXPORT(611, "RU_CDialogFont::IsSystemFont", FontIsSystemFont)
PF_EXPORT(612, "RU_CDialogFont::GetFontHandle", FontGetFontHandle)
PF_EXPORT(613, "RU_CDialogFont::GetTextMetrics", FontGetTextMetrics)
PF_EXPORT(614, "RU_CDialogFont::GetFaceAndSize", FontGetFaceAndSize)
PF_EXPORT(615, "RU_CDialogFont::SetFont", FontSetFont)
PF_EXPORT(616, "RU_CDialogFont::Write", FontWrite)
PF_EXPORT(617, "RU_CDialogFont::Read", FontRead)
PF_EXPORT(618, "RU_CDialogFont::GetWeight", FontGetWeight)
PF_EXPORT(619, "RU_CDialogFont::GetItalic", FontGetItalic)
PF_EXPORT(620, "RU_CDialogFont::DialogToPixelsTruncated(RECT*)", FontDlgToPixTruncRect)
PF_EXPORT(621, "RU_CDialogFont::DialogToPixelsTruncated(SIZE*)", FontDlgToPixTruncSize)
PF_EXPORT(622, "RU_CDialogFont::DialogToPixelsTruncated(POINT*)", FontDlgToPixTruncPoint)
PF_EXPORT(623, "RU_CDialogFont::CreateDisplayFont", FontCreateDisplayFont)
PF_EXPORT(624, "RU_CDialogFont::DeleteDisplayFont", FontDeleteDisplayFont)
PF_EXPORT(625, "RU_CDialogFont::~RU_CDialogFont", FontDestroy)
PF_EXPORT(6031, "RU_CDialogFont::RU_CDialogFont(const RU_CDialogFont&)", FontCopy)
PF_EXPORT(6150, "RU_CDialogFont::SetFontExact", FontSetFontExact)
PF_EXPORT(801, "RU_CNameOrOrdinal::RU_CNameOrOrdinal(int)", FromOrdinal)
PF_EXPORT(802, "RU_CNameOrOrdinal::RU_CNameOrOrdinal(const char*)", FromNameOrOrdinal)
PF_EXPORT(803, "RU_CNameOrOrdinal::~RU_CNameOrOrdinal", Destroy)
PF_EXPORT(804, "RU_CNameOrOrdinal::RU_CNameOrOrdinal(const RU_CNameOrOrdinal&)", Copy)
PF_EXPORT(805, "RU_CNameOrOrdinal::Assign", Assign)
PF_EXPORT(806, "RU_CNameOrOrdinal::SetOrdinal", SetOrdinal)
PF_EXPORT(807, "RU_CNameOrOrdinal::SetNameOrOrdinal", SetNameOrOrdinal)
PF_EXPORT(808, "RU_CNameOrOrdinal::IsString", IsString)
PF_EXPORT(809, "RU_CNameOrOrdinal::GetName", GetName)
PF_EXPORT(810, "RU_CNameOrOrdinal::GetOrdinal", GetOrdinal)
PF_EXPORT(811, "RU_CNameOrOrdinal::GetText", GetText)
PF_EXPORT(812, "RU_CNameOrOrdinal::IsEqual", IsEqual)
PF_EXPORT(813, "RU_CNameOrOrdinal::IsNotEqual", IsNotEqual)
PF_EXPORT(814, "RU_CNameOrOrdinal::Matches", Matches)
PF_EXPORT(815, "RU_CNameOrOrdinal::DiffersFrom", DiffersFrom)
PF_EXPORT(816, "RU_CNameOrOrdinal::WriteToFile", WriteToFile)
PF_EXPORT(817, "RU_CNameOrOrdinal::ReadFromFile", ReadFromFile)
PF_EXPORT(820, "RU_CNameOrOrdinal::WriteEmptyToFile", WriteEmptyToFile)
PF_EXPORT(822, "RU_CNameOrOrdinal::ReadTextFromFile", ReadTextFromFile)
PF_EXPORT(824, "RU_CNameOrOrdinal::SetEmptyName", SetEmptyName)
PF_EXPORT(825, "RU_CNameOrOrdinal::IsEmptyName", IsEmptyName)
PF_EXPORT(826, "RU_CNameOrOrdinal::SetName", SetName)
PF_EXPORT(827, "RU_CNameOrOrdinal::SetSymbol", SetSymbol)
PF_EXPORT(828, "RU_CNameOrOrdinal::IsSymbol", IsSymbol)
PF_EXPORT(402, "RU_CreatePointFont", RU_CreatePointFont)
PF_EXPORT(403, "RU_CreateStockFaceFont", RU_CreateStockFaceFont)
PF_EXPORT(501, "RU_CopyToClipboard", RU_CopyToClipboard)
PF_EXPORT(502, "RU_ClipboardHasData", RU_ClipboardHasData)
PF_EXPORT(503, "RU_PasteFromClipboard", RU_PasteFromClipboard)
PF_EXPORT(1101, "RU_AllocBlock", RU_AllocBlock)
PF_EXPORT(1102, "RU_FreeBlockChain", RU_FreeBlockChain)
PF_EXPORT(1401, "RU_GetSharedFont", RU_GetSharedFont)
PF_EXPORT(1402, "RU_GetSharedFont(2)", RU_GetSharedFont)
PF_EXPORT(1403, "RU_CreateSharedFonts", RU_CreateSharedFonts)
PF_EXPORT(1405, "RU_DeleteSharedFonts", RU_DeleteSharedFonts)
PF_EXPORT(1501, "RU_CDisableWindows::~RU_CDisableWindows", GuardDestroy)
PF_EXPORT(1502, "RU_CDisableWindows::RU_CDisableWindows", GuardMake)
PF_EXPORT(1503, "RU_CDisableWindows::Enable", GuardEnable)
PF_EXPORT(1504, "RU_CDisableWindows::Disable", GuardDisable)
PF_EXPORT(1601, "RU_GetDlgItemText", RU_GetDlgItemText)
PF_EXPORT(1602, "RU_FitPathToControl", RU_FitPathToControl)
PF_EXPORT(1701, "RU_Draw3DFrame", RU_Draw3DFrame)
PF_EXPORT(1201, "RE_OptionsComboBox::RE_OptionsComboBox", ComboMake)
PF_EXPORT(1202, "RE_OptionsComboBox::~RE_OptionsComboBox", ComboDestroy)
PF_EXPORT(1203, "RE_OptionsComboBox::Init", ComboInit)
PF_EXPORT(1204, "RE_OptionsComboBox::SelectValue", ComboSelectValue)
PF_EXPORT(1205, "RE_OptionsComboBox::GetSelectedValue", ComboGetSelectedValue)
PF_EXPORT(1300, "RU_EscapeRCString", RU_EscapeRCString)
PF_EXPORT(1301, "RU_UnescapeRCString", RU_UnescapeRCString)
PF_EXPORT(1302, "RU_EscapeHighChars", RU_EscapeHighChars)
PF_EXPORTS_END
