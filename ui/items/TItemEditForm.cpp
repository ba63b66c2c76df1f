#include "TItemEditForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "character/TMDIChild.h"
#include "ItemFile.h"
#include "kit/CellGrid.h"
#include "kit/Controls.h"
#include "kit/Dialogs.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/NumberText.h"
#include "kit/SheetScrollArea.h"
#include "kit/SlotShape.h"

namespace quillet::ui {

namespace {

const QColor Black(0, 0, 0);
const QColor Navy(0, 0, 128);
const QColor Silver(192, 192, 192);
const QColor Yellow(255, 255, 0);
const QColor Gray(128, 128, 128);
constexpr int Inset = 5; // the black frame around a selected item or place

struct SlotPlace {
    const char* name;
    int slot;
    SlotShape::Outline outline;
    QRect geometry; // within the "Equipped Items" group
    const char* hint;
    bool tip;
};

// Laid out as a figure: head on top, weapon and shield at the sides, rings
// and belt below the chest, hands and feet at the bottom corners.
const SlotPlace Slots[] = {
    {"HeadShape", 1, SlotShape::Outline::Circle, {109, 14, 47, 47}, "Head slot", true},
    {"AmuletShape", 2, SlotShape::Outline::Rectangle, {155, 49, 24, 23}, "Amulet slot", true},
    {"ChestShape", 3, SlotShape::Outline::RoundRect, {103, 76, 64, 88}, "Chest slot", true},
    {"WeaponShape", 4, SlotShape::Outline::Rectangle, {59, 66, 36, 97}, "Weapon slot", false},
    {"ShieldShape", 5, SlotShape::Outline::Rectangle, {183, 64, 35, 98}, "Shield Slot", false},
    {"RingShape1", 6, SlotShape::Outline::Rectangle, {66, 166, 24, 23}, "Ring Slot", true},
    {"RingShape2", 7, SlotShape::Outline::Rectangle, {190, 168, 24, 23}, "Ring slot", true},
    {"BeltShape", 8, SlotShape::Outline::Rectangle, {104, 170, 65, 24}, "Belt slot", false},
    {"FeetShape", 9, SlotShape::Outline::Rectangle, {220, 163, 41, 45}, "Feet Slot", false},
    {"HandShape", 10, SlotShape::Outline::Rectangle, {14, 159, 41, 45}, "Hand slot", false},
};

CellGrid* makeGrid(const char* name, GridSize size, const char* hint)
{
    auto* grid = new CellGrid(size.columns, size.rows);
    grid->setObjectName(QLatin1String(name));
    grid->setToolTip(QLatin1String(hint));
    return grid;
}

QWidget* labelled(const QString& text, QWidget* field)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(text);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field, 0, Qt::AlignLeft | Qt::AlignTop);
    return box;
}

// Each byte as two upper-case hexadecimal digits and a blank.
QString rawText(const ItemRecord& raw)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text(3 * static_cast<qsizetype>(raw.size()), QLatin1Char(' '));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text[static_cast<qsizetype>(3 * i)] = QLatin1Char(Digits[raw[i] >> 4]);
        text[static_cast<qsizetype>(3 * i + 1)] = QLatin1Char(Digits[raw[i] & 0x0F]);
    }
    return text;
}

} // namespace

