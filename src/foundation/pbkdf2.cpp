/*
 * Derives keys with PBKDF2 over HMAC-SHA1 or HMAC-SHA256, using OpenSSL's low-level hash
 * functions. TSha1 and TSha256 adapt the two hashes to one interface, and the Pbkdf2 template uses
 * them. Pbkdf2 hashes the two HMAC pads once into inner and outer contexts and copies those for
 * every HMAC. After the first iteration of each output block, every HMAC is two raw block
 * compressions, with the state words read straight out of the context. The public functions only
 * choose the hash.
 */
#include "foundation/pbkdf2.h"

// The block functions of the hashes; OpenSSL keeps them for this kind of use.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace fw {
namespace {

constexpr int kBlock = 64;   // both hashes compress 64-byte blocks

// A hash state's words as the digest's big-endian bytes.
template <size_t N>
void Store(const SHA_LONG (&words)[N], unsigned char *out)
{
    // Each word is written most significant byte first: 0x01020304 becomes 01 02 03 04.
    for (size_t i = 0; i < N; ++i) {
        out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
}

struct TSha1 {
    using TContext = SHA_CTX;
    static constexpr int kDigest = SHA_DIGEST_LENGTH;
    static void Init(TContext &c) { SHA1_Init(&c); }
    static void Update(TContext &c, const void *data, size_t size) { SHA1_Update(&c, data, size); }
    static void Final(TContext &c, unsigned char *out) { SHA1_Final(out, &c); }
    static void Transform(TContext &c, const unsigned char *block) { SHA1_Transform(&c, block); }
    // Reading h0..h4 gives the digest only right after a whole-block Transform, with no buffered
    // input in the context.
    static void Digest(const TContext &c, unsigned char *out)
    {
        const SHA_LONG words[] = {c.h0, c.h1, c.h2, c.h3, c.h4};
        Store(words, out);
    }
};

struct TSha256 {
    using TContext = SHA256_CTX;
    static constexpr int kDigest = SHA256_DIGEST_LENGTH;
    static void Init(TContext &c) { SHA256_Init(&c); }
    static void Update(TContext &c, const void *data, size_t size) { SHA256_Update(&c, data, size); }
    static void Final(TContext &c, unsigned char *out) { SHA256_Final(out, &c); }
    static void Transform(TContext &c, const unsigned char *block) { SHA256_Transform(&c, block); }
    static void Digest(const TContext &c, unsigned char *out) { Store(c.h, out); }
};

template <class H>
QByteArray Pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // A length of 0 passes and returns an empty array without entering the loop.
    if (iterations < 1 || length < 0)
        throw std::invalid_argument("PBKDF2: iterations must be positive and the length not negative");
    // HMAC's key: the password, or its hash when longer than a block.
    std::array<unsigned char, kBlock> key{};
    typename H::TContext c;
    // A key longer than 64 bytes is replaced by its 20- or 32-byte hash. Either way the rest of
    // the block stays zero from the array's initialisation.
    if (password.size() > kBlock) {
        H::Init(c);
        H::Update(c, password.constData(), static_cast<size_t>(password.size()));
        H::Final(c, key.data());
    } else {
        std::memcpy(key.data(), password.constData(), static_cast<size_t>(password.size()));
    }
    std::array<unsigned char, kBlock> pad{};
    typename H::TContext inner, outer;
    // Inner and outer contexts each absorb exactly one 64-byte block, so later single-block
    // Transforms continue from a clean block boundary.
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    H::Init(inner);
    H::Update(inner, pad.data(), kBlock);
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    H::Init(outer);
    H::Update(outer, pad.data(), kBlock);

    // From the second iteration on the message hashed after a pad is one digest: a single block
    // holding the digest, its padding and the bit length of pad and digest.
    std::array<unsigned char, kBlock> block{};
    // For SHA-1 the 20 digest bytes are followed by 0x80, and the last 8 bytes hold (64+20)*8 =
    // 672 bits, big-endian. For SHA-256 this is 96*8 = 768.
    block[H::kDigest] = 0x80;
    const std::uint64_t bits = (kBlock + H::kDigest) * 8;
    for (int i = 0; i < 8; ++i)
        block[kBlock - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));

    QByteArray out(length, '\0');
    std::array<unsigned char, H::kDigest> u{}, t{};
    // Blocks are numbered from 1, and the number is appended to the salt as 4 big-endian bytes.
    for (std::uint32_t index = 1, done = 0; done < static_cast<std::uint32_t>(length); ++index) {
        const unsigned char counter[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                          static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        // The first HMAC uses Update and Final because the salt can be any length.
        c = inner;
        H::Update(c, salt.constData(), static_cast<size_t>(salt.size()));
        H::Update(c, counter, 4);
        H::Final(c, u.data());
        c = outer;
        H::Update(c, u.data(), H::kDigest);
        H::Final(c, u.data());
        t = u;
        // Each further iteration computes inner then outer with one compression each. XORing every
        // result into t gives the block's output.
        for (int k = 1; k < iterations; ++k) {
            std::memcpy(block.data(), u.data(), H::kDigest);
            c = inner;
            H::Transform(c, block.data());
            H::Digest(c, block.data());
            c = outer;
            H::Transform(c, block.data());
            H::Digest(c, u.data());
            for (int i = 0; i < H::kDigest; ++i)
                t[i] ^= u[i];
        }
        // The last block may be partial: a length of 50 with SHA-256 takes 32 then 18 bytes.
        const std::uint32_t n = std::min<std::uint32_t>(H::kDigest, static_cast<std::uint32_t>(length) - done);
        std::memcpy(out.data() + done, t.data(), n);
        done += n;
    }
    // Every buffer and context derived from the password is wiped before returning.
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(pad.data(), pad.size());
    OPENSSL_cleanse(block.data(), block.size());
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    return out;
}

} // namespace

QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // Output is produced in 20-byte blocks.
    return Pbkdf2<TSha1>(password, salt, iterations, length);
}

QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // Output is produced in 32-byte blocks.
    return Pbkdf2<TSha256>(password, salt, iterations, length);
}

} // namespace fw
