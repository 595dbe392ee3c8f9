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

} // namespace detailstest