TItemEditForm::TItemEditForm(TMDIChild* characterWindow, bool ignoreItemSizes, QWidget* parent)
    : QMdiSubWindow(parent),
      m_characterWindow(characterWindow),
      m_ignoreItemSizes(ignoreItemSizes),
      OpenDialog1(FileDialogRequest::Kind::Open, QStringLiteral("Choose an item file to put in the selected slot"),
                  QStringLiteral("item files (*.item;*.ite)|*.item;*.ite|All files (*.*)|*.*"), QStringLiteral("item")),
      SaveDialog1(FileDialogRequest::Kind::Save, QStringLiteral("Save item as..."),
                  QStringLiteral("Item files (*.item,*.ite)|*.item;*.ite|All files (*.*)|*.*"), QStringLiteral("ite"),
                  QStringLiteral("*.ite"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ItemEditForm"));
    setWindowIcon(programIcon());
    setWindowTitle(
        QStringLiteral("Warning: Item editing has a high chance of your character getting hosed.  BACKUP FIRST"));
    buildControls();
    connectHandlers();
    FormCreate();
    if (m_characterWindow.isNull())
        QTimer::singleShot(0, this, &QWidget::close);
}

TItemEditForm::~TItemEditForm()
{
    delete m_exits; // no exit handler may run while the controls are torn down
    m_exits = nullptr;
}

void TItemEditForm::FormCreate()
{
    m_sizes = buildItemSizeTables(m_ignoreItemSizes);
    if (m_characterWindow)
        m_cells = buildCellTables(m_characterWindow->document(), m_sizes);
    UpdateSlotShapes();
}

QWidget* TItemEditForm::buildEquippedFigure()
{
    auto* group = new QGroupBox(QStringLiteral("Equipped Items"));
    group->setObjectName(QStringLiteral("EquippedGroupBox"));
    // The figure is a fixed picture: shapes keep their designed places on a
    // canvas of their own, which the box's frame and title go around.
    auto* figure = new QWidget;
    figure->setObjectName(QStringLiteral("EquippedFigure"));
    figure->setFixedSize(272, 216);
    for (const SlotPlace& place : Slots) {
        auto* shape = new SlotShape(place.outline, figure);
        shape->setObjectName(QLatin1String(place.name));
        shape->setGeometry(place.geometry);
        if (place.tip)
            shape->setToolTip(QLatin1String(place.hint));
        m_shapes[static_cast<std::size_t>(place.slot)] = shape;
    }
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(figure);
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

void TItemEditForm::buildControls()
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ItemSheet"));
    QFont small = sheet->font();
    small.setPointSize(8);
    sheet->setFont(small);

    StashGrid = makeGrid("StashGrid", StashSize, "Stash slots");
    InventoryGrid = makeGrid("InventoryGrid", InventorySize, "Inventory slots");
    CubeGrid = makeGrid("CubeGrid", CubeSize, "Horadric cube slots");
    BeltGrid = makeGrid("BeltGrid", BeltSize, "Belt slots");

    CurrentDurabilityEdit = makeEdit("CurrentDurabilityEdit", 3);
    MaxDurabilityEdit = makeEdit("MaxDurabilityEdit", 3);
    QuantityEdit = makeEdit("QuantityEdit", 7);
    for (QLineEdit* box : {CurrentDurabilityEdit, MaxDurabilityEdit})
        box->setFixedWidth(40);
    QuantityEdit->setFixedWidth(64);
    SaveButton = makeButton("SaveButton", QStringLiteral("Save selected item"));
    LoadButton = makeButton("LoadButton", QStringLiteral("Load item into selected slot"));
    SocketedCheckBox = makeCheckBox("SocketedCheckBox", QStringLiteral("Socketed"));
    IdentifiedCheckBox = makeCheckBox("IdentifiedCheckBox", QStringLiteral("Identified"));
    ItemDescriptionEdit = makeEdit("ItemDescriptionEdit");
    ItemDescriptionEdit->setEnabled(false);
    RemoveButton = makeButton("RemoveButton", QStringLiteral("Remove selected item"));
    ItemTypeComboBox = new QComboBox;
    ItemTypeComboBox->setObjectName(QStringLiteral("ItemTypeComboBox"));
    for (std::string_view text : baseTypeTexts())
        ItemTypeComboBox->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    ItemTypeComboBox->setCurrentIndex(-1);
    limitOpenListLines(ItemTypeComboBox, 15);
    ItemTypeComboBox->setMinimumContentsLength(24);
    ItemTypeComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MagicCheckBox = makeCheckBox("MagicCheckBox", QStringLiteral("Magic"));
    SetItemCheckBox = makeCheckBox("SetItemCheckBox", QStringLiteral("Set Item"));
    RareCheckBox = makeCheckBox("RareCheckBox", QStringLiteral("Special Flag 1"));
    NewbieCheckBox = makeCheckBox("NewbieCheckBox", QStringLiteral("Newbie Item (1gp repairs)"));
    Flag2CheckBox = makeCheckBox("Flag2CheckBox", QStringLiteral("Special Flag 2"));
    RowsLabel = new QLabel(QStringLiteral("Rows:"));
    RowsLabel->setObjectName(QStringLiteral("RowsLabel"));
    ColumnsLabel = new QLabel(QStringLiteral("Columns:"));
    ColumnsLabel->setObjectName(QStringLiteral("ColumnsLabel"));
    RawDataLabel = new QLabel(QStringLiteral("RawDataLabel"));
    RawDataLabel->setObjectName(QStringLiteral("RawDataLabel"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    RawDataLabel->setFont(fixed);
    RawDataLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The four grids across the top in the order Tab visits them, then the
    // figure and, right of it, the properties top to bottom in their tab
    // order: what the eye reads next is where the focus goes next.
    auto* grids = new QHBoxLayout;
    grids->setSpacing(10);
    grids->addWidget(labelled(QStringLiteral("Stash:"), StashGrid), 0, Qt::AlignTop);
    grids->addWidget(labelled(QStringLiteral("Inventory:"), InventoryGrid), 0, Qt::AlignTop);
    grids->addWidget(labelled(QStringLiteral("Horadric Cube:"), CubeGrid), 0, Qt::AlignTop);
    grids->addWidget(labelled(QStringLiteral("Belt:"), BeltGrid), 0, Qt::AlignTop);
    grids->addStretch();

    auto* properties = new QGridLayout;
    properties->setVerticalSpacing(4);
    properties->setHorizontalSpacing(6);
    int row = 0;
    auto addLabelled = [&](const QString& text, QWidget* buddy, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(buddy);
        properties->addWidget(label, row, 0);
        properties->addWidget(field, row++, 1);
    };
    auto line = [](std::initializer_list<QWidget*> widgets, int spacing) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        layout->addStretch();
        return box;
    };
    auto addWide = [&](QWidget* widget) { properties->addWidget(widget, row++, 0, 1, 2); };
    addLabelled(QStringLiteral("Durability:"), CurrentDurabilityEdit,
                line({CurrentDurabilityEdit, new QLabel(QStringLiteral(" / ")), MaxDurabilityEdit}, 2));
    addLabelled(QStringLiteral("Quantity:"), QuantityEdit, line({QuantityEdit}, 0));
    addWide(line({SaveButton, LoadButton}, 6));
    addWide(line({SocketedCheckBox, IdentifiedCheckBox}, 12));
    addLabelled(QStringLiteral("Item Description:"), ItemDescriptionEdit, ItemDescriptionEdit);
    addWide(line({RemoveButton}, 0));
    addLabelled(QStringLiteral("Item base type:"), ItemTypeComboBox, ItemTypeComboBox);
    addWide(line({MagicCheckBox, SetItemCheckBox}, 12));
    addWide(line({RareCheckBox, NewbieCheckBox}, 12));
    addWide(line({Flag2CheckBox}, 0));
    addWide(line({RowsLabel, ColumnsLabel}, 12));
    properties->setRowStretch(row, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(buildEquippedFigure(), 0, Qt::AlignTop);
    lower->addSpacing(12);
    lower->addLayout(properties, 1);

    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(grids);
    layout->addLayout(lower);
    layout->addWidget(RawDataLabel);

    QWidget* const order[] = {StashGrid,         InventoryGrid,   CubeGrid,        BeltGrid,
                              CurrentDurabilityEdit, MaxDurabilityEdit, QuantityEdit, SaveButton,
                              LoadButton,        SocketedCheckBox, IdentifiedCheckBox, ItemDescriptionEdit,
                              RemoveButton,      ItemTypeComboBox, MagicCheckBox,   SetItemCheckBox,
                              RareCheckBox,      NewbieCheckBox,  Flag2CheckBox};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    setWidget(new SheetScrollArea(sheet));
    resize(sizeHint());
}

void TItemEditForm::connectHandlers()
{
    m_exits = new ExitEvents(this);
    connect(StashGrid, &CellGrid::selectCell, this, &TItemEditForm::StashGridSelectCell);
    connect(InventoryGrid, &CellGrid::selectCell, this, &TItemEditForm::InventoryGridSelectCell);
    connect(CubeGrid, &CellGrid::selectCell, this, &TItemEditForm::CubeGridSelectCell);
    connect(BeltGrid, &CellGrid::selectCell, this, &TItemEditForm::BeltGridSelectCell);
    StashGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Stash, StashGrid, p, r, c, row);
    });
    InventoryGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Inventory, InventoryGrid, p, r, c, row);
    });
    CubeGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Cube, CubeGrid, p, r, c, row);
    });
    BeltGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) { BeltGridDrawCell(p, r, c, row); });
    for (int slot = 1; slot <= EquippedSlotCount; ++slot)
        connect(m_shapes[static_cast<std::size_t>(slot)], &SlotShape::pressed, this, [this, slot] { selectSlot(slot); });

    m_exits->setExitHandler(CurrentDurabilityEdit, [this] { CurrentDurabilityEditExit(); });
    m_exits->setExitHandler(MaxDurabilityEdit, [this] { MaxDurabilityEditExit(); });
    m_exits->setExitHandler(QuantityEdit, [this] { QuantityEditExit(); });
    m_exits->setExitHandler(ItemDescriptionEdit, [this] { ItemDescriptionEditExit(); });
    connect(SocketedCheckBox, &QCheckBox::clicked, this, &TItemEditForm::SocketedCheckBoxClick);
    connect(IdentifiedCheckBox, &QCheckBox::clicked, this, &TItemEditForm::IdentifiedCheckBoxClick);
    connect(NewbieCheckBox, &QCheckBox::clicked, this, &TItemEditForm::NewbieCheckBoxClick);
    connect(Flag2CheckBox, &QCheckBox::clicked, this, &TItemEditForm::Flag2CheckBoxClick);
    connect(MagicCheckBox, &QCheckBox::clicked, this, &TItemEditForm::MagicCheckBoxClick);
    connect(SetItemCheckBox, &QCheckBox::clicked, this, &TItemEditForm::SetItemCheckBoxClick);
    connect(RareCheckBox, &QCheckBox::clicked, this, &TItemEditForm::RareCheckBoxClick);
    // A pick from the list counts; moving the highlight in the open list does not.
    connect(ItemTypeComboBox, &QComboBox::activated, this, &TItemEditForm::ItemTypeComboBoxChange);
    m_exits->setExitHandler(ItemTypeComboBox, [this] { ItemTypeComboBoxExit(); });
    connect(SaveButton, &QPushButton::clicked, this, &TItemEditForm::SaveButtonClick);
    connect(LoadButton, &QPushButton::clicked, this, &TItemEditForm::LoadButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TItemEditForm::RemoveButtonClick);
}

