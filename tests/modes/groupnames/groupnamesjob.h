#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Group names mode's frame shown on it. Subjects carry the
// detail fields "First" and "Last".

#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "modes/groupnames/groupnamesdataview.h"
#include "modes/groupnames/groupnamesframe.h"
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

namespace groupnamestest {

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

class GroupNamesJob {
public:
    explicit GroupNamesJob(const StoreKind& store) : m_kind(store.kind)
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        if (m_kind == CTheDocument::StoreSql) {
            InstallSqlStore();
            m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("groupnames"));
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
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Number")));
        m_document->SetItemDetailFields(fields);
    }

    ~GroupNamesJob()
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
    QString Folder() const { return m_dir.path(); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    CObjectID AddFolder(const char16_t* name) { return m_document->AddFolder(CObjectID(), name, CDetailsValues()); }

    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID(),
                         const QString& number = QString())
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        if (!number.isEmpty())
            values.SetValue(Field(QStringLiteral("Number")), VariantFromQString(number));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    // The Group names mode's frame on the open job, shown and active.
    CDataGroupNamesFrame& ShowFrame(QSize size = QSize(1000, 520))
    {
        m_frame = std::make_unique<CDataGroupNamesFrame>(*m_document, &m_appEvents);
        m_frame->resize(size);
        m_frame->show();
        m_frame->OnModeActivate();
        QCoreApplication::processEvents();
        return *m_frame;
    }
    CDataGroupNamesFrame& Frame() { return *m_frame; }
    CGroupNamesDataView& View() { return m_frame->View(); }
    void CloseFrame() { m_frame.reset(); }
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
    std::unique_ptr<CDataGroupNamesFrame> m_frame;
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

// The new-entry row of a grid.
inline int NewEntryRow(const CGridCtrl& grid)
{
    return grid.GetRowCount(false);
}

// The names of a stored row as texts: subject ids as "#id", texts as they are, blanks "".
inline QStringList StoredRow(const CGroupNames& names, int row)
{
    QStringList texts;
    for (const CGroupNamePosition& position : names.GetRow(row).names) {
        if (position.type == CGroupNamePosition::Subject)
            texts << QStringLiteral("#") + position.subjectId.toQString();
        else
            texts << QString::fromStdU16String(position.text);
    }
    return texts;
}

} // namespace groupnamestest
