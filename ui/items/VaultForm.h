#pragma once

#include <cstdint>
#include <optional>

#include <QMdiSubWindow>
#include <QPointer>

#include "Vault.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace quillet::ui {

class CellGrid;
class ItemDrag;
class VaultSession;

// The player's vault: one page of cells at a time, chosen by its tab, the
// selected item's properties, and the page commands. A view of the vault's
// session; items come and go through the clipboard commands, which work on
// the selected cell.
class VaultForm : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit VaultForm(VaultSession* session, QWidget* parent = nullptr);

    VaultSession* session() const { return m_session; }
    // The selected cell: the page shown and the grid's current cell.
    VaultPlace selectedPlace() const;
    // The item covering the selected cell.
    std::optional<std::uint64_t> selectedItem() const;
    void selectPlace(const VaultPlace& place);
    // Export... and Remove of the selected item, from the menu on its cell.
    void exportSelectedItem();
    void removeSelectedItem();

signals:
    // A text for the status line.
    void message(const QString& text);
    // A right click or the menu key on a cell, once it is selected; `at` is
    // where the menu goes, in global coordinates.
    void cellMenuRequested(const QPoint& at);

private:
    void buildControls();
    // Tabs, grid, names and properties from the session.
    void showVault();
    void showPage(int page);
    void showProperties();
    void drawCell(QPainter& painter, const QRect& rect, int column, int row) const;
    // The page's items, each as one shape over its cells.
    void drawItems(QPainter& painter) const;

    void VaultPagesCurrentChanged(int page);
    void VaultGridSelectCell(int column, int row);
    // Ctrl with an arrow: the selected item one cell that way, if it fits.
    void moveSelectedItem(int dColumn, int dRow);
    void VaultAddPageButtonClick();
    void VaultRenamePageButtonClick();
    void VaultRemovePageButtonClick();
    void VaultImportFolderButtonClick();
    void VaultExportPageButtonClick();

    QPointer<VaultSession> m_session;
    QTabBar* VaultPages = nullptr;
    QVBoxLayout* m_gridPlace = nullptr;
    QWidget* m_body = nullptr; // the controls, inside the window's scroll area
    CellGrid* VaultGrid = nullptr;
    QLabel* VaultReadOnlyNote = nullptr;
    QLabel* VaultItemProperties = nullptr;
    QLineEdit* VaultPageName = nullptr;
    QPushButton* VaultAddPageButton = nullptr;
    QPushButton* VaultRenamePageButton = nullptr;
    QPushButton* VaultRemovePageButton = nullptr;
    QPushButton* VaultImportFolderButton = nullptr;
    QPushButton* VaultExportPageButton = nullptr;
    int m_page = 0;
    ItemDrag* m_drag = nullptr;
};

} // namespace quillet::ui
