// Every read sequence over garbage stays in bounds and allocates no more than
// the input holds.
#include "kvlib/bytes/ByteReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvlib::ByteBuffer input;
    input.AppendBytes(data, static_cast<uint32_t>(size));
    kvlib::ByteReader reader(input);
    for (int steps = 0; reader.HasMore() && steps < 10000; ++steps) {
        switch (reader.ReadU8() % 4) {
        case 0:
            reader.ReadU16BE();
            break;
        case 1:
            reader.ReadVarUInt();
            break;
        case 2:
            if (reader.ReadBlob().Size() > size)
                std::abort();
            break;
        default:
            reader.ReadLength();
        }
    }
    return 0;
}
