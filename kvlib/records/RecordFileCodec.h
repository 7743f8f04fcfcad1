#pragma once
// The line encoding of record files. A body is a sequence of blobs, one per
// line; a line is a sequence of arguments, each a VarUInt unit count, a mode
// byte (bit 0 set: two bytes per unit, high byte first; clear: one byte per
// unit) and the units.

#include "kvlib/bytes/ByteBuffer.h"
#include "kvlib/bytes/ByteReader.h"
#include "kvlib/records/RecordLine.h"

#include <algorithm>

namespace kvlib {

// One argument of an encoded line: count units at bytes, one byte each, or two
// (high byte first) when wide. bytes is null when the line ends before them.
struct EncodedArg {
    const uint8_t* bytes;
    uint32_t count;
    bool wide;
};

// Hands each argument of an encoded line to onArg(const EncodedArg&), which
// returns false to stop. A count can claim far more than the line holds: the
// count handed on is never more units than the line has bytes, and an argument
// whose units run short comes with null bytes and the reader at its units (so
// onArg may read what is left) and ends the walk. False when the walk stopped
// early, at onArg's word or at an argument run short.
template <typename OnArg> bool ForEachEncodedArg(ByteReader& reader, OnArg&& onArg) {
    while (!reader.HasError() && reader.HasMore()) {
        uint32_t count = reader.ReadLength();
        bool wide = reader.ReadU8() & 1;
        uint32_t n = std::min(count, reader.Size());
        const uint8_t* bytes = reader.ReadBytes(wide ? 2 * n : n);
        if (!onArg(EncodedArg{bytes, n, wide}) || !bytes)
            return false;
    }
    return true;
}

ByteBuffer EncodeLine(const RecordLine& line);
// Never fails: a fault inside the line ends the line, and the argument being
// read gets zeros for its missing bytes, up to as many units as the line has
// bytes (a count can claim far more).
RecordLine DecodeLine(const ByteBuffer& bytes);
// The same into an existing line, reusing its memory.
void DecodeLine(const ByteBuffer& bytes, RecordLine& line);
// The same from a reader over the line's bytes (a blob read in place).
void DecodeLine(ByteReader reader, RecordLine& line);

struct ParsedBody {
    int code = 0;       // 0 every line framed correctly, 3 the body is malformed
    uint32_t lines = 0; // lines in the body, the faulty last one included
};
// Frames the body into lines; lines are decoded only when asked for.
ParsedBody ParseBody(const ByteBuffer& body);

} // namespace kvlib
