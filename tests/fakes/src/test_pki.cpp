/*
 * Makes throwaway X.509 material for tests with OpenSSL: a self-signed P-256 CA, and server
 * certificates signed by it, written as PEM files into a folder. A CA is either created fresh or,
 * when several processes share a folder, loaded from the files that the first of them left there
 * under a file lock. Certificates are built unsigned, given issuer and extensions, and signed
 * last, because a later change would break the signature. Files reach their final names by rename.
 * Failures end in a panic, so callers get no error value to test.
 */
#include "orvane/fakes/test_pki.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

#include "orvane/core/panic.hpp"

namespace orvane::fakes {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const noexcept { X509_free(cert); }
};
// `unique_ptr` calls its deleter for non-null pointers only, so a failed `fopen` never reaches
// `fclose`. The result of `fclose` is dropped here, which is why write_pem flushes and checks
// before the file closes.
struct FileClose {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// Takes the earliest entry off OpenSSL's error queue for this thread, so it has to run before
// another OpenSSL call adds to or clears that queue.
[[noreturn]] void openssl_panic(std::string_view what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    panic(fmt::format("test PKI: {} failed: {}", what, text));
}

// For OpenSSL calls that return exactly 1 on success. Comparing with 1 also catches negative
// results, such as the -1 that `RAND_bytes` can give. X509_sign does not fit: it returns the
// signature's length.
void check(int ok, std::string_view what) {
    if (ok != 1) openssl_panic(what);
}

KeyPtr make_key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) openssl_panic("EC key generation");
    return key;
}

// `value` uses the syntax of OpenSSL's configuration files, where a leading "critical," marks the
// extension critical. `cert` must already hold its public key, since "hash" is computed from it,
// and "keyid:always" needs an issuer that already has a subject key identifier. For a self-signed
// certificate, pass the same pointer twice.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    // X509V3_set_ctx leaves the configuration database pointer alone, so it is cleared here first.
    // With no database, a value cannot refer to a configuration section and has to be complete in
    // itself.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) openssl_panic(fmt::format("extension {}={}", OBJ_nid2sn(nid), value));
    const int ok = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded, and the
    // result is checked only afterwards.
    X509_EXTENSION_free(ext);
    check(ok, "X509_add_ext");
}

// A certificate with a random serial, the given subject, validity and public key; not yet signed.
CertPtr make_cert(EVP_PKEY* key, const std::string& common_name, bool expired) {
    CertPtr cert(X509_new());
    if (!cert) openssl_panic("X509_new");
    check(X509_set_version(cert.get(), X509_VERSION_3), "X509_set_version");
    unsigned char serial_bytes[16];
    check(RAND_bytes(serial_bytes, sizeof serial_bytes), "RAND_bytes");
    // Clears the top bit, so 0xFF becomes 0x7F. The serial then needs no leading zero byte in its
    // DER form and fits in 16 bytes.
    serial_bytes[0] &= 0x7F;  // positive
    BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    // The serial is written straight into the certificate's own integer. The outcome is kept in a
    // flag so that the BIGNUM is freed before a possible panic; BN_free accepts null.
    const bool serial_ok =
        serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(serial);
    if (!serial_ok) openssl_panic("serial number");

    constexpr long day = 24 * 60 * 60;
    // Offsets in seconds from now. An expired certificate ran from 172800 to 86400 seconds ago, so
    // it is over by a full day. A valid one starts 3600 seconds back, which tolerates a client
    // clock that is a little slow, and ends in 30 days.
    const long not_before = expired ? -2 * day : -60 * 60;
    const long not_after = expired ? -day : 30 * day;
    if (X509_gmtime_adj(X509_getm_notBefore(cert.get()), not_before) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), not_after) == nullptr) {
        openssl_panic("validity");
    }
    check(X509_set_pubkey(cert.get(), key), "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Orvane Tests"),
                                     -1, -1, 0),
          "subject O");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0),
          "subject CN");
    return cert;
}

// Written aside and renamed over `path`, so that a fake sharing the folder never reads half a file.
void write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    // Process id and counter together keep the temporary names apart between processes and between
    // threads of one process. For `a.pem` in process 42 the first is `a.pem.42-0.tmp`. It lies
    // next to the target, so the rename stays within one folder.
    static std::atomic<unsigned> counter{0};
    auto aside = path;
    aside += fmt::format(".{}-{}.tmp", ::getpid(), counter++);
    {
        std::unique_ptr<FILE, FileClose> file(std::fopen(aside.c_str(), "wb"));
        if (!file) panic(fmt::format("test PKI: cannot write {}", aside.string()));
        // A non-null `cert` wins and `key` is then not looked at, so a call writes one object. The
        // key goes out unencrypted, as no cipher or passphrase is given.
        const int ok = cert != nullptr ? PEM_write_X509(file.get(), cert)
                                       : PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
        check(ok, "PEM write");
        // Buffered data may fail only when it reaches the disk, for example when that is full.
        // Flushing shows it here, before the rename can put a short file in place. The block's end
        // then closes the file.
        if (std::fflush(file.get()) != 0) panic(fmt::format("test PKI: cannot write {}", aside.string()));
    }
    std::error_code error;
    std::filesystem::rename(aside, path, error);
    if (error) panic(fmt::format("test PKI: cannot rename {} to {}: {}", aside.string(), path.string(), error.message()));
}

// An exclusive lock on a file of the folder, held while one process creates what the others read.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) panic(fmt::format("test PKI: cannot lock {}", file.string()));
    }
    // Closing the descriptor releases the lock. Copying is deleted since two objects would close
    // the same number.
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = fmt::format("{}/orvane-test-XXXXXX", (base != nullptr && *base != '\0') ? base : "/tmp");
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) panic(fmt::format("cannot create a folder like {}", pattern));
    path_ = pattern;
}

