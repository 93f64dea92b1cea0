// The Linux sealer: the key is 32 random bytes in a per-user 0600 file outside the configuration
// folder, refused when its owner or mode is wrong.
#include "orvane/platform/user_seal.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/rand.h>

#include "key_file_sealer.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/path_text.hpp"
#include "seal_cipher.hpp"

namespace orvane::platform {
namespace {

using seal_detail::KeyHolder;
using seal_detail::kKeyBytes;
using seal_detail::seal_error;

// Turns an errno value into a SealError. The ENOENT mapping carries weight: seal() creates a key
// only on NotFound, so other failures must not be reported under that kind. Callers pass errno as
// an argument, so it is read before the formatting here can change it.
SealError errno_error(std::string_view what, const std::filesystem::path& path, int error_number) {
    const SealError::Kind kind = error_number == ENOENT                              ? SealError::Kind::NotFound
                                 : (error_number == EACCES || error_number == EPERM) ? SealError::Kind::PermissionDenied
                                                                                     : SealError::Kind::Other;
    return seal_error(kind, fmt::format("{} {}: {}", what, platform::path_text(path), std::strerror(error_number)));
}

// Owns one descriptor and closes it on scope exit. Copying is deleted because two owners would
// close the same number twice, possibly hitting a file opened in between. A negative value from a
// failed open is held but not closed.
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

// `error` as a fault of the key itself (see SealError::key_file), naming `path`; a key that is
// not there at all stays a plain NotFound.
SealError key_fault(SealError error, const std::filesystem::path& path) {
    if (error.kind != SealError::Kind::NotFound) error.key_file = path;
    return error;
}

// Uses lstat, so a symbolic link in the folder's place is seen as a link and refused as "not a
// folder" instead of being followed.
Status<SealError> check_key_folder_at(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(errno_error("sealing key folder", folder, errno));
    if (!S_ISDIR(info.st_mode)) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: not a folder", platform::path_text(folder))));
    }
    if (info.st_uid != ::geteuid()) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: owned by another user", platform::path_text(folder))));
    }
    // Only write bits matter here: 0755 passes, while 0775 is refused because 0775 & 0022 leaves
    // 0020. Others may list the folder, since the key file's own mode guards its content.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key folder {} refused: writable by other users", platform::path_text(folder))));
    }
    return {};
}

// The key folder must be ours and not writable by others, or someone could swap the key.
Status<SealError> check_key_folder(const std::filesystem::path& folder) {
    Status<SealError> checked = check_key_folder_at(folder);
    if (!checked) return fail(key_fault(std::move(checked).error(), folder));
    return {};
}

// Opens first and then checks the open descriptor with fstat, so the checks and the read concern
// the same file even if the name is replaced meanwhile. A missing folder and a missing key both
// come back as NotFound.
Result<KeyHolder, SealError> read_key_at(const std::filesystem::path& key_file) {
    ORVANE_TRY(check_key_folder(key_file.parent_path()));
    // O_NOFOLLOW makes a link at the last path component fail with ELOOP, reported below in its
    // own words. O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the
    // regular-file check then refuses it.
    Fd fd(::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ELOOP) {
            return fail(seal_error(SealError::Kind::PermissionDenied,
                              fmt::format("sealing key {} refused: a symbolic link", platform::path_text(key_file))));
        }
        return fail(errno_error("sealing key", key_file, errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(errno_error("sealing key", key_file, errno));
    const auto refuse = [&](std::string_view why) {
        return fail(seal_error(SealError::Kind::PermissionDenied,
                          fmt::format("sealing key {} refused: {}", platform::path_text(key_file), why)));
    };
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    if (info.st_uid != ::geteuid()) return refuse("owned by another user");
    // A bit for group or others is enough to refuse: 0640 & 0077 leaves 0040.
    if ((info.st_mode & 077) != 0) return refuse("open to group or other users (mode must be 0600)");
    if (info.st_size != static_cast<off_t>(kKeyBytes)) {
        return fail(seal_error(SealError::Kind::InvalidData,
                          fmt::format("sealing key {} refused: not {} bytes long", platform::path_text(key_file), kKeyBytes)));
    }
    KeyHolder key;
    std::size_t got = 0;
    // read may deliver fewer bytes than asked, so the loop continues at offset `got` until the key
    // is full. A signal's EINTR just retries, and end of file here means the file shrank after the
    // size check.
    while (got < kKeyBytes) {
        const ssize_t n = ::read(fd.get(), key.bytes.data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno_error("sealing key", key_file, errno));
        if (n == 0) {
            return fail(seal_error(SealError::Kind::InvalidData, fmt::format("sealing key {} refused: shorter than {} bytes",
                                                                        platform::path_text(key_file), kKeyBytes)));
        }
        got += static_cast<std::size_t>(n);
    }
    return key;
}

Result<KeyHolder, SealError> read_key(const std::filesystem::path& key_file) {
    Result<KeyHolder, SealError> key = read_key_at(key_file);
    // A folder fault already carries the folder's path from check_key_folder; only errors without
    // a path get the key file's, so the more precise one is not overwritten.
    if (!key && key.error().key_file.empty()) return fail(key_fault(std::move(key).error(), key_file));
    return key;
}

// mkdir -p with mode 0700 for every folder it creates.
Status<SealError> make_private_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat info {};
    // An existing path ends the recursion, whatever it is; create_key judges the last folder
    // separately afterwards.
    if (::stat(folder.c_str(), &info) == 0) return {};
    // The second condition stops at the root, whose parent path is itself. Parents are made first:
    // for ~/.local/share/orvane-seal with only ~ present, the order is .local, share, orvane-seal.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        ORVANE_TRY(make_private_folders(folder.parent_path()));
    }
    // EEXIST is success, because another process may have created the folder since the stat above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(errno_error("create sealing key folder", folder, errno));
    }
    return {};
}

