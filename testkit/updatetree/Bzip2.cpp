/*
 * Compresses bytes into one bzip2 stream held in a string and computes SHA-512 digests as
 * lowercase hex. The whole-buffer compressor feeds its input as a single piece to the piecewise
 * one, so both run the same loop: consume the pieces, then finish the stream.
 */
#include "testkit/updatetree/Bzip2.h"

#include <bzlib.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace testkit {

std::string Bzip2Compress(std::string_view plain, int blockSize100k) {
    bool given = false;
    return Bzip2CompressPieces(
        [&]() -> std::string_view {
            // The second call returns an empty view, which the piece loop takes as the end of
            // input.
            if (given)
                return {};
            given = true;
            return plain;
        },
        blockSize100k);
}

std::string Bzip2CompressPieces(const std::function<std::string_view()>& next, int blockSize100k) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, blockSize100k, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 init failed");
    std::string out;
    char window[65536];
    int result = BZ_RUN_OK;
    for (std::string_view piece = next(); !piece.empty(); piece = next()) {
        stream.next_in = const_cast<char*>(piece.data());
        stream.avail_in = static_cast<unsigned>(piece.size());
        // The window can fill before the piece is used up, so the call repeats with an emptied
        // window until no input is left.
        while (stream.avail_in > 0) {
            stream.next_out = window;
            stream.avail_out = sizeof window;
            result = BZ2_bzCompress(&stream, BZ_RUN);
            out.append(window, sizeof window - stream.avail_out);
        }
    }
    // BZ_FINISH_OK means compressed data is still waiting, so the loop ends on BZ_STREAM_END or an
    // error.
    do {
        stream.next_out = window;
        stream.avail_out = sizeof window;
        result = BZ2_bzCompress(&stream, BZ_FINISH);
        out.append(window, sizeof window - stream.avail_out);
    } while (result == BZ_FINISH_OK);
    BZ2_bzCompressEnd(&stream);
    if (result != BZ_STREAM_END)
        throw std::runtime_error("bzip2 compression failed");
    return out;
}

std::string Sha512HexOf(std::string_view bytes) {
    unsigned char digest[64];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha512(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // The high half comes first: 0xA5 becomes "a5".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

} // namespace testkit
