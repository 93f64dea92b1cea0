#include "file_dialog_names.hpp"

#include <initializer_list>

#include <QAccessible>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include "keyboard_stroke.hpp"
#include "modal_accessibility.hpp"

namespace orvane::ui {
namespace {

// Gives `item` an accessible role and name of its own (written only when they differ).
void set_accessible(QQuickItem* item, QAccessible::Role role, const QString& name) {
    QObject* attached = accessible_attached(item, true);
    if (attached == nullptr) return;
    if (attached->property("role").toInt() != static_cast<int>(role)) {
        attached->setProperty("role", QVariant::fromValue(static_cast<int>(role)));
    }
    if (attached->property("name").toString() != name) attached->setProperty("name", name);
}

// The text a button shows, without the mark of its keyboard mnemonic ("&Open" shows "Open").
QString shown_text(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown.append(text[i]);
    }
    return shown;
}

// The first item at or below `item` by item parents named `name`; none when there is none.
QQuickItem* item_named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = item_named(child, name)) return found;
    }
    return nullptr;
}

// Every item below `item` by item parents.
void items_below(QQuickItem* item, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        out.append(child);
        items_below(child, out);
    }
}

// The item of the popup that holds `item` (the dialog's frame), or the topmost item below the
// window's content.
QQuickItem* dialog_frame(QQuickItem* item, QQuickItem* content) {
    QQuickItem* frame = item;
    for (QQuickItem* up = item; up != nullptr && up != content; up = up->parentItem()) {
        frame = up;
        if (up->inherits("QQuickPopupItem")) break;
    }
    return frame;
}

}  // namespace

// Names the rows of the dialog's file list as the list makes them, and the buttons of its frame,
// again whenever a row's file or highlight, a button's text or the interface language changes.
// Makes the file list a stop of Tab between the folder's path and the filter, and chooses the
// row the keyboard moves to, as a click on it does, so that Open acts on it (Return on a row
// opens it by the toolkit's own handling).
class FileDialogNamer : public QObject {
    Q_OBJECT
public:
    FileDialogNamer(QQuickWindow& window, QQuickItem* list, QObject* owner) : QObject(owner), list_(list) {
        frame_ = dialog_frame(list, window.contentItem());
        if (auto* rows = list->property("contentItem").value<QQuickItem*>()) {
            rows_ = rows;
            connect(rows, &QQuickItem::childrenChanged, this, &FileDialogNamer::refresh);
        }
        list->setActiveFocusOnTab(true);
        window_ = &window;
        window.installEventFilter(this);
        const QMetaObject* meta = list->metaObject();
        if (const int index = meta->indexOfProperty("currentIndex");
            index >= 0 && meta->property(index).hasNotifySignal()) {
            connect(list, meta->property(index).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("choose_current()")));
        }
        // Nothing more once the dialog ends: its popup is deleted then, and naming an item on
        // its way out would give it attached data that outlives it.
        connect(owner, &QObject::destroyed, this, [this] {
            ended_ = true;
            if (window_) window_->removeEventFilter(this);
        });
        // The window's Tr global: its index picks the interface language (1 English).
        tr_ = window.property("tr_global").value<QObject*>();
        if (tr_) connect(tr_, SIGNAL(indexChanged()), this, SLOT(refresh()));
        refresh();
    }

