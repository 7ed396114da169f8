// The key-binding manager (application interface 23): owns the global key set, the registry of
// named key sets (one per verb category) and the local set of the focused view, turns key
// messages into verbs and macros, and keeps everything in key files.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "keyset.h"
#include "str.h"
#include "quillcomp.h"

class cVerbExecutor;

// The keyboard flags of the editor state that travel with the key file, with their start values.
struct sKeyFileFlags {
  int32_t briefSelect = 1;
  int32_t typingReplacesSelection = 0;
  int32_t cutCopyLine = 0;
  int32_t virtualCursor = 0;
  int32_t menuAccelerators = 1;
};

// The character a virtual key types on the current layout, with or without Shift; 0 for keys
// that are not letters, digits or punctuation.
uint8_t LayoutCharOf(uint8_t vk, bool shift);
// Fills the character tables from the layout (once per manager construction).
void LoadLayoutTables();
// A key message as a key code; false for messages and keys that give none.
bool MessageToKey(const MSG* msg, tKeyCode* out);

class cKeyBindingManager final : public tQuillComponent<iKeyStates> {
 public:
  cKeyBindingManager();
  ~cKeyBindingManager() override;

  // The manager's operations, in the order of its interface table.
  const char* GetKeyFileName() override { return m_keyFile.GetLength() ? static_cast<const char*>(m_keyFile) : nullptr; }
  cStr* CopyKeyFileName(cStr* out) override {
    *out = m_keyFile;
    return out;
  }
  void* GetGlobalKeySet() override { return m_global.get(); }
  void* FindKeySet(const char* name, int32_t create) override { return KeySet(name, create != 0); }
  BOOL SaveKeyFile(const char* name) override;
  BOOL LoadKeyFile(const char* name) override;
  BOOL GetMacroKeyText(cStr* macro, cStr* out) override;
  BOOL GetVerbKeyText(uint16_t verbId, cStr* out) override;
  void ReloadLocalKeySet() override;
  void SetLocalKeySet(const char* name) override;
  BOOL ProcessKeyMessage(MSG* msg) override;
  void ResetKeyStates() override;
  void* GetKeySets() override { return &m_registry; }
  void RegisterOptions(iUnknown* options) override;

  // What the application's start-up and pre-translation call.
  void RegisterOptions() override;
  void OnMouseClick() override { ResetKeyStates(); }
  BOOL TranslateKey(MSG* msg) override { return ProcessKeyMessage(msg); }
  void SetKeyNames(const uint8_t* table, size_t size) override;

  // Typed forms.
  cStateKeySet* GlobalSet() { return m_global.get(); }
  cStateKeySet* KeySet(const char* name, bool create);
  const std::map<std::string, std::unique_ptr<cStateKeySet>>& KeySets() const { return m_registry; }
  bool MacroKeyText(const std::string& macro, std::string* out);
  bool VerbKeyText(uint16_t verbId, std::string* out);
  cStateKeySet* GetLocalKeySet() { return m_local; }
  bool IsAltGrLayout() const { return m_altGrLayout; }
  sKeyFileFlags& Flags() { return m_flags; }
  // Whether a macro is running (no key is interpreted then); the macro manager sets it.
  void SetMacroRunning(bool running) { m_macroRunning = running; }

  // The key file's text for the current bindings and flags; and the reading of such a text
  // into fresh sets (false when malformed; what was read so far stays).
  std::string WriteKeyText();
  bool ReadKeyText(const std::string& text);

 private:
  std::string KeyFilePath(const std::string& name);
  bool TryBoundKey(tKeyCode key, int* which);
  bool RunBinding(cStateKeySet* set, tKeyCode key);
  bool IsHostMenuKey(HWND window, WPARAM w);
  bool IsReservedHostKey(UINT m, WPARAM w);
  bool HostIsDebugging();
  cVerbExecutor* Executor();

  cStr m_keyFile;
  std::unique_ptr<cStateKeySet> m_global;
  std::map<std::string, std::unique_ptr<cStateKeySet>> m_registry;
  std::string m_localName;
  cStateKeySet* m_local = nullptr;
  bool m_altGrLayout = false;
  bool m_macroRunning = false;
  sKeyFileFlags m_flags;
};

// The manager of the running application object, or null.
cKeyBindingManager* TheKeyBindingManager();
