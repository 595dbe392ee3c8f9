#pragma once

// A job of each store for the report tests: folders "Class 1" and "Class 2", subjects with
// first and last names, and the report printed on the recording surface read back as lines
// of cells.

#include "document/details/detailsfields.h"
#include "document/orders/packages.h"
#include "reports/reportgenerator.h"
#include "reports/reportsettings.h"
#include "support/jobofstore.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace reporttest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class ReportJob : public storetest::JobOfStore {
public:
    explicit ReportJob(const StoreKind& store) : JobOfStore(store, QStringLiteral("reports"))
    {
        SetNameFields();
        CDetailsFields folderFields;
        folderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
        m_document->SetFolderDetailFields(folderFields);
        GetReportSettings() = CReportSettings();
    }
    ~ReportJob() override { GetReportSettings() = CReportSettings(); }

    CObjectID AddFolder(const QString& name, const QString& teacher = QString())
    {
        CDetailsValues values;
        if (!teacher.isEmpty())
            values.SetValue(TeacherField(), VariantFromQString(teacher));
        return m_document->AddFolder(CObjectID(), name.toStdU16String(), values);
    }

    CObjectID TeacherField() { return m_document->GetFolderDetailFields().GetByName(QStringLiteral("Teacher")).Id; }

    CObjectID AddSubject(const CObjectID& folder, const QString& first, const QString& last)
    {
        CDetailsValues values;
        const CDetailsFields fields = m_document->GetItemDetailFields();
        values.SetValue(fields.GetByName(QStringLiteral("First")).Id, VariantFromQString(first));
        values.SetValue(fields.GetByName(QStringLiteral("Last")).Id, VariantFromQString(last));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }
};

// A test on a job of each store; the SQL job is skipped without the private server.
class ReportJobTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ReportJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    ReportJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }

    std::unique_ptr<ReportJob> m_job;
};

// The report's texts below the column headings, a line per row: its cells joined by "|",
// a check box shown as "[ ]" or "[x]". Group headings stand alone on their lines.
inline QStringList ReportLines(CReportGenerator& report, const QString& name = QStringLiteral("doc"))
{
    CRecordingReportSurface surface;
    EXPECT_TRUE(report.Print(surface, name));
    QStringList lines;
    int skip = 0;
    int lastY = -1;
    QStringList cells;
    const auto flush = [&] {
        if (!cells.isEmpty())
            lines << cells.join(QLatin1Char('|'));
        cells.clear();
    };
    for (const auto& record : surface.Records()) {
        if (record.op == CRecordingReportSurface::Op::StartPage) {
            flush();
            skip = -1; // the title, the note lines and the headings follow
            continue;
        }
        if (record.op == CRecordingReportSurface::Op::Polyline) {
            if (skip < 0) {
                skip = 0; // the rule under the headings
                continue;
            }
            if (record.points.size() == 5) { // a check box; its mark follows
                cells << QStringLiteral("[ ]");
            } else if (record.points.size() == 3) {
                cells.last() = QStringLiteral("[x]");
            }
            continue;
        }
        if (record.op != CRecordingReportSurface::Op::Text || skip < 0)
            continue;
        if (record.rect.y() != lastY)
            flush();
        lastY = record.rect.y();
        cells << record.text;
    }
    flush();
    return lines;
}

} // namespace reporttest
