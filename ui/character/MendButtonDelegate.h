#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace quillet::ui {

// Draws each cell that holds a mend (FindingListModel::IsMendRole) as a push
// button and tells when one is clicked; a list of many thousand findings
// then costs no widget per row. Every other cell reads as enabled text,
// though only the buttons take the keys.
class MendButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The size of a button that says text, in the widget's style and font.
    static QSize buttonSize(const QWidget* widget, const QString& text);

signals:
    void clicked(const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPersistentModelIndex m_pressed;
};

} // namespace quillet::ui
