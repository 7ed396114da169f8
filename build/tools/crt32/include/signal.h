/* Signals: handlers run for raise() and abort(). */
#ifndef _QN_SIGNAL_H
#define _QN_SIGNAL_H
#include <_qncrt.h>
/* Declares signal handling with C linkage. */
_QN_BEGIN
typedef int sig_atomic_t;
typedef void (*_qn_sighandler)(int);
#define SIGINT 2
#define SIGILL 4
#define SIGFPE 8
#define SIGSEGV 11
#define SIGTERM 15
#define SIGBREAK 21
#define SIGABRT 22
/* Compare a stored handler with 0, 1 and -1 before calling it: these are markers, not function
   addresses. */
#define SIG_DFL ((_qn_sighandler)0)
#define SIG_IGN ((_qn_sighandler)1)
#define SIG_ERR ((_qn_sighandler)-1)
_qn_sighandler signal(int sig, _qn_sighandler fn);
int raise(int sig);
_QN_END
#endif
