// Per-file-type options: the extensions listed in "FileExtentionSections" of [Text Editor] that
// have a section "OptionsForExtension<EXT>" in the options file get that section's settings;
// every other file takes the editor-wide defaults. The record is the fourteen-field option
// record the buffer option commands and dialogs use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ebkwords.h"
#include "str.h"

class cSysOptMan;

struct sFileTypeOptions {
  int32_t language = kLanguageNone;
  int32_t checkDelim = 0;
  int32_t indentAfterBrace = 0;
  int32_t commentAlign = 0;
  int32_t commentColumn = 1;
  int32_t autoIndent = 1;
  int32_t expandTabs = 0;
  int32_t tabSize = 8;
  int32_t rightMargin = 79;
  int32_t wordWrap = 0;
  int32_t enableCustomKeys = 0;
  int32_t readOnly = 0;
  int32_t kept = 0;
  // The keyword set of the language (in memory only; never written out).
  const cKeywordSet* keywords = nullptr;
};

class cExtensionOptions {
 public:
  // The options file (a Windows path) the sections live in.
  void SetIniFile(const std::string& path) { m_ini = path; }
  // Binds the extension list and, from then on, every entry's section to the option manager, so
  // that it reads them and writes them back with the other settings. Null: unbound (every section
  // is forgotten by the manager, the options file left as it is).
  void Connect(cSysOptMan* options);
  // The editor-wide defaults for files.
  void SetDefaults(const sFileTypeOptions& defaults) { m_defaults = defaults; }
  // The editor-wide defaults for untitled texts (new texts not saved under a name yet).
  void SetUntitledDefaults(const sFileTypeOptions& defaults) { m_untitledDefaults = defaults; }
  const sFileTypeOptions& UntitledDefaults() const { return m_untitledDefaults; }
  // Rebuilds the entries from the extension list and the sections of the options file.
  int OptionsChanged();
  // Fills the record with the defaults, then with the extension's settings: true when it has
  // an entry. One leading dot is skipped; case does not matter.
  bool GetOptionsForExtension(const std::string& ext, sFileTypeOptions* out) const;
  bool GetOptionsForFile(const std::string& path, sFileTypeOptions* out) const;
  // Gives an extension its own settings (listing it when it is not listed yet).
  int SetOptionsForExtension(const std::string& ext, const sFileTypeOptions& options);
  // false for a file without an extension (or with a lone dot).
  bool SetOptionsForFile(const std::string& path, const sFileTypeOptions& options);
  // Unlists the extension and deletes its section from the options file: 1, or 0 when absent.
  int RemoveExtension(const std::string& ext);
  // Writes the extension list and every entry's section.
  void WriteOptions() const;
  const std::string& ExtensionList() const { return m_list; }
  // The extensions with their own settings, in the order they were given them.
  std::vector<std::string> Extensions() const;
  // Splits an extension list into its extensions (blanks, commas, semicolons; one leading dot
  // dropped).
  static std::vector<std::string> Tokens(const std::string& list);
  static std::string SectionName(const std::string& ext);

 private:
  struct sEntry {
    std::string ext;
    sFileTypeOptions options;
    uint16_t section = 0;  // the option manager's added section, 0 while unbound
  };
  const sEntry* Find(const std::string& ext) const;
  void ReadSection(sEntry* entry) const;
  bool ListContains(const std::string& ext) const;
  // Registers the entry's section and its eleven keys bound to the entry's fields.
  void Bind(sEntry* entry);
  void SetList(const std::string& list);

  std::string m_ini;
  std::string m_list;
  cStr m_listOption;  // the registered copy of the list
  cSysOptMan* m_options = nullptr;
  sFileTypeOptions m_defaults;
  sFileTypeOptions m_untitledDefaults;
  // Entries keep their place: the option manager holds the addresses of their fields.
  std::vector<std::unique_ptr<sEntry>> m_entries;
};

// The editor's per-extension options (the buffer manager's), or null.
cExtensionOptions* GetEditorExtensions();
void SetEditorExtensions(cExtensionOptions* extensions);
