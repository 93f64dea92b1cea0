// The window's list type: the UI looks a row up by one of its cells.
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "orvane/ui/list_model.hpp"

namespace {

using orvane::ui::ListModel;

TEST(ListModel, IndexOfAnswersTheFirstRowHoldingTheCellInThatRole) {
    auto model = ListModel::make({QStringLiteral("id"), QStringLiteral("title")});
    model->set_rows({{QStringLiteral("s3"), QStringLiteral("Three")},
                     {QStringLiteral("s2"), QStringLiteral("Two")},
                     {QStringLiteral("s1"), QStringLiteral("Two")}});
    EXPECT_EQ(model->index_of(QStringLiteral("id"), QStringLiteral("s2")), 1);
    EXPECT_EQ(model->index_of(QStringLiteral("title"), QStringLiteral("Two")), 1);
    EXPECT_EQ(model->index_of(QStringLiteral("id"), QStringLiteral("s9")), -1);
    EXPECT_EQ(model->index_of(QStringLiteral("date"), QStringLiteral("s2")), -1);
}

}  // namespace
