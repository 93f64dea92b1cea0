// Read access to the process environment, behind an interface so that the folder rules can be
// tested with an in-memory double instead of the real environment.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; none when it is not set (an empty value is returned as set).
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    // The current user's home folder from the user database, for when HOME is unusable.
    virtual std::optional<std::string> home_from_user_database() const = 0;
};

// The real process environment. Reads afresh on every call; nothing is cached.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
    std::optional<std::string> home_from_user_database() const override;
};

// The in-memory double.
class MapEnvironment final : public Environment {
public:
    MapEnvironment() = default;
    explicit MapEnvironment(std::map<std::string, std::string, std::less<>> variables,
                            std::optional<std::string> database_home = std::nullopt)
        : variables_(std::move(variables)), database_home_(std::move(database_home)) {}

    std::optional<std::string> get(std::string_view name) const override {
        const auto it = variables_.find(name);
        if (it == variables_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> home_from_user_database() const override { return database_home_; }

private:
    std::map<std::string, std::string, std::less<>> variables_;
    std::optional<std::string> database_home_;
};

// The languages the desktop's libraries loaded into this process translate their texts into
// (gettext's LANGUAGE list, such as "zh_CN" or "en": GTK's file chooser among them); the empty
// text leaves them to the locale. Answers the list in force before. Needs a locale other than
// "C" (C.UTF-8 serves), under which gettext takes no list. UI thread.
std::string set_message_languages(const std::string& languages);

// Makes LANGUAGE a variable of this process's environment (empty, which gettext takes as
// unset, when it was not one), so that set_message_languages only ever replaces a value in
// place: a reader of the environment on another thread then sees the old value or the new one,
// whole. Once, at start-up, before any other thread runs.
void keep_message_languages_in_place();

}  // namespace orvane::platform
