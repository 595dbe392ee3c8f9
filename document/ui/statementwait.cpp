#include "document/ui/statementwait.h"

#include "document/store/busyindicator.h"
#include "sql/mysql.h"

void InstallStatementWait()
{
    // The statement is always waited for: its end is what tells whether it was carried out.
    sql::SetStatementWait([](const std::function<QString()>& text, const std::function<void()>& work,
                             const std::function<void()>& cancelled) {
        RunWhileBusy(text, work, cancelled, OnCancel::WaitForWork);
    });
}
