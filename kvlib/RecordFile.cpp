/*
 * Holds a read side and a write side that share only line_, the current line. Loading keeps the
 * whole body and counts its lines; a forward cursor then decodes one into line_ on request.
 * Writing encodes line_ onto the end of a separate body, which is saved whole.
 */
#include "kvlib/RecordFile.h"

#include "kvlib/ByteWriter.h"
#include "kvlib/RecordFileCodec.h"
#include "kvlib/RecordFileIo.h"

#include <utility>

namespace kvlib {

int RecordFile::ReadLoad(const std::string& path) {
    ByteBuffer body;
    int code = LoadRecordFile(path, body, maxBodySize_);
    if (code != 0)
        return code;
    ParsedBody parsed = ParseBody(body);
    // The cursor borrows readBody_'s bytes, so it is dropped before they are replaced.
    reader_.reset();
    readBody_ = std::move(body);
    readLines_ = parsed.lines;
    return parsed.code;
}

void RecordFile::RewindReader() {
    reader_.emplace(readBody_);
    readerLine_ = 0;
}

void RecordFile::ReadLineGet(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= readLines_)
        return;
    auto wanted = static_cast<uint32_t>(index);
    if (!reader_ || wanted < readerLine_)
        RewindReader();
    for (; readerLine_ < wanted; ++readerLine_)
        reader_->ReadBlobInPlace();
    ByteReader bytes = reader_->ReadBlobInPlace();
    ++readerLine_;
    DecodeLine(bytes, line_);
}

void RecordFile::ReadClear() {
    reader_.reset();
    readBody_ = ByteBuffer();
    readLines_ = 0;
}

bool RecordFile::LineArgSet(int32_t index, std::u16string_view value) {
    if (index < 0)
        return false;
    return line_.Set(static_cast<uint32_t>(index), value);
}

void RecordFile::WriteAddLine() {
    // A list that grows past what the buffer holds is refused at saving, not
    // silently shortened.
    try {
        if (writeOverflow_ || !ByteWriter(writeBody_).WriteBlob(EncodeLine(line_)))
            writeOverflow_ = true;
    } catch (...) {
        // Marked before rethrowing, so a caller that swallows the exception cannot save a list
        // lacking this line.
        writeOverflow_ = true;
        throw;
    }
}

int RecordFile::WriteSave(const std::string& path) const {
    if (writeOverflow_ || writeBody_.Size() > maxBodySize_)
        return 2;
    return SaveRecordFile(path, writeBody_);
}

void RecordFile::WriteClear() {
    writeBody_ = ByteBuffer();
    writeOverflow_ = false;
}

} // namespace kvlib
