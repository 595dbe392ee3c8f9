/*
 * Carries the description, item set and design choice through the modal dialogs in local
 * variables, so nothing is kept for the next print.
 */
#include "render/printwizard.h"

#include "document/core/document.h"
#include "document/store/printevents.h"
#include "foundation/myexception.h"
#include "render/itemssetdlg.h"
#include "render/reportsheetdlg.h"
#include "render/sheetdesignsdlg.h"

void OnPrintCommand(CTheDocument& document, QWidget* mainWindow)
{
    // A return inside the lambda ends the whole command, so cancelling either of the first two
    // dialogs also skips the closing event.
    RunCommand([&] {
        document.FireEvent(PrePrintEvent());
        QString description;
        CItemsSet items;
        SheetDesignChoice design = DefaultSheetDesign();
        for (;;) {
            CItemsSetDlg subjects(&document, description, items, true, mainWindow);
            if (subjects.exec() != QDialog::Accepted)
                return;
            description = subjects.Description();
            items = subjects.Items();
            CSheetDesignsDlg designs(&document, design, true, mainWindow);
            const int result = designs.exec();
            if (result == QDialog::Rejected)
                return;
            // Read before the result is tested, so that Back keeps the design as well.
            design = designs.Choice();
            if (result != CSheetDesignsDlg::IdBack)
                break;
        }
        const SheetSettings settings = DefaultSheetSettings();
        CReportSheetDlg sheet(&document, description, items, design, settings, mainWindow);
        sheet.exec();
        document.FirePostPrintEvent();
    });
}