void TItemEditForm::closeEvent(QCloseEvent* event)
{
    if (m_characterWindow)
        m_characterWindow->ItemEditorClosed();
    m_characterWindow = nullptr;
    m_selectedItem = nullptr;
    QMdiSubWindow::closeEvent(event);
}

// Selecting -----------------------------------------------------------------

void TItemEditForm::StashGridSelectCell(int column, int row) { selectGridCell(ItemContainer::Stash, column, row); }
void TItemEditForm::InventoryGridSelectCell(int column, int row) { selectGridCell(ItemContainer::Inventory, column, row); }
void TItemEditForm::CubeGridSelectCell(int column, int row) { selectGridCell(ItemContainer::Cube, column, row); }

void TItemEditForm::selectGridCell(ItemContainer container, int column, int row)
{
    m_selectedContainer = container;
    m_selectedRow = row;
    m_selectedColumn = column;
    VarkanItem* item = m_cells.At(container, column, row);
    if (item != nullptr) // the selection moves to the item's top-left cell
        item->GetPosition(m_selectedContainer, m_selectedRow, m_selectedColumn);
    ShowSelectedItem(item);
}

void TItemEditForm::BeltGridSelectCell(int column, int row)
{
    m_selectedContainer = ItemContainer::Belt;
    m_selectedRow = row;
    m_selectedColumn = column;
    ShowSelectedItem(m_cells.At(ItemContainer::Belt, column, row));
}

