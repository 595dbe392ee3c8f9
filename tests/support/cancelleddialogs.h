#pragma once

// A base for the document dialogs a test answers instead of the user: every dialog the
// document must have answered is taken as Cancel after `Shown` hears its name. A test
// overrides the dialogs it answers, and `Shown` to record them or to fail.

#include "document/store/documentdialogs.h"

#include <gtest/gtest.h>

#include <QString>

namespace testsupport {

template <class Base = DocumentDialogs>
class CancelledDialogs : public Base {
public:
    bool ChooseSqlJobToMerge(QWidget*, const QString&, CStringW&, std::function<void(QWidget*)>) override
    {
        return Shown(QStringLiteral("merge SQL job"));
    }
    bool EditSqlJobProperties(QWidget*, const QString&, const CSqlJobProperties&, std::shared_ptr<sql::Server>,
                              CSqlJobChoice&) override
    {
        return Shown(QStringLiteral("SQL job properties"));
    }
    bool FindImage(QWidget*, std::shared_ptr<sql::Server>, int&) override { return Shown(QStringLiteral("find image")); }
    bool FindSubject(QWidget*, std::shared_ptr<sql::Server>, int&) override
    {
        return Shown(QStringLiteral("find subject"));
    }
    bool EditMergeSettings(QWidget*) override { return Shown(QStringLiteral("merge setup")); }
    bool EditJobNotes(QWidget*, QString&) override { return Shown(QStringLiteral("job notes")); }
    bool EditPackages(CPackages&, QWidget*) override { return Shown(QStringLiteral("packages")); }

protected:
    // A dialog the test does not answer came up; the answer is Cancel (false).
    virtual bool Shown(const QString& /*name*/) { return false; }
};

// The same, where a dialog the test does not answer is a fault of the test.
template <class Base = DocumentDialogs>
class UnexpectedDialogsFail : public CancelledDialogs<Base> {
protected:
    bool Shown(const QString& name) override { return Unexpected(name); }

    static bool Unexpected(const QString& name)
    {
        ADD_FAILURE() << "unexpected dialog: " << name.toStdString();
        return false;
    }
};

} // namespace testsupport
