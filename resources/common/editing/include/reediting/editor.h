// What an editor plug-in needs of the resource editor that hosts it, and what it offers it: the
// editor descriptor, the resource item site (the shell's side of one open resource) and the
// editor document's operations. The shell's framework will hold these once it is built; until
// then the editors share them here and every host (the shell's tests, `rehost`) implements the
// site.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reedit {

// The shell's side of one resource.
class RE_IResourceItemSite {
 public:
  virtual ~RE_IResourceItemSite() = default;
  virtual bool Is32Bit() = 0;            // 32-bit layouts (standard or extended platform)
  virtual bool IsExtendedFormat() = 0;   // extended styles, help IDs, DIALOGEX
  virtual void RequireExtendedFormat() = 0;  // the resource uses the extended formats
  virtual std::string GetMemoryFlagsText() = 0;  // written after the statement keyword
  virtual std::string GetResourceName() = 0;     // the resource's ID as the script writes it
  // The resource's type as the script writes it (its name, or its number in decimal).
  virtual std::string GetResourceTypeText() { return "RCDATA"; }
  virtual void ShowMessage(unsigned id, const std::string& text) = 0;
  virtual int GetProfileValue(const char* section, const char* key, int defaultValue) = 0;
  virtual void WriteProfileValue(const char* section, const char* key, int value) = 0;
  // The open document of another editor of the same file: the editor's class ID in its text form
  // ("{A00B5AE0-...}") and the resource's name as the script writes it, or null for any of that
  // editor's resources. None when the file holds no such resource.
  virtual class RE_IEditorDocument* FindResourceDocument(const char* /*clsid*/, const std::string* /*name*/) {
    return nullptr;
  }
};

// The property window of the resource editor as the shell hands it to each document.
class RE_IPropertyWindow {
 public:
  virtual ~RE_IPropertyWindow() = default;
  virtual void SetNoSelection() = 0;        // caption "No selection"
  virtual void SetMultipleSelection() = 0;  // caption "Multiple selection"
  // A new object with an empty set of pages (the caller adds them); the caption is
  // "Properties: " and the object's caption; the fields that get the focus and the ID field.
  virtual void SetObject(const std::string& caption, unsigned focusId, unsigned idFieldId) = 0;
  // The same pages reloaded for the object.
  virtual void UpdateObject(const std::string& caption) = 0;
  virtual bool HasPage(int templateId) = 0;
  virtual void AddPage(const std::string& caption, int templateId, bool enabled) = 0;
  virtual std::string GetCurrentPageCaption() = 0;
  virtual void SelectPageByCaption(const std::string& caption) = 0;
};

// The operations the shell runs on an editor document. HRESULT-like answers: 0 success,
// negative failure (the document has shown its message).
class RE_IEditorDocument {
 public:
  virtual ~RE_IEditorDocument() = default;
  virtual int InitNewResource() = 0;
  // The resource's bytes as the shell hands them over, and the symbol names list
  // ({u32 count, zero-terminated names}) or an empty block.
  virtual int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) = 0;
  virtual int SaveToFile(std::vector<uint8_t>& data) = 0;
  virtual int WriteScript(std::string& text) = 0;
  // The editor's own form of the resource (the shell stores it unchanged).
  virtual int SaveState(std::vector<uint8_t>& data) = 0;
  virtual int LoadState(const std::vector<uint8_t>& data) = 0;
  // A command of the editor's menus (Edit: 57632 Delete, 57634 Copy, 57635 Cut, 57637 Paste,
  // 57642 Select All): 0 done, 1 not available now (nothing selected, nothing to paste), negative
  // failure, 2 not a command of the editor.
  virtual int OnCommand(unsigned id) = 0;
  // Makes the element at `index` in resource order (0: the dialog itself) the only selection and
  // shows it in the property window; -1 clears the selection. 1 when there is no such element.
  virtual int SelectElement(int index) = 0;
  // A printable account of the model, for tests and hosts.
  virtual std::string Dump() = 0;
  // The pointer on the editor's surface, in the model's units (the graphics editors: pixels of
  // the current image), as the views will pass it: kind 0 press, 1 move, 2 release, 3 cancel
  // (the other button or Escape), 4 a first press of Shift; `flags` 1 the right button, 2 Shift
  // held. 0 handled, 2 the editor has no such surface.
  virtual int OnPointer(int kind, int x, int y, unsigned flags) {
    (void)kind, (void)x, (void)y, (void)flags;
    return 2;
  }
  // An edit as the editor's view or property page would make it, in the editor's own words
  // (for example "text 2 new text"): 0 done, 1 refused (the document has shown why), 2 not a
  // request of the editor. Hosts without the views use it to drive the document.
  virtual int Edit(const std::string& /*request*/) { return 2; }
  // Another interface of the document by its interface ID's text form ("{0E142100-...}"), for the
  // editors that serve each other; null when the document has none.
  virtual void* QueryInterface(const char* /*iid*/) { return nullptr; }
};

typedef RE_IEditorDocument* (*RE_CreateDocumentProc)(RE_IResourceItemSite* site, RE_IPropertyWindow* window);

// The editor descriptor, in its field order. The document and view classes of the framework
// are, until it exists, a document factory and nothing.
struct RE_EDITORINFO {
  uint8_t clsid[16];
  uint32_t templateId;
  RE_CreateDocumentProc createDocument;
  const void* viewClass;
  uint32_t toolBarBitmap;
  const uint32_t* toolBarCommands;
  uint32_t toolBarCount;
  uint32_t paletteBitmap;
  const uint32_t* paletteCommands;
  uint32_t paletteCount;
  uint32_t paletteColumns;
  uint32_t menuId;
  uint32_t inPlaceMenuId;
};

typedef void (*RE_FillEditorInfoProc)(RE_EDITORINFO* info);

}  // namespace reedit
