// Sealing byte strings for the current user: what keeps personal API keys and login tokens
// unreadable to other users and to anyone who copies the configuration folder.
//
// The Linux layer uses AES-256-GCM with a per-user key of 32 random bytes kept in a file of
// mode 0600 outside the configuration folder. No key is compiled into the program: a blob
// sealed under another key (another user, another machine, a lost key file) fails to open,
// just as another Windows user's DPAPI blob would.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"
#include "orvane/platform/environment.hpp"

namespace orvane::platform {

struct SealError {
    enum class Kind : std::uint8_t { NotFound, PermissionDenied, InvalidData, Other };

    Kind kind = Kind::Other;
    // Never holds any byte of the sealed or plain data.
    std::string message;
    // Set when the fault lies with this user's sealing key rather than with the data: the key
    // file (or its folder) exists but cannot be used (damaged, the wrong size, the wrong owner or
    // mode, not a regular file). Nothing sealed under it opens until it is mended; moved aside,
    // the next seal starts a new key, under which nothing sealed before opens. Empty otherwise,
    // also when there is no key at all.
    std::filesystem::path key_file{};
    // Set by unseal when this user has no sealing key at all (never made, or moved aside to
    // start over): nothing sealed before can open, and nothing is damaged.
    bool no_key = false;
    // Set by unseal when a blob in the sealed format does not open under the key file in use:
    // the blob is damaged, or the key is not the one it was sealed under (a key of the right
    // size that was damaged or replaced). The two look alike; this names the key. Empty
    // otherwise (also for the in-memory double, which has no file).
    std::filesystem::path key_in_doubt{};

    std::string display() const { return message; }
};

// Thread-safe: both operations may be called from any thread. Not real-time safe.
class UserDataSealer {
public:
    virtual ~UserDataSealer() = default;
    // The sealed form of `plain`. Fails with Other for inputs of 4 GiB or more.
    virtual Result<std::string, SealError> seal(std::string_view plain) const = 0;
    // The plain bytes. Fails with InvalidData when the blob is damaged or was sealed under
    // another key.
    virtual Result<std::string, SealError> unseal(std::string_view sealed) const = 0;
};

// The in-memory double: the same blob format under a key held in memory.
class MemorySealer final : public UserDataSealer {
public:
    using Key = std::array<std::uint8_t, 32>;

    // A fresh random key: blobs of two instances never open each other.
    MemorySealer();
    explicit MemorySealer(const Key& key) : key_(key) {}
    ~MemorySealer() override;

    Result<std::string, SealError> seal(std::string_view plain) const override;
    Result<std::string, SealError> unseal(std::string_view sealed) const override;

private:
    Key key_;
};

// "orvane-seal/key" under XDG_DATA_HOME, else under HOME's ".local/share" (relative or empty
// variables count as unset). Outside the configuration folder on purpose: a copy of that
// folder must not carry the key with it. Fails with NotFound when no home folder is known.
Result<std::filesystem::path, SealError> default_seal_key_file(const Environment& environment);

// Seal and unseal for the current user with the key file at default_seal_key_file of the
// process environment, resolved afresh at every call. Without a home folder unseal fails with
// InvalidData (nothing can have been sealed) and seal with NotFound.
Result<std::string, SealError> seal_user_data(std::string_view plain);
Result<std::string, SealError> unseal_user_data(std::string_view sealed);

// The two functions above as a UserDataSealer, for code that takes the interface.
class CurrentUserSealer final : public UserDataSealer {
public:
    Result<std::string, SealError> seal(std::string_view plain) const override { return seal_user_data(plain); }
    Result<std::string, SealError> unseal(std::string_view sealed) const override { return unseal_user_data(sealed); }
};

}  // namespace orvane::platform
