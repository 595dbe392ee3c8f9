#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Details mode's frame shown on it. The subjects carry two
// detail fields of their own, "First" and "Last".

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsframe.h"
#include "platform/profile.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"
#include "support/optionsscope.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace detailstest {

struct StoreKind {
    const char* name;
    int kind; // CTheDocument::StoreKind
};

inline void PrintTo(const StoreKind& store, std::ostream* out)
{
    *out << store.name;
}

inline const StoreKind kJobFile{"JobFile", CTheDocument::StoreJobFile};
inline const StoreKind kSqlJob{"SqlJob", CTheDocument::StoreSql};

class DetailsJob {
public:
    explicit DetailsJob(const StoreKind& store, int extraFields = 0) : m_kind(store.kind)
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        if (m_kind == CTheDocument::StoreSql) {
            InstallSqlStore();
            m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("details"));
            m_previousConnection = sql::GetMySqlServer();
            sql::GetMySqlServer() = m_db->Connect();
        } else {
            InstallJobFileStore();
        }
        m_document = std::make_unique<CTheDocument>(m_kind);
        CStringW path = m_kind == CTheDocument::StoreSql ? CStringW(u"SQL:Job")
                                                         : m_dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new job");
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        for (int n = 0; n < extraFields; ++n)
            fields.Add(CDetailsField(CObjectID(), QStringLiteral("Field %1").arg(n + 1)));
        m_document->SetItemDetailFields(fields);
    }

    ~DetailsJob()
    {
        m_frame.reset();
        m_document.reset();
        if (m_db) {
            sql::GetMySqlServer() = m_previousConnection;
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
    }

    CTheDocument& Document() { return *m_document; }
    bool IsSql() const { return m_kind == CTheDocument::StoreSql; }
    // The SQL job's database, as another workstation or the lab reaches it.
    sqltest::TestDatabase& Database() { return *m_db; }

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

    // The job as a later session finds it: saved, closed and opened again.
    void Reopen()
    {
        const CStringW path = m_document->GetPathName();
        if (m_kind == CTheDocument::StoreJobFile && !m_document->SaveFile())
            throw std::runtime_error("the job file does not save");
        if (!m_document->CloseFile() || !m_document->OpenFile(path, 0))
            throw std::runtime_error("the job does not open again");
    }

private:
    int m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_previousConnection;
    EventSource m_appEvents;
    std::unique_ptr<CTheDocument> m_document;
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
