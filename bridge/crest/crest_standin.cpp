// Stand-in for the edition library `crest`, until the edition library itself is built. It holds
// the product caption, the three edition answers (exported by number only, as the edition library
// exports them) and the product icon "IDEICON". A test may choose other answers (atrium/standin.h):
// crest.GetProductCaption (a text), crest.IsJavaEdition, crest.IsCppEdition, crest.IsLimitedEdition.
#include <windows.h>

#include <string>

#include "atrium/standin.h"
#include "crest.h"

namespace {

constexpr char kCrestLib[] = "crest";
std::string g_caption;

const char* CrestCaption() {
  if (!atrium::standin::LookupText(kCrestLib, "GetProductCaption", g_caption)) g_caption = "Vantorixland C++";
  return g_caption.c_str();
}
int CrestJava() { return static_cast<int>(atrium::standin::Answer(kCrestLib, "IsJavaEdition", 0)); }
int CrestCpp() { return static_cast<int>(atrium::standin::Answer(kCrestLib, "IsCppEdition", 1)); }
int CrestLimited() { return static_cast<int>(atrium::standin::Answer(kCrestLib, "IsLimitedEdition", 0)); }

}  // namespace

PF_EXPORTS_BEGIN
PF_EXPORT_ORDINAL_ONLY(kCrestGetProductCaption, CrestCaption)
PF_EXPORT_ORDINAL_ONLY(kCrestIsJavaEdition, CrestJava)
PF_EXPORT_ORDINAL_ONLY(kCrestIsCppEdition, CrestCpp)
PF_EXPORT_ORDINAL_ONLY(kCrestIsLimitedEdition, CrestLimited)
PF_EXPORTS_END
