/*
 * Drag and drop of items between the item editor's grids, its equipped slots, the vault grid and
 * item files outside the program. Starting a drag records an Origin in one file-wide slot and
 * stamps it with a token that also goes into the mime data. A drop in this run that carries the
 * same token knows where the item came from and can move it; any other drop copies. While the
 * cursor hovers, judge() decodes the payload, shifts the target by the cell that was grabbed, and
 * asks ItemMoves for a verdict. That verdict marks the cells and puts any refusal in the status
 * bar. A drop judges again and runs the move or copy later, from the event loop.
 */
#include "ItemDrag.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "CharacterText.h"
#include "ItemClipboard.h"
#include "ItemColours.h"
#include "ItemFile.h"
#include "SaveFileAdmission.h"
#include "ItemTransfer.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"
#include "kit/SlotShape.h"
#include "session/ItemEditModel.h"
#include "session/VaultSession.h"

namespace quillet::ui {

namespace {

// Names our own drag while it runs, so a drop in this run knows where the
// item came from; a drop from another run carries only the bytes.
constexpr const char* DragTokenType = "application/x-quillet-drag";

// The drag this run is making, if any.
std::optional<ItemDrag::Origin> currentOrigin;

// The process id plus a counter, so tokens differ between runs and between drags of one run:
// process 4312's third drag is "4312:3".
QByteArray newToken()
{
    static quint64 serial = 0;
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++serial);
}

// The local item files of a drag; empty when any part is something else.
QStringList itemFiles(const QMimeData& data)
{
    // One URL that is not a local item file empties the whole list, so a mixed drop is never taken
    // for an item drop.
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        const QString file = url.toLocalFile();
        if (!url.isLocalFile() || !isItemFileName(file.toStdString()))
            return {};
        files << file;
    }
    return files;
}

bool isGrid(ItemContainer container)
{
    // Items in these three containers cover several cells, so the grab offset and the item's size
    // apply to them. An equipped slot is one place.
    return container == ItemContainer::Stash || container == ItemContainer::Inventory
           || container == ItemContainer::Cube;
}

QString fileNameFor(const VarkanItem& item)
{
    // Characters other than letters, digits, hyphen and space become underscores, so "Rune/Blade"
    // gives "Rune_Blade.ite". A name that is empty or only spaces gives "item.ite".
    QString name = QString::fromStdString(text::itemTypeName(item.GetBaseType()));
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char(' '))
            c = QLatin1Char('_');
    return (name.trimmed().isEmpty() ? QStringLiteral("item") : name.trimmed()) + QStringLiteral(".ite");
}

// A small mark beside the cursor, not the item's shape under it: where
// windows are not blended a picture over the cells would hide the fit
// colour on them.
QPixmap dragPicture()
{
    QPixmap picture(12, 12);
    picture.fill(colours::Navy);
    QPainter painter(&picture);
    painter.setPen(colours::Yellow);
    // Inset by one pixel so the right and bottom edges fall inside the 12-pixel picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

} // namespace

QString dragFolder()
{
    // Owner-only, and gone when the program ends; a file manager copies the
    // file when the drop happens.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quillet-drag-XXXXXX"));
    // When the folder could not be made, the empty path means drags carry only the item's bytes
    // and no file URL.
    return folder.isValid() ? folder.path() : QString();
}