void TItemEditForm::commitEdit()
{
    m_exits->commitActiveControl();
}

void TItemEditForm::selectSlot(int slot)
{
    // Shapes take no focus, so a value still being typed is applied first,
    // as leaving its box would; otherwise the refill below would drop it.
    m_exits->commitActiveControl();
    m_selectedContainer = ItemContainer::Equipped;
    m_selectedRow = slot;
    ShowSelectedItem(m_cells.At(ItemContainer::Equipped, 0, slot));
}

// Painting ------------------------------------------------------------------

void TItemEditForm::drawGridCell(ItemContainer container, const CellGrid* grid, QPainter& painter, const QRect& rect,
                                 int column, int row) const
{
    painter.fillRect(rect, Black);
    const VarkanItem* entry = m_cells.At(container, column, row);
    const bool current = column == grid->currentColumn() && row == grid->currentRow();
    const bool highlighted =
        (current && m_selectedContainer == container) || (m_selectedItem != nullptr && entry == m_selectedItem);
    if (!highlighted) {
        painter.fillRect(rect, entry != nullptr ? Navy : Silver);
        return;
    }
    if (entry == nullptr) {
        painter.fillRect(rect.adjusted(Inset, Inset, -Inset, -Inset), Gray);
        return;
    }
    // One yellow block for the whole item, framed in black along its outline.
    ItemContainer itemContainer = ItemContainer::None;
    int r0 = row;
    int c0 = column;
    entry->GetPosition(itemContainer, r0, c0);
    QRect block = rect;
    if (r0 == row)
        block.setTop(block.top() + Inset);
    if (c0 == column)
        block.setLeft(block.left() + Inset);
    if (r0 + static_cast<int>(entry->Rows()) == row + 1)
        block.setBottom(block.bottom() - Inset);
    if (c0 + static_cast<int>(entry->Columns()) == column + 1)
        block.setRight(block.right() - Inset);
    painter.fillRect(block, Yellow);
}

