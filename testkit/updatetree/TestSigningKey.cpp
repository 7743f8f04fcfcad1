/*
 * Generates an RSA key whose modulus lies just below a power of two, and signs with plain modular
 * exponentiation, without padding. Signing a record hashes the message, widens the digest to the
 * key length and raises it to the private exponent. Numbers cross the interface as little-endian
 * bytes, padded to the modulus length that the constructor stores. Keys can be made directly or
 * taken from a cache keyed by size.
 */
#include "testkit/updatetree/TestSigningKey.h"

#include <map>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <stdexcept>
#include <vector>

namespace testkit {

struct TestSigningKey::Parts {
    BIGNUM* n = nullptr;
    BIGNUM* d = nullptr;
    // Freeing null does nothing, so this also works when the constructor throws before both
    // numbers exist.
    ~Parts() {
        BN_free(n);
        BN_clear_free(d);
    }
};

namespace {

struct BnContext {
    BN_CTX* ctx = BN_CTX_new();
    ~BnContext() { BN_CTX_free(ctx); }
};

struct Bn {
    BIGNUM* v = BN_new();
    ~Bn() { BN_clear_free(v); }
};

void Check(bool ok) {
    if (!ok)
        throw std::runtime_error("test key generation failed");
}

} // namespace

// The signature signs the digest read as a number, so the digest must lie below the modulus. A
// modulus just below 2^bits (n = p*q with q the largest suitable prime under (2^bits - 1) / p)
// makes that hold for every digest of a 512-bit key but with a chance of about 2^-240 per
// message, where a library-generated modulus fails for up to half of all messages.
TestSigningKey::TestSigningKey(int bits) : parts_(std::make_unique<Parts>()) {
    BnContext context;
    Check(context.ctx != nullptr);
    Bn e, p, q, top, rem, p1, q1, phi, gcd, one;
    Check(BN_set_word(e.v, 65537) && BN_one(one.v));
    Check(BN_set_bit(top.v, bits) && BN_sub_word(top.v, 1)); // 2^bits - 1
    for (;;) {
        Check(BN_generate_prime_ex(p.v, bits / 2, 0, nullptr, nullptr, nullptr) == 1);
        // The public exponent must share no factor with p-1, or it has no inverse modulo phi; such
        // a p is dropped.
        Check(BN_sub(p1.v, p.v, one.v) && BN_gcd(gcd.v, p1.v, e.v, context.ctx));
        if (!BN_is_one(gcd.v))
            continue;
        // The quotient is the largest q with p*q <= 2^bits - 1. With bits = 8 and p = 13, 255 / 13
        // gives 19, which is prime, so n = 247.
        Check(BN_div(q.v, rem.v, top.v, p.v, context.ctx));
        if (!BN_is_odd(q.v))
            Check(BN_sub_word(q.v, 1));
        for (;;) {
            if (BN_check_prime(q.v, context.ctx, nullptr) == 1) {
                Check(BN_sub(q1.v, q.v, one.v) && BN_gcd(gcd.v, q1.v, e.v, context.ctx));
                if (BN_is_one(gcd.v))
                    break;
            }
            // Stepping down by two keeps q odd and the product below the limit.
            Check(BN_sub_word(q.v, 2));
        }
        // Equal primes would make (p-1)*(q-1) the wrong phi for n, so the search starts again with
        // a new p.
        if (BN_cmp(p.v, q.v) != 0)
            break;
    }
    parts_->n = BN_new();
    parts_->d = BN_new();
    Check(parts_->n && parts_->d);
    Check(BN_mul(parts_->n, p.v, q.v, context.ctx) && BN_mul(phi.v, p1.v, q1.v, context.ctx));
    Check(BN_mod_inverse(parts_->d, e.v, phi.v, context.ctx) != nullptr);
    bytes_ = static_cast<size_t>(BN_num_bytes(parts_->n));
    // A q lowered too far would leave the modulus short of the requested size.
    Check(BN_num_bits(parts_->n) == bits);
}

// Defined here because the unique_ptr needs the complete Parts type to delete it.
TestSigningKey::~TestSigningKey() = default;

const TestSigningKey& TestSigningKey::Shared(int bits) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TestSigningKey>> keys;
    // The lock is held while a key is generated, so simultaneous callers for one size get the same
    // key. If generation throws, the slot stays null and the next call tries again.
    std::lock_guard lock(mutex);
    auto& key = keys[bits];
    if (!key)
        key = std::make_unique<TestSigningKey>(bits);
    return *key;
}

std::string TestSigningKey::PublicKeyHex() const {
    std::vector<unsigned char> bytes(bytes_);
    BN_bn2lebinpad(parts_->n, bytes.data(), static_cast<int>(bytes.size()));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string TestSigningKey::RawPrivate(std::string_view littleEndian) const {
    BIGNUM* m = BN_lebin2bn(reinterpret_cast<const unsigned char*>(littleEndian.data()),
                            static_cast<int>(littleEndian.size()), nullptr);
    BIGNUM* s = BN_new();
    BN_CTX* context = BN_CTX_new();
    if (m == nullptr || s == nullptr || context == nullptr ||
        BN_mod_exp(s, m, parts_->d, parts_->n, context) != 1)
        throw std::runtime_error("raw signing failed");
    std::string out(bytes_, '\0');
    // The result is below the modulus, so it fits in bytes_ bytes; the high end is filled with
    // zeros.
    BN_bn2lebinpad(s, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
    BN_CTX_free(context);
    BN_free(s);
    BN_free(m);
    return out;
}

std::string TestSigningKey::SignDigest(std::string_view digest) const {
    std::string number(bytes_, '\0');
    // The digest takes the low-order bytes, so the zeros after it leave its value unchanged. A
    // 2048-bit key puts 192 zeros after a 64-byte digest.
    number.replace(0, digest.size(), digest);
    return RawPrivate(number);
}

std::string TestSigningKey::SignRecord(std::string_view message) const {
    unsigned char digest[64];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_sha512(), nullptr);
    std::string record(message);
    // The signature adds bytes_ raw bytes to the message, 64 for a 512-bit key.
    record += SignDigest(std::string_view(reinterpret_cast<const char*>(digest), length));
    return record;
}

} // namespace testkit