QMimeData* itemDragData(const VarkanItem& item, const QString& folder)
{
    auto* data = new QMimeData;
    // The bytes always go under ItemMimeType. A file URL is added only when a folder is given and
    // the file was written there.
    const std::vector<std::uint8_t> bytes = itemFileBytes(item);
    data->setData(QLatin1String(ItemMimeType),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    if (!folder.isEmpty()) {
        const QString path = folder + QLatin1Char('/') + fileNameFor(item);
        if (writeItemFile(localPath(path), item) == ItemFileWrite::Written)
            data->setUrls({QUrl::fromLocalFile(path)});
    }
    return data;
}

// The result of judging one hover or drop. action stays IgnoreAction unless ItemMoves gave no
// reason to refuse. cells stays a null rectangle when there was no target to judge.
struct ItemDrag::Verdict {
    Qt::DropAction action = Qt::IgnoreAction;
    bool copy = true;
    // Where the item's corner would go, and the cells it would cover there.
    DragPlace to;
    QRect cells;
    QString refusal;
};

// One ItemDrag serves either a character's item editor or the vault. In both cases it is the
// view's child, so it is deleted with the view.
ItemDrag::ItemDrag(ItemEditModel* items, QWidget* view) : QObject(view), m_items(items), m_view(view) {}

// page gives the vault page being shown; without it, page 0 is used.
ItemDrag::ItemDrag(VaultSession* vault, QWidget* view, std::function<std::size_t()> page)
    : QObject(view), m_vault(vault), m_view(view), m_page(std::move(page))
{
}

void ItemDrag::say(const QString& text)
{
    // Only a main window has a status bar to show it, so in any other window refusals go unshown.
    if (auto* main = qobject_cast<QMainWindow*>(m_view->window()))
        main->statusBar()->showMessage(text);
}

DragPlace ItemDrag::placeAt(ItemContainer container, int column, int row) const
{
    DragPlace at;
    if (m_vault) {
        at.vault = m_vault;
        at.vaultPlace = {m_page ? m_page() : 0, column, row};
    } else {
        at.items = m_items;
        // A slot is addressed by row alone, so an equipped place always has column 0. Place takes
        // the row before the column.
        at.place = {container, row, container == ItemContainer::Equipped ? 0 : column};
    }
    return at;
}

ItemDrag::Dragged ItemDrag::dragged(const QMimeData& data) const
{
    Dragged what;
    // An item payload wins over files. The origin is attached only when the token matches the drag
    // this run is making, so bytes from another run are just an item.
    if (data.hasFormat(QLatin1String(ItemMimeType))) {
        const QByteArray bytes = data.data(QLatin1String(ItemMimeType));
        what.item = parseItemFile(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
        if (currentOrigin && data.data(QLatin1String(DragTokenType)) == currentOrigin->token)
            what.origin = *currentOrigin;
        return what;
    }
    const QStringList files = itemFiles(data);
    if (files.isEmpty())
        return what;
    what.fromFiles = true;
    // Several files are refused with a reason rather than silently ignored.
    if (files.size() > 1) {
        what.refusal = QStringLiteral("Drop one item file at a time on a cell");
        return what;
    }
    ItemFileReadResult read = readItemFile(localPath(files.front()));
    // A failed read passes the reader's reason on as the refusal, with no item.
    if (read.status != ItemFileRead::Read || !read.item)
        what.refusal = QString::fromStdString(read.reason);
    else
        what.item = std::move(read.item);
    return what;
}

CarriedItem ItemDrag::carriedOf(const Dragged& what)
{
    // A drop takes the record; the target's table gives the sizes.
    CarriedItem carried;
    // Only the raw record and the rows and columns travel. The origin adds where the item came
    // from (editor place or vault place), the character's item and the vault id, so ItemMoves can
    // take it out of its source.
    carried.item = VarkanItem(what.item->Raw());
    carried.item.SetRows(what.item->Rows());
    carried.item.SetColumns(what.item->Columns());
    if (what.origin) {
        carried.from = what.origin->from.items
                           ? ItemSpot::in(*what.origin->from.items, what.origin->from.place)
                           : ItemSpot();
        if (what.origin->from.vault) {
            carried.from.vault = what.origin->from.vault;
            carried.from.vaultPlace = what.origin->from.vaultPlace;
        }
        carried.inCharacter = what.origin->item;
        carried.vaultId = what.origin->vaultId;
    }
    return carried;
}

ItemDrag::Verdict ItemDrag::judge(const QDropEvent& event, const DragPlace& at, ItemContainer container) const
{
    Verdict verdict;
    const Dragged what = dragged(*event.mimeData());
    if (!what.item) {
        verdict.refusal = what.refusal;
        return verdict;
    }
    const Origin* origin = what.origin ? &*what.origin : nullptr;
    // Only our own drag in this run can move; anything else is a copy, so a
    // file manager never takes a dropped file away.
    verdict.copy = origin == nullptr || (event.modifiers() & Qt::ControlModifier)
                   || !(event.possibleActions() & Qt::MoveAction);
    // The item's corner goes where the cell grabbed is dropped.
    const QPoint grab = origin != nullptr ? origin->grab : QPoint();
    // Example of the grab shift: an item with its corner at column 3, row 2, grabbed at column 4,
    // row 3, has a grab of (1,1). Dropped on column 6, row 5, its corner goes to column 5, row 4.
    // Clamping at 0 keeps a drop near the top or left edge from going negative.
    verdict.to = at;
    ItemSpot to;
    if (at.vault) {
        VaultPlace& place = verdict.to.vaultPlace;
        place.column = std::max(0, place.column - grab.x());
        place.row = std::max(0, place.row - grab.y());
        to = ItemSpot::in(*at.vault, place);
    } else if (at.items) {
        Place& place = verdict.to.place;
        // Equipped slots take no shift; the slot dropped on is the place.
        if (isGrid(container)) {
            place.column = std::max(0, place.column - grab.x());
            place.row = std::max(0, place.row - grab.y());
        }
        to = ItemSpot::in(*at.items, place);
    } else {
        // A place with neither a vault nor an editor leaves the cells null and no refusal, so
        // marks are cleared and the drop is ignored.
        return verdict;
    }
    const MoveVerdict judged =
        ItemMoves::judge(carriedOf(what), to, verdict.copy ? MoveKind::Copy : MoveKind::Move);
    const bool grid = at.vault || isGrid(container);
    // In a grid the rectangle spans the item's size from the judgement; a slot is always one cell.
    verdict.cells = at.vault ? QRect(to.vaultPlace.column, to.vaultPlace.row, static_cast<int>(judged.columns),
                                     static_cast<int>(judged.rows))
                    : grid   ? QRect(to.place.column, to.place.row, static_cast<int>(judged.columns),
                                     static_cast<int>(judged.rows))
                             : QRect(to.place.column, to.place.row, 1, 1);
    verdict.refusal = judged.reason;
    if (verdict.refusal.isEmpty())
        verdict.action = verdict.copy ? Qt::CopyAction : Qt::MoveAction;
    return verdict;
}

Qt::DropAction ItemDrag::over(const QDropEvent& event, const DragPlace& at, ItemContainer container,
                              const std::function<void(const Verdict&)>& mark)
{
    // The marks are drawn first, then the refusal is shown. m_saidRefusal makes the status bar
    // clear once, when the hover reaches an acceptable place, rather than blanking other messages
    // on every move.
    const Verdict verdict = judge(event, at, container);
    mark(verdict);
    if (!verdict.refusal.isEmpty()) {
        say(verdict.refusal);
        m_saidRefusal = true;
    } else if (m_saidRefusal) {
        say(QString());
        m_saidRefusal = false;
    }
    return verdict.action;
}

void ItemDrag::forgetRefusal()
{
    // Called when the drag leaves, so a refusal does not stay in the status bar after the cursor
    // has gone.
    if (m_saidRefusal)
        say(QString());
    m_saidRefusal = false;
}

void ItemDrag::drop(const QDropEvent& event, const DragPlace& at, ItemContainer container)
{
    // The hover's verdict is not kept, so the drop judges again with the event as it is now.
    const Verdict verdict = judge(event, at, container);
    if (verdict.action == Qt::IgnoreAction)
        return;
    // Done once the drag has ended, as a question may be asked and the
    // source's drag must not be running under it.
    QTimer::singleShot(0, this, [this, what = dragged(*event.mimeData()), to = verdict.to, copy = verdict.copy] {
        // The payload is decoded and captured now, because the event is gone once this call
        // returns. With this object as context, the action is dropped if the ItemDrag is deleted
        // first.
        act(what, to, copy);
    });
}

void ItemDrag::act(const Dragged& what, const DragPlace& to, bool copy)
{
    if (!what.item)
        return;
    // The target is worked out again from the saved DragPlace, against the editor or vault as they
    // are when the timer fires.
    ItemSpot spot;
    if (to.items)
        spot = ItemSpot::in(*to.items, to.place);
    else if (to.vault)
        spot = ItemSpot::in(*to.vault, to.vaultPlace);
    else
        return;
    // Files dropped on a character are reported as Load Item. Other drops are reported as Copy
    // Item or Move Item, as the verdict chose.
    const QString step = what.fromFiles && to.items ? QStringLiteral("Load Item")
                         : copy                         ? QStringLiteral("Copy Item")
                                                        : QStringLiteral("Move Item");
    const CarriedItem item = carriedOf(what);
    showMoveResult(m_view, copy ? ItemMoves::copy(item, spot, step, landingQuestion(m_view))
                                : ItemMoves::move(item, spot, step, landingQuestion(m_view)));
}

QMimeData* ItemDrag::begin(Origin origin, const VarkanItem& item)
{
    // Only one drag at a time: while one is recorded, begin returns nullptr and run() then does
    // nothing.
    if (currentOrigin)
        return nullptr;
    origin.token = newToken();
    QMimeData* data = itemDragData(item, dragFolder());
    // The token goes into the payload and into the recorded origin, which is how dragged()
    // recognises this drag.
    data->setData(QLatin1String(DragTokenType), origin.token);
    currentOrigin = std::move(origin);
    return data;
}

QMimeData* ItemDrag::beginDrag(ItemContainer container, int column, int row)
{
    if (!m_items)
        return nullptr;
    // Nothing is dragged from an empty cell or slot.
    VarkanItem* item = m_items->cells().At(container, container == ItemContainer::Equipped ? 0 : column, row);
    if (item == nullptr)
        return nullptr;
    Origin origin;
    origin.from.items = m_items;
    origin.from.place = {container, row, container == ItemContainer::Equipped ? 0 : column};
    origin.item = item;
    if (isGrid(container)) {
        ItemContainer c = container;
        // GetPosition overwrites the place with the item's top-left cell. The grab is then the
        // cell pressed minus that corner, which judge() subtracts again on the drop.
        item->GetPosition(c, origin.from.place.row, origin.from.place.column);
        origin.grab = QPoint(column - origin.from.place.column, row - origin.from.place.row);
    }
    return begin(std::move(origin), *item);
}

QMimeData* ItemDrag::beginVaultDrag(int column, int row)
{
    if (!m_vault)
        return nullptr;
    const std::size_t page = m_page ? m_page() : 0;
    const auto index = m_vault->vault().itemAt(page, column, row);
    if (!index)
        return nullptr;
    const VaultItem& kept = m_vault->vault().pages()[page].items[*index];
    // Read through itemInVault so the dragged item carries the size in cells it has in the vault.
    const auto item = itemInVault(*m_vault, kept.id);
    if (!item)
        return nullptr;
    Origin origin;
    origin.from.vault = m_vault;
    origin.from.vaultPlace = {page, kept.column, kept.row};
    origin.vaultId = kept.id;
    // As in the editor's grids, the grab is the cell pressed relative to the item's corner.
    origin.grab = QPoint(column - kept.column, row - kept.row);
    return begin(std::move(origin), *item);
}

void ItemDrag::finishDrag()
{
    currentOrigin.reset();
}

void ItemDrag::run(QMimeData* data, QWidget* source)
{
    // Without a recorded origin there is no drag to run; this also covers a refused begin.
    if (data == nullptr || !currentOrigin)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(dragPicture());
    // A negative hot spot puts the picture below and to the right of the cursor, clear of the
    // cells under it.
    drag->setHotSpot(QPoint(-14, -14));
    // Whatever the target answers, nothing is taken out here: a drop in
    // this run does the whole move itself, and one elsewhere gets a copy,
    // so a copy is what is offered elsewhere. Our own cells answer move or
    // copy by the Ctrl key.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::CopyAction);
    // exec returns only when the drag has ended. Clearing the origin here does not affect a
    // pending drop, since act() uses the origin captured when the drop happened.
    finishDrag();
    // Deleted later rather than now, so events still queued for the drag find it alive.
    drag->deleteLater();
}

void ItemDrag::attachGrid(CellGrid* grid, ItemContainer container)
{
    grid->setDragStart(
        [this, grid, container](int column, int row) { run(beginDrag(container, column, row), grid); });
    CellGrid::DropHooks hooks;
    // Any item payload is accepted, even one without a token, as are item files. The real
    // judgement comes in over().
    hooks.accepts = [this](const QMimeData& data) { return dragged(data).item.has_value() || !itemFiles(data).isEmpty(); };
    hooks.over = [this, grid, container](const QDropEvent& event, int column, int row) {
        return over(event, placeAt(container, column, row), container, [grid](const Verdict& v) {
            if (v.cells.isNull())
                grid->clearDropMark();
            else
                grid->setDropMark(v.cells, v.refusal.isEmpty());
        });
    };
    hooks.drop = [this, grid, container](const QDropEvent& event, int column, int row) {
        // The dropped-on cell becomes current before the deferred move runs.
        grid->setCurrentCell(column, row);
        drop(event, placeAt(container, column, row), container);
    };
    hooks.leave = [this] { forgetRefusal(); };
    grid->setDropHooks(std::move(hooks));
}

void ItemDrag::attachVaultGrid(CellGrid* grid)
{
    grid->setDragStart([this, grid](int column, int row) { run(beginVaultDrag(column, row), grid); });
    CellGrid::DropHooks hooks;
    hooks.accepts = [this](const QMimeData& data) { return dragged(data).item.has_value() || !itemFiles(data).isEmpty(); };
    hooks.over = [this, grid](const QDropEvent& event, int column, int row) {
        // The vault has no containers, so None stands for it throughout.
        return over(event, placeAt(ItemContainer::None, column, row), ItemContainer::None, [grid](const Verdict& v) {
            if (v.cells.isNull())
                grid->clearDropMark();
            else
                grid->setDropMark(v.cells, v.refusal.isEmpty());
        });
    };
    hooks.drop = [this, grid](const QDropEvent& event, int column, int row) {
        grid->setCurrentCell(column, row);
        drop(event, placeAt(ItemContainer::None, column, row), ItemContainer::None);
    };
    hooks.leave = [this] { forgetRefusal(); };
    grid->setDropHooks(std::move(hooks));
}

void ItemDrag::attachSlot(SlotShape* shape, int slot, std::function<void()> restore)
{
    // restore puts the slot's usual fill back after a hover has coloured it. The entry goes when
    // the shape is destroyed, so the filter never looks up a dead shape.
    m_slots.insert(shape, {slot, std::move(restore)});
    connect(shape, &QObject::destroyed, this, [this, shape] { m_slots.remove(shape); });
    shape->setAcceptDrops(true);
    shape->installEventFilter(this);
}

bool ItemDrag::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = m_slots.constFind(watched);
    if (found == m_slots.cend())
        return QObject::eventFilter(watched, event);
    auto* shape = static_cast<SlotShape*>(watched);
    const SlotHooks* hooks = &found.value();
    const int slot = hooks->slot;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        // Only a left press arms a drag; any other press disarms it.
        m_pressedShape = press->button() == Qt::LeftButton ? shape : nullptr;
        m_pressAt = press->position().toPoint();
        return false; // the shape selects its slot as ever
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // A drag starts only after the pointer has moved the platform's drag distance (Manhattan
        // length) from the press, with the left button held.
        if (m_pressedShape != shape || !(move->buttons() & Qt::LeftButton)
            || (move->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Disarmed first, so one press starts at most one drag. Returning true keeps the move from
        // the shape.
        m_pressedShape = nullptr;
        run(beginDrag(ItemContainer::Equipped, 0, slot), shape);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // An enter with neither an item payload nor item files is refused outright, without
        // judging.
        if (event->type() == QEvent::DragEnter && !dragged(*drop->mimeData()).item
            && itemFiles(*drop->mimeData()).isEmpty()) {
            drop->ignore();
            return true;
        }
        const DragPlace at = placeAt(ItemContainer::Equipped, 0, slot);
        // The slot shows the fit or refused colour while hovered, and its usual fill when there is
        // nothing to judge.
        const Qt::DropAction action = over(*drop, at, ItemContainer::Equipped, [shape, hooks](const Verdict& v) {
            if (v.cells.isNull())
                hooks->restore();
            else
                shape->setFill(v.refusal.isEmpty() ? CellGrid::FitsColour : CellGrid::RefusedColour);
        });
        if (event->type() == QEvent::Drop) {
            // The fill is restored before the drop, since the deferred move will refill the slots.
            hooks->restore();
            if (action != Qt::IgnoreAction) {
                drop->setDropAction(action);
                drop->accept();
                this->drop(*drop, at, ItemContainer::Equipped);
            } else {
                drop->ignore();
            }
            return true;
        }
        // An unsuitable place still accepts the enter, with IgnoreAction. The slot then keeps
        // receiving move events, and its refusal stays shown, while the cursor shows no drop. A
        // move over an unsuitable place is ignored.
        if (action == Qt::IgnoreAction) {
            if (event->type() == QEvent::DragEnter)
                drop->setDropAction(Qt::IgnoreAction);
            else
                drop->ignore();
        } else {
            drop->setDropAction(action);
        }
        if (event->type() == QEvent::DragEnter || action != Qt::IgnoreAction)
            drop->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Leaving the slot restores its fill and clears a refusal shown for it.
        hooks->restore();
        forgetRefusal();
        return true;
    default:
        // Events the filter does not handle reach the shape as usual.
        return QObject::eventFilter(watched, event);
    }
}

} // namespace quillet::ui
