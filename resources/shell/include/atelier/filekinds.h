// The seven kinds of file the shell opens and writes, and the conversions between kinds,
// extensions, file-dialog filters, descriptions and platforms.
#pragma once

#include <appfw/appfw.h>
#include <commdlg.h>

#include <string>

namespace atelier {

// The kind's entry of a file-dialog filter ("Resource script (*.rc)") and pattern ("*.rc").
const char* KindDescription(int kind);
const char* KindPattern(int kind);
// All seven kinds in order, each "description NUL pattern NUL"; the default extension "rc". The
// filter string must live as long as the dialog uses `ofn`.
void BuildFilterAll(OPENFILENAMEA& ofn, std::string& filter);
// The kind's entry (a script followed by the binary form, the binary form by the script); the
// default extension the kind's first one.
void BuildFilterForKind(int kind, OPENFILENAMEA& ofn, std::string& filter);
// The kind of the entry the dialog's filter index (from 1) selects.
int KindFromFilterEntry(const OPENFILENAMEA& ofn);
// The kind whose description is exactly the text; 201 when none is.
int KindFromDescription(const char* description);
// The kind of a path's extension (from the last '.' not before a '\' or ':'); FALSE when it has
// none the shell knows.
BOOL KindFromPath(const char* path, int* kind);
// The kind's title text: "MFC Resource script for Windows 95", "Binary resource for Windows NT",
// "Icon file".
void DescribeFile(int kind, int platform, BOOL mfc, CString& out);
// 210 for 16 bits; 212 for 32 bits when the platform is 212; else 211.
int PlatformFromBitness(int platform, BOOL is32Bit);
// ".rc", ".res", ".exe", ".ico", ".cur", ".bmp", ".fnt".
void DefaultExtension(int kind, CString& out);

}  // namespace atelier
