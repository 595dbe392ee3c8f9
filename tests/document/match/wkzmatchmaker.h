#pragma once

// The match contract's maker for the job-file store.

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

namespace matchtest {

// A document with a new job file open in a folder of its own, and a profile of its own.
class WkzMatchMaker {
public:
    WkzMatchMaker()
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetFilesPathOption(m_dir.path());
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = Path();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
    }
    ~WkzMatchMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }

    static std::string Missing() { return std::string(); }

    CTheDocument& Document() { return *m_document; }
    QString Dir() const { return m_dir.path(); }
    CStringW Path() const { return m_dir.filePath(QStringLiteral("match.wkz")).toStdU16String(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
};

} // namespace matchtest
