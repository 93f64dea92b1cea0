// The login store's file. Its sealed form is read as a blob under a fixed key (only the
// framing can be reached: the fuzzer cannot forge the authentication tag), and the input is
// also taken as the unsealed content: sealed, written, and loaded through the store, it gives
// back the same token, or the damaged-store text when it is not UTF-8.

#include <filesystem>
#include <memory>

#include "account/login_store.hpp"
#include "fuzz_support.hpp"
#include "orvane/core/atomic_file.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/this_process.hpp"
#include "orvane/platform/user_seal.hpp"

namespace {

using namespace orvane;

const std::shared_ptr<const platform::MemorySealer>& sealer() {
    static const auto instance = std::make_shared<const platform::MemorySealer>(platform::MemorySealer::Key{7});
    return instance;
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() / ("orvane-fuzz-login-" + std::to_string(platform::current_process_id()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::as_text(data, size);
    (void)sealer()->unseal(bytes);

    const LoginStoreLocation store{folder() / "auth.dpapi", sealer()};
    fuzz::check(save_login_store(store, bytes).has_value(), "any token can be stored");
    auto loaded = load_login_store(store);
    // The store reads at most 1 MiB: a larger file is not one it wrote for a real token.
    if (sealer()->seal(bytes)->size() > 1024 * 1024) {
        fuzz::check(!loaded.has_value(), "a store file over the read limit is refused");
    } else if (utf8::is_valid(bytes)) {
        fuzz::check(loaded.has_value() && loaded->has_value() && **loaded == bytes, "a stored token loads back");
    } else {
        fuzz::check(!loaded.has_value(), "a token that is not UTF-8 loads as damaged");
    }
    return 0;
}
