// The editor library's string table: option section names (7000 + n) and key names (7100 + k).
// FIXME: a table in code until the layer's module resources exist; then these strings move to the
// library's string table resource and FindStringResource becomes a LoadStringA of the module.
#include <cstring>
#include <map>
#include <string>

#include "str.h"

namespace {

struct Entry {
  unsigned id;
  const char* text;
};

const Entry kStrings[] = {
    {7000, "General Options"},
    {7001, "HistoryTextFile"},
    {7002, "HistorySearchPattern"},
    {7003, "HistoryReplaceString"},
    {7004, "HistoryCompareFile"},
    {7005, "HistoryFileFindFileSpec"},
    {7006, "HistoryFileFindDirectory"},
    {7007, "HistoryProjAddFile"},
    {7008, "HistoryProject"},
    {7009, "Colors"},
    {7010, "Font Styles"},
    {7011, "Text Editor"},
    {7012, "Symbolic"},
    {7013, "Confirmation"},
    {7014, "Backup"},
    {7015, "Parser"},
    {7016, "GlobalBuffer"},
    {7017, "UntitledBuffer"},
    {7107, "KeyBindingFile"},
    {7109, "UndoLevel"},
};

std::map<unsigned, std::string>& Added() {
  static std::map<unsigned, std::string> added;
  return added;
}

}  // namespace

const char* FindStringResource(unsigned id) {
  auto& added = Added();
  auto it = added.find(id);
  if (it != added.end()) return it->second.c_str();
  for (const Entry& e : kStrings)
    if (e.id == id) return e.text;
  return nullptr;
}

void SetStringResource(unsigned id, const char* text) {
  if (text)
    Added()[id] = text;
  else
    Added().erase(id);
}
