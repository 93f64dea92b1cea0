/*
 * Checks which folder is chosen for the settings and how a path is written for display, using
 * made-up variables in place of the real environment. Each table row builds a MapEnvironment from
 * a map of variables and an optional home folder from the user database, hands it to
 * app_config_dir or shown_path and compares the result. The folders named are invented, so the
 * answers rest on the text of the values alone. The last test covers an environment where every
 * source fails, which ends in a Panic.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/panic.hpp"
#include "orvane/platform/config_dir.hpp"

namespace orvane::platform {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The order is APPDATA, USERPROFILE, XDG_CONFIG_HOME, HOME, then the user database. A value that
// cannot be used passes the choice on to the next source instead of ending the search.
TEST(AppConfigDir, TakesTheFirstUsableFolderInRuleOrder) {
    struct Case {
        const char* name;
        Vars vars;
        std::optional<std::string> database_home;
        std::string expected;
    };
    // What is appended depends on the source: APPDATA and XDG_CONFIG_HOME get only Orvane,
    // USERPROFILE gets AppData/Roaming/Orvane, and a home folder from HOME or the database gets
    // .config/Orvane.
    const Case cases[] = {
        {"APPDATA wins over everything",
         {{"APPDATA", "/win/appdata"}, {"USERPROFILE", "/win/ann"}, {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/ann"}},
         std::nullopt,
         "/win/appdata/Orvane"},
        {"USERPROFILE when APPDATA is unset",
         {{"USERPROFILE", "/win/ann"}, {"XDG_CONFIG_HOME", "/xdg"}},
         std::nullopt,
         "/win/ann/AppData/Roaming/Orvane"},
        {"empty APPDATA counts as unset",
         {{"APPDATA", ""}, {"USERPROFILE", "/win/ann"}},
         std::nullopt,
         "/win/ann/AppData/Roaming/Orvane"},
        {"relative APPDATA counts as unset",
         {{"APPDATA", "appdata"}, {"XDG_CONFIG_HOME", "/xdg"}},
         std::nullopt,
         "/xdg/Orvane"},
        {"empty USERPROFILE counts as unset",
         {{"USERPROFILE", ""}, {"XDG_CONFIG_HOME", "/xdg"}},
         std::nullopt,
         "/xdg/Orvane"},
        {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/ann"}}, std::nullopt, "/xdg/Orvane"},
        {"relative XDG_CONFIG_HOME is ignored",
         {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "/home/ann"}},
         std::nullopt,
         "/home/ann/.config/Orvane"},
        {"HOME", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann/.config/Orvane"},
        {"user database when HOME is empty", {{"HOME", ""}}, "/home/db", "/home/db/.config/Orvane"},
        {"user database when HOME is relative", {{"HOME", "ann"}}, "/home/db", "/home/db/.config/Orvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app_config_dir(MapEnvironment(c.vars, c.database_home)), std::filesystem::path(c.expected));
    }
}

// A path is shortened only if, with its dots resolved, it lies strictly below the home folder. The
// match is by whole path components, so /home/anne is not below /home/ann, and the home folder
// itself is not written as a bare tilde.
TEST(ShownPath, WritesAPathBelowTheHomeFolderFromItAndAnyOtherWhole) {
    struct Case {
        const char* name;
        Vars vars;
        std::optional<std::string> database_home;
        std::string path;
        std::string expected;
    };
    // The climbing row resolves to /home/bob/a.toml, which is outside, and then comes back exactly
    // as given, dots included. With HOME unset the database decides what the tilde stands for;
    // with a relative HOME and no database entry nothing is shortened.
    const Case cases[] = {
        {"below HOME", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann/.config/Orvane/settings.toml",
         "~/.config/Orvane/settings.toml"},
        {"HOME with a trailing slash", {{"HOME", "/home/ann/"}}, std::nullopt, "/home/ann/.config/Orvane/credentials.dpapi",
         "~/.config/Orvane/credentials.dpapi"},
        {"dots resolved lexically", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann/x/../.config/a.toml", "~/.config/a.toml"},
        {"the home folder itself", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann", "/home/ann"},
        {"a sibling that shares the prefix", {{"HOME", "/home/ann"}}, std::nullopt, "/home/anne/a.toml", "/home/anne/a.toml"},
        {"climbing out of the home folder", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann/../bob/a.toml",
         "/home/ann/../bob/a.toml"},
        {"elsewhere", {{"HOME", "/home/ann"}}, std::nullopt, "/tmp/orvane/settings.toml", "/tmp/orvane/settings.toml"},
        {"a relative path", {{"HOME", "/home/ann"}}, std::nullopt, "Orvane/settings.toml", "Orvane/settings.toml"},
        {"the user database when HOME is unset", {}, "/home/db", "/home/db/Orvane/x.toml", "~/Orvane/x.toml"},
        {"no home folder", {{"HOME", "relative"}}, std::nullopt, "/home/ann/a.toml", "/home/ann/a.toml"},
        {"a name outside ASCII", {{"HOME", "/home/安"}}, std::nullopt, "/home/安/会议/a.toml", "~/会议/a.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_path(std::filesystem::path(c.path), MapEnvironment(c.vars, c.database_home)), c.expected);
    }
}

TEST(AppConfigDir, StopsTheThreadWhenNoFolderCanBeNamed) {
    try {
        // Every source is closed off: APPDATA is empty, HOME is relative, the other variables are
        // missing and the database gives no folder.
        app_config_dir(MapEnvironment({{"APPDATA", ""}, {"HOME", "relative"}}, std::nullopt));
        FAIL() << "expected a panic";
    } catch (const Panic& panic) {
        // The whole message is compared, so a change of its wording has to be made here too.
        EXPECT_EQ(panic.message(), "APPDATA or USERPROFILE is required for Orvane settings");
    }
}

}  // namespace
}  // namespace orvane::platform
