/*
 * Checks verification of signed records, where a record is the message followed directly by a
 * signature as long as the key. A test key signs, its public half goes through VerifySignedStream
 * as hex text, and damaged variants must be refused. Numbers are little-endian throughout: key
 * text, signature and digest alike, and the tests turn each one round to prove it. ModExp is also
 * checked alone, by undoing its result with the private key.
 */
#include "patcher/security/Signature.h"
#include "patcher/security/Hex.h"
#include "patcher/security/Sha512.h"
#include "testkit/updatetree/TestSigningKey.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace Mirava::Patcher;
using testkit::TestSigningKey;

namespace {

const std::string kMessage = "<Installation><Version Hash=\"00\"/></Installation>\n";

bool Verify(const std::string& record, const std::string& key) {
    std::istringstream stream(record);
    return VerifySignedStream(stream, key);
}

class SignatureByKeySize : public ::testing::TestWithParam<int> {};

TEST_P(SignatureByKeySize, GoodRecordVerifiesAndEveryDamageFails) {
    const TestSigningKey& key = TestSigningKey::Shared(GetParam());
    const std::string hex = key.PublicKeyHex();
    const size_t keyLength = key.Bytes();
    const std::string record = key.SignRecord(kMessage);
    ASSERT_EQ(record.size(), kMessage.size() + keyLength);
    EXPECT_TRUE(Verify(record, hex));

    // The key's hex text decodes to the modulus with its lowest byte first.
    std::vector<uint8_t> modulus = HexDecode(hex, keyLength);
    std::string modulusBytes(modulus.begin(), modulus.end());
    std::string aboveModulus = modulusBytes;
    for (auto& byte : aboveModulus) { // n + 1 (little-endian increment)
        // Carries into the next byte only where this one wraps from 0xFF to 0; the first byte that
        // does not wrap ends the addition.
        if (++reinterpret_cast<uint8_t&>(byte) != 0)
            break;
    }
    std::string signature = record.substr(kMessage.size());
    std::string reversed(signature.rbegin(), signature.rend());

    struct Case {
        const char* what;
        std::string record;
    };
    std::string flippedMessage = record;
    flippedMessage[3] ^= 0x04;
    std::string flippedSignature = record;
    flippedSignature[kMessage.size() + keyLength / 2] ^= 0x01;
    // The modulus and modulus + 1 are out of range, since a signature must be a number below the
    // modulus. The short record lacks one byte of a full signature. In the last case substr(5)
    // drops the text "other", leaving a genuine signature that belongs to a different message.
    const Case cases[] = {
        {"one bit of the message flipped", flippedMessage},
        {"one bit of the signature flipped", flippedSignature},
        {"signature equal to the modulus", kMessage + modulusBytes},
        {"signature above the modulus", kMessage + aboveModulus},
        {"signature bytes in big-endian order", kMessage + reversed},
        {"record shorter than the key", record.substr(0, keyLength - 1)},
        {"signature of another message", kMessage + key.SignRecord("other").substr(5)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Verify(c.record, hex)) << c.what;

    // The digest read as a big-endian number is not what is signed.
    Sha512Digest digest = Sha512OfBuffer(kMessage.data(), kMessage.size());
    // The zero bytes pad the number at its high end. The digest takes 64 bytes, so the key must
    // have at least that many: a 512-bit key fits exactly, a 520-bit key leaves one zero.
    std::string bigEndianNumber(keyLength, '\0');
    std::copy(digest.rbegin(), digest.rend(), bigEndianNumber.begin());
    EXPECT_FALSE(Verify(kMessage + key.RawPrivate(bigEndianNumber), hex)) << "digest in big-endian order";

    // The key text in big-endian order is another modulus.
    std::string reversedKey;
    // Moves whole pairs, not single characters: a1b2c3 becomes c3b2a1. Stopping at i >= 2 keeps
    // the unsigned index from wrapping below zero.
    for (size_t i = hex.size(); i >= 2; i -= 2)
        reversedKey += hex.substr(i - 2, 2);
    EXPECT_FALSE(Verify(record, reversedKey)) << "key in big-endian order";
}

// 520 bits: a key length that is no whole number of 32-bit words.
INSTANTIATE_TEST_SUITE_P(Keys, SignatureByKeySize, ::testing::Values(512, 520, 1024, 3072));

// The lower limit of a record's length: nothing is left for the message, yet the signature over
// zero bytes is complete. One byte less is refused above.
TEST(Signature, RecordAsLongAsTheKeySignsAnEmptyMessage) {
    const TestSigningKey& key = TestSigningKey::Shared(512);
    std::string record = key.SignRecord("");
    ASSERT_EQ(record.size(), key.Bytes());
    EXPECT_TRUE(Verify(record, key.PublicKeyHex()));
}

// Checks the exponentiation on its own against the private operation of the same key:
// (s^65537)^d = s mod n for every s below n.
TEST(Signature, ModExpIsExactForRandomValues) {
    std::mt19937 random(11);
    for (int bits : {512, 1024}) {
        const TestSigningKey& key = TestSigningKey::Shared(bits);
        size_t length = key.Bytes();
        std::vector<uint8_t> modulus = HexDecode(key.PublicKeyHex(), length);
        for (int round = 0; round < 20; ++round) {
            std::string base(length, '\0');
            for (auto& c : base)
                c = static_cast<char>(random());
            // The last byte is the most significant, so halving the modulus's top byte puts the
            // base below n whatever the other bytes are: 0xC1 gives 0x60. A base of n or more
            // would come back reduced and fail the comparison.
            base[length - 1] = static_cast<char>(modulus[length - 1] / 2); // below n
            std::string result(length, '\0');
            ModExp(reinterpret_cast<uint8_t*>(result.data()), 65537, modulus.data(),
                   reinterpret_cast<const uint8_t*>(base.data()), length, 16, 0);
            ASSERT_EQ(key.RawPrivate(result), base) << bits << " bits, round " << round;
        }
    }
}

TEST(Signature, BlankKeyAcceptsAnythingWithoutReading) {
    std::istringstream stream("anything");
    // Position 3 instead of 0 lets the final check notice a rewind as well as a read.
    stream.seekg(3);
    EXPECT_TRUE(VerifySignedStream(stream, ""));
    EXPECT_EQ(stream.tellg(), 3);
}

TEST(Signature, MalformedKeysAndStreamsThrow) {
    std::istringstream stream("record");
    try {
        // 129 characters are an odd count, and that is reported before the size is judged. The 126
        // characters further down form 63 whole bytes, 504 bits, which is just too short.
        VerifySignedStream(stream, std::string(129, 'a'));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "publicKey: Hex strings must have pairs of characters.");
    }
    try {
        VerifySignedStream(stream, std::string(126, 'a'));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "publicKey: Must be at least 512-bit.");
    }
    std::istringstream bad("x");
    bad.setstate(std::ios::failbit);
    try {
        GetStreamLength(bad);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad stream (before GetStreamLength).");
    }
    // The length covers the whole stream, not the rest from position 4, and the position is put
    // back so that measuring does not disturb a later read.
    std::istringstream measured("0123456789");
    measured.seekg(4);
    EXPECT_EQ(GetStreamLength(measured), 10u);
    EXPECT_EQ(measured.tellg(), 4);
}

} // namespace
