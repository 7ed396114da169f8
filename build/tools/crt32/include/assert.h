/* assert: "Assertion failed: EXPR, file FILE, line LINE" on standard error, then abort. */
#include <_qncrt.h>
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
_QN_BEGIN
_QN_NORETURN void _assert(const char* expr, const char* file, unsigned line);
_QN_END
#define assert(e) ((e) ? (void)0 : _assert(#e, __FILE__, __LINE__))
#endif
#if !defined(__cplusplus) && !defined(static_assert)
#define static_assert _Static_assert
#endif
