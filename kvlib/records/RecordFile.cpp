#include "kvlib/records/RecordFile.h"

#include "kvlib/bytes/ByteWriter.h"
#include "kvlib/records/RecordFileCodec.h"
#include "kvlib/records/RecordFileIo.h"

#include <utility>

namespace kvlib {

namespace {

// A line of more arguments is decoded at once into the line, whose room is
// kept from line to line: where each argument lies would take more memory
// than the arguments themselves, and such lines are not a document's records.
constexpr size_t kMostStoredArgs = 1024;

} // namespace

int RecordFile::ReadLoad(const std::string& path) {
    ByteBuffer body;
    int code = LoadRecordFile(path, body, maxBodySize_);
    if (code != 0)
        return code;
    ParsedBody parsed = ParseBody(body);
    DecodeStoredLine();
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
    if (!StoreLine(bytes))
        DecodeLine(bytes, line_);
}

bool RecordFile::StoreLine(ByteReader reader) {
    stored_.clear();
    uint64_t encodedSize = 0;
    lineStored_ = ForEachEncodedArg(reader, [&](const EncodedArg& arg) {
        // Never more than the decoded line may hold: a line that could outgrow it is decoded at once.
        encodedSize += RecordLine::EncodedArgSize(arg.count, arg.wide);
        if (!arg.bytes || encodedSize > RecordLine::kMaxEncodedSize || stored_.size() == kMostStoredArgs)
            return false;
        stored_.push_back(arg);
        return true;
    });
    return lineStored_;
}

void RecordFile::DecodeStoredLine() {
    if (!lineStored_)
        return;
    line_.Clear();
    for (const EncodedArg& arg : stored_)
        line_.AppendEncoded(arg.bytes, arg.count, arg.wide);
    lineStored_ = false;
}

const RecordLine& RecordFile::Line() {
    DecodeStoredLine();
    return line_;
}

void RecordFile::LineClear() {
    lineStored_ = false;
    line_.Clear();
}

void RecordFile::ReadClear() {
    DecodeStoredLine();
    reader_.reset();
    readBody_ = ByteBuffer();
    readLines_ = 0;
}

bool RecordFile::LineArgSet(int32_t index, std::u16string_view value) {
    if (index < 0)
        return false;
    DecodeStoredLine();
    return line_.Set(static_cast<uint32_t>(index), value);
}

void RecordFile::WriteAddLine() {
    // A list that grows past what the buffer holds is refused at saving, not
    // silently shortened.
    DecodeStoredLine();
    try {
        if (writeOverflow_ || !ByteWriter(writeBody_).WriteBlob(EncodeLine(line_)))
            writeOverflow_ = true;
    } catch (...) {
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
