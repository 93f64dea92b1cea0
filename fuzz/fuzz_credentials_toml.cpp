// The personal keys' plain text (credentials.dpapi unsealed). What reads as keys is written by
// the writer and read back the same, writing that again gives the same text, and saved through
// the store it loads back the same. A refusal names only what went wrong and where, never a
// character of the text (it holds secrets). The input, sealed under a fixed key and loaded from
// a file as the program loads it, reads as the text does, unless the sealed file passes the
// read cap: then it is refused.
#include <cctype>
#include <filesystem>
#include <memory>

#include "fuzz_support.hpp"
#include "orvane/core/atomic_file.hpp"
#include "orvane/platform/this_process.hpp"
#include "orvane/platform/user_seal.hpp"
#include "settings/credentials.hpp"

namespace {

using namespace orvane;

const platform::MemorySealer& sealer() {
    static const platform::MemorySealer instance(platform::MemorySealer::Key{9});
    return instance;
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("orvane-fuzz-credentials-" + std::to_string(platform::current_process_id()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return path;
}

// The message with every run of digits as "#".
std::string digits_masked(std::string_view message) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(message[i])) == 0) {
            out += message[i];
        } else if (out.empty() || out.back() != '#') {
            out += '#';
        }
    }
    return out;
}

bool is_fixed_refusal(const IoError& error) {
    if (error.kind != IoError::Kind::InvalidData) return false;
    const std::string masked = digits_masked(error.message);
    if (masked == "credentials are not valid UTF-# (byte offset #)") return true;
    if (masked == "credentials are not valid TOML (line #, column #)") return true;
    for (const std::string_view key : {"doubao", "gemini", "openai", "qwen"}) {
        if (masked == "credentials key " + std::string(key) + " does not hold a string (line #, column #)") return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto read = credentials_from_toml(text);
    if (!read) {
        fuzz::check(is_fixed_refusal(read.error()), "a refusal names what and where, never the text");
    } else {
        const auto written = credentials_to_toml(*read);
        fuzz::check(written.has_value(), "keys that were read can be written");
        const auto again = credentials_from_toml(*written);
        fuzz::check(again.has_value() && *again == *read, "written keys read as the same keys");
        const auto rewritten = credentials_to_toml(*again);
        fuzz::check(rewritten.has_value() && *rewritten == *written, "writing is stable");
    }

    // As the program loads the file: sealed bytes read under the cap, unsealed, read as text.
    const std::filesystem::path file = folder() / kCredentialsFileName;
    const auto sealed = sealer().seal(text);
    fuzz::check(sealed.has_value(), "any text can be sealed");
    fuzz::check(fuzz::write_scratch_file(file, *sealed), "the sealed file can be written");
    const auto loaded = load_credentials_from(file, sealer());
    if (sealed->size() > kMaxCredentialsBytes) {
        fuzz::check(!loaded.has_value(), "a credentials file over the read cap is refused");
    } else if (read) {
        fuzz::check(loaded.has_value() && *loaded == *read, "the sealed file loads as its text reads");
    } else {
        fuzz::check(!loaded.has_value() && loaded.error().message == read.error().message,
                    "the sealed file is refused as its text is");
    }

    if (read) {
        const FileReplacer scratch = [](const std::filesystem::path& path, std::string_view bytes,
                                        ReplaceOptions) -> Status<FileError> {
            if (!fuzz::write_scratch_file(path, bytes)) return fail(FileError{FileError::Stage::Write, path, 0});
            return {};
        };
        fuzz::check(save_credentials_to(file, *read, sealer(), scratch).has_value(), "keys that were read can be saved");
        const auto reloaded = load_credentials_from(file, sealer());
        // Near the cap the writer's quoting can make the saved file the larger one.
        if (sealer().seal(*credentials_to_toml(*read))->size() <= kMaxCredentialsBytes) {
            fuzz::check(reloaded.has_value() && *reloaded == *read, "saved keys load back the same");
        }
    }
    return 0;
}
