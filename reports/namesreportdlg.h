#pragma once

// "Report": the dialogs of the names check and names link sheets. The user picks the printer
// (and may edit its properties), ticks the folders to print in the job's folder tree under
// "All", and edits the extra lines; the link dialog also asks for the rows and positions of
// its code grid. The printer picked is kept even when the dialog is cancelled.

#include "document/ui/foldertickstree.h"
#include "foundation/objectid.h"
#include "render/printsettings.h"

#include <QDialog>

#include <map>
#include <optional>
#include <set>

class CTheDocument;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {

// What the dialogs show and edit; the extra text has a tab between lines.
struct NamesReportChoices {
    CPrinterInfo printer;
    QString extra;
    int rows = 4;
    int positions = 12;
};

class CReportGroupNamesDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdTree = 3142,
        IdRows = 3350,
        IdPositions = 3351,
        IdPrinters = 3354,
        IdProperties = 3355,
        IdExtra = 3356,
    };
    // The item images: the root, a folder, a folder with a group page.
    enum : int { ImageRoot = 1, ImageFolder = 2, ImageGroup = 3 };
    static constexpr int ImageRole = Qt::UserRole + 1;

    // The ticked folders, in identifier order.
    const std::set<CObjectID>& GetCheckedFolders() const { return m_folders->Ticked(); }
    // The choices as accepted by OK (the printer as picked).
    const NamesReportChoices& Choices() const { return m_choices; }
    // The printer the report settings keep after the dialog, OK or Cancel; none when no
    // printer was selected.
    std::optional<CPrinterInfo> ChosenPrinter() const;

    QComboBox& PrinterList() const { return *m_printers; }
    QPushButton& PropertiesButton() const { return *m_properties; }
    QPushButton& OkButton() const { return *m_ok; }
    QTreeWidget& Tree() const { return *m_tree; }
    QTreeWidgetItem* RootItem() const { return m_folders->Root(); }
    QTreeWidgetItem* FolderItem(const CObjectID& folder) const { return m_folders->FolderItem(folder); }
    QPlainTextEdit& ExtraEdit() const { return *m_extra; }
    // The link dialog's; null in the check dialog.
    QLineEdit* RowsEdit() const { return m_rows; }
    QLineEdit* PositionsEdit() const { return m_positions; }

    void OnProperties();

public slots:
    void accept() override;

protected:
    CReportGroupNamesDlg(CTheDocument& document, bool link, const NamesReportChoices& choices, QWidget* parent);

private:
    void UpdateButtons();
    CPrinterInfo SelectedPrinterChoice() const;
    // A whole number from the edit; false after telling the user.
    bool ReadNumber(QLineEdit& edit, int& number);

    CTheDocument& m_document;
    const bool m_link;
    NamesReportChoices m_choices;
    std::map<QString, CPrinterInfo> m_edited;
    QComboBox* m_printers;
    QPushButton* m_properties;
    QPushButton* m_ok;
    QTreeWidget* m_tree;
    QPlainTextEdit* m_extra;
    QLineEdit* m_rows = nullptr;
    QLineEdit* m_positions = nullptr;
    CFolderTicksTree* m_folders;
};

// Dialog 679: the folders with a group page carry their own image; only they print.
class CReportGroupNamesCheckDlg : public CReportGroupNamesDlg {
    Q_OBJECT
public:
    CReportGroupNamesCheckDlg(CTheDocument& document, const NamesReportChoices& choices, QWidget* parent = nullptr)
        : CReportGroupNamesDlg(document, false, choices, parent)
    {
    }
};

// Dialog 678: with the rows and positions of the code grid.
class CReportGroupNamesLinkDlg : public CReportGroupNamesDlg {
    Q_OBJECT
public:
    CReportGroupNamesLinkDlg(CTheDocument& document, const NamesReportChoices& choices, QWidget* parent = nullptr)
        : CReportGroupNamesDlg(document, true, choices, parent)
    {
    }
};

} // namespace reports
