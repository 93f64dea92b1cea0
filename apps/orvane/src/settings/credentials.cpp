/*
 * Moves the service keys between memory and a sealed file. Saving turns the record into TOML,
 * seals that text and replaces the file; loading runs the same steps backwards and fails at the
 * first one that does not succeed. The store loads once when it is opened and remembers whether
 * that worked, and each later save depends on that answer. The functions that take a file and a
 * sealer do the work; the ones without them fill in the user's own.
 */
#include "settings/credentials.hpp"

#include <array>
#include <cerrno>


#include <fmt/format.h>
#include <toml++/toml.h>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"
#include "settings/toml_writer.hpp"

namespace orvane {
namespace {

// Indexed by provider_index, so the order must follow ProviderKind. A name in the wrong place
// would store one service's key under another's, and changing a name makes keys already on disk go
// unread.
constexpr std::array<std::string_view, 4> kKeyNames = {"doubao", "gemini", "openai", "qwen"};

IoError invalid_data(std::string message) { return IoError{IoError::Kind::InvalidData, std::move(message)}; }

}  // namespace

// A template so that both key() overloads share one switch: for a const record the returned
// reference is const too. A new service needs a case here, or asking for its key ends in the
// panic.
template <class Record>
auto& key_slot_of(Record& credentials, ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return credentials.doubao;
        case ProviderKind::GeminiLiveTranslate: return credentials.gemini;
        case ProviderKind::OpenAiTranslate: return credentials.openai;
        case ProviderKind::QwenLiveTranslate: return credentials.qwen;
    }
    panic("credentials key of an unknown service");
}

std::optional<std::string>& Credentials::key(ProviderKind provider) { return key_slot_of(*this, provider); }

const std::optional<std::string>& Credentials::key(ProviderKind provider) const { return key_slot_of(*this, provider); }

std::filesystem::path credentials_file_path() { return platform::app_config_dir() / kCredentialsFileName; }

Result<std::string, IoError> credentials_to_toml(const Credentials& credentials) {
    std::string text;
    for (const ProviderKind provider : kAllProviderKinds) {
        const std::optional<std::string>& value = credentials.key(provider);
        if (!value) continue;
        // Checked before quoting because a TOML document must be UTF-8, and credentials_from_toml
        // would refuse the whole text, the other keys included. The message names the service and
        // not the value.
        if (!toml_out::valid_utf8(*value)) {
            return fail(IoError{IoError::Kind::Other,
                                fmt::format("the {} key is not valid UTF-8", kKeyNames[provider_index(provider)])});
        }
        text += fmt::format("{} = {}\n", kKeyNames[provider_index(provider)], toml_out::quote_string(*value));
    }
    return text;
}

Result<Credentials, IoError> credentials_from_toml(std::string_view text) {
    // Checked ahead of the parser, so that bad bytes are reported by their offset.
    if (const std::optional<std::size_t> offset = toml_out::invalid_utf8_offset(text)) {
        return fail(invalid_data(fmt::format("credentials are not valid UTF-8 (byte offset {})", *offset)));
    }
    toml::table document;
    try {
        document = toml::parse(text);
    } catch (const toml::parse_error& error) {
        // The parser's own description may quote the text; only the position is reported.
        const toml::source_position at = error.source().begin;
        return fail(
            invalid_data(fmt::format("credentials are not valid TOML (line {}, column {})", at.line, at.column)));
    }
    Credentials credentials;
    for (const ProviderKind provider : kAllProviderKinds) {
        const std::string_view name = kKeyNames[provider_index(provider)];
        const toml::node* node = document.get(name);
        if (node == nullptr) continue;
        // A number or a table under a key's name is an error and not an absent key; otherwise the
        // next save would drop it. An empty string counts as a key that is present.
        const toml::value<std::string>* value = node->as_string();
        if (value == nullptr) {
            const toml::source_position at = node->source().begin;
            return fail(invalid_data(fmt::format("credentials key {} does not hold a string (line {}, column {})", name,
                                                 at.line, at.column)));
        }
        credentials.key(provider) = value->get();
    }
    return credentials;
}

Result<Credentials, IoError> load_credentials() {
    return load_credentials_from(credentials_file_path(), platform::CurrentUserSealer{});
}

