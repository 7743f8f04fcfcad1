// Any decompressed body frames and decodes without reading outside it, holds
// at most twice as many units as its lines have bytes (the last argument of a
// damaged line is padded with zeros), and every decoded line survives
// being encoded and decoded again unchanged.
#include "kvlib/bytes/ByteReader.h"
#include "kvlib/records/RecordFileCodec.h"

#include <cstdlib>

namespace {

bool SameArgs(const kvlib::RecordLine& a, const kvlib::RecordLine& b) {
    if (a.ArgCount() != b.ArgCount())
        return false;
    for (uint32_t i = 0; i < a.ArgCount(); ++i)
        if (a.Arg(i) != b.Arg(i))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvlib::ByteBuffer body;
    body.AppendBytes(data, static_cast<uint32_t>(size));
    kvlib::ParsedBody parsed = kvlib::ParseBody(body);
    if (parsed.lines > size + 1)
        std::abort();
    kvlib::ByteReader reader(body);
    uint32_t lines = 0;
    while (!reader.HasError() && reader.HasMore()) {
        kvlib::ByteBuffer bytes = reader.ReadBlob();
        ++lines;
        kvlib::RecordLine line = kvlib::DecodeLine(bytes);
        uint64_t units = 0;
        for (uint32_t i = 0; i < line.ArgCount(); ++i)
            units += line.Arg(i).size();
        if (units > 2 * uint64_t{bytes.Size()})
            std::abort();
        kvlib::ByteBuffer encoded = kvlib::EncodeLine(line);
        if (encoded.Size() != line.EncodedSize() || !SameArgs(kvlib::DecodeLine(encoded), line))
            std::abort();
    }
    if (lines != parsed.lines || (parsed.code == 3) != reader.HasError())
        std::abort();
    return 0;
}
