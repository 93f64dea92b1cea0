#include "orvane/platform/user_seal.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "orvane/core/panic.hpp"
#include "orvane/platform/config_dir.hpp"

namespace orvane::platform {
namespace {

// Blob layout: magic "OVSL", format version 1, 12-byte nonce, ciphertext, 16-byte GCM tag.
// The magic and version are authenticated as additional data, so a blob cannot be relabelled.
constexpr std::string_view kMagic = "OVSL";
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kSealHeaderBytes = 4 + 1;
constexpr std::size_t kKeyBytes = 32;

using Key = MemorySealer::Key;

// Wipes the key bytes when it leaves scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

SealError seal_error(SealError::Kind kind, std::string message) { return SealError{kind, std::move(message)}; }

SealError errno_error(std::string_view what, const std::filesystem::path& path, int error_number) {
    const SealError::Kind kind = error_number == ENOENT                              ? SealError::Kind::NotFound
                                 : (error_number == EACCES || error_number == EPERM) ? SealError::Kind::PermissionDenied
                                                                                     : SealError::Kind::Other;
    return seal_error(kind, fmt::format("{} {}: {}", what, path.string(), std::strerror(error_number)));
}

Status<SealError> check_size(std::string_view input) {
    // Kept from the Windows layer, whose data blobs hold a 32-bit length.
    if (input.size() >= (std::size_t{1} << 32)) {
        return fail(seal_error(SealError::Kind::Other, "data to seal or unseal is 4 GiB or larger"));
    }
    return {};
}

Result<std::string, SealError> seal_with_key(const Key& key, std::string_view plain) {
    ORVANE_TRY(check_size(plain));
    std::string blob;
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
    const auto* header = reinterpret_cast<const unsigned char*>(blob.data());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, header, static_cast<int>(kSealHeaderBytes)) != 1) {
        return fail(seal_error(SealError::Kind::Other, "sealing failed to start"));
    }
    const std::size_t body_offset = blob.size();
    blob.resize(body_offset + plain.size() + kTagBytes);
    auto* out = reinterpret_cast<unsigned char*>(blob.data()) + body_offset;
    std::size_t written = 0;
    // EVP takes int lengths: feed large inputs in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t offset = 0; offset < plain.size(); offset += kPiece) {
        const std::size_t piece = std::min(kPiece, plain.size() - offset);
        if (EVP_EncryptUpdate(ctx.get(), out + written, &length,
                              reinterpret_cast<const unsigned char*>(plain.data()) + offset,
                              static_cast<int>(piece)) != 1) {
            return fail(seal_error(SealError::Kind::Other, "sealing failed"));
        }
        written += static_cast<std::size_t>(length);
    }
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

Result<std::string, SealError> unseal_with_key(const Key& key, std::string_view blob) {
    ORVANE_TRY(check_size(blob));
    if (blob.size() < kSealHeaderBytes + kNonceBytes + kTagBytes || blob.substr(0, kMagic.size()) != kMagic ||
        static_cast<unsigned char>(blob[kMagic.size()]) != kVersion) {
        return fail(seal_error(SealError::Kind::InvalidData, "sealed data is damaged or not in the sealed format"));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = bytes + kSealHeaderBytes;
    const unsigned char* body = nonce + kNonceBytes;
    const std::size_t body_size = blob.size() - kSealHeaderBytes - kNonceBytes - kTagBytes;
    unsigned char tag[kTagBytes];
    std::memcpy(tag, body + body_size, kTagBytes);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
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
            OPENSSL_cleanse(plain.data(), plain.size());
            return fail(seal_error(SealError::Kind::Other, "unsealing failed"));
        }
        written += static_cast<std::size_t>(length);
    }
    const bool authentic =
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + written, &length) == 1;
    if (!authentic) {
        // Nothing of an unauthenticated decryption may leave this function.
        OPENSSL_cleanse(plain.data(), plain.size());
        return fail(seal_error(SealError::Kind::InvalidData, "sealed data was not sealed for this user or is damaged"));
    }
    return plain;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The key folder must be ours and not writable by others, or someone could swap the key.
Status<SealError> check_key_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(errno_error("sealing key folder", folder, errno));
    if (!S_ISDIR(info.st_mode)) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: not a folder", folder.string())));
    }
    if (info.st_uid != ::geteuid()) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: owned by another user", folder.string())));
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: writable by other users", folder.string())));
    }
    return {};
}

Result<KeyHolder, SealError> read_key(const std::filesystem::path& key_file) {
    ORVANE_TRY(check_key_folder(key_file.parent_path()));
    Fd fd(::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ELOOP) {
            return fail(seal_error(SealError::Kind::PermissionDenied,
                              fmt::format("sealing key {} refused: a symbolic link", key_file.string())));
        }
        return fail(errno_error("sealing key", key_file, errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(errno_error("sealing key", key_file, errno));
    const auto refuse = [&](std::string_view why) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key {} refused: {}", key_file.string(), why)));
    };
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    if (info.st_uid != ::geteuid()) return refuse("owned by another user");
    if ((info.st_mode & 077) != 0) return refuse("open to group or other users (mode must be 0600)");
    if (info.st_size != static_cast<off_t>(kKeyBytes)) {
        return fail(seal_error(SealError::Kind::InvalidData,
                          fmt::format("sealing key {} refused: not {} bytes long", key_file.string(), kKeyBytes)));
    }
    KeyHolder key;
    std::size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t n = ::read(fd.get(), key.bytes.data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno_error("sealing key", key_file, errno));
        if (n == 0) {
            return fail(seal_error(SealError::Kind::InvalidData, fmt::format("sealing key {} refused: shorter than {} bytes",
                                                                        key_file.string(), kKeyBytes)));
        }
        got += static_cast<std::size_t>(n);
    }
    return key;
}