Result<Credentials, IoError> load_credentials_from(const std::filesystem::path& file,
                                                   const platform::UserDataSealer& sealer) {
    // Only a file that does not exist means "no keys stored". Any other failure leaves keys on
    // disk that this run cannot see, and must block saving rather than lose them.
    if (const auto info = platform::path_status(file, false); !info) {
        if (info.error() == ENOENT) return Credentials{};
        return fail(IoError::from_errno(info.error(), "credentials file " + platform::path_text(file)));
    }
    // The size limit applies to the sealed bytes, before any unsealing.
    Result<std::string, FileError> sealed = read_file_capped(file, kMaxCredentialsBytes);
    if (!sealed) return fail(IoError::from_file(sealed.error()));
    Result<std::string, platform::SealError> plain = sealer.unseal(*sealed);
    if (!plain) return fail(IoError::from_seal(plain.error()));
    // The record gets its own copies of the keys, so the plain text can be overwritten right
    // after, whether the parse succeeded or not.
    Result<Credentials, IoError> credentials = credentials_from_toml(*plain);
    std::fill(plain->begin(), plain->end(), '\0');
    return credentials;
}

Status<IoError> save_credentials(const Credentials& credentials) {
    return save_credentials_to(credentials_file_path(), credentials, platform::CurrentUserSealer{});
}

Status<IoError> save_credentials_to(const std::filesystem::path& file, const Credentials& credentials,
                                    const platform::UserDataSealer& sealer, const FileReplacer& replace) {
    // A bare file name has no folder to create, and passing one is a caller's mistake, not an
    // error to report.
    if (!file.has_parent_path()) panic("credentials parent");
    ORVANE_TRY(make_folders(file.parent_path()));
    // The text is built and sealed before the file is touched, so a bad key or a failed seal
    // leaves the stored file as it was.
    std::string text = ORVANE_TRY(credentials_to_toml(credentials));
    Result<std::string, platform::SealError> sealed = sealer.seal(text);
    // Overwritten before the seal's result is looked at, so that the failing path does it too.
    std::fill(text.begin(), text.end(), '\0');
    if (!sealed) return fail(IoError::from_seal(sealed.error()));
    const Status<FileError> replaced = replace(file, *sealed, ReplaceOptions{.owner_only = true});
    if (!replaced) return fail(IoError::from_file(replaced.error()));
    return {};
}

CredentialsStore CredentialsStore::open(std::filesystem::path file,
                                        std::shared_ptr<const platform::UserDataSealer> sealer, FileReplacer replace) {
    CredentialsStore store(std::move(file), std::move(sealer), std::move(replace));
    // The arguments have been moved into the store by now, so the load has to use its members.
    Result<Credentials, IoError> loaded = load_credentials_from(store.file_, *store.sealer_);
    if (loaded) {
        store.record_ = std::move(*loaded);
    } else {
        store.file_unreadable_ = true;
        // Both paths come from the error and are kept for the run, so a caller can later tell
        // which sealing key the failure points to.
        store.unusable_seal_key_ = loaded.error().seal_key;
        store.seal_key_in_doubt_ = loaded.error().seal_key_in_doubt;
        log_line(LogStream::Err, "ORVANE_CREDENTIALS", "file unreadable: " + loaded.error().display());
    }
    return store;
}

CredentialsStore CredentialsStore::open_default() {
    return open(credentials_file_path(), std::make_shared<const platform::CurrentUserSealer>());
}

Status<IoError> CredentialsStore::save(Credentials record) {
    // The flag is set only in open and not cleared afterwards, so repairing the file during the
    // run does not allow saving again; the store has to be opened anew.
    if (file_unreadable_) {
        return fail(IoError{IoError::Kind::PermissionDenied,
                            "credentials file could not be read at start-up; not overwriting it"});
    }
    // The record replaces the old one whole, without merging, so a caller that changes one key
    // must start from a copy of record(). It is kept before the write, so after a failed write
    // memory is ahead of the file until a later save succeeds.
    record_ = std::move(record);
    return save_credentials_to(file_, record_, *sealer_, replace_);
}

}  // namespace orvane
