#include "kvlib/records/RecordFileCodec.h"

#include "kvlib/bytes/ByteReader.h"
#include "kvlib/bytes/ByteWriter.h"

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
    ForEachEncodedArg(reader, [&](const EncodedArg& arg) {
        // Decoded straight into the line, which keeps its room from line to line;
        // the usual case, every unit present, in one pass over the bytes.
        if (arg.bytes) {
            line.AppendEncoded(arg.bytes, arg.count, arg.wide);
            return true;
        }
        // The missing units read as zeros. Units stored one byte each are never wide.
        line.AppendWith(arg.count, !arg.wide, [&](char16_t* out) {
            for (uint32_t i = 0; i < arg.count; ++i)
                out[i] = arg.wide ? static_cast<char16_t>(reader.ReadU16BE())
                                  : static_cast<char16_t>(reader.ReadU8());
        });
        return true;
    });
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
