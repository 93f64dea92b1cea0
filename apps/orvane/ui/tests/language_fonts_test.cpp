// Every language the services' lists offer is named in its own script (the venue's target list,
// the Qwen language menus): each such name must be drawable by one installed font, or the lists
// show empty boxes where a script has no font on this machine. Qt's font database reads
// fontconfig here, so this is the coverage the window draws with.
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "orvane/api/languages.hpp"

namespace orvane::ui {
namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The code points of `text` that `font` has no glyph for.
std::vector<char32_t> missing_in(const QRawFont& font, const QString& text) {
    std::vector<char32_t> missing;
    for (const char32_t point : text.toUcs4()) {
        if (!font.supportsCharacter(point)) missing.push_back(point);
    }
    return missing;
}

std::string hex_list(const std::vector<char32_t>& points) {
    std::string out;
    for (const char32_t point : points) out += fmt::format("{}U+{:04X}", out.empty() ? "" : " ", static_cast<unsigned>(point));
    return out;
}

TEST(LanguageFonts, EveryNativeLanguageNameHasAFontThatCoversIt) {
    std::map<QString, QRawFont> fonts;
    for (const QString& family : QFontDatabase::families()) {
        QRawFont font = QRawFont::fromFont(QFont(family));
        if (font.isValid()) fonts.emplace(family, std::move(font));
    }
    ASSERT_FALSE(fonts.empty()) << "no font is installed";

    for (const Language& language : language_table()) {
        SCOPED_TRACE(std::string(language.code));
        for (const std::string_view name : {language.native_name, language.chinese_name, language.english_name}) {
            const QString text = qt(name);
            bool covered = false;
            // The characters the best font still lacks, for the failure's message.
            std::vector<char32_t> fewest;
            QString nearest;
            for (const auto& [family, font] : fonts) {
                auto missing = missing_in(font, text);
                if (missing.empty()) {
                    covered = true;
                    break;
                }
                if (nearest.isEmpty() || missing.size() < fewest.size()) {
                    fewest = std::move(missing);
                    nearest = family;
                }
            }
            EXPECT_TRUE(covered) << "no installed font draws \"" << name << "\"; nearest: " << nearest.toStdString()
                                 << ", which lacks " << hex_list(fewest);
        }
    }
}

}  // namespace
}  // namespace orvane::ui
