// The engine's side of the Java virtual machine kernel, as jkcheck plays it: the class path and
// archive check of the link, the kernel library loaded by its absolute path beside the program,
// the seven process-private semaphores, the three buffers, the kernel thread and the message
// thread, and one request at a time per channel.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pf/result.h"

namespace jkcheck {

class KernelDriver {
 public:
  KernelDriver();
  ~KernelDriver();
  KernelDriver(const KernelDriver&) = delete;
  KernelDriver& operator=(const KernelDriver&) = delete;

  // Links the kernel: programDir is the Windows folder of the host program (the kernel and the
  // class archive "..\java\lib\vtxclass.zip" are found from it).
  pf::Result<bool> Open(const std::string& programDir);
  // Ends the kernel (it ends the virtual machine) and waits for its thread.
  void Close();

  enum Channel { kOrdinary = 0, kRuntime = 1 };
  // Writes the request into the channel's buffer, posts it and waits for the reply; the reply is
  // the buffer's first `keep` bytes. Empty when the kernel has ended.
  std::vector<uint8_t> Request(Channel channel, const std::vector<uint8_t>& request, size_t keep = 0x8000);

  // The kernel's debug messages so far (level, text), taken.
  std::vector<std::pair<int, std::string>> TakeMessages();
  // Waits up to `ms` for a message containing `text`; true when one came.
  bool WaitMessage(const std::string& text, DWORD ms);
  bool ended() const { return ended_; }

 private:
  void MessageLoop();
  HMODULE kernel_ = nullptr;
  HANDLE sem_[7] = {};
  std::vector<uint8_t> buffers_[3];
  std::thread kernelThread_, messageThread_;
  std::mutex lock_[2];
  std::mutex messageLock_;
  std::vector<std::pair<int, std::string>> messages_;
  HANDLE messageArrived_ = nullptr;
  std::atomic<bool> ended_{false};
};

}  // namespace jkcheck
