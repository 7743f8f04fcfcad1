/*
 * Computes SHA-512 in three steps that must run in order: set up a context, feed it bytes in
 * pieces of any length, then finish it to get the digest. The buffer, stream and file functions
 * are this same sequence over different sources. Between calls the context carries the chaining
 * state, the total bit count and the tail of the input that does not yet fill a 128-byte block.
 * Whole blocks go straight from the caller's memory to the compression function.
 */
#include "patcher/security/Sha512.h"

#include "patcher/security/Hex.h"
#include "platform/FileDescriptor.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Mirava::Patcher {

namespace {

// One constant per round, indexed by round number; the standard fixes both values and order, so
// any change alters every digest.
constexpr uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// n must lie in 1..63: with 0 the left shift would be by 64, which is undefined.
constexpr uint64_t Rotr(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

// memcpy rather than a pointer cast, because input blocks may start at any address, aligned or
// not.
inline uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

void StoreBigEndian(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

// One round. The caller rotates the roles of the eight working variables
// instead of moving their values, so a round costs no register shuffling.
[[gnu::always_inline]] inline void Round(uint64_t a, uint64_t b, uint64_t c, uint64_t& d, uint64_t e,
                                         uint64_t f, uint64_t g, uint64_t& h, uint64_t kw) {
    // The expression g ^ (e & (f ^ g)) takes each bit from f where e has a 1 and from g where it
    // has a 0, without needing the complement of e.
    h += (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41)) + (g ^ (e & (f ^ g))) + kw;
    // Must come before the next line: d receives only the first sum, while h goes on to receive
    // both.
    d += h;
    // The last term is the bitwise majority of a, b and c: b is flipped only where it differs from
    // both others. With bits a=1, b=0, c=1 it gives 0 ^ (1 & 1) = 1.
    h += (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39)) + (b ^ ((a ^ b) & (b ^ c)));
}

// The message schedule's next word, kept in a ring of 16.
[[gnu::always_inline]] inline uint64_t NextWord(uint64_t w[16], int t) {
    // Slot t & 15 still holds word t - 16, so adding the other three terms to it yields word t.
    // For t = 16, slot 0 is updated from slots 1, 9 and 14. This works only if t rises by one per
    // call with no word skipped or repeated.
    uint64_t w15 = w[(t - 15) & 15];
    uint64_t w2 = w[(t - 2) & 15];
    w[t & 15] += (Rotr(w15, 1) ^ Rotr(w15, 8) ^ (w15 >> 7)) + w[(t - 7) & 15] +
                 (Rotr(w2, 19) ^ Rotr(w2, 61) ^ (w2 >> 6));
    return w[t & 15];
}

// Compresses consecutive 128-byte blocks into the state.
void Sha512Transform(uint64_t state[8], const uint8_t* block, size_t blocks = 1) {
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; blocks > 0; --blocks, block += 128) {
        uint64_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = LoadBigEndian(block + 8 * t);
        // The values from before the block are added back after its 80 rounds, so they have to be
        // saved here.
        const uint64_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        for (int t = 0; t < 16; t += 8) {
            // Each line shifts the arguments by one place, so after eight rounds every variable
            // has its first role again. That is why both loops advance by 8.
            Round(a, b, c, d, e, f, g, h, kRoundConstants[t] + w[t]);
            Round(h, a, b, c, d, e, f, g, kRoundConstants[t + 1] + w[t + 1]);
            Round(g, h, a, b, c, d, e, f, kRoundConstants[t + 2] + w[t + 2]);
            Round(f, g, h, a, b, c, d, e, kRoundConstants[t + 3] + w[t + 3]);
            Round(e, f, g, h, a, b, c, d, kRoundConstants[t + 4] + w[t + 4]);
            Round(d, e, f, g, h, a, b, c, kRoundConstants[t + 5] + w[t + 5]);
            Round(c, d, e, f, g, h, a, b, kRoundConstants[t + 6] + w[t + 6]);
            Round(b, c, d, e, f, g, h, a, kRoundConstants[t + 7] + w[t + 7]);
        }
#pragma GCC unroll 8
        for (int t = 16; t < 80; t += 8) {
            Round(a, b, c, d, e, f, g, h, kRoundConstants[t] + NextWord(w, t));
            Round(h, a, b, c, d, e, f, g, kRoundConstants[t + 1] + NextWord(w, t + 1));
            Round(g, h, a, b, c, d, e, f, kRoundConstants[t + 2] + NextWord(w, t + 2));
            Round(f, g, h, a, b, c, d, e, kRoundConstants[t + 3] + NextWord(w, t + 3));
            Round(e, f, g, h, a, b, c, d, kRoundConstants[t + 4] + NextWord(w, t + 4));
            Round(d, e, f, g, h, a, b, c, kRoundConstants[t + 5] + NextWord(w, t + 5));
            Round(c, d, e, f, g, h, a, b, kRoundConstants[t + 6] + NextWord(w, t + 6));
            Round(b, c, d, e, f, g, h, a, kRoundConstants[t + 7] + NextWord(w, t + 7));
        }
        a += a0, b += b0, c += c0, d += d0, e += e0, f += f0, g += g0, h += h0;
    }
    state[0] = a, state[1] = b, state[2] = c, state[3] = d;
    state[4] = e, state[5] = f, state[6] = g, state[7] = h;
}

constexpr size_t kPieceSize = 65536;
constexpr size_t kFilePieceSize = size_t{1} << 20;

} // namespace

