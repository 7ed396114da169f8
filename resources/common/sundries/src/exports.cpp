// The library's export table: the utilities and the name-or-ordinal value's operations under their
// ordinals. The value's operations are exported as functions taking the value first (the object a
// member function works on); the file forms read and write byte streams.
#include <pf/module.h>

#include <new>

#include "sundries/blocks.h"
#include "sundries/clipboard.h"
#include "sundries/nameord.h"
#include "sundries/util.h"

namespace {

using Value = RU_CNameOrOrdinal;

void FromOrdinal(Value* self, int ordinal) { new (self) Value(ordinal); }
void FromNameOrOrdinal(Value* self, const char* nameOrOrdinal) { new (self) Value(nameOrOrdinal); }
void Destroy(Value* self) { self->~Value(); }
void Copy(Value* self, const Value* other) { new (self) Value(*other); }
void Assign(Value* self, const Value* other) { self->Assign(*other); }
void SetOrdinal(Value* self, int ordinal) { self->SetOrdinal(ordinal); }
void SetNameOrOrdinal(Value* self, const char* nameOrOrdinal) { self->SetNameOrOrdinal(nameOrOrdinal); }
BOOL IsString(const Value* self) { return self->IsString(); }
const char* GetName(const Value* self) { return self->GetName(); }
int GetOrdinal(const Value* self) { return self->GetOrdinal(); }
void GetText(const Value* self, std::string* text) { *text = self->GetText(); }
BOOL IsEqual(const Value* self, const Value* other) { return self->IsEqual(*other); }
BOOL IsNotEqual(const Value* self, const Value* other) { return self->IsNotEqual(*other); }
BOOL Matches(const Value* self, const char* nameOrOrdinal) { return self->Matches(nameOrOrdinal); }
BOOL DiffersFrom(const Value* self, const char* nameOrOrdinal) { return self->DiffersFrom(nameOrOrdinal); }
void WriteToFile(const Value* self, pf::ByteWriter* out, BOOL is32) { self->Write(*out, is32); }
BOOL ReadFromFile(Value* self, pf::ByteReader* in, BOOL is32) { return self->Read(*in, is32); }
void WriteEmptyToFile(const Value*, pf::ByteWriter* out, BOOL is32) { Value::WriteEmpty(*out, is32); }
BOOL ReadTextFromFile(Value* self, pf::ByteReader* in, BOOL is32) { return self->ReadText(*in, is32); }
void SetEmptyName(Value* self) { self->SetEmptyName(); }
BOOL IsEmptyName(const Value* self) { return self->IsEmptyName(); }
void SetName(Value* self, const char* name) { self->SetName(name); }
void SetSymbol(Value* self, const char* name, int ordinal) { self->SetSymbol(name, ordinal); }
BOOL IsSymbol(const Value* self) { return self->IsSymbol(); }

}  // namespace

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
PF_EXPORT(501, "RU_CopyToClipboard", RU_CopyToClipboard)
PF_EXPORT(502, "RU_ClipboardHasData", RU_ClipboardHasData)
PF_EXPORT(503, "RU_PasteFromClipboard", RU_PasteFromClipboard)
PF_EXPORT(1101, "RU_AllocBlock", RU_AllocBlock)
PF_EXPORT(1102, "RU_FreeBlockChain", RU_FreeBlockChain)
PF_EXPORT(1300, "RU_EscapeRCString", RU_EscapeRCString)
PF_EXPORT(1301, "RU_UnescapeRCString", RU_UnescapeRCString)
PF_EXPORT(1302, "RU_EscapeHighChars", RU_EscapeHighChars)
PF_EXPORTS_END
