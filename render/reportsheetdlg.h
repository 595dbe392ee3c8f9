#pragma once

// "Print sheet": the last step of printing. It builds the sheet pages of the chosen subjects
// with the chosen template and settings, previews one page at a time (prepared item by item
// from a timer), lets the user pick the printer and its properties, change the subjects,
// template or settings again, and print every page or the current one.

#include "controls/ownercellctl.h"
#include "foundation/itemsset.h"
#include "render/printsettings.h"
#include "render/sheetdesigns.h"
#include "render/sheetsettings.h"

#include <QDialog>

#include <map>
#include <memory>

class CSheetPageItems;
class CTheDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTimer;

class CReportSheetDlg : public QDialog, public COwnerCellCtlOwner {
    Q_OBJECT

public:
    enum : int {
        IdThumbnails = 2449, IdPrinters = 3354, IdProperties = 3355, IdSubjects = 3382, IdTemplate = 3383,
        IdSettings = 3384, IdPreview = 3385, IdCurrentPage = 3386, IdAllPages = 3387, IdStatus = 3388,
        IdCopies = 3389,
    };

    CReportSheetDlg(CTheDocument* document, const QString& description, const CItemsSet& items,
                    const SheetDesignChoice& choice, const SheetSettings& settings, QWidget* parent = nullptr);
    ~CReportSheetDlg() override;

    // How a print run reaches its printer: by default the named system printer; tests send
    // the pages elsewhere (a PDF file) through this.
    using PrinterOpener = std::unique_ptr<QPrinter> (*)(const QString& name, const PrinterRecord& record,
                                                       int copies, bool landscape);
    static PrinterOpener SetPrinterOpener(PrinterOpener opener);

    // The printer named in the list, with the settings chosen for it here, if any.
    CPrinterInfo PrinterChoiceOfMoment();

    void OnProperties();
    void OnSubjects();
    void OnTemplate();
    void OnSettings();
    void OnPrintAll();
    void OnPrintCurrent();

    CSheetPageItems* Pages() const { return m_pages.get(); }
    COwnerCellCtl* preview() const { return m_preview; }
    const std::map<QString, CPrinterInfo>& PrinterChoices() const { return m_choices; }

    // COwnerCellCtlOwner
    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                    int pass) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;

private:
    std::unique_ptr<CSheetPageItems> BuildPagesObject() const;
    void Rebuild();
    void OnTimer();
    // Sends the pages to the printer; all pages or the current one.
    void Print(CSheetPageItems& pages, bool all, int copies);

    CTheDocument* m_document;
    QString m_description;
    CItemsSet m_items;
    SheetDesignChoice m_choice;
    SheetSettings m_settings;
    std::unique_ptr<CSheetPageItems> m_pages;
    std::map<QString, CPrinterInfo> m_choices;

    QComboBox* m_printers = nullptr;
    QLineEdit* m_copies = nullptr;
    QCheckBox* m_thumbnails = nullptr;
    QLabel* m_status = nullptr;
    COwnerCellCtl* m_preview = nullptr;
    QTimer* m_timer = nullptr;
};
