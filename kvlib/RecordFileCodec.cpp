#include "kvlib/RecordFileCodec.h"

#include "kvlib/ByteReader.h"
#include "kvlib/ByteWriter.h"

#include <algorithm>
#include <new>

namespace kvlib {

ByteBuffer EncodeLine(const RecordLine& line) {
    ByteBuffer out;
    ByteWriter writer(out);
    bool ok = out.Resize(static_cast<uint32_t>(line.EncodedSize()));
    out.Clear();
    for (uint32_t i = 0; ok && i < line.ArgCount(); ++i) {
        std::u16string_view arg = line.Arg(i);
        ok = writer.WriteVarUInt(static_cast<uint32_t>(arg.size()));
        if (!arg.empty() && RecordLine::IsWide(arg)) {
            ok = ok && writer.WriteU8(1);
            for (char16_t u : arg)
                ok = ok && writer.WriteU16BE(u);
        } else {
            ok = ok && writer.WriteU8(0);
            for (char16_t u : arg)
                ok = ok && writer.WriteU8(static_cast<uint8_t>(u));
        }
    }
    if (!ok)
        throw std::bad_alloc();
    return out;
}

RecordLine DecodeLine(const ByteBuffer& bytes) {
    RecordLine line;
    DecodeLine(bytes, line);
    return line;
}

void DecodeLine(const ByteBuffer& bytes, RecordLine& line) {
    DecodeLine(ByteReader(bytes), line);
}

void DecodeLine(ByteReader reader, RecordLine& line) {
    line.Clear();
    while (!reader.HasError() && reader.HasMore()) {
        uint32_t count = reader.ReadLength();
        bool wide = reader.ReadU8() & 1;
        // A count can claim far more than the line holds: the missing units
        // read as zeros, but never more units than the line has bytes.
        uint32_t n = std::min(count, reader.Size());
        // Decoded straight into the line, which keeps its room from line to line;
        // the usual case, every unit present, in one pass over the bytes.
        if (const uint8_t* units = reader.ReadBytes(wide ? 2 * n : n)) {
            line.AppendEncoded(units, n, wide);
            continue;
        }
        // Units stored one byte each are never wide.
        line.AppendWith(n, !wide, [&](char16_t* arg) {
            for (uint32_t i = 0; i < n; ++i)
                arg[i] =
                    wide ? static_cast<char16_t>(reader.ReadU16BE()) : static_cast<char16_t>(reader.ReadU8());
        });
    }
}

ParsedBody ParseBody(const ByteBuffer& body) {
    ParsedBody parsed;
    ByteReader reader(body);
    while (!reader.HasError() && reader.HasMore()) {
        reader.ReadBlobInPlace();
        ++parsed.lines;
    }
    parsed.code = reader.HasError() ? 3 : 0;
    return parsed;
}

} // namespace kvlib
