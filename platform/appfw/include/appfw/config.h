// Common definitions of the class library: the export mark and the basic types every header uses.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

// The library is built twice from one source. The static form keeps every symbol inside the module
// that links it (each module has its own application object, resource chain and handle maps); the
// shared form, selected by APPFW_DLL, exports its classes to the modules that load it.
#if defined(APPFW_DLL)
#define APPFW_API __attribute__((visibility("default")))
#else
#define APPFW_API
#endif

// An opaque place in a list or map; NULL ends an iteration.
struct __POSITION {};
typedef __POSITION* POSITION;

// The value a lookup returns before anything was stored, and "before the start" for iteration.
#define BEFORE_START_POSITION ((POSITION)-1L)

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif

// Diagnostics: checks compiled out in release builds, kept as expressions so arguments stay valid.
#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
#define TRACE1(s, a) ((void)0)
#define TRACE2(s, a, b) ((void)0)
#define TRACE3(s, a, b, c) ((void)0)
#endif
#ifndef UNUSED
#define UNUSED(x) ((void)(x))
#endif
#ifndef UNUSED_ALWAYS
#define UNUSED_ALWAYS(x) ((void)(x))
#endif

// The class library lets a few members be called through a NULL pointer (GetSafeHandle,
// GetSafeHdc, ...). The compiler may assume `this` is never NULL, so such members test the
// pointer after passing it through this barrier, which hides where it came from.
template <class T>
inline T* AfxHiddenThis(T* p) {
  __asm__("" : "+r"(p));
  return p;
}
