#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with the Orders mode's frame shown on it. Subjects carry the name fields "First" and
// "Last"; the job has the packages "B" and "C" (in an SQL job, its offer) unless made without.

#include "document/core/document.h"
#include "document/orders/packages.h"
#include "modes/orders/ordersframe.h"
#include "modes/orders/orderspage.h"
#include "modes/orders/ordertextpage.h"
#include "modes/orders/ordersview.h"
#include "support/modejob.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace orderstest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class OrdersJob : public storetest::ModeJob<COrdersFrame> {
public:
    explicit OrdersJob(const StoreKind& store, bool withPackages = true) : ModeJob(store, QStringLiteral("orders"))
    {
        SetNameFields();
        if (withPackages)
            GivePackages();
    }

    void GivePackages()
    {
        CPackages packages;
        packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
        packages.AddPackage(u"C", u"Class photo", COleCurrency(CY{80000}));
        m_document->SetPackages(packages);
    }

    // The frame on the open job, shown and active, with the page current.
    COrdersFrame& ShowFrame(int page = COrdersView::OrdersPage, QSize size = QSize(1000, 520))
    {
        return Show(std::make_unique<COrdersFrame>(ModeContext(*m_document, &m_appEvents)), size,
                    [page](COrdersFrame& frame) { frame.View().SelectPage(page); });
    }
    // The same with the mode's menus, their keys bound as the main window binds them.
    COrdersFrame& ShowFrameWithMenus(int page, QSize size = QSize(1000, 520))
    {
        ShowWithMenus(std::make_unique<COrdersFrame>(ModeContext(*m_document, &m_appEvents)), size);
        View().SelectPage(page);
        QCoreApplication::processEvents();
        return *m_frame;
    }
    COrdersView& View() { return m_frame->View(); }
    COrdersPage& Orders() { return static_cast<COrdersPage&>(*View().Page(COrdersView::OrdersPage)); }
    COrderTextPage& Texts() { return static_cast<COrderTextPage&>(*View().Page(COrdersView::TextPage)); }
};

using OrdersJobTest = storetest::ModeJobTest<OrdersJob>;

// An order of a job file, made as the downloads and the counter make them.
inline COrder MakeOrder(const CStringW& key, LONG source, const QDate& date, const COrderObject& object,
                        const CStringW& customerKey = CStringW())
{
    COrder order(source, QDateTime(date, QTime(9, 0)), date, key, customerKey, object);
    COrderItem item(key + u"-1", key, COrderItem::TargetNone, CStringW(), CStringW(), u"B", u"Basic", CStringW(),
                    CStringW(), 1, COleCurrency(), CObjectID());
    order.Items.append(item);
    return order;
}

// The texts of a column, rows 1 to the end.
inline QStringList ColumnTexts(CGridCtrl& grid, int column)
{
    QStringList texts;
    for (int row = 1; row < grid.GetRowCount(); ++row)
        texts << grid.GetItemText(row, column);
    return texts;
}

} // namespace orderstest
