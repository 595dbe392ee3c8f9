#pragma once

// A job for the sheet tests, open in a document of its own as a job file or as an SQL job on
// the private server, with a profile of its own. Its images carry pictures of one colour
// each; its subjects carry the detail fields "Name" and "Code".

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "platform/profile.h"
#include "platform/variant.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"
#include "support/optionsscope.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace sheettest {

struct StoreKind {
    const char* name;
    int kind;
};
inline void PrintTo(const StoreKind& store, std::ostream* out) { *out << store.name; }
inline const StoreKind kJobFile{"JobFile", CTheDocument::StoreJobFile};
inline const StoreKind kSqlJob{"SqlJob", CTheDocument::StoreSql};

inline QColor ColourOf(int n) { return QColor::fromHsv((n * 67) % 360, 200, 210); }

class SheetJob {
public:
    explicit SheetJob(const StoreKind& store) : m_kind(store.kind)
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        if (m_kind == CTheDocument::StoreSql) {
            InstallSqlStore();
            m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("sheets"));
            m_previousConnection = sql::GetMySqlServer();
            sql::GetMySqlServer() = m_db->Connect();
        } else {
            InstallJobFileStore();
        }
        m_document = std::make_unique<CTheDocument>(m_kind);
        CStringW path = m_kind == CTheDocument::StoreSql ? CStringW(u"SQL:Job")
                                                         : m_dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("the job was not made");
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(u"name"), QStringLiteral("Name")));
        fields.Add(CDetailsField(CObjectID(u"code"), QStringLiteral("Code")));
        m_document->SetItemDetailFields(fields);
        // A store may give the fields ids of its own.
        const CDetailsFields stored = m_document->GetItemDetailFields();
        m_nameField = stored.GetByName(QStringLiteral("Name")).Id;
        m_codeField = stored.GetByName(QStringLiteral("Code")).Id;
    }
    ~SheetJob()
    {
        m_document.reset();
        if (m_db) {
            sql::GetMySqlServer() = m_previousConnection;
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
    }

    CTheDocument& Document() { return *m_document; }
    QString Folder() const { return m_dir.path(); }

    // A subject in the folder with its name and code, matched to a new image of colour n.
    CObjectID AddSubject(const QString& name, const QString& code, int n, const CObjectID& folder = CObjectID(),
                         QSize size = QSize(300, 400))
    {
        const CObjectID subject = m_document->AddItemWithFlags(folder, false);
        m_document->SetItemDetailValue(subject, m_nameField, VariantFromQString(name));
        m_document->SetItemDetailValue(subject, m_codeField, VariantFromQString(code));
        if (n > 0) {
            QImage pixels(size, QImage::Format_RGB32);
            pixels.fill(ColourOf(n));
            ovuImage::ImagePtr picture;
            ovuImage::CreateImage(&picture);
            const QString file = m_dir.filePath(QStringLiteral("IMG_%1.png").arg(n));
            pixels.save(file);
            picture->LoadFile(file, 0);
            CNewImageInfo info;
            info.Bitmap = picture;
            info.Path = QStringLiteral("IMG_%1.png").arg(n).toStdU16String();
            const CObjectID image = m_document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            m_document->SetImageFileNames(image, info.Path, nullptr);
            m_document->MatchToItem(++m_images, subject);
        }
        return subject;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    int m_kind;
    int m_images = 0;
    CObjectID m_nameField;
    CObjectID m_codeField;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_previousConnection;
    std::unique_ptr<CTheDocument> m_document;
};

} // namespace sheettest
