#pragma once

// A new job file of its own for the targets that feed a job: in a temporary folder, with a
// profile there, the subjects' name fields "First" and "Last", and every message box
// answered with one button (OK unless told; the texts kept). Made per input, so that no
// input sees another's work.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsfields.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/prompt.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

class OkPrompt : public PromptService {
public:
    explicit OkPrompt(int answer = IDOK) : m_answer(answer), m_previous(SetPromptService(this)) {}
    ~OkPrompt() override { SetPromptService(m_previous); }
    int MessageBox(const QString& text, const QString&, UINT) override
    {
        texts << text;
        return m_answer;
    }
    QStringList texts;

private:
    int m_answer;
    PromptService* m_previous;
};

class FuzzJob {
public:
    explicit FuzzJob(int answer = IDOK) : prompt(answer)
    {
        if (!m_dir.isValid())
            Fail("no temporary folder");
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        CStringW path = m_dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        if (!m_document->NewFile(&path, 0, nullptr, false))
            Fail("no new job");
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        m_document->SetItemDetailFields(fields);
    }
    ~FuzzJob()
    {
        m_document.reset();
        GetOptions() = m_options;
    }

    CTheDocument& Document() { return *m_document; }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    // The job saved, closed and opened again must still open.
    void Reopen()
    {
        const CStringW path = m_document->GetPathName();
        if (!m_document->SaveFile())
            Fail("the job does not save");
        if (!m_document->CloseFile() || !m_document->OpenFile(path, 0))
            Fail("the saved job does not open again");
    }

    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }

private:
    QTemporaryDir m_dir;

public:
    OkPrompt prompt;

private:
    std::unique_ptr<ProfileFileOverride> m_profile;
    COptions m_options = GetOptions();
    std::unique_ptr<CTheDocument> m_document;
};

} // namespace fuzz
