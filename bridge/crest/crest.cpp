// The edition library `crest`: what this build of the environment calls itself and which product
// variant it is, with the start-up logo "IDELOGO" and the program icon "IDEICON" in its
// resources. The four answers are exported by number only; the library keeps no state.
//
// The main program's tests show other editions through answers chosen from outside
// (ATRIUM_STANDIN: crest.GetProductCaption, crest.IsJavaEdition, crest.IsCppEdition,
// crest.IsLimitedEdition); without them the library answers this build's values.
#include <windows.h>

#include <string>

#include "atrium/standin.h"
#include "crest.h"

namespace {

constexpr char kCrestCaption[] = "Vantorix C++";
constexpr char kCrestName[] = "crest";

const char* CrestGetProductCaption() {
  static std::string chosen;
  return atrium::standin::LookupText(kCrestName, "GetProductCaption", chosen) ? chosen.c_str() : kCrestCaption;
}
int CrestIsJavaEdition() { return static_cast<int>(atrium::standin::Answer(kCrestName, "IsJavaEdition", 0)); }
int CrestIsCppEdition() { return static_cast<int>(atrium::standin::Answer(kCrestName, "IsCppEdition", 1)); }
int CrestIsLimitedEdition() { return static_cast<int>(atrium::standin::Answer(kCrestName, "IsLimitedEdition", 0)); }

}  // namespace

PF_EXPORTS_BEGIN
PF_EXPORT_ORDINAL_ONLY(kCrestGetProductCaption, CrestGetProductCaption)
PF_EXPORT_ORDINAL_ONLY(kCrestIsJavaEdition, CrestIsJavaEdition)
PF_EXPORT_ORDINAL_ONLY(kCrestIsCppEdition, CrestIsCppEdition)
PF_EXPORT_ORDINAL_ONLY(kCrestIsLimitedEdition, CrestIsLimitedEdition)
PF_EXPORTS_END