public Q_SLOTS:
    void refresh() {
        if (ended_) return;
        const bool english = tr_ && tr_->property("index").toInt() == 1;
        if (rows_) {
            const QString selected = english ? QStringLiteral(" · Selected") : QStringLiteral(" · 已选择");
            for (QQuickItem* row : rows_->childItems()) {
                const QVariant file = row->property("fileName");
                if (!file.isValid()) continue;
                follow(row, {"fileName", "highlighted"});
                set_accessible(row, QAccessible::ListItem,
                               file.toString() + (row->property("highlighted").toBool() ? selected : QString()));
            }
        }
        if (frame_) {
            QList<QQuickItem*> items;
            items_below(frame_, items);
            for (QQuickItem* item : items) {
                if (item->inherits("QQuickFolderBreadcrumbBar")) {
                    // The button to the folder above shows an arrow only.
                    if (auto* up = item->property("upButton").value<QQuickItem*>()) {
                        up_button_ = up;
                        set_accessible(up, QAccessible::Button,
                                       english ? QStringLiteral("Parent folder") : QStringLiteral("上级文件夹"));
                    }
                }
                if (!item->inherits("QQuickAbstractButton") || item->property("fileName").isValid() ||
                    item == up_button_) {
                    continue;
                }
                const QString text = shown_text(item->property("text").toString());
                if (text.isEmpty()) continue;
                follow(item, {"text"});
                set_accessible(item, QAccessible::Button, text);
            }
        }
    }

    // The row the list's current index moved to becomes the chosen one, as a click makes it.
    void choose_current() {
        if (ended_ || !list_) return;
        auto* row = list_->property("currentItem").value<QQuickItem*>();
        QObject* dialog = row ? row->property("dialog").value<QObject*>() : nullptr;
        const QVariant file = row ? row->property("file") : QVariant();
        if (dialog == nullptr || !file.isValid() || file.toUrl().isEmpty()) return;
        if (dialog->property("selectedFile") != file) dialog->setProperty("selectedFile", file);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        return tab_into_list(*static_cast<QKeyEvent*>(event));
    }

private:
    // Tab from the last control above the list, and Shift+Tab from the first one below it, go
    // to the list, whose current row takes the focus: the toolkit's own order passed over it.
    bool tab_into_list(const QKeyEvent& key) {
        if (!list_ || !window_ || !list_->isVisible()) return false;
        bool forward = true;
        if (!tab_move(key, forward)) return false;
        QQuickItem* focused = window_->activeFocusItem();
        if (focused == nullptr || focused == list_ || list_->isAncestorOf(focused)) return false;
        QQuickItem* frame = frame_;
        if (frame == nullptr || !frame->isAncestorOf(focused)) return false;
        QQuickItem* next = focused->nextItemInFocusChain(forward);
        if (next == nullptr || next == focused) return false;
        // Whether `item` is shown above the list (the folder's path) or below it (the filter
        // and the buttons).
        const qreal list_top = list_->mapToScene(QPointF(0, 0)).y();
        const auto above = [&](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y() < list_top; };
        const bool crosses = forward ? (above(focused) && !above(next) && !list_->isAncestorOf(next))
                                     : (!above(focused) && above(next) && !list_->isAncestorOf(next));
        if (!crosses) return false;
        list_->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // Names `item` again whenever one of the properties `names` changes, once per item.
    void follow(QQuickItem* item, std::initializer_list<const char*> names) {
        if (followed_.contains(item)) return;
        followed_.insert(item);
        connect(item, &QObject::destroyed, this, [this, item] { followed_.remove(item); });
        const QMetaObject* meta = item->metaObject();
        const int refresh_index = metaObject()->indexOfSlot("refresh()");
        for (const char* name : names) {
            const int index = meta->indexOfProperty(name);
            if (index < 0 || !meta->property(index).hasNotifySignal()) continue;
            connect(item, meta->property(index).notifySignal(), this, metaObject()->method(refresh_index));
        }
    }

    bool ended_ = false;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> list_;
    QPointer<QQuickItem> up_button_;
    QPointer<QObject> tr_;
    QPointer<QQuickItem> frame_;
    QPointer<QQuickItem> rows_;
    QSet<QQuickItem*> followed_;
};

QQuickItem* file_dialog_list(QQuickWindow& window) {
    return item_named(window.contentItem(), QStringLiteral("fileDialogListView"));
}

void delete_toolkit_popup(QObject* popup) {
    if (popup == nullptr) return;
    const QList<QQuickItem*> items = popup->findChildren<QQuickItem*>();
    for (QQuickItem* item : items) {
        QList<QQuickItem*> below{item};
        items_below(item, below);
        for (QQuickItem* each : below) each->setVisible(false);
    }
    delete popup;
}

void name_file_dialog_controls(QQuickWindow& window, QObject* owner) {
    QQuickItem* list = file_dialog_list(window);
    if (list == nullptr) return;
    new FileDialogNamer(window, list, owner);
}

}  // namespace orvane::ui

#include "file_dialog_names.moc"
