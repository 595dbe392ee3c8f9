#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Details mode's frame shown on it. The subjects carry two
// detail fields of their own, "First" and "Last".

#include "document/core/document.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsframe.h"
#include "platform/profile.h"
#include "support/jobofstore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace detailstest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class DetailsJob : public storetest::JobOfStore {
public:
    explicit DetailsJob(const StoreKind& store, int extraFields = 0) : JobOfStore(store, QStringLiteral("details"))
    {
        QStringList further;
        for (int n = 0; n < extraFields; ++n)
            further << QStringLiteral("Field %1").arg(n + 1);
        SetNameFields(further);
    }

    ~DetailsJob()
    {
        m_frame.reset();
    }


    CObjectID Field(const QString& name)
    {
        return m_document->GetItemDetailFields().GetByName(name).Id;
    }

    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID())
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    QString Value(const CObjectID& subject, const QString& field)
    {
        return VariantToQString(m_document->GetItemDetailValue(subject, Field(field)));
    }

    // The Details mode's frame on the open job, shown and active.
    CDetailsFrame& ShowFrame(QSize size = QSize(1100, 700))
    {
        m_frame = std::make_unique<CDetailsFrame>(*m_document, &m_appEvents);
        m_frame->resize(size);
        m_frame->show();
        m_frame->OnModeActivate();
        QCoreApplication::processEvents();
        return *m_frame;
    }
    CDetailsFrame& Frame() { return *m_frame; }
    void CloseFrame() { m_frame.reset(); }
    CDetailsDataItemsPage& Subjects() { return m_frame->DataView().ItemsPage(); }
    // Where the scanner's codes arrive.
    EventSource& AppEvents() { return m_appEvents; }

private:
    EventSource m_appEvents;
    std::unique_ptr<CDetailsFrame> m_frame;
};

// A test on a job of each kind; an SQL job is skipped without the private server.
class DetailsJobTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<DetailsJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    DetailsJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }

    std::unique_ptr<DetailsJob> m_job;
};

// Ends an in-place edit of the cell with the text, as the grid's editor does on Return.
inline void TypeIntoCell(CGridCtrl& grid, int row, int column, const QString& text)
{
    GridItem typed;
    typed.row = row;
    typed.column = column;
    typed.mask = GVIF_TEXT;
    typed.text = text;
    typed.textIsNull = false;
    typed.param = kEndKeyReturn;
    grid.OnEndInPlaceEdit(typed);
}

} // namespace detailstest