// A moved-from path has no guaranteed value. Clearing it makes the old object's destructor return
// early instead of deleting the folder that the new one owns.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir::~TempDir() {
    if (path_.empty()) return;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do. A folder that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

struct TestCa::Impl {
    KeyPtr key;
    CertPtr cert;
};

TestCa::TestCa(std::unique_ptr<Impl> impl, std::filesystem::path folder, std::filesystem::path cert_file)
    : impl_(std::move(impl)), folder_(std::move(folder)), cert_file_(std::move(cert_file)) {}
// The moves and the destructor are defaulted here, below Impl, because destroying a
// `unique_ptr<Impl>` needs the complete type.
TestCa::TestCa(TestCa&&) noexcept = default;
TestCa& TestCa::operator=(TestCa&&) noexcept = default;
TestCa::~TestCa() = default;

// Writes only the certificate, as `<stem>-ca.pem`; the private key stays in memory, and
// open_or_create stores it itself.
TestCa TestCa::create(const std::filesystem::path& folder, std::string stem, std::string common_name) {
    auto impl = std::make_unique<Impl>();
    impl->key = make_key();
    impl->cert = make_cert(impl->key.get(), common_name, false);
    X509* cert = impl->cert.get();
    check(X509_set_issuer_name(cert, X509_get_subject_name(cert)), "issuer");
    add_extension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert, cert, NID_subject_key_identifier, "hash");
    if (X509_sign(cert, impl->key.get(), EVP_sha256()) == 0) openssl_panic("CA signature");
    const auto cert_file = folder / (stem + "-ca.pem");
    write_pem(cert_file, cert, nullptr);
    return TestCa(std::move(impl), folder, cert_file);
}

TestCa TestCa::open_or_create(const std::filesystem::path& folder, const std::string& cert_name,
                             const std::string& key_name) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) panic(fmt::format("test PKI: cannot create {}: {}", folder.string(), made.message()));
    const auto cert_file = folder / cert_name;
    const auto key_file = folder / key_name;
    // Fakes started together with one folder would otherwise each create a CA and overwrite the
    // others' files: the first creates it, the rest wait and read it.
    const FolderLock lock(folder / (cert_name + ".lock"));
    // Both files must exist. A process that died after writing the key but before renaming the
    // certificate leaves only the key; the next one then creates a new CA and replaces it.
    if (std::filesystem::exists(cert_file) && std::filesystem::exists(key_file)) {
        auto impl = std::make_unique<Impl>();
        std::unique_ptr<FILE, FileClose> cert_in(std::fopen(cert_file.c_str(), "r"));
        std::unique_ptr<FILE, FileClose> key_in(std::fopen(key_file.c_str(), "r"));
        if (!cert_in || !key_in) panic(fmt::format("test PKI: cannot open the CA in {}", folder.string()));
        impl->cert.reset(PEM_read_X509(cert_in.get(), nullptr, nullptr, nullptr));
        impl->key.reset(PEM_read_PrivateKey(key_in.get(), nullptr, nullptr, nullptr));
        if (!impl->cert || !impl->key) openssl_panic("reading the CA");
        return TestCa(std::move(impl), folder, cert_file);
    }
    TestCa ca = create(folder, fmt::format("orvane-test.{}", ::getpid()));
    // The key first: the certificate's arrival is what says the CA is complete.
    write_pem(key_file, nullptr, ca.impl_->key.get());
    std::error_code renamed;
    std::filesystem::rename(ca.cert_file_, cert_file, renamed);
    if (renamed) panic(fmt::format("test PKI: cannot rename {}: {}", ca.cert_file_.string(), renamed.message()));
    // The file has moved, so the object must follow, or it would keep naming a path that no longer
    // exists.
    ca.cert_file_ = cert_file;
    return ca;
}

CertFiles TestCa::issue(const std::string& stem, const CertRequest& request) const {
    KeyPtr key = make_key();
    CertPtr cert = make_cert(key.get(), request.common_name, request.expired);
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(impl_->cert.get())), "issuer");
    add_extension(cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), impl_->cert.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), impl_->cert.get(), NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), impl_->cert.get(), NID_subject_key_identifier, "hash");
    add_extension(cert.get(), impl_->cert.get(), NID_authority_key_identifier, "keyid:always");
    std::string names;
    for (const auto& dns : request.dns_names) names += fmt::format("{}DNS:{}", names.empty() ? "" : ",", dns);
    for (const auto& ip : request.ip_addresses) names += fmt::format("{}IP:{}", names.empty() ? "" : ",", ip);
    if (!names.empty()) add_extension(cert.get(), impl_->cert.get(), NID_subject_alt_name, names);
    if (X509_sign(cert.get(), impl_->key.get(), EVP_sha256()) == 0) openssl_panic("certificate signature");

    // Named for this process too: two fakes of one kind may share the folder.
    const std::string name = fmt::format("{}.{}", stem, ::getpid());
    CertFiles files{folder_ / (name + ".pem"), folder_ / (name + "-key.pem")};
    write_pem(files.cert, cert.get(), nullptr);
    write_pem(files.key, nullptr, key.get());
    return files;
}

TestPki TestPki::make() {
    TempDir dir;
    TestCa ca = TestCa::create(dir.path());
    CertRequest request;
    request.dns_names = {"localhost", "svc.test"};
    request.ip_addresses = {"127.0.0.1"};
    CertFiles server = ca.issue("server", request);
    // Moving the TempDir hands over the folder without renaming it, so the paths held by `ca` and
    // `server` stay valid. They last as long as the TempDir in the result.
    return TestPki{std::move(dir), std::move(ca), std::move(server)};
}

}  // namespace orvane::fakes