// Repeats write until every byte is taken, since one call may accept only part. A return of 0 sets
// no errno, so it is reported as EIO instead of looping forever.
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
    // Runs even after the folders were just made, because the folder may have existed already or
    // been created by someone else with a different owner or mode.
    ORVANE_TRY(check_key_folder(folder));

    KeyHolder key;
    unsigned char suffix[8];
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1 ||
        RAND_bytes(suffix, sizeof suffix) != 1) {
        return fail(seal_error(SealError::Kind::Other, "no random bytes for the sealing key"));
    }
    std::filesystem::path temp = key_file;
    // The temporary file sits beside the key because link cannot cross file systems. Process id
    // and 16 random hex digits keep concurrent creators apart, as in "key.4711.<16 digits>.tmp",
    // and O_EXCL refuses a name that is taken after all.
    temp += fmt::format(".{}.{:02x}.tmp", ::getpid(), fmt::join(suffix, ""));

    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) return fail(errno_error("create sealing key", temp, errno));
        Status<SealError> written = write_all(fd.get(), key.bytes.data(), key.bytes.size(), temp);
        // The content is flushed before the file gets its final name, so a crash cannot leave a
        // published key that is empty or short, which read_key_at would refuse from then on.
        if (written && ::fsync(fd.get()) != 0) written = fail(errno_error("flush sealing key", temp, errno));
        if (!written) {
            ::unlink(temp.c_str());
            return written;
        }
    }
    // link(2) never replaces an existing name: if another process published its key first, that
    // key stays and ours is dropped.
    const int linked = ::link(temp.c_str(), key_file.c_str());
    // Saved at once, because the unlink that follows may overwrite errno.
    const int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && link_errno != EEXIST) return fail(errno_error("publish sealing key", key_file, link_errno));
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Flushes the folder so that the new name itself survives a crash. A failure here does not
    // fail the call, as the key is already in place.
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

}  // namespace

Result<std::string, SealError> KeyFileSealer::seal(std::string_view plain) const {
    ORVANE_TRY(seal_detail::check_size(plain));
    Result<KeyHolder, SealError> key = read_key(key_file_);
    // Only a key that is absent is created. One that is refused for its owner, mode or size is
    // reported and left alone, since replacing it would make everything sealed under it impossible
    // to open.
    if (!key && key.error().kind == SealError::Kind::NotFound) {
        ORVANE_TRY(create_key(key_file_));
        // Read back from disk instead of using the bytes just generated: if another process
        // published first, its key is the one in the file, and data sealed with ours could not be
        // opened later.
        key = read_key(key_file_);
    }
    if (!key) return fail(key.error());
    return seal_detail::seal_with_key(key->bytes, plain);
}

// Never creates a key, as a fresh one could not open data sealed earlier.
Result<std::string, SealError> KeyFileSealer::unseal(std::string_view sealed) const {
    ORVANE_TRY(seal_detail::check_size(sealed));
    Result<KeyHolder, SealError> key = read_key(key_file_);
    if (!key) {
        // Without a key nothing can have been sealed for this user here. Reported as damaged
        // data, never as "not found", so no caller mistakes it for a missing sealed file.
        if (key.error().kind == SealError::Kind::NotFound) {
            SealError error = seal_error(SealError::Kind::InvalidData,
                                         "sealed data was not sealed for this user: no sealing key " +
                                             platform::path_text(key_file_));
            error.no_key = true;
            return fail(std::move(error));
        }
        return fail(key.error());
    }
    Result<std::string, SealError> plain = seal_detail::unseal_with_key(key->bytes, sealed);
    // This one failure is recognised by its message text, so the cipher code has to go on using
    // the shared constant for it. The key file is then named as a possible cause, because a
    // replaced key and damaged data look alike here.
    if (!plain && plain.error().message == seal_detail::kUnopenedUnderKeyText) plain.error().key_in_doubt = key_file_;
    return plain;
}

// XDG_DATA_HOME counts only when absolute; otherwise the home folder is used, giving for example
// /home/me/.local/share/orvane-seal/key. Changing this path would cut users off from the key that
// sealed their existing data.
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
    // Recast from NotFound to InvalidData for the reason unseal() gives: a caller must not take a
    // missing home folder for a missing sealed file.
    if (!key_file) return fail(SealError{SealError::Kind::InvalidData, key_file.error().message});
    return KeyFileSealer(*key_file).unseal(sealed);
}

}  // namespace orvane::platform
