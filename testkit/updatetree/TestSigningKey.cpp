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
    ~Parts() {
        BN_free(n);
        BN_clear_free(d);
    }
};

TestSigningKey::TestSigningKey(int bits) : parts_(std::make_unique<Parts>()) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    if (key == nullptr)
        throw std::runtime_error("test key generation failed");
    bool ok = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &parts_->n) == 1 &&
              EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &parts_->d) == 1;
    EVP_PKEY_free(key);
    if (!ok)
        throw std::runtime_error("test key has no modulus");
    bytes_ = static_cast<size_t>(BN_num_bytes(parts_->n));
}

TestSigningKey::~TestSigningKey() = default;

const TestSigningKey& TestSigningKey::Shared(int bits) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TestSigningKey>> keys;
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
    BN_bn2lebinpad(s, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
    BN_CTX_free(context);
    BN_free(s);
    BN_free(m);
    return out;
}

std::string TestSigningKey::SignDigest(std::string_view digest) const {
    std::string number(bytes_, '\0');
    number.replace(0, digest.size(), digest);
    return RawPrivate(number);
}

std::string TestSigningKey::SignRecord(std::string_view message) const {
    unsigned char digest[64];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_sha512(), nullptr);
    std::string record(message);
    record += SignDigest(std::string_view(reinterpret_cast<const char*>(digest), length));
    return record;
}

} // namespace testkit
