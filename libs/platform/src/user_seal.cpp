// The sealed blob's cipher (AES-256-GCM with OpenSSL) and the in-memory sealer.
#include "orvane/platform/user_seal.hpp"

#include <limits>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "orvane/core/panic.hpp"
#include "seal_cipher.hpp"

namespace orvane::platform {
namespace seal_detail {

// Blob layout: magic "OVSL", format version 1, 12-byte nonce, ciphertext, 16-byte GCM tag.
// The magic and version are authenticated as additional data, so a blob cannot be relabelled.
constexpr std::string_view kMagic = "OVSL";
// unseal_with_key compares this byte for equality, so under any other value here every blob sealed
// with 1 comes back as InvalidData.
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// The four bytes of kMagic and the one version byte. Both directions pass exactly these bytes as
// additional data, and the nonce starts right after them, at offset 5.
constexpr std::size_t kSealHeaderBytes = 4 + 1;

// Lets CipherCtx free the context, and the key schedule in it, on every early return of the two
// functions below.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

SealError seal_error(SealError::Kind kind, std::string message) { return SealError{kind, std::move(message)}; }

// The bound is exclusive: 4294967295 bytes pass and 4294967296 are refused.
Status<SealError> check_size(std::string_view input) {
    // Kept from the Windows layer, whose data blobs hold a 32-bit length.
    if (input.size() >= (std::size_t{1} << 32)) {
        return fail(seal_error(SealError::Kind::Other, "data to seal or unseal is 4 GiB or larger"));
    }
    return {};
}

// Builds the whole blob in one string, front to back. A new nonce is drawn for each call, because
// GCM loses its protection when a nonce repeats under the same key; sealing the same text twice
// therefore gives different blobs.
Result<std::string, SealError> seal_with_key(const Key& key, std::string_view plain) {
    ORVANE_TRY(check_size(plain));
    std::string blob;
    // The final size is known up front: 100 bytes of text need 5 + 12 + 100 + 16 = 133, so no
    // later step has to grow the buffer.
    blob.reserve(kSealHeaderBytes + kNonceBytes + plain.size() + kTagBytes);
    blob.append(kMagic);
    blob.push_back(static_cast<char>(kVersion));
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        return fail(seal_error(SealError::Kind::Other, "no random bytes for the seal nonce"));
    }
    blob.append(reinterpret_cast<const char*>(nonce), sizeof nonce);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // Points into blob, so it may be used only before the resize below; out is taken after that
    // resize for the same reason.
    const auto* header = reinterpret_cast<const unsigned char*>(blob.data());
    // The order matters: the cipher is chosen first without key or nonce, then the nonce length is
    // set, and only then are key and nonce handed over. The update with a null output takes the
    // header as additional data, which the tag covers but which is not encrypted.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, header, static_cast<int>(kSealHeaderBytes)) != 1) {
        return fail(seal_error(SealError::Kind::Other, "sealing failed to start"));
    }
    const std::size_t body_offset = blob.size();
    // GCM adds no padding, so the ciphertext is as long as the plain text and only the tag needs
    // extra room.
    blob.resize(body_offset + plain.size() + kTagBytes);
    auto* out = reinterpret_cast<unsigned char*>(blob.data()) + body_offset;
    std::size_t written = 0;
    // EVP takes int lengths: feed large inputs in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    // 2.5 GiB goes through as pieces of 1, 1 and 0.5 GiB, each within an int. Empty text skips the
    // loop and still gives a valid blob of 33 bytes.
    for (std::size_t offset = 0; offset < plain.size(); offset += kPiece) {
        const std::size_t piece = std::min(kPiece, plain.size() - offset);
        if (EVP_EncryptUpdate(ctx.get(), out + written, &length,
                              reinterpret_cast<const unsigned char*>(plain.data()) + offset,
                              static_cast<int>(piece)) != 1) {
            return fail(seal_error(SealError::Kind::Other, "sealing failed"));
        }
        written += static_cast<std::size_t>(length);
    }
    // Adds no bytes in GCM but completes the tag, which can be read only after this call.
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &length) != 1) {
        return fail(seal_error(SealError::Kind::Other, "sealing failed"));
    }
    written += static_cast<std::size_t>(length);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), out + written) != 1) {
        return fail(seal_error(SealError::Kind::Other, "sealing failed"));
    }
    blob.resize(body_offset + written + kTagBytes);
    return blob;
}

