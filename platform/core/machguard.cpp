// Machine exceptions as signals: while a guard is active on a thread, SIGSEGV, SIGBUS, SIGFPE and
// SIGILL jump back to it with the exception code their cause stands for. Outside a guard the
// handlers that were there before run as they would have.
#include "pf/machguard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <ucontext.h>

namespace pf::machguard {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = 4;

struct Frame {
  sigjmp_buf jump;
  Fault fault;
  Frame* outer;
};

thread_local Frame* t_frame = nullptr;

std::mutex g_installLock;
int g_installed = 0;
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
void* g_altStack = nullptr;

uint32_t CodeOf(int sig, int cause) {
  switch (sig) {
    case SIGSEGV: return 0xC0000005u;
    case SIGBUS: return 0xC0000006u;
    case SIGILL: return cause == ILL_PRVOPC || cause == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
      switch (cause) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
      }
    default: return 0;
  }
}

int IndexOf(int sig) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void OnFault(int sig, siginfo_t* info, void* context) {
  Frame* frame = t_frame;
  if (!frame) {
    // Not ours: hand it to the handler that was there, or let the default action happen.
    int i = IndexOf(sig);
    const struct sigaction& old = g_previous[i];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
      old.sa_sigaction(sig, info, context);
      return;
    }
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
      old.sa_handler(sig);
      return;
    }
    signal(sig, SIG_DFL);
    return;  // the instruction faults again, now with the default action
  }
  frame->fault.code = CodeOf(sig, info ? info->si_code : 0);
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  frame->fault.address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  frame->fault.segment = static_cast<uint16_t>(uc->uc_mcontext.gregs[REG_CSGSFS] & 0xFFFF);
#elif defined(__i386__)
  frame->fault.address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_EIP]);
  frame->fault.segment = static_cast<uint16_t>(uc->uc_mcontext.gregs[REG_CS]);
#else
  (void)uc;
  frame->fault.address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
#endif
  siglongjmp(frame->jump, 1);
}

void Install() {
  std::lock_guard<std::mutex> g(g_installLock);
  if (g_installed++ > 0) return;
  // A stack of its own, so that a stack overflow can still be reported.
  constexpr size_t kAltSize = 64 * 1024;
  g_altStack = std::malloc(kAltSize);
  if (g_altStack) {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = kAltSize;
    sigaltstack(&alt, &g_previousStack);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

void Uninstall() {
  std::lock_guard<std::mutex> g(g_installLock);
  if (--g_installed > 0) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  if (g_altStack) {
    sigaltstack(&g_previousStack, nullptr);
    std::free(g_altStack);
    g_altStack = nullptr;
  }
}

}  // namespace

bool Run(void (*fn)(void*), void* arg, Fault* fault) {
  Install();
  // Kept off the stack of the guarded call: the jump back reads it.
  static thread_local Frame frames[16];
  static thread_local int depth = 0;
  if (depth >= 16) {
    fn(arg);
    Uninstall();
    return true;
  }
  Frame* frame = &frames[depth++];
  frame->fault = Fault{};
  frame->outer = t_frame;
  bool ok = true;
  if (sigsetjmp(frame->jump, 1) == 0) {
    t_frame = frame;
    fn(arg);
  } else {
    ok = false;
    if (fault) *fault = frame->fault;
  }
  t_frame = frame->outer;
  --depth;
  Uninstall();
  return ok;
}

}  // namespace pf::machguard
