#pragma once

// The order reports' table report commands: 34501 "Order Statistics Report", 34502 "Folder
// Orders Report" and 34504 "Checked & Delivered Report".

namespace reports {

// Puts their handlers on the document.
void InstallTableReportCommands();

} // namespace reports
