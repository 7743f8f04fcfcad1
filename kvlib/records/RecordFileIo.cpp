#include "kvlib/records/RecordFileIo.h"

#include "platform/RegularFile.h"
#include "platform/SafeFileWriter.h"

#include <algorithm>
#include <bzlib.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kvlib {
namespace {

constexpr int kBlockSize = 9; // 900 k
constexpr uint32_t kReadPiece = 0x8000;
constexpr size_t kWritePiece = 0x10000;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Compresses the body into writer piece by piece; false when the compressor
// or a write failed.
bool Compress(const ByteBuffer& body, platform::SafeFileWriter& writer) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, kBlockSize, 0, 0) != BZ_OK)
        return false;
    // Callers cap the body well below 4 GiB, the most one input takes.
    stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(body.Data()));
    stream.avail_in = body.Size();
    char piece[kWritePiece];
    int result = BZ_FINISH_OK;
    while (result == BZ_FINISH_OK) {
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        result = BZ2_bzCompress(&stream, BZ_FINISH);
        if ((result == BZ_FINISH_OK || result == BZ_STREAM_END) &&
            !writer.Write(piece, sizeof piece - stream.avail_out))
            result = BZ_IO_ERROR;
    }
    BZ2_bzCompressEnd(&stream);
    return result == BZ_STREAM_END;
}

} // namespace

int SaveRecordFile(const std::string& path, const ByteBuffer& body) {
    platform::SafeFileOptions options;
    options.followLinks = true;
    options.refuseWriteProtected = true;
    platform::SafeFileWriter writer(path, options);
    if (!writer.Ok())
        return 1; // the file cannot be created, as its links, protection or folder stand
    if (!Compress(body, writer) || !writer.Commit())
        return writer.Error().step == platform::SafeFileStep::Rename ? 1 : 2;
    return 0;
}

int LoadRecordFile(const std::string& path, ByteBuffer& body, uint32_t maxBodySize) {
    body.Clear();
    // A FIFO, device or folder in the document's place cannot be opened as a document.
    platform::FileDescriptor fd = platform::OpenRegularFile(path);
    if (!fd.Valid())
        return 1;
    std::unique_ptr<FILE, FileCloser> file(::fdopen(fd.Get(), "rb"));
    if (!file)
        return 1;
    fd.Release();
    int err = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&err, file.get(), 0, 0, nullptr, 0);
    if (!bz || err != BZ_OK) {
        if (bz)
            BZ2_bzReadClose(&err, bz);
        return 2;
    }
    bool tooLarge = false;
    do {
        uint32_t size = body.Size();
        if (size >= maxBodySize) {
            // One more byte would exceed the cap; a stream that ends here is still fine.
            char probe;
            int got = BZ2_bzRead(&err, bz, &probe, 1);
            tooLarge = got > 0;
            break;
        }
        uint32_t piece = std::min(kReadPiece, maxBodySize - size);
        if (!body.Resize(size + piece)) {
            tooLarge = true;
            break;
        }
        int got = BZ2_bzRead(&err, bz, body.Data() + size, static_cast<int>(piece));
        body.Resize(size + static_cast<uint32_t>(got > 0 ? got : 0));
    } while (err == BZ_OK);
    bool ended = !tooLarge && err == BZ_STREAM_END;
    int closeErr = BZ_OK;
    BZ2_bzReadClose(&closeErr, bz);
    if (!ended || closeErr != BZ_OK) {
        body.Clear();
        return 2;
    }
    return 0;
}

} // namespace kvlib
