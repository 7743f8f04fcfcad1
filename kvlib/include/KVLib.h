#pragma once
/* The exports of libKVLib.so. Every export is a plain C function; results
 * follow the library's convention (-1 success or true, 0 failure or false)
 * unless a family gives numbered codes. An OleStr* argument is the address of
 * the caller's string variable: input is read from it, output replaces it. */

#include <stdint.h>

#ifdef __cplusplus
#include "platform/OleString.h"
#define KVLIB_EXPORT extern "C" __attribute__((visibility("default")))
#else
typedef uint16_t* OleStr;
#define KVLIB_EXPORT extern __attribute__((visibility("default")))
#endif

typedef void (*KVTraceProc)(const uint8_t* data, int32_t length);

/* A caller-owned 32-bit B,G,R,X bitmap, top row first. */
typedef struct KVBitmap {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* bits;
} KVBitmap;

/* OLE string allocation */
KVLIB_EXPORT OleStr OleStrAlloc(const char16_t* units, uint32_t count);
KVLIB_EXPORT int32_t OleStrReAlloc(OleStr* target, const char16_t* units, uint32_t count);
KVLIB_EXPORT void OleStrFree(OleStr s);
KVLIB_EXPORT uint32_t OleStrLen(OleStr s);

/* trace */
KVLIB_EXPORT void SetDebugCallbacks(KVTraceProc onReceived, KVTraceProc onSent, KVTraceProc onSending,
                                    KVTraceProc onLinkError);

/* operating system */
KVLIB_EXPORT void OS_GetSystemDirectory(OleStr* out);
KVLIB_EXPORT void OS_GetWindowsDirectory(OleStr* out);
KVLIB_EXPORT int32_t OS_IsWinNT(void);
KVLIB_EXPORT int32_t OS_IsWin64(void);

/* packet and time */
KVLIB_EXPORT int32_t TimeDiff(int32_t a, int32_t b);
