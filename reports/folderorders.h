#pragma once

// "Folder orders" and "Checked & delivered": folder by folder, who ordered what. An SQL job
// lists the items of its orders (checked & delivered with paid, checked and delivered boxes,
// folder orders with the customer's contact); a job file lists the subjects that have a
// pre-order, for checked & delivered only.

#include "reports/reportgenerator.h"

#include <QString>

#include <memory>

class CTheDocument;

namespace reports {

// kind is KindCheckedDelivered or KindFolderOrders.
std::unique_ptr<CReportGenerator> MakeFolderOrdersReport(CTheDocument& document, int kind, const QString& folderFieldId);

} // namespace reports
