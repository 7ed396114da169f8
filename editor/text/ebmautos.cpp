#include "ebmautos.h"

#include <windows.h>

#include "datetime.h"
#include "edbuffer.h"
#include "editprompt.h"

namespace ebmautos_local {
cAutoSaver* g_saver = nullptr;
}  // namespace ebmautos_local

cAutoSaver* GetBufferAutoSaver() { return ebmautos_local::g_saver; }
void SetBufferAutoSaver(cAutoSaver* saver) { ebmautos_local::g_saver = saver; }

std::string cAutoSaver::MakeAutoSaveFile(const std::string& folderIn) {
  std::string folder = folderIn.empty() ? "." : folderIn;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  uint32_t n = GetTickCount();
  for (int tries = 0; tries < 1000; ++tries) {
    char name[24];
    wsprintfA(name, "~%lu", static_cast<unsigned long>(++n));
    name[8] = 0;
    std::string path = folder + name + ".sav";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      char full[MAX_PATH * 2];
      DWORD len = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
      return len && len < sizeof full ? std::string(full, len) : path;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

void cAutoSaver::WriteAutoSave(cEditBuffer& buffer) {
  const std::string& target = buffer.AutoSavePath();
  if (target.empty()) return;
  // The scratch file was created by MakeAutoSaveFile; it is rewritten in place, never followed
  // to another name.
  HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    GetEditPrompts()->Message("Failed to create autosave file \"" + target + "\"", MB_ICONSTOP);
    return;
  }
  cDateTime now;
  now.SetNow();
  cStr when;
  now.Format(&when);
  std::string header = "/* Vantorix C++ AUTOSAVE " + buffer.DisplayName() + " " + when.GetText() + " */\r\n";
  bool ok;
  {
    cFileOutStore store(h);
    store.Write(header.data(), static_cast<uint32_t>(header.size()));
    ok = buffer.WriteToStore(store, 0);
  }
  CloseHandle(h);
  if (!ok) GetEditPrompts()->Message("Failed to write to autosave file", MB_ICONSTOP);
}

int32_t cAutoSaver::Pass(cEditBuffer* buffer) {
  if (!m_enabled || !m_count) return 0;
  uint32_t now = GetTickCount();
  bool due = m_type == 1 && (now - m_lastPass) / 1000 >= static_cast<uint32_t>(m_count) * 60;
  if (!buffer) {
    cEditBuffer::ForEachBuffer([&](cEditBuffer* b) { Pass(b); });
    if (due) m_lastPass = now;
    return 1;
  }
  if (!buffer->IsModified()) return 1;
  if (buffer->AutoSavePath().empty()) {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    std::string folder = n && n < sizeof temp ? std::string(temp, n) : std::string();
    if (folder.empty()) {
      std::size_t cut = buffer->Path().find_last_of("\\/:");
      folder = cut == std::string::npos ? "." : buffer->Path().substr(0, cut + 1);
    }
    buffer->SetAutoSavePath(MakeAutoSaveFile(folder));
  }
  if ((m_type == 0 && buffer->ChangeCount() >= m_count) || due) {
    WriteAutoSave(*buffer);
    buffer->ResetChangeCountQuietly();
  }
  return 1;
}
