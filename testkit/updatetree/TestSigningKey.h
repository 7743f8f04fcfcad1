#pragma once
// An RSA key (public exponent 65537) generated for a test, and raw signing in the form the patcher
// checks: the record's SHA-512, read as a little-endian number, raised to the private exponent.

#include <memory>
#include <string>
#include <string_view>

namespace testkit {

class TestSigningKey {
public:
    explicit TestSigningKey(int bits);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // A key of this size shared by every test of the program (generating large keys is slow).
    static const TestSigningKey& Shared(int bits);

    size_t Bytes() const { return bytes_; }
    // The modulus as the patcher takes it: two hex digits per byte, least significant byte first.
    std::string PublicKeyHex() const;
    // keyBytes little-endian bytes: digest^d mod n.
    std::string SignDigest(std::string_view digest) const;
    // The message followed by its signature, as the server's version record is laid out.
    std::string SignRecord(std::string_view message) const;
    // Raw private operation on a little-endian number of Bytes() bytes (for malformed fixtures).
    std::string RawPrivate(std::string_view littleEndian) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    size_t bytes_ = 0;
};

} // namespace testkit
