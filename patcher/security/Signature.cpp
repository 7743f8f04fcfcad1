/*
 * Checks a record that carries its signature at the end. The stream is read whole and split into
 * message and signature; the message is hashed, the signature is raised to the public exponent
 * modulo the key, and the result is compared with the hash. Numbers travel as little-endian byte
 * arrays and become 32-bit limbs only inside the exponentiation, where one arithmetic object holds
 * the modulus and the work buffers for all its products.
 */
#include "patcher/security/Signature.h"

#include "patcher/security/Hex.h"
#include "patcher/security/Sha512.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <stdexcept>
#include <vector>

namespace Mirava::Patcher {

namespace {

constexpr uint64_t kMaxSignedRecord = 0x4000000; // 64 MiB
constexpr uint32_t kPublicExponent = 65537;

// Exact arithmetic on little-endian 32-bit limbs. The records are verified once per update
// check, so plain schoolbook products and bitwise reduction are fast enough and easy to trust.
using Limbs = std::vector<uint32_t>;

// Byte i lands in limb i / 4, so byte 5 fills bits 8 to 15 of limb 1. limbCount must cover
// byteLength / 4 rounded up; spare high bytes stay 0.
Limbs ToLimbs(const uint8_t* bytes, size_t byteLength, size_t limbCount) {
    Limbs limbs(limbCount, 0);
    for (size_t i = 0; i < byteLength; ++i)
        limbs[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    return limbs;
}

void FromLimbs(const Limbs& limbs, uint8_t* bytes, size_t byteLength) {
    for (size_t i = 0; i < byteLength; ++i)
        bytes[i] = static_cast<uint8_t>(limbs[i / 4] >> (8 * (i % 4)));
}

// a >= b over the same number of limbs.
bool AtLeast(const uint32_t* a, const uint32_t* b, size_t count) {
    for (size_t i = count; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return true;
}

// Needs a >= b, which the caller tests first; otherwise the result wraps.
void SubtractInPlace(uint32_t* a, const uint32_t* b, size_t count) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t difference = static_cast<uint64_t>(a[i]) - b[i] - borrow;
        a[i] = static_cast<uint32_t>(difference);
        // A difference below zero wraps and sets all upper bits, so bit 32 is the borrow: 0 - 1
        // leaves 0xffffffff and borrows 1.
        borrow = (difference >> 32) & 1;
    }
}

// Both work buffers are members, so repeated products reuse their memory; for the same reason one
// object cannot serve two threads at once.
class ModularArithmetic {
public:
    explicit ModularArithmetic(Limbs modulus)
        : modulus_(std::move(modulus)), count_(modulus_.size()), product_(2 * count_), remainder_(count_ + 1),
          wideModulus_(modulus_) {
        // Doubling the remainder can carry one bit past the modulus's top limb, so the comparison
        // uses an extra limb, which is 0 in the modulus.
        wideModulus_.push_back(0);
    }