void TItemEditForm::BeltGridDrawCell(QPainter& painter, const QRect& rect, int column, int row) const
{
    painter.fillRect(rect, Black);
    const bool occupied = m_cells.At(ItemContainer::Belt, column, row) != nullptr;
    if (column == BeltGrid->currentColumn() && row == BeltGrid->currentRow()
        && m_selectedContainer == ItemContainer::Belt)
        painter.fillRect(rect.adjusted(Inset, Inset, -Inset, -Inset), occupied ? Yellow : Gray);
    else
        painter.fillRect(rect, occupied ? Navy : Silver);
}

void TItemEditForm::UpdateSlotShapes()
{
    for (int slot = 1; slot <= EquippedSlotCount; ++slot) {
        SlotShape* shape = m_shapes[static_cast<std::size_t>(slot)];
        const bool selected = m_selectedContainer == ItemContainer::Equipped && m_selectedRow == slot;
        const bool occupied = m_cells.At(ItemContainer::Equipped, 0, slot) != nullptr;
        shape->setFill(selected ? (occupied ? Yellow : Gray) : (occupied ? Navy : Silver));
        shape->setPenWidth(selected ? Inset : 1);
    }
}

// Showing the selection -----------------------------------------------------

void TItemEditForm::ShowSelectedItem(VarkanItem* item)
{
    m_selectedItem = item;
    if (item != nullptr) {
        CurrentDurabilityEdit->setText(QString::number(item->GetCurrentDurability()));
        MaxDurabilityEdit->setText(QString::number(item->GetMaxDurability()));
        QuantityEdit->setText(QString::number(item->GetQuantity()));
        IdentifiedCheckBox->setChecked(item->IsIdentified());
        SocketedCheckBox->setChecked(item->IsSocketed());
        RowsLabel->setText(QStringLiteral("Rows: ") + QString::number(item->Rows()));
        ColumnsLabel->setText(QStringLiteral("Columns: ") + QString::number(item->Columns()));
        ItemDescriptionEdit->setText(QString::fromLatin1(item->Description().data(),
                                                         static_cast<qsizetype>(item->Description().size())));
        ItemTypeComboBox->setCurrentIndex(static_cast<int>(item->GetBaseType()));
        RawDataLabel->setText(rawText(item->Raw()));
        MagicCheckBox->setChecked(item->IsMagic());
        SetItemCheckBox->setChecked(item->IsSetItem());
        RareCheckBox->setChecked(item->IsRare());
        NewbieCheckBox->setChecked(item->IsNewbie());
        Flag2CheckBox->setChecked(item->IsFlag2());
    }
    const bool any = item != nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{
             CurrentDurabilityEdit, MaxDurabilityEdit, QuantityEdit, IdentifiedCheckBox, SaveButton, RemoveButton,
             ItemTypeComboBox, NewbieCheckBox, MagicCheckBox, SetItemCheckBox, Flag2CheckBox, ItemDescriptionEdit})
        control->setEnabled(any);
    SocketedCheckBox->setEnabled(any && item->GetGemCount() == 0);
    LoadButton->setEnabled(!any || item->GetGemCount() == 0);
    UpdateSlotShapes();
    for (CellGrid* grid : {StashGrid, InventoryGrid, BeltGrid, CubeGrid})
        grid->update();
}

