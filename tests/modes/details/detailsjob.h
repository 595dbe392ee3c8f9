#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Details mode's frame shown on it. The subjects carry two
// detail fields of their own, "First" and "Last".

#include "document/core/document.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsframe.h"
#include "platform/profile.h"
#include "support/modejob.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace detailstest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class DetailsJob : public storetest::ModeJob<CDetailsFrame> {
public:
    explicit DetailsJob(const StoreKind& store, int extraFields = 0) : ModeJob(store, QStringLiteral("details"))
    {
        QStringList further;
        for (int n = 0; n < extraFields; ++n)
            further << QStringLiteral("Field %1").arg(n + 1);
        SetNameFields(further);
    }

    QString Value(const CObjectID& subject, const QString& field)
    {
        return VariantToQString(m_document->GetItemDetailValue(subject, Field(field)));
    }

    // The Details mode's frame on the open job, shown and active.
    CDetailsFrame& ShowFrame(QSize size = QSize(1100, 700))
    {
        return Show(std::make_unique<CDetailsFrame>(ModeContext(*m_document, &m_appEvents)), size);
    }
    CDetailsDataItemsPage& Subjects() { return m_frame->DataView().ItemsPage(); }
};

using DetailsJobTest = storetest::ModeJobTest<DetailsJob>;
using storetest::TypeIntoCell;

// Types the text into the cell through the editor the grid opens for it, as a user does after
// F2 (what was shown selected and replaced), and ends with Return.
inline void TypeWithEditor(CGridCtrl& grid, int row, int column, const QString& text)
{
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    grid.SetFocusCell(row, column);
    ASSERT_TRUE(grid.EditFocusCell());
    auto* editor = qobject_cast<QLineEdit*>(grid.GetEditor());
    ASSERT_NE(editor, nullptr) << "no editor opened on the cell";
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_FALSE(grid.IsEditing());
}

} // namespace detailstest
