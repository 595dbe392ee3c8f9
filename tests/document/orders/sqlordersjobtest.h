#pragma once

// The tests of one SQL part of the orders run on a job of the private server holding a
// folder "Class 1", a subject "Ann" in it and a family "Smith"; they are skipped where no
// server runs. Rows the part only reads are written with the admin connection, as
// processing and downloading leave them.

#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/store/orderobject.h"
#include "sql/mysql.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SqlOrdersJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlJobMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlJobMaker>();
        folder = COrderObject(COrderObject::Folder, Store().AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, Store().AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family =
            COrderObject(COrderObject::Family, Store().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
    }

    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    CTheDocumentSQL& Sql() { return maker->Store(); }
    sql::MySql& Admin() { return maker->Database().Admin(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }
    void Exec(const std::string& statement) { maker->Database().Exec(statement); }
    // The id the statement's insert gave.
    std::string Insert(const std::string& statement)
    {
        Exec(statement);
        return std::to_string(Admin().GetLastInsertId());
    }

    std::unique_ptr<SqlJobMaker> maker;
    COrderObject folder, subject, family;
};
