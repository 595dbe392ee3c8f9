#pragma once

// A base for the document dialogs a test answers instead of the user: installed while it
// lives, and every dialog the test does not override is a fault of the test, answered as
// Cancel so that the command goes on and the test reports it.

#include "document/details/details.h"
#include "document/store/documentdialogs.h"

#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

class UnexpectedDocumentDialogs : public DocumentDialogs {
public:
    UnexpectedDocumentDialogs() : m_previous(SetDocumentDialogs(this)) {}
    ~UnexpectedDocumentDialogs() override { SetDocumentDialogs(m_previous); }
    UnexpectedDocumentDialogs(const UnexpectedDocumentDialogs&) = delete;
    UnexpectedDocumentDialogs& operator=(const UnexpectedDocumentDialogs&) = delete;

    bool ChooseSqlJobToMerge(QWidget*, const QString&, CStringW&, std::function<void(QWidget*)>) override
    {
        return Unexpected("merge SQL job");
    }
    bool EditSqlJobProperties(QWidget*, const QString&, const CSqlJobProperties&, std::shared_ptr<sql::Server>,
                              CSqlJobChoice&) override
    {
        return Unexpected("SQL job properties");
    }
    bool FindImage(QWidget*, std::shared_ptr<sql::Server>, int&) override { return Unexpected("find image"); }
    bool FindSubject(QWidget*, std::shared_ptr<sql::Server>, int&) override { return Unexpected("find subject"); }
    bool EditMergeSettings(QWidget*) override { return Unexpected("merge setup"); }
    bool EditJobNotes(QWidget*, QString&) override { return Unexpected("job notes"); }
    bool EditPackages(CPackages&, QWidget*) override { return Unexpected("packages"); }

protected:
    static bool Unexpected(const char* name)
    {
        ADD_FAILURE() << "unexpected dialog: " << name;
        return false;
    }

private:
    DocumentDialogs* m_previous;
};

// File > Fields answered as a user who sets the name template of the subjects ("As tags ...",
// "Uniquely identifying text for item") and changes nothing else.
class SubjectNameTemplate : public UnexpectedDocumentDialogs {
public:
    explicit SubjectNameTemplate(QString text) : m_text(std::move(text)) {}
    bool EditDetailFields(QWidget*, CDetailsSetup& setup) override
    {
        setup.ItemTags[CDetailsTagSet::SlotUnique] = CDetailsTag(m_text);
        setup.ItemTags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(m_text);
        return true;
    }

private:
    QString m_text;
};

} // namespace testsupport
