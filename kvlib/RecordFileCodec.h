#pragma once
// The line encoding of record files. A body is a sequence of blobs, one per
// line; a line is a sequence of arguments, each a VarUInt unit count, a mode
// byte (bit 0 set: two bytes per unit, high byte first; clear: one byte per
// unit) and the units.

#include "kvlib/ByteBuffer.h"
#include "kvlib/ByteReader.h"
#include "kvlib/RecordLine.h"

namespace kvlib {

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