    // a * b mod n; both inputs below n.
    Limbs MultiplyMod(const Limbs& a, const Limbs& b) {
        std::fill(product_.begin(), product_.end(), 0);
        for (size_t i = 0; i < count_; ++i) {
            uint64_t carry = 0;
            uint64_t ai = a[i];
            // Skipping the row is correct because its carry slot is still 0 from the fill.
            if (ai == 0)
                continue;
            for (size_t j = 0; j < count_; ++j) {
                // Cannot overflow: the largest product plus two largest limbs is exactly 2^64 - 1.
                uint64_t t = ai * b[j] + product_[i + j] + carry;
                product_[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            product_[i + count_] = static_cast<uint32_t>(carry);
        }
        return Reduce();
    }

private:
    // Binary long division of the product by n, keeping only the remainder.
    Limbs Reduce() {
        std::fill(remainder_.begin(), remainder_.end(), 0);
        // Leading zero limbs would only shift zeros into a zero remainder, so they are skipped.
        size_t top = product_.size();
        while (top > 0 && product_[top - 1] == 0)
            --top;
        for (size_t limb = top; limb-- > 0;) {
            for (int bit = 31; bit >= 0; --bit) {
                // Each step doubles the remainder and brings in the next product bit. For 13
                // (binary 1101) mod 5 it runs 1, 3, 6 reduced to 1, then 3.
                uint32_t carry = (product_[limb] >> bit) & 1;
                for (size_t k = 0; k <= count_; ++k) {
                    uint32_t next = remainder_[k] >> 31;
                    remainder_[k] = remainder_[k] << 1 | carry;
                    carry = next;
                }
                // The remainder was below n, so after doubling and adding a bit it is below 2n,
                // and one subtraction is enough.
                if (AtLeast(remainder_.data(), wideModulus_.data(), count_ + 1))
                    SubtractInPlace(remainder_.data(), wideModulus_.data(), count_ + 1);
            }
        }
        return Limbs(remainder_.begin(), remainder_.begin() + static_cast<std::ptrdiff_t>(count_));
    }

    // Members are initialised in this order: count_ is taken from modulus_ and sizes the two
    // buffers, so the order must stay.
    Limbs modulus_;
    size_t count_;
    Limbs product_;
    Limbs remainder_;
    Limbs wideModulus_;
};

} // namespace

uint64_t GetStreamLength(std::istream& stream) {
    if (!stream.good())
        throw std::runtime_error("Bad stream (before GetStreamLength).");
    std::streampos here = stream.tellg();
    stream.seekg(0, std::ios::end);
    std::streampos end = stream.tellg();
    stream.seekg(here);
    // Checked after returning to the old position, so a failure in any of the seeks above is
    // caught.
    if (!stream.good() || here < 0 || end < 0)
        throw std::runtime_error("Bad stream (after GetStreamLength).");
    stream.seekg(0, std::ios::beg);
    std::streampos start = stream.tellg();
    stream.seekg(here);
    return static_cast<uint64_t>(end - start);
}

// Starts at the last byte, the most significant one; equal numbers count as a >= b.
bool CompareMagnitude(const uint8_t* a, const uint8_t* b, size_t bits) {
    for (size_t i = bits / 8; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return true;
}

// result and base may be the same buffer, as they are in VerifySignature: the base is copied into
// limbs before the result is written.
void ModExp(uint8_t* result, uint32_t exponent, const uint8_t* modulus, const uint8_t* base,
            size_t byteLength, int topBit, int lowBit) {
    size_t count = (byteLength + 3) / 4;
    Limbs n = ToLimbs(modulus, byteLength, count);
    bool zeroModulus = std::all_of(n.begin(), n.end(), [](uint32_t limb) { return limb == 0; });
    if (zeroModulus || count == 0) {
        std::memset(result, 0, byteLength);
        return;
    }
    ModularArithmetic arithmetic(n);
    Limbs one(count, 0);
    one[0] = 1;
    // Bring the base below n first (a product of two reduced values needs nothing more).
    Limbs b = arithmetic.MultiplyMod(ToLimbs(base, byteLength, count), one);
    // 1 * 1 is reduced too, so that a modulus of 1 gives 0.
    Limbs value = (exponent >> topBit) & 1 ? b : arithmetic.MultiplyMod(one, one);
    // Squares for every bit and multiplies by the base where the bit is 1. Exponent 5 (binary 101)
    // from bit 2 gives b, b^2, then b^4 * b = b^5.
    for (int bit = topBit - 1; bit >= lowBit; --bit) {
        value = arithmetic.MultiplyMod(value, value);
        if ((exponent >> bit) & 1)
            value = arithmetic.MultiplyMod(value, b);
    }
    FromLimbs(value, result, byteLength);
}

bool VerifySignature(const uint8_t* expected, size_t expectedLength, uint8_t* signature,
                     const uint8_t* modulus, size_t keyBits) {
    size_t keyLength = keyBits / 8;
    // Keeps the comparison below within the keyLength bytes of the result.
    if (expectedLength > keyLength)
        return false;
    if (CompareMagnitude(signature, modulus, keyBits))
        return false;
    ModExp(signature, kPublicExponent, modulus, signature, keyLength, 16, 0);
    if (std::memcmp(signature, expected, expectedLength) != 0)
        return false;
    // The digest must be the whole number, so a result that matches only in its low bytes is
    // refused.
    for (size_t i = expectedLength; i < keyLength; ++i) {
        if (signature[i] != 0)
            return false;
    }
    return true;
}

bool VerifySignedStream(std::istream& stream, std::string_view hexKey) {
    if (hexKey.empty())
        return true;
    if (hexKey.size() % 2 != 0)
        throw std::invalid_argument("publicKey: Hex strings must have pairs of characters.");
    // 128 digits are 64 bytes, so a key that passes is never shorter than the digest.
    if (hexKey.size() < 128)
        throw std::invalid_argument("publicKey: Must be at least 512-bit.");
    size_t keyLength = hexKey.size() / 2;
    std::vector<uint8_t> modulus = HexDecode(hexKey, keyLength);

    uint64_t total = GetStreamLength(stream);
    // The lower bound keeps the message length below from wrapping; the upper bound is tested
    // before memory is allocated. A total equal to keyLength means an empty message.
    if (total < keyLength || total > kMaxSignedRecord)
        return false;
    std::vector<uint8_t> record(static_cast<size_t>(total));
    stream.seekg(0, std::ios::beg);
    stream.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(total));
    if (stream.fail() || static_cast<uint64_t>(stream.gcount()) != total)
        return false;

    // A 356-byte record with a 256-byte key has a 100-byte message. The signature behind it is
    // overwritten in the record by the check.
    size_t messageLength = record.size() - keyLength;
    Sha512Digest digest = Sha512OfBuffer(record.data(), messageLength);
    return VerifySignature(digest.data(), digest.size(), record.data() + messageLength, modulus.data(),
                           keyLength * 8);
}

} // namespace Mirava::Patcher
