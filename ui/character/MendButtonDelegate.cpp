/*
 * Paints each mend cell as a push button in the view's style and turns a left press and release on
 * the same button into clicked. m_pressed remembers the cell pressed, so a release over another
 * cell does nothing, and paint draws a button sunken only while that cell is pressed and the left
 * button is still down. buttonSize also sizes the dialog's rows and mend columns; its two extra
 * pixels are the ones buttonRect takes back as a one-pixel border.
 */
#include "MendButtonDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "FindingListModel.h"

namespace quillet::ui {

namespace {

bool isMend(const QModelIndex& index)
{
    // Reads the role from the model, so a cell of a model without IsMendRole counts as plain text.
    return index.data(FindingListModel::IsMendRole).toBool();
}

// The button inside its cell: a pixel of the row around it.
QRect buttonRect(const QRect& cell)
{
    return cell.adjusted(1, 1, -1, -1);
}

} // namespace

QSize MendButtonDelegate::buttonSize(const QWidget* widget, const QString& text)
{
    // Without a widget, the application's style and a default option's font are used.
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    QStyleOptionButton option;
    if (widget != nullptr)
        option.initFrom(widget);
    option.text = text;
    const QSize content(option.fontMetrics.horizontalAdvance(text), option.fontMetrics.height());
    // The two pixels added here match the one-pixel inset on each side in buttonRect.
    return style->sizeFromContents(QStyle::CT_PushButton, &option, content, widget) + QSize(2, 2);
}

void MendButtonDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The sentences are read, not picked: never greyed, never marked.
    option->state |= QStyle::State_Enabled;
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
}

void MendButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isMend(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    if (option.widget != nullptr)
        button.initFrom(option.widget);
    button.rect = buttonRect(option.rect);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled;
    // Checks the live mouse state as well as m_pressed, so a button is not left drawn sunken once
    // the button is up.
    const bool down = m_pressed == index && (QApplication::mouseButtons() & Qt::LeftButton);
    button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    // The focus frame follows the view's current cell, which keepCurrentOnAMend keeps on a button.
    if (option.state & QStyle::State_HasFocus)
        button.state |= QStyle::State_HasFocus;
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

QSize MendButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isMend(index))
        return QStyledItemDelegate::sizeHint(option, index);
    return buttonSize(option.widget, index.data(Qt::DisplayRole).toString());
}

bool MendButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // A delegate whose parent is not a view still works, but repaint then does nothing.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    const auto repaint = [view] {
        if (view != nullptr)
            view->viewport()->update();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Each press first forgets an earlier one, so a press outside every button leaves nothing
        // pressed.
        m_pressed = QPersistentModelIndex();
        if (mouse->button() == Qt::LeftButton && isMend(index)
            && buttonRect(option.rect).contains(mouse->position().toPoint()))
            m_pressed = index;
        repaint();
        // Returning true takes the press, so the view does not act on a press that hit a button.
        return m_pressed.isValid();
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The release has to fall on the pressed cell, inside its button, with the left button.
        const bool hit = m_pressed.isValid() && m_pressed == index && mouse->button() == Qt::LeftButton
                         && buttonRect(option.rect).contains(mouse->position().toPoint());
        m_pressed = QPersistentModelIndex();
        repaint();
        if (hit)
            emit clicked(index);
        return hit;
    }
    // The first click has mended; a second, quicker than a double click,
    // is not taken for another.
    case QEvent::MouseButtonDblClick: return isMend(index);
    default: return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

} // namespace quillet::ui
