// Test certificates made at test time: a throw-away CA and server certificates it signs.
// Nothing here is committed; every run makes fresh keys in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::fakes {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&&) = delete;
    TempDir(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// PEM files of a certificate and its private key.
struct CertFiles {
    std::filesystem::path cert;
    std::filesystem::path key;
};

struct CertRequest {
    std::string common_name = "Orvane Test Server";
    std::vector<std::string> dns_names;
    std::vector<std::string> ip_addresses;
    // Valid from two days ago until yesterday.
    bool expired = false;
};

// A self-signed CA with an EC P-256 key. Failures panic (these are test helpers).
class TestCa {
public:
    // Writes "<stem>-ca.pem" (certificate) into `folder`.
    static TestCa create(const std::filesystem::path& folder, std::string stem = "test",
                         std::string common_name = "Orvane Test CA");

    // The CA kept in `folder` as `cert_name` and `key_name` (PEM), or a new one written there, so
    // that runs of a fake program share one CA that clients can keep trusting. Creates the folder
    // when missing; any number of processes may call this on one folder at once.
    static TestCa open_or_create(const std::filesystem::path& folder, const std::string& cert_name = "ca.pem",
                                 const std::string& key_name = "ca-key.pem");

    TestCa(TestCa&&) noexcept;
    TestCa& operator=(TestCa&&) noexcept;
    ~TestCa();

    // The CA certificate, the file a client trusts.
    const std::filesystem::path& cert_file() const noexcept { return cert_file_; }

    // Issues a server certificate (serverAuth) for the names and addresses in `request`, signed by
    // this CA, written as "<stem>.<pid>.pem" and "<stem>.<pid>-key.pem" into the CA's folder.
    CertFiles issue(const std::string& stem, const CertRequest& request) const;

    struct Impl;

private:
    TestCa(std::unique_ptr<Impl> impl, std::filesystem::path folder, std::filesystem::path cert_file);
    std::unique_ptr<Impl> impl_;
    std::filesystem::path folder_;
    std::filesystem::path cert_file_;
};

// The usual set-up: a folder, a CA, and a server certificate for localhost, svc.test and 127.0.0.1.
struct TestPki {
    TempDir dir;
    TestCa ca;
    CertFiles server;

    static TestPki make();
};

}  // namespace orvane::fakes
