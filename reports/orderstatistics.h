#pragma once

// "Order statistics": per ordered package, how many copies each folder ordered and how many
// of them are paid, with their value. An SQL job counts its orders, a job file its subjects'
// pre-orders.

#include "reports/reportgenerator.h"

#include <QString>

#include <memory>

class CTheDocument;

namespace reports {

// Gathers the report from the open job; the folder field id empty for folder names.
std::unique_ptr<CReportGenerator> MakeOrderStatisticsReport(CTheDocument& document, const QString& folderFieldId);

} // namespace reports
