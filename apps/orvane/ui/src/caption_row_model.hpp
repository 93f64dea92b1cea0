// The rows a caption list shows, kept in one model for the whole life of the list. The
// application publishes a new rows model after every caption change; pointing `source` at it
// updates these rows in place (rows appended, changed or removed), so the list's delegates
// and its scroll position survive each caption. UI thread only.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvane::ui {

class CaptionRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The rows to follow: any list model with the roles `mine`, `original` and `translation`
    // (a missing role reads as false or ""); null shows no rows.
    Q_PROPERTY(QObject* source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    enum Role { mine_role = Qt::UserRole + 1, original_role, translation_role };

    struct Row {
        bool mine = false;
        QString original;
        QString translation;
        bool operator==(const Row&) const = default;
    };

    explicit CaptionRowModel(QObject* parent = nullptr);
    ~CaptionRowModel() override;

    QObject* source() const { return source_.data(); }
    void set_source(QObject* source);
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void source_changed();
    void count_changed();

private:
    // Reads the source's rows and brings these rows up to them with the fewest changes.
    void sync();
    void watch(QAbstractItemModel* model);

    QPointer<QAbstractItemModel> source_;
    std::vector<QMetaObject::Connection> watched_;
    std::vector<Row> rows_;
};

}  // namespace orvane::ui
