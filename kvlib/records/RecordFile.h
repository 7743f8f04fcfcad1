#pragma once
// The library's record-file state: a read list filled by loading a file, a
// write list saved to a file, and the current line through which single lines
// are composed and inspected.
//
// Both lists are kept in their encoded form: the read list as the loaded body,
// decoded one line at a time when asked for (reading in order costs nothing
// extra), the write list as the body that saving compresses.

#include "kvlib/bytes/ByteBuffer.h"
#include "kvlib/bytes/ByteReader.h"
#include "kvlib/records/RecordFileCodec.h"
#include "kvlib/records/RecordLine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvlib {

class RecordFile {
public:
    // Bodies above maxBodySize are neither saved nor loaded.
    explicit RecordFile(uint32_t maxBodySize = RecordLine::kMaxBodySize) : maxBodySize_(maxBodySize) {}
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // 0 loaded (the read list is replaced); 1 the file cannot be opened; 2 the
    // stream is damaged, incomplete or too large; 3 the body is malformed (the
    // read list holds the lines before the fault and the faulty one). With 1
    // and 2 the read list keeps its content.
    int ReadLoad(const std::string& path);
    uint32_t ReadLineCount() const { return readLines_; }
    // The current line becomes read line index; an index outside the list changes nothing.
    void ReadLineGet(int32_t index);
    void ReadClear();

    const RecordLine& Line();
    uint32_t LineArgCount() const {
        return lineStored_ ? static_cast<uint32_t>(stored_.size()) : line_.ArgCount();
    }
    // Writes argument index of the current line where room(count) says, which
    // gives space for count units or null to skip; nothing for an index beyond the line.
    template <typename Room> void LineArgGet(uint32_t index, Room&& room) const {
        if (index >= LineArgCount())
            return;
        if (lineStored_) {
            const EncodedArg& arg = stored_[index];
            if (char16_t* out = room(arg.count))
                RecordLine::DecodeUnits(arg.bytes, arg.count, arg.wide, out);
            return;
        }
        const std::u16string_view arg = line_.Arg(index);
        if (char16_t* out = room(static_cast<uint32_t>(arg.size())))
            arg.copy(out, arg.size());
    }
    // False (and nothing changes) for a negative index or a line that would
    // grow beyond what a record file holds.
    bool LineArgSet(int32_t index, std::u16string_view value);
    void LineClear();

    void WriteAddLine();
    // 0 saved; 1 the file cannot be created; 2 compression failed or the
    // write list is too large to load again. The write list stays.
    int WriteSave(const std::string& path) const;
    void WriteClear();

private:
    void RewindReader();
    // Makes the line the current one as stored arguments; false when an argument
    // runs short of its units, which only a full decode reads as it should.
    bool StoreLine(ByteReader bytes);
    // Decodes a stored current line into line_, before it changes or the read list goes.
    void DecodeStoredLine();

    uint32_t maxBodySize_;

    ByteBuffer readBody_;
    uint32_t readLines_ = 0;
    // Walks readBody_ line by line; positioned before line readerLine_.
    std::optional<ByteReader> reader_;
    uint32_t readerLine_ = 0;

    ByteBuffer writeBody_;
    bool writeOverflow_ = false;

    // The current line: line_, or while lineStored_ the arguments in stored_,
    // which a reader asking for every argument once has decoded only once.
    RecordLine line_;
    std::vector<EncodedArg> stored_;
    bool lineStored_ = false;
};

} // namespace kvlib
