// Autosave of modified buffers into scratch files (see ebmautos.h).
#include "ebmautos.h"

#include <windows.h>

#include "datetime.h"
#include "dbgutil.h"
#include "edbuffer.h"
#include "ebmback.h"
#include "editprompt.h"
#include "optman.h"

namespace ebmautos_local {
// Not owned: whoever sets a saver must set null again before destroying it.
cAutoSaver* g_saver = nullptr;
constexpr char kTimerClass[] = "cAutoSaveTimerWnd";
constexpr char kTimerName[] = "__VtxCPPAutosaveTimerHook";
constexpr UINT_PTR kTimerId = 12305;
// In milliseconds. The timed policy is checked only at these ticks, so a pass can start about 30
// seconds after it falls due.
constexpr UINT kTimerPeriod = 30000;
constexpr UINT kPassMessage = WM_USER + 25;
}  // namespace ebmautos_local

cAutoSaver::~cAutoSaver() {
  if (m_timer && IsWindow(m_timer)) DestroyWindow(m_timer);
}

void cAutoSaver::SetEnabled(int32_t on) {
  using namespace ebmautos_local;
  m_enabled = on;
  if (on && m_type == 1) {
    // An existing timer window is kept along with its m_lastPass, so repeated calls do not restart
    // the interval.
    if (m_timer || !m_main) return;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &cAutoSaver::TimerProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = kTimerClass;
      RegisterClassA(&wc);
      registered = true;
    }
    // A pass message still queued is lost with its window; a mark left over from an earlier window
    // would make the new one drop every tick.
    m_pending = false;
    m_timer = CreateWindowExA(0, kTimerClass, kTimerName, WS_CHILD, 0, 0, 0, 0, m_main, nullptr,
                              GetModuleHandleA(nullptr), this);
    // The first interval counts from now, not from the 0 that m_lastPass starts with.
    if (m_timer) m_lastPass = GetTickCount();
    return;
  }
  if (m_timer) {
    HWND w = m_timer;
    // Cleared before the window is destroyed, so that nothing run by DestroyWindow finds the dying
    // handle in m_timer.
    m_timer = nullptr;
    DestroyWindow(w);
  }
}

// A tick posts the pass to the window itself, so that a pass never runs inside another (ticks
// while one is queued or showing a message are dropped).
LRESULT CALLBACK cAutoSaver::TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace ebmautos_local;
  // Stores the saver passed to CreateWindowExA with the window. Messages that arrive earlier find
  // null, hence the tests of `saver` below.
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  auto* saver = reinterpret_cast<cAutoSaver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      SetTimer(hwnd, kTimerId, kTimerPeriod, nullptr);
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_TIMER:
      if (saver && !saver->m_pending && wp == kTimerId) {
        PostMessageA(hwnd, kPassMessage, 0, 0);
        saver->m_pending = true;
      }
      return 0;
    case kPassMessage:
      if (saver) {
        saver->m_pending = false;
        saver->Pass(nullptr);
      }
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kTimerId);
      // The main window's end also destroys this child; clearing the handle keeps the saver from
      // using it later and lets SetEnabled make a new window.
      if (saver && saver->m_timer == hwnd) saver->m_timer = nullptr;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

void cAutoSaver::RegisterOptions(iOptionManager* options) {
  if (!options) return;
  // The option manager gets the addresses of the members, so the saver must outlive its use of
  // them. Values written this way bypass SetEnabled, so OptionsChanged has to follow.
  options->RegisterIntOption(OptionId(kBackupSection, kKeyAutoSaveEnabled), &m_enabled);
  options->RegisterShortOption(OptionId(kBackupSection, kKeyAutoSaveCount), &m_count);
  options->RegisterIntOption(OptionId(kBackupSection, kKeyAutoSaveType), &m_type);
}

cAutoSaver* GetBufferAutoSaver() { return ebmautos_local::g_saver; }
void SetBufferAutoSaver(cAutoSaver* saver) { ebmautos_local::g_saver = saver; }

std::string cAutoSaver::MakeAutoSaveFile(const std::string& folderIn) {
  std::string folder = folderIn.empty() ? "." : folderIn;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  uint32_t n = GetTickCount();
  for (int tries = 0; tries < 1000; ++tries) {
    char name[24];
    wsprintfA(name, "~%lu", static_cast<unsigned long>(++n));
    // Keeps "~" and the first seven digits: 123456790 gives "~1234567".
    name[8] = 0;
    std::string path = folder + name + ".sav";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      char full[MAX_PATH * 2];
      DWORD len = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
      return len && len < sizeof full ? std::string(full, len) : path;
    }
    // Only a name that is already taken is worth another try; an error such as a missing folder
    // would return for every name.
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
    // The inner block ends the store's life before the handle it writes to is closed.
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
  // With a count of 5 a pass is due after 300 seconds. The unsigned subtraction stays right when
  // the tick count wraps: from 4294966296 to 299000 it gives 300000 ms, which is 300 seconds.
  bool due = m_type == 1 && (now - m_lastPass) / 1000 >= static_cast<uint32_t>(m_count) * 60;
  if (!buffer) {
    cEditBuffer::ForEachBuffer([&](cEditBuffer* b) { Pass(b); });
    // Moved on only after all buffers are done, because each inner call works out `due` again from
    // m_lastPass; an earlier update would leave the later buffers unsaved.
    if (due) m_lastPass = now;
    return 1;
  }
  if (!buffer->IsModified()) return 1;
  if (buffer->AutoSavePath().empty()) {
    // The copies hold the user's text: they go to the user's own folder, never to a shared one
    // that TMP or TEMP may name.
    char temp[MAX_PATH];
    std::string folder = UserLogPath("", temp, sizeof temp) ? std::string(temp) : std::string();
    if (folder.empty()) {
      std::size_t cut = buffer->Path().find_last_of("\\/:");
      folder = cut == std::string::npos ? "." : buffer->Path().substr(0, cut + 1);
    }
    buffer->SetAutoSavePath(MakeAutoSaveFile(folder));
  }
  // Under the change policy a count of 50 saves at the 50th change, and the reset below starts the
  // count again.
  if ((m_type == 0 && buffer->ChangeCount() >= m_count) || due) {
    WriteAutoSave(*buffer);
    buffer->ResetChangeCountQuietly();
  }
  return 1;
}
