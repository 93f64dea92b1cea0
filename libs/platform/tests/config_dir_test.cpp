#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/panic.hpp"
#include "orvane/platform/config_dir.hpp"

namespace orvane::platform {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

TEST(AppConfigDir, TakesTheFirstUsableFolderInRuleOrder) {
    struct Case {
        const char* name;
        Vars vars;
        std::optional<std::string> database_home;
        std::string expected;
    };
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

TEST(AppConfigDir, StopsTheThreadWhenNoFolderCanBeNamed) {
    try {
        app_config_dir(MapEnvironment({{"APPDATA", ""}, {"HOME", "relative"}}, std::nullopt));
        FAIL() << "expected a panic";
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "APPDATA or USERPROFILE is required for Orvane settings");
    }
}

}  // namespace
}  // namespace orvane::platform
