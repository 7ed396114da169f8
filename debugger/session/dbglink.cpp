// The debugger kernel's calls into its host (see dbglink.h): through the host's installed
// procedures, else recorded; the exception table starts with the system's usual entries (access
// violations and the like stop the program, action 0).
#include "dbglink.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "dbg/stores.h"
#include "dbg/win32dbg.h"

namespace {
// Held while calls are recorded, the status text is stored, a table is handed out or replaced and
// host procedures are installed. It is not recursive, so DlRecord, which takes it, must be called
// with it free.
std::mutex dl_lock;
std::vector<std::string> dl_calls;
std::string dl_status;
// A deque, because adding at its end leaves the earlier strings in place: dl_table keeps bare
// pointers into them, and a growing vector would move them.
std::deque<std::string> dl_names;
std::vector<DbgOptions::ExceptionEntry> dl_table = {
    {0xC0000005u, 0, "Access violation"},
    {0xC0000094u, 0, "Integer divide by zero"},
    {0xC0000095u, 0, "Integer overflow"},
    {0xC000008Eu, 0, "Float divide by zero"},
    {0xC0000090u, 0, "Float invalid operation"},
    {0xC000001Du, 0, "Illegal instruction"},
    {0xC0000096u, 0, "Privileged instruction"},
};
DbgLink::HostProcs dl_host;
// Keeps the host's latest table alive, since GetExceptionTable gives out a pointer into it. The
// next call replaces the table, so that pointer is good only until then.
std::vector<DbgOptions::ExceptionEntry> dl_hostTable;
void DlRecord(std::string line) {
  std::lock_guard<std::mutex> g(dl_lock);
  dl_calls.push_back(std::move(line));
}
}  // namespace

namespace LogoWin {
void Close() {
  if (dl_host.closeLogo)
    dl_host.closeLogo();
  else
    DlRecord("logo close");
}
}  // namespace LogoWin

namespace TitleBar {
void PaintStatus(int length, const char* text, int colour) {
  // At most length characters are read, so 3 with "Ready" keeps "Rea". Null text or a negative
  // length gives an empty status.
  std::string t(text ? text : "", text ? strnlen(text, length < 0 ? 0 : size_t(length)) : 0);
  {
    // The inner block frees the lock before DlRecord takes it again.
    std::lock_guard<std::mutex> g(dl_lock);
    dl_status = t;
  }
  if (dl_host.paintStatus)
    dl_host.paintStatus(t, colour);
  else
    DlRecord("status " + std::to_string(colour) + " " + t);
}
void Update() {
  if (dl_host.updateCaption)
    dl_host.updateCaption();
  else
    DlRecord("caption update");
}
std::string Shown(int* colour) {
  if (colour) *colour = 0;
  return dl_host.shownStatus ? dl_host.shownStatus(colour) : std::string();
}
}  // namespace TitleBar

namespace WnClass {
void AssertDialog(int code, const char* message) {
  if (dl_host.assertDialog)
    dl_host.assertDialog(code, message ? message : "");
  else
    DlRecord("assert " + std::to_string(code) + " " + (message ? message : ""));
}
}  // namespace WnClass

namespace LogView {
void AddDebugText() {
  std::string text = Win32Dbg::DebugText();
  if (!text.empty()) TraceBuf::Add(11, static_cast<uint16_t>(text.size()), text.c_str());
}
}  // namespace LogView

namespace DbgOptions {
int GetExceptionTable(const ExceptionEntry** out) {
  std::lock_guard<std::mutex> g(dl_lock);
  // A host table takes the place of dl_table. Its procedure runs with dl_lock held, so it must not
  // call back into a function here that locks.
  if (dl_host.exceptionTable) {
    dl_hostTable = dl_host.exceptionTable();
    if (out) *out = dl_hostTable.data();
    return static_cast<int>(dl_hostTable.size());
  }
  if (out) *out = dl_table.data();
  return static_cast<int>(dl_table.size());
}
}  // namespace DbgOptions

namespace DbgLink {
void Install(HostProcs procs) {
  std::lock_guard<std::mutex> g(dl_lock);
  dl_host = std::move(procs);
}
std::vector<std::string>& Calls() { return dl_calls; }
void SetExceptionTable(const std::vector<DbgOptions::ExceptionEntry>& table) {
  std::lock_guard<std::mutex> g(dl_lock);
  dl_table.clear();
  for (const auto& e : table) {
    dl_names.emplace_back(e.name ? e.name : "");
    dl_table.push_back({e.code, e.action, dl_names.back().c_str()});
  }
}
const std::string& StatusText() { return dl_status; }
}  // namespace DbgLink
