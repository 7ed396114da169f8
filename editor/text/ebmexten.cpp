// Per-file-type options read by extension from the editor settings (see ebmexten.h).
#include "ebmexten.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "optman.h"

namespace ebmexten_local {

constexpr const char* kEditorSection = "Text Editor";
constexpr const char* kListKey = "FileExtentionSections";

// The extension list's option: section 11 ("Text Editor"), key 0x49B.
constexpr uint16_t kEditorSectionId = 11, kListKeyId = 0x49B;

// The keys of a section, each with its key id and its field of the record.
struct sKey {
  const char* name;
  uint16_t id;
  int32_t sFileTypeOptions::*field;
};
const sKey kKeys[] = {
    {"TabSize", 0x641, &sFileTypeOptions::tabSize},
    {"ExpandTabs", 0x642, &sFileTypeOptions::expandTabs},
    {"AutoIndent", 0x643, &sFileTypeOptions::autoIndent},
    {"RightMargin", 0x644, &sFileTypeOptions::rightMargin},
    {"CheckDelim", 0x645, &sFileTypeOptions::checkDelim},
    {"WordWrap", 0x646, &sFileTypeOptions::wordWrap},
    {"EnableCustomKeys", 0x647, &sFileTypeOptions::enableCustomKeys},
    {"IndentAfterBrace", 0x648, &sFileTypeOptions::indentAfterBrace},
    {"CommentAlign", 0x649, &sFileTypeOptions::commentAlign},
    {"CommentColumn", 0x64A, &sFileTypeOptions::commentColumn},
    {"Language", 0x64B, &sFileTypeOptions::language},
};

std::string WithoutDot(const std::string& ext) { return !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext; }

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

// The extension of a path's file-name part with its dot, or empty.
std::string ExtensionOf(const std::string& path) {
  std::size_t name = path.find_last_of("\\/:");
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return std::string();
  return path.substr(dot);
}

}  // namespace ebmexten_local

std::vector<std::string> cExtensionOptions::Tokens(const std::string& list) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && ebmexten_local::IsSeparator(list[i])) ++i;
    std::size_t start = i;
    while (i < list.size() && !ebmexten_local::IsSeparator(list[i])) ++i;
    if (i > start) out.push_back(ebmexten_local::WithoutDot(list.substr(start, i - start)));
  }
  return out;
}

std::string cExtensionOptions::SectionName(const std::string& ext) {
  std::string upper = ebmexten_local::WithoutDot(ext);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "OptionsForExtension" + upper;
}

bool cExtensionOptions::ListContains(const std::string& ext) const {
  for (const std::string& t : Tokens(m_list))
    if (_stricmp(t.c_str(), ext.c_str()) == 0) return true;
  return false;
}

const cExtensionOptions::sEntry* cExtensionOptions::Find(const std::string& ext) const {
  std::string bare = ebmexten_local::WithoutDot(ext);
  for (const auto& e : m_entries)
    if (_stricmp(e->ext.c_str(), bare.c_str()) == 0) return e.get();
  return nullptr;
}

void cExtensionOptions::Connect(cSysOptMan* options) {
  if (options == m_options) return;
  // A manager of an earlier start of the editor has gone with its registrations.
  for (const auto& e : m_entries) e->section = 0;
  m_options = options;
  if (!m_options) return;
  m_listOption = m_list.c_str();
  m_options->RegisterStringOption(OptionId(ebmexten_local::kEditorSectionId, ebmexten_local::kListKeyId), &m_listOption);
  for (const auto& e : m_entries) Bind(e.get());
}

void cExtensionOptions::Bind(sEntry* entry) {
  if (!m_options || entry->section) return;
  if (m_options->AddSection(SectionName(entry->ext).c_str(), &entry->section) != 0) return;
  for (const auto& key : ebmexten_local::kKeys)
    m_options->RegisterIntOption(OptionId(entry->section, key.id), &(entry->options.*key.field));
}

void cExtensionOptions::SetList(const std::string& list) {
  m_list = list;
  m_listOption = m_list.c_str();
}

void cExtensionOptions::ReadSection(sEntry* entry) const {
  std::string section = SectionName(entry->ext);
  for (const auto& key : ebmexten_local::kKeys)
    entry->options.*key.field = static_cast<int32_t>(
        GetPrivateProfileIntA(section.c_str(), key.name, entry->options.*key.field, m_ini.c_str()));
  entry->options.keywords = GetKeywordSet(entry->options.language);
}

int cExtensionOptions::OptionsChanged() {
  // The entries of an earlier reading go; the manager forgets their sections (the file keeps them).
  if (m_options)
    for (const auto& e : m_entries)
      if (e->section) m_options->ForgetSection(e->section);
  m_entries.clear();
  if (m_options) {
    m_list = static_cast<const char*>(m_listOption);
  } else {
    char list[4096];
    GetPrivateProfileStringA(ebmexten_local::kEditorSection, ebmexten_local::kListKey, "", list, sizeof list, m_ini.c_str());
    m_list = list;
  }
  for (const std::string& token : Tokens(m_list)) {
    char keys[64];
    if (GetPrivateProfileSectionA(SectionName(token).c_str(), keys, sizeof keys, m_ini.c_str()) == 0) continue;
    auto entry = std::make_unique<sEntry>();
    entry->ext = token.substr(0, 31);
    entry->options = m_defaults;
    ReadSection(entry.get());
    Bind(entry.get());
    m_entries.push_back(std::move(entry));
  }
  return 1;
}

