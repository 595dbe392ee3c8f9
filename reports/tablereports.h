#pragma once

// The table report commands of the Reports menu: each asks for its options, builds its
// report from the open job and prints it at once. A report command is described by a
// TableReportCommand and run by RunTableReportCommand; the texts that several reports print
// for folders, subjects and families are here too.

#include "document/store/orderobject.h"
#include "reports/reportgenerator.h"

#include <QString>

#include <functional>
#include <memory>

class CTheDocument;
struct COrder;
struct COrderItem;
class QWidget;

namespace reports {

// The report kinds of the table reports (the settings' kinds).
enum TableReportKind : int {
    KindOrdersPackage = 2,
    KindComments = 3,
    KindGroupCount = 4,
    KindCheckedDelivered = 7,
    KindFolderOrders = 8,
    KindUnphotographed = 9,
};

struct TableReportCommand {
    enum class Orientation { Portrait, Landscape, LandscapeForSqlJobs };

    int kind = 0;
    unsigned dialogFlags = 0; // CReportOrderDlg::OfferExtraText, OfferPageBreak
    Orientation orientation = Orientation::Portrait;
    QString title;            // "Order Statistics Report"...
    bool processPendingPreOrders = false;
    // Gathers the report from the job; the folder field identifier is empty for folder names.
    std::function<std::unique_ptr<CReportGenerator>(CTheDocument& document, const QString& folderFieldId)> build;
};

// The steps every report command takes: PrePrintEvent, the options dialog (Cancel ends the
// command), a copy of the report printer turned to the report's orientation, and the report
// printed under the job's name and the report's title. Failures are reported as every
// command reports them.
void RunTableReportCommand(CTheDocument& document, QWidget* parent, const TableReportCommand& command);

// Puts the command's handler on the document.
void InstallTableReportCommand(int id, TableReportCommand command);

// The report's page title and print job name: the job's name, " - " and the title.
QString ReportDocumentName(CTheDocument& document, const QString& title);

// The id of the folder field chosen for the kind; empty for folder names, also when the
// field is no longer a folder field of the job.
QString GetReportFolderFieldId(CTheDocument& document, int kind);
// The text that names a folder: empty for no folder, "[Unidentified]" for "?", else the
// folder's name or its value of the field.
QString GetReportFolderText(CTheDocument& document, const QString& folderFieldId, const CObjectID& folder);
// "Last, First" for a subject, a family's or a folder's name, the identification text for
// an unidentified item (0, "?"), else empty.
QString GetReportObjectName(CTheDocument& document, const COrderObject& object, const QString& identification);
// What subjects, families and folders are ordered by.
QString GetReportObjectSortName(CTheDocument& document, const COrderObject& object);
// "Last, First", the comma there even when one is empty.
QString ReportSubjectName(CTheDocument& document, const CObjectID& subject);

// The unidentified object of order items and the folder they are listed under.
COrderObject UnidentifiedObject();
extern const CObjectID kUnidentifiedFolder;

// "paper", "frontend", "online" or "fulfill".
QString OrderSourceText(const COrder& order);
// An item carrying no identification request, or one that was identified.
bool IsPlacedItem(const COrderItem& item);

} // namespace reports
