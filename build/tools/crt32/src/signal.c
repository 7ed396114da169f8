/* Signals raised by the program itself (raise, abort). The default action ends the program
   with exit code 3; a handler is reset to the default before it runs. */
#include <signal.h>
#include <errno.h>
#include <stdlib.h>
#include "crt.h"

static volatile _qn_sighandler qn_handlers[23];

static int qn_known(int sig) {
  return sig == SIGINT || sig == SIGILL || sig == SIGFPE || sig == SIGSEGV || sig == SIGTERM || sig == SIGBREAK ||
         sig == SIGABRT;
}

_qn_sighandler signal(int sig, _qn_sighandler fn) {
  if (!qn_known(sig) || fn == SIG_ERR) {
    errno = EINVAL;
    return SIG_ERR;
  }
  _qn_sighandler old = qn_handlers[sig];
  qn_handlers[sig] = fn;
  return old;
}

int raise(int sig) {
  if (!qn_known(sig)) {
    errno = EINVAL;
    return -1;
  }
  _qn_sighandler h = qn_handlers[sig];
  if (h == SIG_IGN) return 0;
  if (h == SIG_DFL) {
    if (sig == SIGABRT) return 0; /* abort goes on to its own message and exit */
    _qn_flush_all();
    ExitProcess(3);
  }
  if (sig != SIGFPE) qn_handlers[sig] = SIG_DFL;
  h(sig);
  return 0;
}