// Property handlers ---------------------------------------------------------

namespace {

constexpr std::int32_t MaxDurability = 255;
constexpr std::int32_t MaxQuantity = 524287;

// A typed number for a field that takes 0..max, or nothing with a message
// saying why it does not fit.
std::optional<std::uint32_t> withinLimits(QWidget* window, std::int32_t value, std::int32_t max, const char* field)
{
    if (value > max) {
        showMessage(window, QStringLiteral("Number too big"),
                    QStringLiteral("Max %1 is %2").arg(QLatin1String(field)).arg(max));
        return std::nullopt;
    }
    if (value < 0) {
        showMessage(window, QStringLiteral("Number too small"), QStringLiteral("Min %1 is 0").arg(QLatin1String(field)));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

void TItemEditForm::CurrentDurabilityEditExit()
{
    if (m_selectedItem == nullptr)
        return;
    const auto typed = wholeNumberIn(CurrentDurabilityEdit);
    if (!typed)
        return;
    if (const auto value = withinLimits(this, *typed, MaxDurability, "durability"))
        m_selectedItem->SetCurrentDurability(static_cast<std::uint8_t>(*value));
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::MaxDurabilityEditExit()
{
    if (m_selectedItem == nullptr)
        return;
    const auto typed = wholeNumberIn(MaxDurabilityEdit);
    if (!typed)
        return;
    if (const auto value = withinLimits(this, *typed, MaxDurability, "durability"))
        m_selectedItem->SetMaxDurability(static_cast<std::uint8_t>(*value));
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::QuantityEditExit()
{
    if (m_selectedItem == nullptr)
        return;
    const auto typed = wholeNumberIn(QuantityEdit);
    if (!typed)
        return;
    if (const auto value = withinLimits(this, *typed, MaxQuantity, "quantity"))
        m_selectedItem->SetQuantity(*value);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::SocketedCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetSocketed(checked);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::IdentifiedCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetIdentified(checked);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::NewbieCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetNewbie(checked);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::Flag2CheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetFlag2(checked);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::MagicCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetMagic(checked); // clearing magic clears set item too
    if (!checked)
        SetItemCheckBox->setChecked(false);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::SetItemCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetSetItem(checked); // a set item is magic
    if (checked)
        MagicCheckBox->setChecked(true);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::RareCheckBoxClick(bool checked)
{
    if (m_selectedItem == nullptr)
        return;
    m_selectedItem->SetRare(checked); // "special flag 1" is magic too
    if (checked)
        MagicCheckBox->setChecked(true);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::ItemDescriptionEditExit()
{
    if (m_selectedItem != nullptr)
        m_selectedItem->SetDescription(ItemDescriptionEdit->text().toLatin1().toStdString());
}

// Base type ------------------------------------------------------------------

void TItemEditForm::ItemTypeComboBoxChange(int index)
{
    if (m_selectedItem == nullptr) {
        ShowSelectedItem(nullptr);
        return;
    }
    if (index < 0)
        return;
    const std::uint32_t rows = m_sizes.ItemTypeRows[static_cast<std::size_t>(index)];
    const std::uint32_t columns = m_sizes.ItemTypeColumns[static_cast<std::size_t>(index)];
    // A refusal is silent here; leaving the list says why and puts the
    // item's own type back.
    if (TypeChangeCheck(m_cells, selectedPlace(), *m_selectedItem, rows, columns) != TypeChangeRefusal::None)
        return;
    ChangeItemType(m_cells, selectedPlace(), *m_selectedItem, static_cast<unsigned>(index), rows, columns);
    ShowSelectedItem(m_selectedItem);
}

void TItemEditForm::ItemTypeComboBoxExit()
{
    if (m_selectedItem == nullptr)
        return;
    const int index = ItemTypeComboBox->currentIndex();
    if (index < 0)
        return;
    const std::uint32_t rows = m_sizes.ItemTypeRows[static_cast<std::size_t>(index)];
    const std::uint32_t columns = m_sizes.ItemTypeColumns[static_cast<std::size_t>(index)];
    const char* reason = nullptr;
    switch (TypeChangeCheck(m_cells, selectedPlace(), *m_selectedItem, rows, columns)) {
    case TypeChangeRefusal::None: break;
    case TypeChangeRefusal::OutTheBottom: reason = "Item would extend out the bottom"; break;
    case TypeChangeRefusal::OutTheRightSide: reason = "Item would extend out the right side"; break;
    case TypeChangeRefusal::BeltTakesOneCell: reason = "Only 1x1 items can go in the belt"; break;
    case TypeChangeRefusal::Overlap: reason = "That item would overlap another item in this position"; break;
    }
    if (reason != nullptr) {
        showMessage(this, QStringLiteral("Error"), QLatin1String(reason));
        ItemTypeComboBox->setCurrentIndex(static_cast<int>(m_selectedItem->GetBaseType()));
        return;
    }
    ChangeItemType(m_cells, selectedPlace(), *m_selectedItem, static_cast<unsigned>(index), rows, columns);
    if (m_selectedItem->GetGemCount() > 0)
        showMessage(this, QStringLiteral("Warning"),
                    QStringLiteral("The selected item is gemmed.  This can cause problems if the new itemtype doesn't "
                                   "have enough sockets"));
    ShowSelectedItem(m_selectedItem);
}

// Item operations ------------------------------------------------------------

bool TItemEditForm::refusedAsGemmed()
{
    if (m_selectedItem == nullptr || m_selectedItem->GetGemCount() == 0)
        return false;
    showMessage(this, QStringLiteral("Sorry, can't do that yet"),
                QStringLiteral("The selected item is gemmed.  Gemmed items cannot currently be moved/removed."));
    return true;
}

bool TItemEditForm::refusedAsFull()
{
    if (roomForItem(m_characterWindow->document(), m_selectedItem))
        return false;
    showMessage(this, QStringLiteral("Error"), QStringLiteral("This character cannot hold more items"));
    return true;
}

bool TItemEditForm::PlacementCheck(std::uint32_t rows, std::uint32_t columns)
{
    const char* reason = nullptr;
    switch (quillet::PlacementCheck(m_cells, selectedPlace(), m_selectedItem, rows, columns)) {
    case PlacementRefusal::None: return true;
    case PlacementRefusal::TooFarDown: reason = "Item would extend too far down from that space"; break;
    case PlacementRefusal::OutOfStash: reason = "Item would be out the right side of the stash"; break;
    case PlacementRefusal::OutOfInventory: reason = "Item would be out the right side of inventory"; break;
    case PlacementRefusal::OutOfCube: reason = "Item would be out the right side of the cube"; break;
    case PlacementRefusal::BeltTakesOneCell: reason = "Only items that are 1x1 can be loaded into the belt"; break;
    case PlacementRefusal::Occupied:
        reason = "The space that item would take is already occupied (by an item besides the selected one)";
        break;
    }
    showMessage(this, QStringLiteral("Error"), QLatin1String(reason));
    return false;
}

void TItemEditForm::PutItemAtSelection(VarkanItem item)
{
    VarkanItem* replaced = m_selectedItem;
    m_selectedItem = nullptr; // destroyed below if it is replaced
    VarkanItem& placed = PutItemAtPlace(m_characterWindow->document(), m_cells, selectedPlace(), replaced, std::move(item));
    itemsChanged();
    ShowSelectedItem(&placed);
}

void TItemEditForm::itemsChanged()
{
    if (m_characterWindow)
        m_characterWindow->ShowItemCount();
}

void TItemEditForm::SaveButtonClick()
{
    if (m_selectedItem == nullptr)
        return;
    if (m_selectedItem->GetGemCount() > 0)
        showMessage(this, QStringLiteral("Notice:"),
                    QStringLiteral("Selected item is gemmed, and the gems will NOT be saved with it"));
    if (!SaveDialog1.Execute(this))
        return;
    // Written beside the target and renamed over it, so a failed export
    // never destroys a file that was there.
    switch (writeItemFile(localPath(SaveDialog1.FileName()), *m_selectedItem)) {
    case ItemFileWrite::Written: break;
    case ItemFileWrite::CannotCreate: showMessage(this, QStringLiteral("Error"), QStringLiteral("Failed to open file")); break;
    case ItemFileWrite::WriteFailed: showMessage(this, QStringLiteral("Error"), QStringLiteral("Error writing to file")); break;
    }
}

void TItemEditForm::LoadButtonClick()
{
    // Nothing selected yet: an item must never land where the user cannot see it.
    if (m_selectedContainer == ItemContainer::None || m_characterWindow.isNull())
        return;
    if (refusedAsGemmed())
        return;
    if (!OpenDialog1.Execute(this))
        return;
    ItemFileReadResult read = readItemFile(localPath(OpenDialog1.FileName()));
    if (read.status != ItemFileRead::Read || !read.item) {
        showMessage(this, QStringLiteral("Error opening file"), QStringLiteral("Error opening file"));
        return;
    }
    if (refusedAsFull())
        return;
    VarkanItem item = std::move(*read.item); // gem count already cleared
    // The sizes of this editor's table count, not the ones in the file.
    item.SetRows(m_sizes.ItemTypeRows[item.GetBaseType()]);
    item.SetColumns(m_sizes.ItemTypeColumns[item.GetBaseType()]);
    if (PlacementCheck(item.Rows(), item.Columns()))
        PutItemAtSelection(std::move(item));
}

void TItemEditForm::RemoveButtonClick()
{
    if (refusedAsGemmed() || m_selectedItem == nullptr || m_characterWindow.isNull())
        return;
    VarkanItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    RemoveItem(m_characterWindow->document(), m_cells, item);
    itemsChanged();
    ShowSelectedItem(nullptr); // the place stays selected for a following load or paste
}

std::optional<VarkanItem> TItemEditForm::CopySelectedItem() const
{
    if (m_selectedItem == nullptr)
        return std::nullopt;
    return *m_selectedItem;
}

std::optional<VarkanItem> TItemEditForm::CutSelectedItem()
{
    std::optional<VarkanItem> copy = CopySelectedItem();
    if (copy)
        RemoveButtonClick(); // a gemmed item stays, and the copy is still given
    return copy;
}

void TItemEditForm::PasteItemAtSelection(const VarkanItem* held)
{
    if (held == nullptr || m_selectedContainer == ItemContainer::None || m_characterWindow.isNull())
        return;
    if (refusedAsGemmed())
        return;
    if (refusedAsFull())
        return;
    // Sizes travel with the held item; the description does not.
    VarkanItem item(held->Raw());
    item.SetRows(held->Rows());
    item.SetColumns(held->Columns());
    if (PlacementCheck(item.Rows(), item.Columns()))
        PutItemAtSelection(std::move(item));
}

} // namespace quillet::ui