bool cExtensionOptions::GetOptionsForExtension(const std::string& ext, sFileTypeOptions* out) const {
  int32_t readOnly = out->readOnly, kept = out->kept;
  *out = m_defaults;
  out->keywords = GetKeywordSet(out->language);
  out->readOnly = readOnly;
  out->kept = kept;
  if (ext.empty()) return false;
  const sEntry* e = Find(ext);
  if (!e) return false;
  *out = e->options;
  out->readOnly = readOnly;
  out->kept = kept;
  return true;
}

bool cExtensionOptions::GetOptionsForFile(const std::string& path, sFileTypeOptions* out) const {
  return GetOptionsForExtension(ebmexten_local::ExtensionOf(path), out);
}

int cExtensionOptions::SetOptionsForExtension(const std::string& ext, const sFileTypeOptions& options) {
  std::string bare = ebmexten_local::WithoutDot(ext);
  for (char& c : bare) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& e : m_entries) {
    if (_stricmp(e->ext.c_str(), bare.c_str()) == 0) {
      e->options = options;
      e->options.keywords = GetKeywordSet(options.language);
      if (!ListContains(bare)) SetList(m_list + (m_list.empty() ? "" : " ") + bare);
      return 1;
    }
  }
  auto entry = std::make_unique<sEntry>();
  entry->ext = bare.substr(0, 31);
  entry->options = options;
  entry->options.keywords = GetKeywordSet(options.language);
  Bind(entry.get());
  m_entries.push_back(std::move(entry));
  if (!ListContains(bare)) SetList(m_list + (m_list.empty() ? "" : " ") + bare);
  return 1;
}

bool cExtensionOptions::SetOptionsForFile(const std::string& path, const sFileTypeOptions& options) {
  std::string ext = ebmexten_local::ExtensionOf(path);
  if (ext.size() < 2) return false;
  return SetOptionsForExtension(ext.substr(1), options) != 0;
}

int cExtensionOptions::RemoveExtension(const std::string& ext) {
  std::string bare = ebmexten_local::WithoutDot(ext);
  // Drop the token and everything up to the next one.
  bool found = false;
  std::size_t i = 0;
  std::string kept;
  while (i < m_list.size()) {
    std::size_t start = i;
    while (i < m_list.size() && !ebmexten_local::IsSeparator(m_list[i])) ++i;
    std::string token = ebmexten_local::WithoutDot(m_list.substr(start, i - start));
    std::size_t next = i;
    while (next < m_list.size() && ebmexten_local::IsSeparator(m_list[next])) ++next;
    if (!found && !token.empty() && _stricmp(token.c_str(), bare.c_str()) == 0)
      found = true;
    else
      kept += m_list.substr(start, next - start);
    i = next;
  }
  if (!found) return 0;
  while (!kept.empty() && ebmexten_local::IsSeparator(kept.back())) kept.pop_back();
  SetList(kept);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (_stricmp((*it)->ext.c_str(), bare.c_str()) == 0) {
      if (m_options && (*it)->section) m_options->RemoveSection((*it)->section);
      WritePrivateProfileStringA(SectionName((*it)->ext).c_str(), nullptr, nullptr, m_ini.c_str());
      m_entries.erase(it);
      WritePrivateProfileStringA(ebmexten_local::kEditorSection, ebmexten_local::kListKey, m_list.c_str(), m_ini.c_str());
      return 1;
    }
  }
  return 0;
}

void cExtensionOptions::WriteOptions() const {
  if (m_ini.empty()) return;
  WritePrivateProfileStringA(ebmexten_local::kEditorSection, ebmexten_local::kListKey, m_list.c_str(), m_ini.c_str());
  for (const auto& e : m_entries) {
    std::string section = SectionName(e->ext);
    for (const auto& key : ebmexten_local::kKeys) {
      char value[16];
      wsprintfA(value, "%ld", static_cast<long>(e->options.*key.field));
      WritePrivateProfileStringA(section.c_str(), key.name, value, m_ini.c_str());
    }
  }
}

std::vector<std::string> cExtensionOptions::Extensions() const {
  std::vector<std::string> out;
  for (const auto& e : m_entries) out.push_back(e->ext);
  return out;
}

namespace ebmexten_local {
cExtensionOptions* g_editorExtensions = nullptr;
}  // namespace ebmexten_local

cExtensionOptions* GetEditorExtensions() { return ebmexten_local::g_editorExtensions; }
void SetEditorExtensions(cExtensionOptions* extensions) { ebmexten_local::g_editorExtensions = extensions; }
