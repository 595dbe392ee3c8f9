/*
 * Fills in one table report command per order report and installs it under its document command
 * id, each with a build function that makes the generator for a document and a folder field.
 */
#include "reports/orderreportcommands.h"

#include "foundation/commandids.h"
#include "reports/folderorders.h"
#include "reports/orderstatistics.h"
#include "reports/reportorderdlg.h"
#include "reports/tablereports.h"

#include <tuple>

namespace reports {

void InstallTableReportCommands()
{
    TableReportCommand statistics;
    statistics.kind = KindOrdersPackage;
    statistics.title = QStringLiteral("Order Statistics Report");
    statistics.build = &MakeOrderStatisticsReport;
    InstallTableReportCommand(DocumentCommand::OrderStatistics, statistics);

    // The tuple type is spelled out because nested plain braces would give the loop no element
    // type to deduce.
    for (const auto& [id, kind, title] : {std::tuple<int, int, QString>{DocumentCommand::FolderOrders, KindFolderOrders, QStringLiteral("Folder Orders Report")},
                                          std::tuple<int, int, QString>{DocumentCommand::CheckedAndDelivered, KindCheckedDelivered, QStringLiteral("Checked & Delivered Report")}}) {
        TableReportCommand command;
        command.kind = kind;
        command.dialogFlags = CReportOrderDlg::OfferExtraText | CReportOrderDlg::OfferPageBreak;
        command.orientation = TableReportCommand::Orientation::LandscapeForSqlJobs;
        command.title = title;
        // The init capture copies the kind, since C++17 does not let a lambda capture a structured
        // binding by its own name; the copy also stays valid after the loop pass.
        command.build = [kind = kind](CTheDocument& document, const QString& folderField) {
            return MakeFolderOrdersReport(document, kind, folderField);
        };
        InstallTableReportCommand(id, command);
    }
}

} // namespace reports
