// Fixtures shared by the start-up tests: accounts with prices, and a headless window whose
// property writes are recorded in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvane/api/account_records.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "window_access.hpp"

namespace orvane::test {

// Signed in with one Doubao and one Qwen price (CNY); wallet as given.
inline Profile account_with(std::int64_t balance, std::int64_t available, std::int64_t reserved = 0,
                            std::int64_t session_reserved = 0, std::int64_t price = 1'000'000,
                            std::int64_t reserve_window_ms = 60'000) {
    Profile account;
    account.billing_unit = "per_minute";
    account.user = User{"u-1", "Lin", std::string("lin@example.com"), std::nullopt, {"google"}};
    account.wallet = Wallet{"CNY", balance, reserved, 0, available};
    account.session_reserved_micro = session_reserved;
    account.reserve_window_ms = reserve_window_ms;
    account.model_prices.emplace("doubao", Price{"v3", "CNY", price, std::nullopt, std::nullopt, std::nullopt});
    account.model_prices.emplace("qwen", Price{"v3", "CNY", price, std::string("fx-7"), std::nullopt, std::nullopt});
    return account;
}

// Any property by name, also those the facade only writes.
inline std::string text_of(const ui::MainWindow& window, std::string_view name) {
    return ui::WindowAccess::text(window, *ui::find_property(name));
}
inline bool flag_of(const ui::MainWindow& window, std::string_view name) {
    return ui::WindowAccess::flag(window, *ui::find_property(name));
}
inline int number_of(const ui::MainWindow& window, std::string_view name) {
    return ui::WindowAccess::number(window, *ui::find_property(name));
}
// A list property's first-role cells as texts.
inline std::vector<std::string> texts_of(const ui::MainWindow& window, std::string_view name) {
    std::vector<std::string> cells;
    const auto model = ui::WindowAccess::model(window, *ui::find_property(name));
    if (!model) return cells;
    for (int row = 0; row < model->count(); ++row) cells.push_back(model->cell(row).toString().toStdString());
    return cells;
}

// Every property write of the window, by name, in order.
class WriteLog {
public:
    explicit WriteLog(ui::MainWindow& window) {
        ui::WindowAccess::set_change_observer(window, [this, &window](ui::Prop prop) {
            names.emplace_back(ui::property_info(prop).name);
            values.push_back(ui::property_info(prop).type == ui::PropType::String ? ui::WindowAccess::text(window, prop)
                                                                                   : std::string());
        });
    }
    // The texts written to `name`, in order.
    std::vector<std::string> texts_written(std::string_view name) const {
        std::vector<std::string> found;
        for (const std::size_t i : positions(name)) found.push_back(values[i]);
        return found;
    }
    // Positions of `name` among the writes.
    std::vector<std::size_t> positions(std::string_view name) const {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) found.push_back(i);
        }
        return found;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
};

}  // namespace orvane::test
