// Export marker for the platform layer's shared libraries: everything else stays hidden.
#pragma once

// PF_TARGET_PROGRAM: the headers are read for a 32-bit program of the platform itself (a program
// the environment builds), not for the layer's host.
#if defined(_WIN32) && defined(_M_IX86)
#define PF_TARGET_PROGRAM 1
#endif

#if defined(PF_TARGET_PROGRAM)
#define PFAPI
#elif defined(__GNUC__)
#define PFAPI __attribute__((visibility("default")))
#else
#define PFAPI
#endif

#ifdef __cplusplus
#define PF_EXTERN_C extern "C"
#define PF_BEGIN_C extern "C" {
#define PF_END_C }
#else
#define PF_EXTERN_C
#define PF_BEGIN_C
#define PF_END_C
#endif

// Calling-convention words keep the system's declarations readable; on the host they are empty,
// in a program of the platform they are the platform's conventions.
#if defined(PF_TARGET_PROGRAM)
#define WINAPI __stdcall
#define WINAPIV __cdecl
#define APIENTRY __stdcall
#define CALLBACK __stdcall
#define PASCAL __stdcall
#define _cdecl __cdecl
#define cdecl __cdecl
#else
#define WINAPI
#define WINAPIV
#define APIENTRY
#define CALLBACK
#define PASCAL
#define __stdcall
#define __cdecl
#define _cdecl
#define cdecl
#endif
#define FAR
#define NEAR
#define far
#define near
#define CONST const
