#pragma once

// A job for the sheet tests, open in a document of its own as a job file or as an SQL job on
// the private server, with a profile of its own. Its images carry pictures of one colour
// each; its subjects carry the detail fields "Name" and "Code". Its designs are files the
// designer writes into the job's templates folder, which the job's library reads.

#include "designer/designfile.h"
#include "designer/designs.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsfields.h"
#include "document/core/jobpaths.h"
#include "document/details/detailsvalues.h"
#include "foundation/pathsettings.h"
#include "imaging/objects/kinds.h"
#include "platform/profile.h"
#include "platform/variant.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"
#include "support/optionsscope.h"

#include <QDir>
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
    explicit SheetJob(const StoreKind& store)
        : m_kind(store.kind), m_searchPaths(TemplateSearchPaths()), m_designFolders(SearchPaths(SearchPathList::Designs))
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("templates"));
        // A library reads its folders only while the program watches them.
        CDesigns::StartWatching();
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
        // Opened with its designs, as the program opens a job.
        if (!m_document->NewFile(&path, 0, nullptr, true))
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
        CDesigns::StopWatching();
        TemplateSearchPaths() = m_searchPaths;
        SearchPaths(SearchPathList::Designs) = m_designFolders;
        if (m_db) {
            sql::GetMySqlServer() = m_previousConnection;
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
    }

    CTheDocument& Document() { return *m_document; }
    QString Folder() const { return m_dir.path(); }
    QString TemplatesFolder() const { return m_dir.filePath(QStringLiteral("templates")); }

    // Saves a design of the type and title, whose page has the composite's size and a copy of
    // its objects, as "<name>.pit" in the templates folder, and has the job's library read
    // its folders again.
    void SaveDesign(const QString& name, int type, const QString& title, const ovuImage::ImageObjectPtr& composite)
    {
        std::unique_ptr<CDesignTemplate> design = NewDesign(type);
        design->m_description = title.toStdU16String();
        const DesignObjectPtr root = design->GetObject(false);
        ovuImage::TOvuSize size;
        ASSERT_EQ(composite->GetFrame(&size), S_OK);
        ASSERT_EQ(std::dynamic_pointer_cast<ovuImage::IImageObject>(root)->SetFrame(size), S_OK);
        auto objects = std::dynamic_pointer_cast<ovuImage::IImageComposite>(composite);
        LONG count = 0;
        ASSERT_EQ(objects->GetCount(&count), S_OK);
        for (LONG i = 0; i < count; ++i) {
            const VARIANT item = VariantFromI4(i);
            ovuImage::ImageObjectPtr object, copy;
            ovuImage::OvuFrame frame;
            ovuImage::ObjectAttributes attributes;
            ASSERT_EQ(objects->GetItem(item, &object), S_OK);
            ASSERT_EQ(objects->GetItemFrame(item, &frame), S_OK);
            ASSERT_EQ(objects->GetItemAttributes(item, &attributes), S_OK);
            ASSERT_EQ(object->Clone(&copy), S_OK);
            ASSERT_EQ(root->Insert(VARIANT(), QString(), &frame, &attributes, copy), S_OK);
        }
        const QString file = QDir(TemplatesFolder()).filePath(name + QStringLiteral(".pit"));
        ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(file)));
        RescanDesigns();
    }

    // The job file's library reads the options' designs folders, the SQL job's its own.
    void RescanDesigns()
    {
        SearchPaths(SearchPathList::Designs) = QStringList{TemplatesFolder()};
        TemplateSearchPaths()[1] = QStringList{TemplatesFolder()};
        m_document->GetDesigns()->Rescan(true);
    }

    // A subject in the folder with its name and code, matched to a new image of colour n (or
    // of the pixels given, saved with their colour space).
    CObjectID AddSubject(const QString& name, const QString& code, int n, const CObjectID& folder = CObjectID(),
                         QSize size = QSize(300, 400), const QImage& own = QImage())
    {
        const CObjectID subject = m_document->AddItemWithFlags(folder, false);
        m_document->SetItemDetailValue(subject, m_nameField, VariantFromQString(name));
        m_document->SetItemDetailValue(subject, m_codeField, VariantFromQString(code));
        if (n > 0) {
            QImage pixels = own;
            if (pixels.isNull()) {
                pixels = QImage(size, QImage::Format_RGB32);
                pixels.fill(ColourOf(n));
            }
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
    SearchPathPair m_searchPaths;
    QStringList m_designFolders;
    std::unique_ptr<CTheDocument> m_document;
};

} // namespace sheettest
