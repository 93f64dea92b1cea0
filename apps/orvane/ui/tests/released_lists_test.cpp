// A list let go of once the application's event loop has ended is still deleted before the
// application object ends, as the program's window and start-up let go of theirs.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "orvane/ui/list_model.hpp"

namespace orvane::ui {
namespace {

// The program's lists held by its window were lost at its end (a LeakSanitizer report at exit):
// their deferred deletion waited for an event loop that had ended.
TEST(ReleasedListsAtExit, ListsLetGoOfAfterTheEventLoopEndedAreDeleted) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::shared_ptr<ListModel> held = ListModel::of_texts({"a", "b"});
    QPointer<ListModel> watched(held.get());
    {
        std::optional<ReleasedListsAtExit> at_exit;
        at_exit.emplace();
        // The loop runs and ends, as the program's does before its window goes.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        ASSERT_EQ(QCoreApplication::exec(), 0);
        held.reset();
        EXPECT_FALSE(watched.isNull()) << "its deletion waits for an event loop";
        at_exit.reset();
    }
    EXPECT_TRUE(watched.isNull()) << "the list was never deleted";
}

}  // namespace
}  // namespace orvane::ui
