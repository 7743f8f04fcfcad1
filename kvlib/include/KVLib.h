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
#include <uchar.h>
typedef char16_t* OleStr;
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

/* record file: paths are UTF-8 file-system names; results 0 done, 1 the file
 * cannot be opened or created, 2 the stream is damaged or compression failed,
 * 3 (loading only) the body is malformed */
KVLIB_EXPORT int32_t SerReadLoad(const char* path);
KVLIB_EXPORT int32_t SerReadLineCount(void);
KVLIB_EXPORT void SerReadLineGet(int32_t index);
KVLIB_EXPORT void SerReadClear(void);
KVLIB_EXPORT int32_t SerLineArgCount(void);
KVLIB_EXPORT void SerLineArgGet(int32_t index, OleStr* out);
KVLIB_EXPORT void SerLineArgSet(int32_t index, OleStr* value);
KVLIB_EXPORT void SerLineClear(void);
KVLIB_EXPORT void SerWriteAddLine(void);
KVLIB_EXPORT int32_t SerWriteSave(const char* path);
KVLIB_EXPORT void SerWriteClear(void);

/* image: bitmaps stay the caller's and are clipped to their size; colour
 * components use their low 8 bits */
KVLIB_EXPORT void SetImage(KVBitmap* bitmap);
KVLIB_EXPORT void GetImage(KVBitmap* bitmap);
KVLIB_EXPORT void GetImageSizes(int32_t* width, int32_t* height);
KVLIB_EXPORT void ResetImage(void);
KVLIB_EXPORT void SaveImage(OleStr* out);
KVLIB_EXPORT void LoadImage(OleStr* text);
KVLIB_EXPORT void CacheImage(OleStr* name);
KVLIB_EXPORT void UncacheImage(OleStr* name);
KVLIB_EXPORT void ColorizeImage(int32_t red, int32_t green, int32_t blue);
KVLIB_EXPORT void MakeTransparentImage(OleStr* maskName, OleStr* sourceName, int32_t x, int32_t y,
                                       int32_t keyRed, int32_t keyGreen, int32_t keyBlue, int32_t fillRed,
                                       int32_t fillGreen, int32_t fillBlue);

/* update check: 0 checking, 1 up to date, 2 update available, 3 downloaded, -1 failed */
KVLIB_EXPORT void UC_Begin(void);
KVLIB_EXPORT int32_t UC_GetState(void);
KVLIB_EXPORT void UC_GetChangeLog(OleStr* out);
KVLIB_EXPORT void UC_DownloadUpdate(void);
KVLIB_EXPORT void UC_Reset(void);

/* packet link: sending only queues; each ReceivePacket writes a piece of the
 * queue, reads what has arrived and decodes at most one packet. */
KVLIB_EXPORT int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length);
KVLIB_EXPORT int32_t SendQueue(int32_t* failed);
KVLIB_EXPORT int32_t ReceivePacket(int32_t* channel, int32_t* length);
KVLIB_EXPORT int32_t ReceivePacketData(uint8_t* destination);
KVLIB_EXPORT int32_t SendHello(int32_t writeTimeoutMs);
KVLIB_EXPORT int32_t ReceivedHello(void);
KVLIB_EXPORT void ResetDevice(void);

/* devices: named by their 0-based position in the device list that
 * EnumerateDevices builds (FTDI adapters by location, then native adapters by
 * HID path and port name). */
KVLIB_EXPORT void EnumerateDevices(void);
KVLIB_EXPORT int32_t GetDeviceCount(void);
KVLIB_EXPORT void GetDeviceInfo(int32_t index, OleStr* description, OleStr* manufacturer,
                                OleStr* manufacturerId, OleStr* serialNumber);
KVLIB_EXPORT int32_t OpenDevice(int32_t index);
KVLIB_EXPORT void CloseDevice(void);
KVLIB_EXPORT int32_t GetDeviceState2(void);
KVLIB_EXPORT int32_t CheckForDriver(void);
KVLIB_EXPORT int32_t ProgramDevice(const char* description, const char* manufacturer,
                                   const char* manufacturerId, const char* serialNumber);
