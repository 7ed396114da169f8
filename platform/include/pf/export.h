// Export marker for the platform layer's shared libraries: everything else stays hidden.
#pragma once

#if defined(__GNUC__)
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

// Calling-convention words keep the system's declarations readable; on this target they are empty.
#define WINAPI
#define WINAPIV
#define APIENTRY
#define CALLBACK
#define PASCAL
#define __stdcall
#define __cdecl
#define _cdecl
#define cdecl
#define FAR
#define NEAR
#define far
#define near
#define CONST const