// InvalidData means the blob has the wrong form or its tag does not match; a wrong key and altered
// bytes look the same. An oversized blob or a failing OpenSSL call gives Other.
Result<std::string, SealError> unseal_with_key(const Key& key, std::string_view blob) {
    ORVANE_TRY(check_size(blob));
    // The length is tested first, since the version byte and the subtraction for body_size rely on
    // it. The least is 5 + 12 + 16 = 33 bytes, the seal of an empty text.
    if (blob.size() < kSealHeaderBytes + kNonceBytes + kTagBytes || blob.substr(0, kMagic.size()) != kMagic ||
        static_cast<unsigned char>(blob[kMagic.size()]) != kVersion) {
        return fail(seal_error(SealError::Kind::InvalidData, "sealed data is damaged or not in the sealed format"));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = bytes + kSealHeaderBytes;
    const unsigned char* body = nonce + kNonceBytes;
    const std::size_t body_size = blob.size() - kSealHeaderBytes - kNonceBytes - kTagBytes;
    unsigned char tag[kTagBytes];
    // Copied out because the control call below takes a pointer to non-const data, while the blob
    // is read-only.
    std::memcpy(tag, body + body_size, kTagBytes);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // Mirrors the setup in seal_with_key; the same five header bytes have to go in as additional
    // data or the tag cannot match.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, static_cast<int>(kSealHeaderBytes)) != 1) {
        return fail(seal_error(SealError::Kind::Other, "unsealing failed to start"));
    }
    std::string plain(body_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    std::size_t written = 0;
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t offset = 0; offset < body_size; offset += kPiece) {
        const std::size_t piece = std::min(kPiece, body_size - offset);
        if (EVP_DecryptUpdate(ctx.get(), out + written, &length, body + offset, static_cast<int>(piece)) != 1) {
            // A plain memset just before the string is freed could be optimised away;
            // OPENSSL_cleanse is not.
            OPENSSL_cleanse(plain.data(), plain.size());
            return fail(seal_error(SealError::Kind::Other, "unsealing failed"));
        }
        written += static_cast<std::size_t>(length);
    }
    // The tag must be set before the final call, because that call does the comparison. Until it
    // returns 1, the bytes in plain are unverified.
    const bool authentic =
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + written, &length) == 1;
    if (!authentic) {
        // Nothing of an unauthenticated decryption may leave this function.
        OPENSSL_cleanse(plain.data(), plain.size());
        return fail(seal_error(SealError::Kind::InvalidData, std::string(kUnopenedUnderKeyText)));
    }
    return plain;
}

}  // namespace seal_detail

using seal_detail::seal_with_key;
using seal_detail::unseal_with_key;

// Each object built here draws its own random key, so a blob sealed under one such key fails the
// tag check under another. Without random bytes it panics rather than go on with a predictable
// key.
MemorySealer::MemorySealer() {
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) panic("no random bytes for a sealing key");
}

// Wipes the key so that it does not stay behind in freed memory.
MemorySealer::~MemorySealer() { OPENSSL_cleanse(key_.data(), key_.size()); }

Result<std::string, SealError> MemorySealer::seal(std::string_view plain) const { return seal_with_key(key_, plain); }

Result<std::string, SealError> MemorySealer::unseal(std::string_view sealed) const {
    return unseal_with_key(key_, sealed);
}

}  // namespace orvane::platform
