/*
 * Runs the table report commands and supplies the texts their reports share.
 * InstallTableReportCommand stores a command in a handler on the document, and
 * RunTableReportCommand later takes it through the dialog, the printer settings, the build
 * function and the printing. The folder field is looked up after the dialog and passed to the
 * build function, whose report uses it with GetReportFolderText. The remaining functions name
 * subjects, families, folders and order sources from the document without changing it.
 */
#include "reports/tablereports.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/orders/order.h"
#include "document/store/documentguards.h"
#include "document/store/printevents.h"
#include "foundation/myexception.h"
#include "platform/widetext.h"
#include "reports/reportorderdlg.h"
#include "reports/reportsettings.h"

#include <QApplication>
#include <QGuiApplication>


namespace reports {

// A marker in place of a real folder identifier. GetReportFolderText answers it with a fixed text
// before any lookup in the document.
const CObjectID kUnidentifiedFolder(u"?");

namespace {

const QString kUnidentified = QStringLiteral("[Unidentified]");

} // namespace

// Combines the kind None with the marker key, which tells it apart from an ordinary None object in
// comparisons.
COrderObject UnidentifiedObject()
{
    return COrderObject(COrderObject::None, kUnidentifiedFolder);
}

QString ReportDocumentName(CTheDocument& document, const QString& title)
{
    return AsQString(document.GetJobName()) + QStringLiteral(" - ") + title;
}

// The whole sequence runs inside RunCommand, and a return in the function ends the command early.
// Pending pre-orders are processed and PrePrintEvent is fired before the dialog, so both have
// happened even when the user cancels.
void RunTableReportCommand(CTheDocument& document, QWidget* parent, const TableReportCommand& command)
{
    RunCommand([&] {
        if (command.processPendingPreOrders)
            document.ProcessPendingPreOrders(false);
        document.FireEvent(PrePrintEvent());
        {
            // The dialog has a block of its own, so it is destroyed before the window is repainted
            // and the report is built.
            CReportOrderDlg dialog(document, command.kind, command.dialogFlags, parent);
            if (dialog.exec() != QDialog::Accepted)
                return;
        }
        // Repaints at once, because the gathering and printing that follow keep the event loop
        // from doing it. The parent may be null.
        if (parent)
            parent->repaint();
        WaitCursor wait;
        // A copy: the report's orientation is not the printer's stored one.
        CPrinterInfo printer = GetReportSettings().Printer;
        // Without a printer record the command ends here and nothing is built or printed.
        const std::optional<PrinterRecord> settings = ReportPrinterRecord(printer);
        if (!settings)
            return;
        // Only the orientation is replaced; the other settings of the record go back into the
        // copied printer as they were.
        PrinterRecord record = *settings;
        const bool landscape = command.orientation == TableReportCommand::Orientation::Landscape
            || (command.orientation == TableReportCommand::Orientation::LandscapeForSqlJobs && document.IsSqlJob());
        record.orientation = landscape ? PrinterRecord::Landscape : PrinterRecord::Portrait;
        printer.SetDevMode(record);
        const QString folderField = GetReportFolderFieldId(document, command.kind);
        const std::unique_ptr<CReportGenerator> report = command.build(document, folderField);
        report->Print(printer, ReportDocumentName(document, command.title));
    });
}

// The command is moved into the handler, so the caller's object may go away after the call.
void InstallTableReportCommand(int id, TableReportCommand command)
{
    CTheDocument::SetCommandHandler(id, [command = std::move(command)](CTheDocument& document, QWidget* parent) {
        RunTableReportCommand(document, parent, command);
    });
}

// The settings hold the field's name, while the job is asked by identifier, so the name is looked
// up among the fields of this job each time.
QString GetReportFolderFieldId(CTheDocument& document, int kind)
{
    const QString name = GetReportSettings().GetFolderField(kind);
    if (name.isEmpty())
        return QString();
    const CDetailsFields fields = document.GetFolderDetailFields();
    if (!fields.HasName(name))
        return QString();
    return fields.GetByName(name).Id.toQString();
}

// The order of the tests matters: no folder and the marker are answered first, so only real
// identifiers reach the document.
QString GetReportFolderText(CTheDocument& document, const QString& folderFieldId, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return QString();
    if (folder == kUnidentifiedFolder)
        return kUnidentified;
    if (folderFieldId.isEmpty())
        return AsQString(document.GetFolderName(folder));
    return VariantToDisplayText(document.GetFolderDetailValue(folder, CObjectID(folderFieldId)));
}

QString ReportSubjectName(CTheDocument& document, const CObjectID& subject)
{
    return AsQString(document.GetItemLastName(subject)) + QStringLiteral(", ") + AsQString(document.GetItemFirstName(subject));
}

namespace {

// A family's or a folder's name; empty for another kind.
QString FamilyOrFolderName(CTheDocument& document, const COrderObject& object)
{
    switch (object.kind) {
    case COrderObject::Family:
        return AsQString(document.GetFamilyName(object.key));
    case COrderObject::Folder:
        return AsQString(document.GetFolderName(object.key));
    default:
        return QString();
    }
}

} // namespace

QString GetReportObjectName(CTheDocument& document, const COrderObject& object, const QString& identification)
{
    // Has to come before the next test: the unidentified object is of kind None too and would get
    // an empty name there.
    if (object == UnidentifiedObject())
        return identification;
    if (object.kind == COrderObject::None || object.key.IsEmpty())
        return QString();
    if (object.kind == COrderObject::Subject)
        return ReportSubjectName(document, object.key);
    return FamilyOrFolderName(document, object);
}

QString GetReportObjectSortName(CTheDocument& document, const COrderObject& object)
{
    if (object.kind == COrderObject::Subject)
        return AsQString(document.GetItemSortName(object.key));
    return FamilyOrFolderName(document, object);
}

// Groups 0 and 2 decide alone. In the other groups the variant counts: group 1 with variant 2
// gives "fulfill", group 1 with variant 0 gives "online".
QString OrderSourceText(const COrder& order)
{
    switch (order.GetSourceGroup()) {
    case 0:
        return QStringLiteral("paper");
    case 2:
        return QStringLiteral("frontend");
    default:
        return order.GetSourceVariant() == 2 ? QStringLiteral("fulfill") : QStringLiteral("online");
    }
}

// One filled contact field is enough to make the item a request. An item with just a phone number
// is placed when IdentifyStatus is 1 and not placed when it is 0.
bool IsPlacedItem(const COrderItem& item)
{
    const bool request = item.Identification || !item.ContactName.empty() || !item.ContactPhone.empty()
        || !item.ContactEmail.empty();
    return !request || item.IdentifyStatus == 1;
}

} // namespace reports
