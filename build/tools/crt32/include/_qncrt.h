/* Shared by the runtime's headers: linkage and calling convention. */
#ifndef _QNCRT_H
#define _QNCRT_H
#ifdef __cplusplus
#define _QN_BEGIN extern "C" {
#define _QN_END }
#else
#define _QN_BEGIN
#define _QN_END
#endif
#define _QN_NORETURN __declspec(noreturn)
#endif
