#include "TItemEditForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "EquippedFigure.h"
#include "ItemDrag.h"
#include "ItemGridsPanel.h"
#include "ItemPropertiesPanel.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "kit/CellGrid.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/SheetScrollArea.h"
#include "kit/WindowCaption.h"

namespace quillet::ui {

namespace {

const QString Warning =
    QStringLiteral("Warning: Item editing has a high chance of your character getting hosed.  BACKUP FIRST");

} // namespace

TItemEditForm::TItemEditForm(CharacterSession* session, bool ignoreItemSizes, QWidget* parent)
    : QMdiSubWindow(parent), m_session(session), m_ignoreItemSizes(ignoreItemSizes)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ItemEditForm"));
    setWindowIcon(programIcon());
    setWindowTitle(Warning);
    m_exits = new ExitEvents(this);
    if (m_session.isNull()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    m_items = new ItemEditModel(*m_session, ignoreItemSizes, this);
    buildControls();
    connect(m_items, &ItemEditModel::selectionChanged, this, &TItemEditForm::showItems);
    connect(m_session, &CharacterSession::changed, this, [this](CharacterParts parts) {
        if (parts & ItemsPart)
            showItems();
    });
    connect(m_session, &CharacterSession::commitRequested, this, &TItemEditForm::commitEdit);
    // The editor refers to the character's items: it goes before they do.
    connect(m_session, &CharacterSession::closing, this, [this] {
        close();
        delete this;
    });
    showItems();
}

void TItemEditForm::showCharacterCaption(const QString& caption, bool modified)
{
    // The character first, so editors stay told apart where a title is cut
    // short (tabs, the task list); the warning follows whole.
    setWindowTitle(withModifiedMark(caption) + QStringLiteral(" - ") + Warning);
    setWindowModified(modified);
}

TItemEditForm::~TItemEditForm()
{
    delete m_exits; // no exit handler may run while the controls are torn down
    m_exits = nullptr;
}

void TItemEditForm::buildControls()
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ItemSheet"));
    QFont small = sheet->font();
    small.setPointSize(8);
    sheet->setFont(small);

    m_grids = new ItemGridsPanel(m_items, sheet);
    m_figure = new EquippedFigure(m_items, sheet);
    m_properties = new ItemPropertiesPanel(m_items, m_exits, sheet);
    connect(m_figure, &EquippedFigure::slotPressed, this, [this](int slot) {
        // A value still being typed is applied first, as leaving its box
        // would; otherwise the refill would drop it. The figure taking the
        // focus has done that already, and keeps the focus for the keys.
        if (m_exits->activeControl() != m_figure)
            m_exits->commitActiveControl();
        m_items->selectSlot(slot);
    });
    connect(m_grids, &ItemGridsPanel::menuRequested, this, &TItemEditForm::cellMenuRequested);
    connect(m_figure, &EquippedFigure::menuRequested, this, &TItemEditForm::cellMenuRequested);

    // The four grids across the top in the order Tab visits them, then the
    // figure and, right of it, the properties top to bottom in their tab
    // order; the raw bytes along the bottom. Tab goes the same way.
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_figure, 0, Qt::AlignTop);
    lower->addSpacing(12);
    lower->addWidget(m_properties, 1);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(m_grids);
    layout->addLayout(lower);
    layout->addWidget(m_properties->rawDataLabel());

    // Items dragged to and from the grids and the figure's slots.
    auto* drag = new ItemDrag(m_items, this);
    const struct {
        const char* name;
        ItemContainer container;
    } grids[] = {{"StashGrid", ItemContainer::Stash},
                 {"InventoryGrid", ItemContainer::Inventory},
                 {"CubeGrid", ItemContainer::Cube},
                 {"BeltGrid", ItemContainer::Belt}};
    for (const auto& g : grids)
        if (auto* grid = m_grids->findChild<CellGrid*>(QLatin1String(g.name)))
            drag->attachGrid(grid, g.container);
    for (int slot = 1; slot <= EquippedSlotCount; ++slot)
        drag->attachSlot(m_figure->slotShape(slot), slot, [this] { m_figure->showSlots(); });

    const QList<QWidget*> order = m_grids->tabOrder() + QList<QWidget*>{m_figure} + m_properties->tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    setWidget(new SheetScrollArea(sheet));
    resize(sizeHint());
}

void TItemEditForm::showItems()
{
    m_properties->ShowSelectedItem();
    m_figure->showSlots();
    m_grids->showSelection();
}

void TItemEditForm::focusSelection()
{
    const ItemContainer container = m_items->selection().container;
    QWidget* holder = m_figure;
    if (container != ItemContainer::Equipped)
        holder = m_grids->gridOf(container);
    if (holder != nullptr)
        holder->setFocus(Qt::OtherFocusReason);
}

CharacterSession* TItemEditForm::session() const { return m_session; }
ItemEditModel* TItemEditForm::items() const { return m_items; }
ItemContainer TItemEditForm::SelectedContainer() const { return m_items->selection().container; }
int TItemEditForm::SelectedRow() const { return m_items->selection().row; }
int TItemEditForm::SelectedColumn() const { return m_items->selection().column; }
VarkanItem* TItemEditForm::SelectedItem() const { return m_items->selectedItem(); }
const CellTables& TItemEditForm::Cells() const { return m_items->cells(); }

void TItemEditForm::commitEdit()
{
    m_exits->commitActiveControl();
}

void TItemEditForm::exportSelectedItem()
{
    m_properties->SaveButtonClick();
}

void TItemEditForm::removeSelectedItem()
{
    m_properties->RemoveButtonClick();
}

void TItemEditForm::closeEvent(QCloseEvent* event)
{
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        // The cells are the editor's: they stop following the character.
        if (m_items)
            disconnect(m_session, nullptr, m_items, nullptr);
    }
    m_session = nullptr;
    QMdiSubWindow::closeEvent(event);
}

} // namespace quillet::ui
