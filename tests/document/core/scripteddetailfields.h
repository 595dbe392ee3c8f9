#pragma once

// Stands in for the detail-fields dialog while it lives: `edit` changes the setup as a user
// would and answers whether the user pressed OK. Every other dialog is a fault of the test.

#include "document/details/details.h"
#include "document/store/documentdialogs.h"

#include <functional>
#include <stdexcept>

class ScriptedDetailFieldsDialog : public DocumentDialogs {
public:
    ScriptedDetailFieldsDialog() : m_previous(SetDocumentDialogs(this)) {}
    ~ScriptedDetailFieldsDialog() override { SetDocumentDialogs(m_previous); }
    ScriptedDetailFieldsDialog(const ScriptedDetailFieldsDialog&) = delete;
    ScriptedDetailFieldsDialog& operator=(const ScriptedDetailFieldsDialog&) = delete;

    std::function<bool(CDetailsSetup&)> edit = [](CDetailsSetup&) { return false; };
    int shown = 0;
    QWidget* parent = nullptr;

    bool EditDetailFields(QWidget* parentWindow, CDetailsSetup& setup) override
    {
        ++shown;
        parent = parentWindow;
        return edit(setup);
    }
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
