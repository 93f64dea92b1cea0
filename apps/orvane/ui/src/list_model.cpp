#include "orvane/ui/list_model.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

namespace orvane::ui {
namespace {

constexpr int kFirstRole = Qt::UserRole + 1;

void release(ListModel* model) {
    // A view bound to the list may still hold it while it switches to a new list.
    if (QCoreApplication::instance() != nullptr) {
        model->deleteLater();
    } else {
        delete model;
    }
}

}  // namespace

ListModel::ListModel(QObject* parent) : ListModel(QStringList{QStringLiteral("value")}, parent) {}

ListModel::ListModel(QStringList roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {
    if (roles_.isEmpty()) roles_.append(QStringLiteral("value"));
}

ListModel::~ListModel() = default;

ReleasedListsAtExit::~ReleasedListsAtExit() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<ListModel> ListModel::make(QStringList roles) {
    return std::shared_ptr<ListModel>(new ListModel(std::move(roles)), &release);
}

std::shared_ptr<ListModel> ListModel::of_texts(const std::vector<std::string>& texts) {
    auto model = make();
    std::vector<Row> rows;
    rows.reserve(texts.size());
    for (const auto& text : texts) rows.push_back({QString::fromStdString(text)});
    model->set_rows(std::move(rows));
    return model;
}

std::shared_ptr<ListModel> ListModel::of_bools(const std::vector<bool>& flags) {
    auto model = make();
    std::vector<Row> rows;
    rows.reserve(flags.size());
    for (bool flag : flags) rows.push_back({QVariant(flag)});
    model->set_rows(std::move(rows));
    return model;
}

std::shared_ptr<ListModel> ListModel::of_ints(const std::vector<int>& numbers) {
    auto model = make();
    std::vector<Row> rows;
    rows.reserve(numbers.size());
    for (int number : numbers) rows.push_back({QVariant(number)});
    model->set_rows(std::move(rows));
    return model;
}

std::shared_ptr<ListModel> ListModel::of_reals(const std::vector<double>& numbers) {
    auto model = make();
    std::vector<Row> rows;
    rows.reserve(numbers.size());
    for (double number : numbers) rows.push_back({QVariant(number)});
    model->set_rows(std::move(rows));
    return model;
}

int ListModel::role_index(QStringView role) const {
    for (qsizetype i = 0; i < roles_.size(); ++i) {
        if (roles_[i] == role) return static_cast<int>(i);
    }
    return -1;
}

QVariant ListModel::cell(int row, int role) const {
    if (row < 0 || row >= count() || role < 0 || role >= roles_.size()) return {};
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(role)];
}

QVariant ListModel::get(int row, const QString& role) const {
    return cell(row, role.isEmpty() ? 0 : role_index(role));
}

int ListModel::index_of(const QString& role, const QVariant& value) const {
    const int at = role_index(role);
    if (at < 0) return -1;
    for (int row = 0; row < count(); ++row) {
        if (rows_[static_cast<size_t>(row)][static_cast<size_t>(at)] == value) return row;
    }
    return -1;
}

ListModel::Row ListModel::normalised(Row row) const {
    row.resize(static_cast<size_t>(roles_.size()));
    return row;
}

void ListModel::set_rows(std::vector<Row> rows) {
    const int old_count = count();
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    for (auto& row : rows) rows_.push_back(normalised(std::move(row)));
    endResetModel();
    if (old_count != count()) Q_EMIT count_changed();
    Q_EMIT values_changed();
}

void ListModel::append(Row row) {
    const int at = count();
    beginInsertRows({}, at, at);
    rows_.push_back(normalised(std::move(row)));
    endInsertRows();
    Q_EMIT count_changed();
    Q_EMIT values_changed();
}

void ListModel::set_cell(int row, int role, QVariant value) {
    if (row < 0 || row >= count() || role < 0 || role >= roles_.size()) return;
    auto& slot = rows_[static_cast<size_t>(row)][static_cast<size_t>(role)];
    if (slot == value) return;
    slot = std::move(value);
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {kFirstRole + role});
    if (role == 0) Q_EMIT values_changed();
}

void ListModel::remove(int row) {
    if (row < 0 || row >= count()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    Q_EMIT count_changed();
    Q_EMIT values_changed();
}

QVariantList ListModel::values() const {
    QVariantList out;
    out.reserve(count());
    for (const auto& row : rows_) out.append(row.front());
    return out;
}

void ListModel::set_values(const QVariantList& values) {
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(values.size()));
    for (const auto& value : values) rows.push_back({value});
    set_rows(std::move(rows));
}

bool ListModel::same_rows(const ListModel& other) const { return roles_ == other.roles_ && rows_ == other.rows_; }

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cell(index.row(), 0);
    return cell(index.row(), role - kFirstRole);
}

QHash<int, QByteArray> ListModel::roleNames() const {
    QHash<int, QByteArray> names;
    names.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
    for (qsizetype i = 0; i < roles_.size(); ++i) names.insert(kFirstRole + static_cast<int>(i), roles_[i].toUtf8());
    return names;
}

}  // namespace orvane::ui
