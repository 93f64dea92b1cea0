/*
 * Mirrors a source model into rows_ by taking a full snapshot and comparing it with the current
 * rows by position. A new source, or a signal from the present one, leads to sync, which reports
 * the differences to the views as changed, inserted or removed rows. The model itself is never
 * reset, and the views read only the copies in rows_, not the source.
 */
#include "caption_row_model.hpp"

#include <algorithm>
#include <iterator>

namespace orvane::ui {
namespace {

// Role numbers differ between models, so the source's roles are looked up by name; -1 means it has
// no such role.
int role_named(const QAbstractItemModel& model, const char* name) {
    const auto names = model.roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name) return it.key();
    }
    return -1;
}

std::vector<CaptionRowModel::Row> rows_of(const QAbstractItemModel* model) {
    std::vector<CaptionRowModel::Row> rows;
    if (model == nullptr) return rows;
    const int mine = role_named(*model, "mine");
    const int original = role_named(*model, "original");
    const int translation = role_named(*model, "translation");
    const int count = model->rowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QModelIndex index = model->index(i, 0);
        rows.push_back({mine >= 0 && model->data(index, mine).toBool(),
                        original >= 0 ? model->data(index, original).toString() : QString(),
                        translation >= 0 ? model->data(index, translation).toString() : QString()});
    }
    return rows;
}

}  // namespace

CaptionRowModel::CaptionRowModel(QObject* parent) : QAbstractListModel(parent) {}

CaptionRowModel::~CaptionRowModel() {
    // The QObject base would drop these connections only after rows_ is destroyed; dropping them
    // first keeps sync from running on dead members.
    for (const auto& connection : watched_) disconnect(connection);
}

void CaptionRowModel::set_source(QObject* source) {
    // An object that is not an item model casts to null and so empties the list.
    auto* model = qobject_cast<QAbstractItemModel*>(source);
    if (model == source_.data()) return;
    watch(model);
    // sync reads through source_, so the pointer must be set before the call.
    source_ = model;
    sync();
    Q_EMIT source_changed();
}

void CaptionRowModel::watch(QAbstractItemModel* model) {
    for (const auto& connection : watched_) disconnect(connection);
    watched_.clear();
    if (model == nullptr) return;
    // The same model may also change in place; every kind of change re-reads it.
    const auto resync = [this] { sync(); };
    watched_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, resync));
    watched_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, resync));
    watched_.push_back(connect(model, &QAbstractItemModel::rowsMoved, this, resync));
    watched_.push_back(connect(model, &QAbstractItemModel::dataChanged, this, resync));
    watched_.push_back(connect(model, &QAbstractItemModel::modelReset, this, resync));
    watched_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, resync));
    // Qt clears a QPointer before it emits destroyed, so sync finds a null source here and removes
    // the rows instead of reading a dying model.
    watched_.push_back(connect(model, &QObject::destroyed, this, [this] {
        watched_.clear();
        sync();
    }));
}

void CaptionRowModel::sync() {
    std::vector<Row> fresh = rows_of(source_.data());
    const int before = count();
    const int after = static_cast<int>(fresh.size());
    const int common = std::min(before, after);

    // Changed rows, reported as runs of neighbours.
    int run_start = -1;
    // The loop goes one step past the last shared row to close a run that reaches the end; there i
    // < common is false, so neither vector is read out of range. Going from A B C D to A X Y D E
    // reports rows 1 to 2 as changed, then inserts row 4. Since rows are matched by position,
    // dropping A from A B C changes rows 0 and 1 and removes row 2.
    for (int i = 0; i <= common; ++i) {
        const bool changed = i < common && !(rows_[static_cast<size_t>(i)] == fresh[static_cast<size_t>(i)]);
        if (changed) {
            rows_[static_cast<size_t>(i)] = fresh[static_cast<size_t>(i)];
            if (run_start < 0) run_start = i;
        } else if (run_start >= 0) {
            Q_EMIT dataChanged(index(run_start), index(i - 1), {mine_role, original_role, translation_role});
            run_start = -1;
        }
    }
    if (after > before) {
        // Both bounds are inclusive, and rows_ may change size only between the begin and end
        // calls, or attached views lose track of the rows.
        beginInsertRows({}, before, after - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(fresh.begin() + before),
                     std::make_move_iterator(fresh.end()));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        rows_.resize(static_cast<size_t>(after));
        endRemoveRows();
    }
    if (after != before) Q_EMIT count_changed();
}

// A flat list has no rows below a row, so a valid parent gives 0.
int CaptionRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant CaptionRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case mine_role:
            return row.mine;
        case original_role:
            return row.original;
        case translation_role:
            return row.translation;
        default:
            return {};
    }
}

QHash<int, QByteArray> CaptionRowModel::roleNames() const {
    // These are the names rows_of looks up, so one CaptionRowModel can also serve as the source of
    // another.
    return {{mine_role, QByteArrayLiteral("mine")},
            {original_role, QByteArrayLiteral("original")},
            {translation_role, QByteArrayLiteral("translation")}};
}

}  // namespace orvane::ui