void Sha512Init(Sha512Context& context) {
    static constexpr uint64_t kInitial[8] = {
        0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
    };
    std::memcpy(context.state, kInitial, sizeof kInitial);
    context.bitCountHigh = 0;
    context.bitCountLow = 0;
    context.buffered = 0;
}

void Sha512Update(Sha512Context& context, const void* bytes, size_t length) {
    auto* in = static_cast<const uint8_t*>(bytes);
    // The shift by 3 turns bytes into bits and loses the top three bits of length; the shift by 61
    // below adds exactly those to the high word.
    uint64_t bits = static_cast<uint64_t>(length) << 3;
    context.bitCountHigh += static_cast<uint64_t>(length) >> 61;
    context.bitCountLow += bits;
    // An unsigned sum smaller than what was added has wrapped. A low word of 0xfffffffffffffff8
    // plus 8 bits becomes 0, which is below 8, so the high word takes the carry.
    if (context.bitCountLow < bits)
        ++context.bitCountHigh;

    // A partial block left by an earlier call must be completed first, or bytes would be hashed
    // out of order. With 100 bytes held and 50 arriving, 28 complete the block and 22 are left for
    // the code below.
    if (context.buffered > 0) {
        size_t take = std::min(length, 128 - context.buffered);
        std::memcpy(context.buffer + context.buffered, in, take);
        context.buffered += take;
        in += take;
        length -= take;
        // The input ran out before the block was full, so it waits for more.
        if (context.buffered < 128)
            return;
        Sha512Transform(context.state, context.buffer);
        context.buffered = 0;
    }
    size_t blocks = length / 128;
    if (blocks > 0) {
        Sha512Transform(context.state, in, blocks);
        in += blocks * 128;
        length -= blocks * 128;
    }
    // Fewer than 128 bytes remain and the buffer is empty here, so they go to its start. This
    // keeps buffered below 128 between calls.
    std::memcpy(context.buffer, in, length);
    context.buffered = length;
}

Sha512Digest Sha512Final(Sha512Context& context) {
    // Pad with 0x80, zeros up to byte 112 of the last block, then the 128-bit bit count.
    uint8_t* buffer = context.buffer;
    // There is room for this byte because an update never leaves a full buffer behind.
    buffer[context.buffered++] = 0x80;
    // The count needs the last 16 bytes of a block. A tail of 111 bytes becomes 112 and still
    // fits; a tail of 112 becomes 113, so this block is zero-filled and compressed and the count
    // goes into another one.
    if (context.buffered > 112) {
        std::memset(buffer + context.buffered, 0, 128 - context.buffered);
        Sha512Transform(context.state, buffer);
        context.buffered = 0;
    }
    std::memset(buffer + context.buffered, 0, 112 - context.buffered);
    StoreBigEndian(buffer + 112, context.bitCountHigh);
    StoreBigEndian(buffer + 120, context.bitCountLow);
    Sha512Transform(context.state, buffer);

    Sha512Digest digest;
    for (int i = 0; i < 8; ++i)
        StoreBigEndian(digest.data() + 8 * i, context.state[i]);
    // Leaves the context ready for a new message, with the finished state overwritten.
    Sha512Init(context);
    return digest;
}

Sha512Digest Sha512OfBuffer(const void* bytes, size_t length) {
    Sha512Context context;
    Sha512Init(context);
    Sha512Update(context, bytes, length);
    return Sha512Final(context);
}

bool Sha512OfStream(std::istream& stream, Sha512Digest& digest) {
    digest.fill(0);
    // A failbit left by an earlier read would make the seek fail, so the state is cleared first.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (stream.fail()) {
        stream.clear();
        return false;
    }
    Sha512Context context;
    Sha512Init(context);
    std::vector<char> piece(kPieceSize);
    while (true) {
        // A last, shorter piece sets failbit as well as eofbit, so gcount decides what is hashed
        // before the state is tested.
        stream.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        std::streamsize got = stream.gcount();
        if (got > 0)
            Sha512Update(context, piece.data(), static_cast<size_t>(got));
        if (got == 0 || !stream.good())
            break;
    }
    // Only a loop that stopped at the end of the stream gives a digest; after any other stop it
    // stays all zeros.
    bool atEnd = stream.eof() && !stream.bad();
    if (atEnd)
        digest = Sha512Final(context);
    stream.clear();
    return atEnd;
}

// The result and exists must be read together: when the file could not be opened the call returns
// true, but the digest is all zeros.
bool Sha512OfFile(const std::filesystem::path& path, Sha512Digest& digest, bool& exists) {
    digest.fill(0);
    platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    exists = file.Valid();
    if (!exists)
        return true;
    // Straight from the descriptor into one large buffer: no stream layer copying in small pieces.
    Sha512Context context;
    Sha512Init(context);
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kFilePieceSize]);
    while (true) {
        ssize_t got = ::read(file.Get(), piece.get(), kFilePieceSize);
        // A read interrupted by a signal before it delivered anything is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // Zero marks the end of the file. Short reads before it do no harm, since an update takes
        // any length.
        if (got == 0)
            break;
        Sha512Update(context, piece.get(), static_cast<size_t>(got));
    }
    digest = Sha512Final(context);
    return true;
}

std::string Sha512Hex(const Sha512Digest& digest) {
    return HexEncode(digest.data(), digest.size());
}

} // namespace Mirava::Patcher
