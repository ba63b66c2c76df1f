/*
 * Shows the selected item of an ItemEditModel in a column of controls and writes the user's
 * changes back to it. The constructor builds the grid, then wires the handlers. Number boxes, the
 * description and the type list commit when ExitEvents reports that focus leaves them. Flag boxes
 * commit on click, and the buttons export, import or remove the item. Each edit goes through
 * editSelectedItem with a named step, and most handlers then call ShowSelectedItem, so every
 * control shows what the item actually kept. The number and flag handlers look up their behaviour
 * by row in tables whose order must match the widget arrays.
 */
#include "ItemPropertiesPanel.h"

#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "BaseTypes.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "ItemNames.h"
#include "ItemTransfer.h"
#include "session/ItemEditModel.h"
#include "kit/Controls.h"
#include "kit/ExitEvents.h"
#include "kit/NumberText.h"

namespace quillet::ui {

namespace {

// Current and maximum durability are stored through an 8-bit cast, so this limit keeps that cast
// lossless.
constexpr std::int32_t MaxDurability = 255;
constexpr std::int32_t MaxQuantity = 524287;

// A typed number for a field that takes 0..max, or nothing with a message
// saying why it does not fit.
std::optional<std::uint32_t> withinLimits(QWidget* window, std::int32_t value, std::int32_t max, const char* field)
{
    // The maximum is checked first. For example, durability 300 shows "Max durability is 255", and
    // -1 shows "Min durability is 0"; neither is stored.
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

// The number boxes: CurrentDurabilityEditExit, MaxDurabilityEditExit and
// QuantityEditExit.
struct NumberField {
    // The name of the edit step passed to editSelectedItem.
    const char* step;
    std::int32_t max;
    // The word used in range messages; both durability rows say "durability".
    const char* field;
    // Writes an already range-checked value into the item.
    void (*store)(VarkanItem&, std::uint32_t);
};
// The row order (current durability, max durability, quantity) must match the box arrays in
// connectHandlers and numberExit, because a box's position selects its row.
constexpr NumberField NumberFields[] = {
    {"Durability", MaxDurability, "durability", [](VarkanItem& it, std::uint32_t v) { it.SetCurrentDurability(static_cast<std::uint8_t>(v)); }},
    {"Max Durability", MaxDurability, "durability", [](VarkanItem& it, std::uint32_t v) { it.SetMaxDurability(static_cast<std::uint8_t>(v)); }},
    {"Quantity", MaxQuantity, "quantity", [](VarkanItem& it, std::uint32_t v) { it.SetQuantity(v); }},
};

// The flags: SocketedCheckBoxClick, IdentifiedCheckBoxClick,
// NewbieCheckBoxClick, Flag2CheckBoxClick, MagicCheckBoxClick (clearing magic
// clears set item too), SetItemCheckBoxClick (a set item is magic) and
// RareCheckBoxClick ("special flag 1" is magic too); the item's own setters
// keep those ties.
struct FlagSetter {
    const char* step;
    void (*set)(VarkanItem&, bool);
};
// Must follow the order of flagBoxes in connectHandlers; the static_assert there compares only the
// counts.
constexpr FlagSetter FlagSetters[] = {
    {"Socketed", [](VarkanItem& it, bool on) { it.SetSocketed(on); }},
    {"Identified", [](VarkanItem& it, bool on) { it.SetIdentified(on); }},
    {"Newbie Item", [](VarkanItem& it, bool on) { it.SetNewbie(on); }},
    {"Special Flag 2", [](VarkanItem& it, bool on) { it.SetFlag2(on); }},
    {"Magic", [](VarkanItem& it, bool on) { it.SetMagic(on); }},
    {"Set Item", [](VarkanItem& it, bool on) { it.SetSetItem(on); }},
    {"Special Flag 1", [](VarkanItem& it, bool on) { it.SetRare(on); }},
};

} // namespace

ItemPropertiesPanel::ItemPropertiesPanel(ItemEditModel* items, ExitEvents* exits, QWidget* parent)
    : QWidget(parent),
      m_items(items),
      OpenDialog1(FileDialogRequest::Kind::Open, QStringLiteral("Choose an item file to put in the selected slot"),
                  QStringLiteral("item files (*.item;*.ite)|*.item;*.ite|All files (*.*)|*.*"), QStringLiteral("item")),
      SaveDialog1(itemExportDialog())
{
    // The controls must exist before connectHandlers, which reads their pointers; until then they
    // are null.
    setObjectName(QStringLiteral("ItemProperties"));
    buildControls();
    connectHandlers(exits);
}

void ItemPropertiesPanel::buildControls()
{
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
    // Disabled until ShowSelectedItem finds a selected item.
    ItemDescriptionEdit->setEnabled(false);
    RemoveButton = makeButton("RemoveButton", QStringLiteral("Remove selected item"));
    ItemTypeComboBox = new QComboBox;
    ItemTypeComboBox->setObjectName(QStringLiteral("ItemTypeComboBox"));
    // The entries follow baseTypeTexts' order, so a list index is a base type value:
    // ShowSelectedItem sets the index from GetBaseType, and the handlers pass the index back as
    // the type.
    for (std::string_view text : baseTypeTexts())
        ItemTypeComboBox->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // An index of -1 shows no entry until an item is shown.
    ItemTypeComboBox->setCurrentIndex(-1);
    limitOpenListLines(ItemTypeComboBox, 15);
    // With AdjustToMinimumContentsLengthWithIcon the list's width comes from 24 characters, not
    // from its longest text.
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
    // Empty until an item is chosen (a label's own name means nothing to a
    // player), but as tall as its line of bytes, so nothing moves then.
    RawDataLabel = new QLabel;
    RawDataLabel->setObjectName(QStringLiteral("RawDataLabel"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    RawDataLabel->setFont(fixed);
    RawDataLabel->setMinimumHeight(QFontMetrics(fixed).height());
    // Selectable so the user can copy the bytes.
    RawDataLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Top to bottom in tab order: what the eye reads next is where the
    // focus goes next.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(4);
    layout->setHorizontalSpacing(6);
    // Advanced by addLabelled and addWide, so each call takes the next grid row.
    int row = 0;
    // The label goes in column 0 and points at buddy for keyboard access; the field goes in column
    // 1.
    auto addLabelled = [&](const QString& text, QWidget* buddy, QWidget* field) {
        layout->addWidget(makeLabel(text, buddy), row, 0);
        layout->addWidget(field, row++, 1);
    };
    // A horizontal strip whose trailing stretch packs its widgets to the left.
    auto line = [](std::initializer_list<QWidget*> widgets, int spacing) {
        auto* box = new QWidget;
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(spacing);
        for (QWidget* widget : widgets)
            boxLayout->addWidget(widget);
        boxLayout->addStretch();
        return box;
    };
    // Spans both columns.
    auto addWide = [&](QWidget* widget) { layout->addWidget(widget, row++, 0, 1, 2); };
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
    // The empty row after the last one takes any extra height, so the controls stay at the top.
    layout->setRowStretch(row, 1);
}

QList<QWidget*> ItemPropertiesPanel::tabOrder() const
{
    // Matches the visual top-to-bottom order; the labels are not focus stops.
    return {CurrentDurabilityEdit, MaxDurabilityEdit, QuantityEdit,   SaveButton,      LoadButton,
            SocketedCheckBox,      IdentifiedCheckBox, ItemDescriptionEdit, RemoveButton, ItemTypeComboBox,
            MagicCheckBox,         SetItemCheckBox,    RareCheckBox,    NewbieCheckBox,  Flag2CheckBox};
}

void ItemPropertiesPanel::connectHandlers(ExitEvents* exits)
{
    const QLineEdit* numberBoxes[] = {CurrentDurabilityEdit, MaxDurabilityEdit, QuantityEdit};
    for (int row = 0; row < static_cast<int>(std::size(numberBoxes)); ++row)
        exits->setExitHandler(const_cast<QLineEdit*>(numberBoxes[row]), [this, row] { numberExit(row); });
    QCheckBox* const flagBoxes[] = {SocketedCheckBox, IdentifiedCheckBox, NewbieCheckBox, Flag2CheckBox,
                                    MagicCheckBox,    SetItemCheckBox,    RareCheckBox};
    static_assert(std::size(flagBoxes) == std::size(FlagSetters));
    for (int row = 0; row < static_cast<int>(std::size(flagBoxes)); ++row)
        connect(flagBoxes[row], &QCheckBox::clicked, this, [this, row](bool checked) { flagClicked(row, checked); });
    exits->setExitHandler(ItemDescriptionEdit, [this] { ItemDescriptionEditExit(); });
    // A pick from the list counts; moving the highlight in the open list does not.
    connect(ItemTypeComboBox, &QComboBox::activated, this, &ItemPropertiesPanel::ItemTypeComboBoxChange);
    exits->setExitHandler(ItemTypeComboBox, [this] { ItemTypeComboBoxExit(); });
    connect(SaveButton, &QPushButton::clicked, this, &ItemPropertiesPanel::SaveButtonClick);
    connect(LoadButton, &QPushButton::clicked, this, &ItemPropertiesPanel::LoadButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &ItemPropertiesPanel::RemoveButtonClick);
}

void ItemPropertiesPanel::ShowSelectedItem()
{
    const VarkanItem* item = m_items->selectedItem();
    // With nothing selected, the controls keep their old text and are only disabled below.
    if (item != nullptr) {
        CurrentDurabilityEdit->setText(QString::number(item->GetCurrentDurability()));
        MaxDurabilityEdit->setText(QString::number(item->GetMaxDurability()));
        QuantityEdit->setText(QString::number(item->GetQuantity()));
        IdentifiedCheckBox->setChecked(item->IsIdentified());
        SocketedCheckBox->setChecked(item->IsSocketed());
        RowsLabel->setText(QStringLiteral("Rows: ") + QString::number(item->Rows()));
        ColumnsLabel->setText(QStringLiteral("Columns: ") + QString::number(item->Columns()));
        // Latin-1 here matches the toLatin1 conversion in ItemDescriptionEditExit.
        ItemDescriptionEdit->setText(QString::fromLatin1(item->Description().data(),
                                                         static_cast<qsizetype>(item->Description().size())));
        ItemTypeComboBox->setCurrentIndex(static_cast<int>(item->GetBaseType()));
        RawDataLabel->setText(rawBytesText(item->Raw()));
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
    // Socketed can change only while the item holds no gems. When any is false, the && stops
    // before the null item is touched.
    SocketedCheckBox->setEnabled(any && item->GetGemCount() == 0);
    // Load is enabled when nothing is selected or the selected item holds no gems; the || stops
    // before the null item is touched.
    LoadButton->setEnabled(!any || item->GetGemCount() == 0);
}

void ItemPropertiesPanel::numberExit(int row)
{
    // Same order as NumberFields, so row picks matching entries in both.
    QLineEdit* const boxes[] = {CurrentDurabilityEdit, MaxDurabilityEdit, QuantityEdit};
    if (m_items->selectedItem() == nullptr)
        return;
    // When the text does not read as a whole number, the handler returns without refreshing the
    // box.
    const auto typed = wholeNumberIn(boxes[row]);
    if (!typed)
        return;
    const NumberField& field = NumberFields[row];
    if (const auto value = withinLimits(this, *typed, field.max, field.field))
        m_items->editSelectedItem(QLatin1String(field.step), [&](VarkanItem& item) { field.store(item, *value); });
    // Refreshing after a refused value puts the item's stored number back in the box.
    ShowSelectedItem();
}

void ItemPropertiesPanel::flagClicked(int row, bool checked)
{
    if (m_items->selectedItem() == nullptr)
        return;
    const FlagSetter& flag = FlagSetters[row];
    m_items->editSelectedItem(QLatin1String(flag.step), [&](VarkanItem& item) { flag.set(item, checked); });
    // The refresh shows ties kept by the item's setters, for example Set Item clearing when Magic
    // is cleared.
    ShowSelectedItem();
}

void ItemPropertiesPanel::ItemDescriptionEditExit()
{
    // Converted to Latin-1 to match the item's description.
    const std::string text = ItemDescriptionEdit->text().toLatin1().toStdString();
    m_items->editSelectedItem(QStringLiteral("Item Description"), [&](VarkanItem& item) { item.SetDescription(text); });
}

void ItemPropertiesPanel::ItemTypeComboBoxChange(int index)
{
    if (m_items->selectedItem() == nullptr) {
        // The refresh disables the panel and puts the list back.
        ShowSelectedItem();
        return;
    }
    // An index of -1 means the list has no entry.
    if (index < 0)
        return;
    // A refusal is silent here; leaving the list says why and puts the
    // item's own type back.
    if (m_items->checkTypeChange(static_cast<unsigned>(index)) != TypeChangeRefusal::None)
        return;
    m_items->changeSelectedType(static_cast<unsigned>(index));
    ShowSelectedItem();
}

void ItemPropertiesPanel::ItemTypeComboBoxExit()
{
    const VarkanItem* item = m_items->selectedItem();
    if (item == nullptr)
        return;
    const int index = ItemTypeComboBox->currentIndex();
    if (index < 0)
        return;
    // Maps each refusal to its message; TypeChangeRefusal::None leaves reason null, and the change
    // goes ahead.
    const char* reason = nullptr;
    switch (m_items->checkTypeChange(static_cast<unsigned>(index))) {
    case TypeChangeRefusal::None: break;
    case TypeChangeRefusal::OutTheBottom: reason = "Item would extend out the bottom"; break;
    case TypeChangeRefusal::OutTheRightSide: reason = "Item would extend out the right side"; break;
    case TypeChangeRefusal::BeltTakesOneCell: reason = "Only 1x1 items can go in the belt"; break;
    case TypeChangeRefusal::Overlap: reason = "That item would overlap another item in this position"; break;
    }
    if (reason != nullptr) {
        showMessage(this, QStringLiteral("Error"), QLatin1String(reason));
        // Puts the list back to the item's current type after a refusal.
        ItemTypeComboBox->setCurrentIndex(static_cast<int>(item->GetBaseType()));
        return;
    }
    m_items->changeSelectedType(static_cast<unsigned>(index));
    if (item->GetGemCount() > 0)
        showMessage(this, QStringLiteral("Warning"),
                    QStringLiteral("The selected item is gemmed.  This can cause problems if the new itemtype doesn't "
                                   "have enough sockets"));
    ShowSelectedItem();
}

void ItemPropertiesPanel::SaveButtonClick()
{
    const VarkanItem* item = m_items->selectedItem();
    if (item == nullptr)
        return;
    // The notice comes before the file dialog, so the user can still cancel.
    if (item->GetGemCount() > 0)
        showMessage(this, QStringLiteral("Notice:"),
                    QStringLiteral("Selected item is gemmed, and the gems will NOT be saved with it"));
    // Execute returns false when the user closes the dialog without choosing a file;
    // exportItemFile reports its own errors.
    if (SaveDialog1.Execute(this))
        exportItemFile(this, SaveDialog1.FileName(), *m_items->selectedItem());
}

void ItemPropertiesPanel::LoadButtonClick()
{
    // Nothing selected yet: an item must never land where the user cannot see it.
    if (m_items->selection().container == ItemContainer::None)
        return;
    // A selected gemmed item refuses replacement; the reason has already been shown.
    if (refusedAsGemmed(this, *m_items))
        return;
    if (!OpenDialog1.Execute(this))
        return;
    ItemFileReadResult read = readItemFile(localPath(OpenDialog1.FileName()));
    // A status other than Read, or a read that yields no item, both count as failure.
    if (read.status != ItemFileRead::Read || !read.item) {
        showMessage(this, QStringLiteral("Error opening file"),
                    withReason(QStringLiteral("Error opening file"), read.reason));
        return;
    }
    // Its gem count already cleared; the sizes of this editor's table count,
    // not the ones in the file.
    showMoveResult(this, ItemMoves::put(*read.item, ItemSpot::in(*m_items, m_items->selection()),
                                        QStringLiteral("Load Item"), landingQuestion(this)));
}

void ItemPropertiesPanel::RemoveButtonClick()
{
    if (m_items->selectedItem() == nullptr)
        return;
    // The place stays selected for a following load or paste; the change
    // refills this panel.
    removeSelectedItem(this, *m_items, QStringLiteral("Remove Item"));
}

} // namespace quillet::ui