// mkdir -p with mode 0700 for every folder it creates.
Status<SealError> make_private_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return {};
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        ORVANE_TRY(make_private_folders(folder.parent_path()));
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(errno_error("create sealing key folder", folder, errno));
    }
    return {};
}

Status<SealError> write_all(int fd, const unsigned char* data, std::size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(errno_error("write sealing key", path, n < 0 ? errno : EIO));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// Creates the key file unless another process got there first; either way the file that ends
// up at `key_file` is the one every later call uses.
Status<SealError> create_key(const std::filesystem::path& key_file) {
    const std::filesystem::path folder = key_file.parent_path();
    ORVANE_TRY(make_private_folders(folder));
    ORVANE_TRY(check_key_folder(folder));

    KeyHolder key;
    unsigned char suffix[8];
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1 ||
        RAND_bytes(suffix, sizeof suffix) != 1) {
        return fail(seal_error(SealError::Kind::Other, "no random bytes for the sealing key"));
    }
    std::filesystem::path temp = key_file;
    temp += fmt::format(".{}.{:02x}.tmp", ::getpid(), fmt::join(suffix, ""));

    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) return fail(errno_error("create sealing key", temp, errno));
        Status<SealError> written = write_all(fd.get(), key.bytes.data(), key.bytes.size(), temp);
        if (written && ::fsync(fd.get()) != 0) written = fail(errno_error("flush sealing key", temp, errno));
        if (!written) {
            ::unlink(temp.c_str());
            return written;
        }
    }
    // link(2) never replaces an existing name: if another process published its key first, that
    // key stays and ours is dropped.
    const int linked = ::link(temp.c_str(), key_file.c_str());
    const int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && link_errno != EEXIST) return fail(errno_error("publish sealing key", key_file, link_errno));
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

}  // namespace

Result<std::string, SealError> KeyFileSealer::seal(std::string_view plain) const {
    ORVANE_TRY(check_size(plain));
    Result<KeyHolder, SealError> key = read_key(key_file_);
    if (!key && key.error().kind == SealError::Kind::NotFound) {
        ORVANE_TRY(create_key(key_file_));
        key = read_key(key_file_);
    }
    if (!key) return fail(key.error());
    return seal_with_key(key->bytes, plain);
}

Result<std::string, SealError> KeyFileSealer::unseal(std::string_view sealed) const {
    ORVANE_TRY(check_size(sealed));
    Result<KeyHolder, SealError> key = read_key(key_file_);
    if (!key) {
        // Without a key nothing can have been sealed for this user here. Reported as damaged
        // data, never as "not found", so no caller mistakes it for a missing sealed file.
        if (key.error().kind == SealError::Kind::NotFound) {
            return fail(seal_error(SealError::Kind::InvalidData,
                              "sealed data was not sealed for this user: no sealing key " + key_file_.string()));
        }
        return fail(key.error());
    }
    return unseal_with_key(key->bytes, sealed);
}

MemorySealer::MemorySealer() {
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) panic("no random bytes for a sealing key");
}

MemorySealer::~MemorySealer() { OPENSSL_cleanse(key_.data(), key_.size()); }

Result<std::string, SealError> MemorySealer::seal(std::string_view plain) const { return seal_with_key(key_, plain); }

Result<std::string, SealError> MemorySealer::unseal(std::string_view sealed) const {
    return unseal_with_key(key_, sealed);
}

Result<std::filesystem::path, SealError> default_seal_key_file(const Environment& environment) {
    if (auto data_home = absolute_env_path(environment, "XDG_DATA_HOME")) return *data_home / "orvane-seal" / "key";
    if (auto home = home_dir(environment)) return *home / ".local" / "share" / "orvane-seal" / "key";
    return fail(seal_error(SealError::Kind::NotFound, "no home folder for the sealing key (set HOME or XDG_DATA_HOME)"));
}

Result<std::string, SealError> seal_user_data(std::string_view plain) {
    const std::filesystem::path key_file = ORVANE_TRY(default_seal_key_file(ProcessEnvironment{}));
    return KeyFileSealer(key_file).seal(plain);
}

Result<std::string, SealError> unseal_user_data(std::string_view sealed) {
    Result<std::filesystem::path, SealError> key_file = default_seal_key_file(ProcessEnvironment{});
    if (!key_file) return fail(SealError{SealError::Kind::InvalidData, key_file.error().message});
    return KeyFileSealer(*key_file).unseal(sealed);
}

}  // namespace orvane::platform
