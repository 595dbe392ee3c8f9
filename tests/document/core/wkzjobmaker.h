#pragma once

// The job-file maker of the contract suites: while it lives, a document with a new job file
// open in a folder of its own, with a profile of its own. Every suite that runs on the
// job-file store makes its documents through it.

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "support/optionsscope.h"

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

class WkzJobMaker {
public:
    WkzJobMaker()
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = Path();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
    }
    ~WkzJobMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }
    WkzJobMaker(const WkzJobMaker&) = delete;
    WkzJobMaker& operator=(const WkzJobMaker&) = delete;

    static std::string Missing() { return std::string(); }

    CTheDocument& Document() { return *m_document; }
    CTheDocumentWKZ& Store() { return *qobject_cast<CTheDocumentWKZ*>(&m_document->Impl()); }
    CStringW Path() const { return m_dir.filePath(QStringLiteral("job.wkz")).toStdU16String(); }
    QString Dir() const { return m_dir.path(); }
    CStringW Folder() const { return m_dir.path().toStdU16String(); }
    // The job as a later session finds it: saved, closed and opened again.
    void Reopen()
    {
        if (!m_document->SaveFile() || !m_document->CloseFile() || !m_document->OpenFile(Path(), 0))
            throw std::runtime_error("the job file does not open again");
    }

    // A job file keeps values of any field id, listed or not.
    CObjectID FieldId(const char* name) { return CObjectID(QString::fromLatin1(name)); }
    // Replace the job's subject or family fields; the job file keeps the ids given.
    CDetailsFields SetItemFields(const CDetailsFields& fields)
    {
        CDetailsSetup setup = Store().GetDetails().setup;
        setup.ItemFields = fields;
        Store().SetDetailsSetup(setup);
        return fields;
    }
    CDetailsFields SetFamilyFields(const CDetailsFields& fields)
    {
        CDetailsSetup setup = Store().GetDetails().setup;
        setup.FamilyFields = fields;
        Store().SetDetailsSetup(setup);
        return fields;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
};
