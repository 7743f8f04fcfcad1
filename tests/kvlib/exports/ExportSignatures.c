/* The export header as a C program sees it: every export is bound to a
 * pointer of the exact type its callers use, so a changed signature, or a
 * header that a C compiler cannot read, fails the build. */

#include "kvlib/include/KVLib.h"

/* Declares a pointer of the given type and sets it to the export, so BIND(GetDeviceCount, int32_t,
   void) becomes int32_t (*bound)(void) = GetDeviceCount. The do-while gives each use its own
   scope, which lets the name bound repeat, and the variable arguments let a parameter list contain
   commas. */
#define BIND(name, result, ...)                                                                              \
    do {                                                                                                     \
        result (*bound)(__VA_ARGS__) = name;                                                                 \
        count += bound != 0;                                                                                 \
    } while (0)

/* Returns the number of bindings. The C++ test that calls it expects exactly 51, so a BIND line
   added or removed here needs that total changed too. */
int KvlibCSignatureCount(void) {
    int count = 0;
    BIND(OleStrAlloc, OleStr, const char16_t*, uint32_t);
    BIND(OleStrReAlloc, int32_t, OleStr*, const char16_t*, uint32_t);
    BIND(OleStrFree, void, OleStr);
    BIND(OleStrLen, uint32_t, OleStr);

    /* Before C23, empty parentheses in C leave the parameters unchecked; void states that there
       are none. */
    BIND(EnumerateDevices, void, void);
    BIND(GetDeviceCount, int32_t, void);
    BIND(GetDeviceInfo, void, int32_t, OleStr*, OleStr*, OleStr*, OleStr*);
    BIND(OpenDevice, int32_t, int32_t);
    BIND(CloseDevice, void, void);
    BIND(GetDeviceState2, int32_t, void);
    BIND(CheckForDriver, int32_t, void);
    BIND(ProgramDevice, int32_t, const char*, const char*, const char*, const char*);

    BIND(SendPacket, int32_t, int32_t, const uint8_t*, int32_t);
    BIND(SendQueue, int32_t, int32_t*);
    BIND(ReceivePacket, int32_t, int32_t*, int32_t*);
    BIND(ReceivePacketData, int32_t, uint8_t*);
    BIND(SendHello, int32_t, int32_t);
    BIND(ReceivedHello, int32_t, void);
    BIND(ResetDevice, void, void);
    BIND(TimeDiff, int32_t, int32_t, int32_t);

    /* The order is received, sent, sending, link error. All four have the same type, so the
       compiler cannot notice two of them being swapped. */
    BIND(SetDebugCallbacks, void, void (*)(const uint8_t*, int32_t), void (*)(const uint8_t*, int32_t),
         void (*)(const uint8_t*, int32_t), void (*)(const uint8_t*, int32_t));

    BIND(SerReadLoad, int32_t, const char*);
    BIND(SerReadLineCount, int32_t, void);
    BIND(SerReadLineGet, void, int32_t);
    BIND(SerReadClear, void, void);
    BIND(SerLineArgCount, int32_t, void);
    BIND(SerLineArgGet, void, int32_t, OleStr*);
    BIND(SerLineArgSet, void, int32_t, OleStr*);
    BIND(SerLineClear, void, void);
    BIND(SerWriteAddLine, void, void);
    BIND(SerWriteSave, int32_t, const char*);
    BIND(SerWriteClear, void, void);

    BIND(SetImage, void, KVBitmap*);
    BIND(GetImage, void, KVBitmap*);
    BIND(GetImageSizes, void, int32_t*, int32_t*);
    BIND(ResetImage, void, void);
    BIND(SaveImage, void, OleStr*);
    BIND(LoadImage, void, OleStr*);
    BIND(CacheImage, void, OleStr*);
    BIND(UncacheImage, void, OleStr*);
    BIND(ColorizeImage, void, int32_t, int32_t, int32_t);
    /* Two strings, then eight 32-bit integers: this pins their number and width, but not which
       integer means what. */
    BIND(MakeTransparentImage, void, OleStr*, OleStr*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
         int32_t, int32_t);

    BIND(OS_GetSystemDirectory, void, OleStr*);
    BIND(OS_GetWindowsDirectory, void, OleStr*);
    BIND(OS_IsWinNT, int32_t, void);
    BIND(OS_IsWin64, int32_t, void);

    BIND(UC_Begin, void, void);
    BIND(UC_GetState, int32_t, void);
    BIND(UC_GetChangeLog, void, OleStr*);
    BIND(UC_DownloadUpdate, void, void);
    BIND(UC_Reset, void, void);
    /* Each address that is not null has added one. */
    return count;
}
