// The engine side of the kernel link.
#include "kerneldriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pf/javakernel.h"

namespace jkcheck {

namespace {

// Open shares sem_[i] under kNames[i], so these names and the enum below must keep the same order.
const char* const kNames[7] = {SLEUTH_SEM_ORDINARY_POSTED, SLEUTH_SEM_ORDINARY_READY, SLEUTH_SEM_KERNEL_INITIALISED,
                               SLEUTH_SEM_MESSAGE_POSTED,  SLEUTH_SEM_MESSAGE_CONSUMED, SLEUTH_SEM_RUNTIME_POSTED,
                               SLEUTH_SEM_RUNTIME_READY};
enum { kOrdPosted, kOrdReady, kInit, kMsgPosted, kMsgConsumed, kRtPosted, kRtReady };

using InitProc = int (*)(const char*, const char*, const char*);
using ShareProc = BOOL (*)(const char*, HANDLE);
using EndProc = void (*)();

}  // namespace

KernelDriver::KernelDriver() {
  // Open passes the addresses of these buffers to the kernel as decimal text, so they get their
  // full size here and must not be resized while it runs.
  buffers_[0].assign(SLEUTH_ORDINARY_BUFFER_SIZE, 0);
  buffers_[1].assign(SLEUTH_RUNTIME_BUFFER_SIZE, 0);
  buffers_[2].assign(SLEUTH_MESSAGE_BUFFER_SIZE, 0);
  // Auto-reset: a message that arrives between WaitMessage's scan and its wait leaves the event
  // set, so that wait returns at once.
  messageArrived_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

KernelDriver::~KernelDriver() {
  // Close joins the message thread, which sets messageArrived_, so the event's handle must outlive
  // it.
  Close();
  CloseHandle(messageArrived_);
}

pf::Result<bool> KernelDriver::Open(const std::string& dir) {
  // The class path: the two archives beside the program, then what was set (or ".").
  for (const char* var : {"CLASSPATH", "_TESK_CLASSPATH"}) {
    const char* now = std::getenv(var);
    std::string value = dir + "\\..\\java\\lib\\vtxclass.zip;" + dir + "\\..\\java\\lib\\classes.zip;" + (now ? now : ".");
    SetEnvironmentVariableA(var, value.c_str());
    setenv(var, value.c_str(), 1);
  }
  std::string archive = dir + "\\..\\java\\lib\\vtxclass.zip";
  HANDLE f = CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    std::string parent = dir.substr(0, dir.rfind('\\'));
    return pf::MakeError("Error:  Required classes file \"vtxclass.zip\" is not found in \"" + parent +
                         "\\java\\lib\".  Please check your installation of Tesk.");
  }
  CloseHandle(f);
  for (int i = 0; i < 7; ++i) sem_[i] = CreateSemaphoreA(nullptr, 0, 256, nullptr);
  std::string path = dir + "\\SleuthJavaInit.DLL";
  kernel_ = LoadLibraryA(path.c_str());
  if (!kernel_) return pf::MakeError("Cannot load the Java virtual machine kernel " + path);
  auto init = reinterpret_cast<InitProc>(GetProcAddress(kernel_, "InitSleuthJavaKernel"));
  auto share = reinterpret_cast<ShareProc>(GetProcAddress(kernel_, "SleuthJavaShareSemaphore"));
  if (!init || !share) return pf::MakeError("The kernel library has no entry InitSleuthJavaKernel");
  for (int i = 0; i < 7; ++i) share(kNames[i], sem_[i]);
  char texts[3][128];
  for (int i = 0; i < 3; ++i)
    std::snprintf(texts[i], sizeof texts[i], "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffers_[i].data())));
  ended_ = false;
  messageThread_ = std::thread([this] { MessageLoop(); });
  kernelThread_ = std::thread([this, init, t0 = std::string(texts[0]), t1 = std::string(texts[1]), t2 = std::string(texts[2])] {
    init(t0.c_str(), t1.c_str(), t2.c_str());
    // Set before the four releases, so that whoever wakes, be it MessageLoop, a Request on either
    // channel or Open, sees that the kernel has ended and does not take the wake-up for an answer.
    ended_ = true;
    ReleaseSemaphore(sem_[kMsgPosted], 1, nullptr);
    ReleaseSemaphore(sem_[kOrdReady], 1, nullptr);
    ReleaseSemaphore(sem_[kRtReady], 1, nullptr);
    ReleaseSemaphore(sem_[kInit], 1, nullptr);
  });
  WaitForSingleObject(sem_[kInit], INFINITE);
  if (ended_) return pf::MakeError("The Java virtual machine kernel ended before it served");
  return true;
}

// The order matters: the kernel thread has to return from init before it can wake MessageLoop, so
// it is joined first; the semaphores and the library go once neither thread can use them. The
// cleared handles leave a second call, such as the destructor's, nothing to do.
void KernelDriver::Close() {
  if (kernel_) {
    if (auto end = reinterpret_cast<EndProc>(GetProcAddress(kernel_, "SleuthJavaEndKernel"))) end();
  }
  if (kernelThread_.joinable()) kernelThread_.join();
  if (messageThread_.joinable()) messageThread_.join();
  for (HANDLE& h : sem_)
    if (h) CloseHandle(h), h = nullptr;
  if (kernel_) FreeLibrary(kernel_);
  kernel_ = nullptr;
}

// The channel's lock is held from the copy in to the copy out, because request and answer share
// one buffer. A request longer than the buffer is cut to fit, and keep is capped likewise. Once
// the kernel has ended the result is empty.
std::vector<uint8_t> KernelDriver::Request(Channel c, const std::vector<uint8_t>& request, size_t keep) {
  std::lock_guard<std::mutex> g(lock_[c]);
  if (ended_) return {};
  std::vector<uint8_t>& b = buffers_[c];
  std::memcpy(b.data(), request.data(), std::min(request.size(), b.size()));
  ReleaseSemaphore(sem_[c == kOrdinary ? kOrdPosted : kRtPosted], 1, nullptr);
  WaitForSingleObject(sem_[c == kOrdinary ? kOrdReady : kRtReady], INFINITE);
  if (ended_) return {};
  return std::vector<uint8_t>(b.begin(), b.begin() + long(std::min(keep, b.size())));
}

void KernelDriver::MessageLoop() {
  for (;;) {
    WaitForSingleObject(sem_[kMsgPosted], INFINITE);
    if (ended_) return;
    const std::vector<uint8_t>& b = buffers_[2];
    // Byte 0 is kept as the message's number and the text starts at byte 1; strnlen stops at the
    // buffer's end if no zero byte comes.
    std::string text(reinterpret_cast<const char*>(b.data() + 1), strnlen(reinterpret_cast<const char*>(b.data() + 1), b.size() - 1));
    {
      std::lock_guard<std::mutex> g(messageLock_);
      messages_.emplace_back(b[0], text);
    }
    SetEvent(messageArrived_);
    // Released after the text is copied out, since the sender may then reuse the buffer.
    ReleaseSemaphore(sem_[kMsgConsumed], 1, nullptr);
  }
}

std::vector<std::pair<int, std::string>> KernelDriver::TakeMessages() {
  std::lock_guard<std::mutex> g(messageLock_);
  return std::exchange(messages_, {});
}

bool KernelDriver::WaitMessage(const std::string& text, DWORD ms) {
  // The unsigned difference holds when the tick count wraps: from 4294967290 to 10 is 16 ms. The
  // list is searched before the time is checked, so a waiting message is found even with ms 0, and
  // it stays there for TakeMessages.
  DWORD start = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> g(messageLock_);
      for (auto& m : messages_)
        if (m.second.find(text) != std::string::npos) return true;
    }
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) return false;
    WaitForSingleObject(messageArrived_, ms - spent);
  }
}

}  // namespace jkcheck
