// The list type behind every `model` property of the main window: rows of named cells that
// the UI repeats over. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractListModel>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvane::ui {

class ListModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(RowList)
    Q_PROPERTY(int count READ count NOTIFY count_changed)
    // The cells of the first role, one per row; lets the UI definition declare small text lists.
    Q_PROPERTY(QVariantList values READ values WRITE set_values NOTIFY values_changed)

public:
    using Row = std::vector<QVariant>;

    // A one-role list ("value"); for QML declarations. C++ code uses the factories below.
    explicit ListModel(QObject* parent = nullptr);
    ListModel(QStringList roles, QObject* parent = nullptr);
    ~ListModel() override;

    // Shared lists for the application. The last owner's release defers the deletion to the
    // event loop when there is one, so a view that is switching away can still read it.
    static std::shared_ptr<ListModel> make(QStringList roles = {QStringLiteral("value")});
    static std::shared_ptr<ListModel> of_texts(const std::vector<std::string>& texts);
    static std::shared_ptr<ListModel> of_bools(const std::vector<bool>& flags);
    static std::shared_ptr<ListModel> of_ints(const std::vector<int>& numbers);
    static std::shared_ptr<ListModel> of_reals(const std::vector<double>& numbers);

    const QStringList& roles() const { return roles_; }
    int role_index(QStringView role) const;  // -1 when absent
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }

    // Cell of `row` in role `role` (position in roles()); invalid when out of range.
    QVariant cell(int row, int role = 0) const;
    // For the UI: cell by role name, the first role when `role` is empty.
    Q_INVOKABLE QVariant get(int row, const QString& role = {}) const;
    // For the UI: the first row whose cell in `role` equals `value`; -1 when none does.
    Q_INVOKABLE int index_of(const QString& role, const QVariant& value) const;

    void set_rows(std::vector<Row> rows);
    void append(Row row);
    void set_cell(int row, int role, QVariant value);
    void remove(int row);

    QVariantList values() const;
    void set_values(const QVariantList& values);

    // Same roles and equal cells.
    bool same_rows(const ListModel& other) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void count_changed();
    void values_changed();

private:
    Row normalised(Row row) const;

    QStringList roles_;
    std::vector<Row> rows_;
};

// The end of a program's lists: a list whose last owner lets go of it once the application's
// event loop has ended (as the window and the program are destroyed after it) has its deletion
// deferred to a loop that never runs again, and the application object drops such deletions
// unrun, so the list would be lost. Declared right after the application object, this object's
// end runs the deletions deferred so far, once everything declared after it is gone and before
// the application object ends. UI thread.
class ReleasedListsAtExit {
public:
    ReleasedListsAtExit() = default;
    ~ReleasedListsAtExit();
    ReleasedListsAtExit(const ReleasedListsAtExit&) = delete;
    ReleasedListsAtExit& operator=(const ReleasedListsAtExit&) = delete;
};

}  // namespace orvane::ui
