#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "ItemCells.h"
#include "Vault.h"
#include "VarkanItem.h"
#include "session/ItemMoves.h"

class QDropEvent;
class QMimeData;
class QWidget;

namespace quillet::ui {

class CellGrid;
class ItemEditModel;
class SlotShape;
class VaultSession;

// An item's own bytes in a drag, as an item file holds them.
inline constexpr const char* ItemMimeType = "application/x-quillet-item";

// What a drag of `item` carries: the item file's bytes under ItemMimeType
// and, for a file manager, the same bytes written as an item file named
// after its type in `folder` (text/uri-list); without the file when it could
// not be written.
QMimeData* itemDragData(const VarkanItem& item, const QString& folder);

// The private folder drags leave their item files in, for this run.
QString dragFolder();

// Where a dragged item lies or would go: a place in a character or a cell
// of a vault page.
struct DragPlace {
    QPointer<ItemEditModel> items;
    Place place;
    QPointer<VaultSession> vault;
    VaultPlace vaultPlace;
};

// Items dragged to and from one view: an item editor's grids and slots, or
// the vault window's grid. A plain drag moves, with Ctrl it copies; what a
// drop would do is shown on the cells under the item, and why it may not in
// the status line. A move keeps each side's rules: one step in each
// character, and an item taken from the vault stays in its file, marked,
// until the character is saved holding it.
class ItemDrag : public QObject {
    Q_OBJECT

public:
    // For an item editor; `view` is the window messages belong to.
    ItemDrag(ItemEditModel* items, QWidget* view);
    // For the vault window; `page` gives the page its grid shows.
    ItemDrag(VaultSession* vault, QWidget* view, std::function<std::size_t()> page);

    void attachGrid(CellGrid* grid, ItemContainer container);
    // `restore` paints the slots again as the session says, after a drag
    // marked one.
    void attachSlot(SlotShape* shape, int slot, std::function<void()> restore);
    void attachVaultGrid(CellGrid* grid);

    // The start of a drag from that cell (the item's corner cell or any
    // other it covers): what the drag carries, nullptr when nothing lies
    // there. Until finishDrag, a drop in this run knows where it came from.
    QMimeData* beginDrag(ItemContainer container, int column, int row);
    QMimeData* beginVaultDrag(int column, int row);
    static void finishDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Where our own drag came from, while it runs.
    struct Origin {
        DragPlace from;
        // The dragged item in its character (checked again before use).
        VarkanItem* item = nullptr;
        std::optional<std::uint64_t> vaultId;
        // The cell grabbed, counted from the item's corner.
        QPoint grab;
        QByteArray token;
    };

private:
    struct Dragged {
        // The item as dragged, its sizes those of where it came from.
        std::optional<VarkanItem> item;
        // Our own drag in this run: where the item lies.
        std::optional<Origin> origin;
        // Item files, and why they cannot be dropped, if they cannot.
        bool fromFiles = false;
        QString refusal;
    };
    struct Verdict;

    // What is dragged: our item (from this run or another), or item files.
    Dragged dragged(const QMimeData& data) const;
    // What a drop at `at` (a cell of this view) would do.
    Verdict judge(const QDropEvent& event, const DragPlace& at, ItemContainer container) const;
    Qt::DropAction over(const QDropEvent& event, const DragPlace& at, ItemContainer container,
                        const std::function<void(const Verdict&)>& mark);
    void drop(const QDropEvent& event, const DragPlace& at, ItemContainer container);
    // Does what the drop asked for, once the drag is over.
    void act(const Dragged& what, const DragPlace& to, bool copy);
    static CarriedItem carriedOf(const Dragged& what);
    QMimeData* begin(Origin origin, const VarkanItem& item);
    // Runs the drag begun with `data` until it is dropped or cancelled.
    void run(QMimeData* data, QWidget* source);
    void say(const QString& text);
    // Clears the status line of a refusal this drag said there.
    void forgetRefusal();
    DragPlace placeAt(ItemContainer container, int column, int row) const;

    struct SlotHooks {
        int slot = 0;
        std::function<void()> restore;
    };

    QPointer<ItemEditModel> m_items;
    QPointer<VaultSession> m_vault;
    QWidget* m_view;
    std::function<std::size_t()> m_page;
    QHash<const QObject*, SlotHooks> m_slots;
    // The slot pressed, while a drag may start from it.
    SlotShape* m_pressedShape = nullptr;
    QPoint m_pressAt;
    bool m_saidRefusal = false;
};

} // namespace quillet::ui
