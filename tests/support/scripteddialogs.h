#pragma once

// A base for the document dialogs a test answers instead of the user: installed while it
// lives, and every dialog the test does not override is a fault of the test.

#include "document/store/documentdialogs.h"

#include <stdexcept>

namespace testsupport {

class UnexpectedDocumentDialogs : public DocumentDialogs {
public:
    UnexpectedDocumentDialogs() : m_previous(SetDocumentDialogs(this)) {}
    ~UnexpectedDocumentDialogs() override { SetDocumentDialogs(m_previous); }
    UnexpectedDocumentDialogs(const UnexpectedDocumentDialogs&) = delete;
    UnexpectedDocumentDialogs& operator=(const UnexpectedDocumentDialogs&) = delete;

    bool ChooseSqlJobToMerge(QWidget*, const QString&, CStringW&, std::function<void(QWidget*)>) override
    {
        throw std::logic_error("unexpected dialog");
    }
    bool EditSqlJobProperties(QWidget*, const QString&, const CSqlJobProperties&, std::shared_ptr<sql::Server>,
                              CSqlJobChoice&) override
    {
        throw std::logic_error("unexpected dialog");
    }
    bool FindImage(QWidget*, std::shared_ptr<sql::Server>, int&) override { throw std::logic_error("unexpected dialog"); }
    bool FindSubject(QWidget*, std::shared_ptr<sql::Server>, int&) override
    {
        throw std::logic_error("unexpected dialog");
    }
    bool EditMergeSettings(QWidget*) override { throw std::logic_error("unexpected dialog"); }
    bool EditJobNotes(QWidget*, QString&) override { throw std::logic_error("unexpected dialog"); }
    bool EditPackages(CPackages&, QWidget*) override { throw std::logic_error("unexpected dialog"); }

private:
    DocumentDialogs* m_previous;
};

} // namespace testsupport
