/*
 * Checks the SHA-512 code at its three entry points, buffer, stream and file, and the hex
 * conversion used to print digests. Known vectors come first; after that the testkit's own hash
 * serves as the reference, which allows random and large inputs. Incremental hashing needs
 * Sha512Init, then any number of Sha512Update calls, then Sha512Final. The failure tests fix a
 * second rule: when reading fails, the caller gets false and a zeroed digest, not the hash of what
 * was read so far.
 */
#include "patcher/security/Sha512.h"
#include "patcher/security/Hex.h"
#include "testkit/updatetree/Bzip2.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace Mirava::Patcher;

namespace {

std::string HashOf(const std::string& text) {
    return Sha512Hex(Sha512OfBuffer(text.data(), text.size()));
}

TEST(Sha512, FipsVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The third message is 112 bytes: with the 0x80 byte and the 16-byte length field it needs
    // 129, so padding spills into a second block. The million bytes fill 7,812 blocks and leave 64
    // bytes over.
    const Case cases[] = {
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
        {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2"
             "f63b93"
             "1bd47417a81a538327af927da3e"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d"
         "329eeb"
         "6dd26545e96e55b874be909"},
        {std::string(1000000, 'a'),
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea"
         "60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashOf(c.message), c.digest) << "length " << c.message.size();
}

// The padding changes shape where the length field no longer fits the last block.
TEST(Sha512, PaddingEdgesAndRandomInputsMatchLibcrypto) {
    // The fixed seed makes a failing length and its content come back on the next run.
    std::mt19937 random(7);
    // 111 bytes plus 1 plus 16 fill one 128-byte block exactly; 112 needs another. 239 and 240
    // repeat that edge one block later.
    std::vector<size_t> lengths = {0, 1, 110, 111, 112, 113, 127, 128, 129, 239, 240, 255, 256, 257};
    for (int i = 0; i < 200; ++i)
        lengths.push_back(random() % 5000);
    for (size_t length : lengths) {
        std::string message(length, '\0');
        for (auto& c : message)
            c = static_cast<char>(random());
        ASSERT_EQ(HashOf(message), testkit::Sha512HexOf(message)) << "length " << length;

        // The same bytes fed in uneven pieces.
        Sha512Context context;
        Sha512Init(context);
        for (size_t at = 0; at < length;) {
            // A piece can be 0 bytes long, so empty updates are covered too; the cap at length -
            // at keeps the last piece inside the message. For length 0 the loop makes no update at
            // all.
            size_t piece = std::min<size_t>(random() % 300, length - at);
            Sha512Update(context, message.data() + at, piece);
            at += piece;
        }
        ASSERT_EQ(Sha512Hex(Sha512Final(context)), testkit::Sha512HexOf(message))
            << "pieces, length " << length;
    }
}

TEST(Sha512, StreamIsHashedFromItsStartAndCanBeReadAgain) {
    std::string text(200000, 'x');
    // One odd byte among equal ones makes the digest depend on position, so pieces hashed in the
    // wrong order would show.
    text[12345] = 'y';
    std::stringstream stream(text);
    stream.seekg(500);
    // A stream already read to its end carries this flag. Hashing has to clear it as well as
    // rewind, and good() below shows that it is not left set afterwards.
    stream.setstate(std::ios::eofbit);
    Sha512Digest digest;
    ASSERT_TRUE(Sha512OfStream(stream, digest));
    EXPECT_EQ(Sha512Hex(digest), testkit::Sha512HexOf(text));
    EXPECT_TRUE(stream.good());
    stream.seekg(0);
    EXPECT_EQ(stream.get(), 'x');
}

// A stream that delivers some bytes and then fails to read (or cannot be rewound at all).
class FailingBuffer : public std::streambuf {
public:
    // The get area starts with 100 zero bytes, so the first reads succeed and underflow is reached
    // only once those are used up.
    FailingBuffer(bool seekable) : seekable_(seekable) { setg(data_, data_, data_ + sizeof data_); }

protected:
    // std::istream catches an exception from its buffer and sets badbit, unless its exception mask
    // asks for a rethrow, so the reader sees a failed stream and not a plain end of file.
    int_type underflow() override { throw std::ios_base::failure("disk error"); }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        // Rewinding to the start is the one move supported. Asking for the current position or the
        // end fails even when seekable.
        if (!seekable_ || offset != 0 || dir != std::ios_base::beg)
            return pos_type(off_type(-1));
        setg(data_, data_, data_ + sizeof data_);
        return pos_type(0);
    }
    // seekg with an absolute position arrives here and not in seekoff; forwarding keeps both forms
    // of rewinding alike.
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    bool seekable_;
    char data_[100] = {};
};

TEST(Sha512, FailedReadsAreNoDigest) {
    for (bool seekable : {true, false}) {
        FailingBuffer buffer(seekable);
        std::istream stream(&buffer);
        Sha512Digest digest;
        // Filled with ones so that the zeros expected below prove the function cleared it.
        digest.fill(1);
        EXPECT_FALSE(Sha512OfStream(stream, digest)) << "seekable " << seekable;
        EXPECT_EQ(digest, Sha512Digest{}) << "seekable " << seekable;
    }
}

TEST(Sha512, Files) {
    // The process id keeps test runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("kvpatcher-sha-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Empty, exactly one read piece (1 MiB), and pieces that end inside a block.
    for (size_t size : {size_t{0}, size_t{1} << 20, (size_t{2} << 20) + 129}) {
        std::string content(size, 'q');
        // Changing bytes at a step that is no multiple of the block size lets swapped or repeated
        // pieces alter the digest. At i = 4099 the value is 28693, cut to 21.
        for (size_t i = 0; i < size; i += 4099)
            content[i] = static_cast<char>(i * 7);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is hashed.
        std::ofstream(dir / "f", std::ios::binary | std::ios::trunc) << content;

        Sha512Digest digest;
        bool exists = false;
        ASSERT_TRUE(Sha512OfFile(dir / "f", digest, exists)) << size;
        EXPECT_TRUE(exists);
        EXPECT_EQ(Sha512Hex(digest), testkit::Sha512HexOf(content)) << size;
    }

    Sha512Digest digest;
    bool exists = false;
    // A missing file is an answer, not a failure: the call returns true and reports the absence
    // through exists. Callers must check both.
    EXPECT_TRUE(Sha512OfFile(dir / "missing", digest, exists));
    EXPECT_FALSE(exists);
    // A folder opens but cannot be read: no digest.
    digest.fill(1);
    EXPECT_FALSE(Sha512OfFile(dir, digest, exists));
    EXPECT_EQ(digest, Sha512Digest{});
    std::filesystem::remove_all(dir);
}

// The count passed to both functions is in bytes, so decoding 4 takes 8 characters. Decoding does
// not report bad characters: g1 gives 0x01, its high half counting as 0.
TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
    const uint8_t bytes[] = {0x00, 0x9f, 0xa0, 0xff};
    EXPECT_EQ(HexEncode(bytes, 4), "009fa0ff");
    EXPECT_EQ(HexDecode("009FA0ff", 4), std::vector<uint8_t>(bytes, bytes + 4));
    // A character that is no digit counts as 0.
    EXPECT_EQ(HexDecode("0G", 1), std::vector<uint8_t>{0x00});
    EXPECT_EQ(HexDecode("g1", 1), std::vector<uint8_t>{0x01});
}

} // namespace
