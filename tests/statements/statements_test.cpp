// Every statement the program holds, prepared against databases made only the way the
// program makes them: the job database from sql/schema/, the companion database that the
// schema makes beside it, and a job's auxiliary file as the program creates one. A statement
// naming a table or column that the schema lacks fails here, by name, with the message of
// the database that refused it.

#include "document/core/auxiliary.h"
#include "document/orders/preordersetsql.h"
#include "platform/prompt.h"
#include "sql/scope.h"
#include "sql/sqlite.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sqltest/testdatabase.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Target { JobDatabase, AuxiliaryFile, Companion };

struct Registered {
    const char* table; // the path of the table, as the compiler names it
    const char* name;
    sql::Statement statement;
    Target target;
};

// The tables of every source file that holds statements.
#define STATEMENT(name, text) {__FILE__, #name, text, Target::JobDatabase},
#define AUXILIARY_FILE_STATEMENT(name, text) {__FILE__, #name, text, Target::AuxiliaryFile},
#define COMPANION_STATEMENT(name, text) {__FILE__, #name, text, Target::Companion},
const Registered kRegistered[] = {
#include "sql/connection.statements.def"
#include "document/details/detailssql.statements.def"
#include "document/details/sqldetails.statements.def"
#include "document/people/lookupsql.statements.def"
#include "document/people/subjectssql.statements.def"
#include "document/people/familiessql.statements.def"
#include "document/people/folderssql.statements.def"
#include "document/match/matchsql.statements.def"
#include "document/images/imagessql.statements.def"
#include "document/images/imagerecordssql.statements.def"
#include "document/images/imagepicturessql.statements.def"
#include "document/images/imagepicturessqlfaces.statements.def"
#include "document/images/imagepicturessqlfiles.statements.def"
#include "document/images/imageattributessql.statements.def"
#include "document/orders/offersql.statements.def"
#include "document/orders/packagessql.statements.def"
#include "document/orders/paymentssql.statements.def"
#include "document/orders/customerssql.statements.def"
#include "document/orders/orderssql.statements.def"
#include "document/orders/orderssqlcache.statements.def"
#include "document/orders/orderidentifysql.statements.def"
#include "document/orders/preorderssql.statements.def"
#include "document/orders/preordersprocessingsql.statements.def"
#include "document/orders/orderedproductssql.statements.def"
#include "document/orders/retouchessql.statements.def"
#include "document/groups/groupssql.statements.def"
#include "document/resources/aspectratiossql.statements.def"
#include "document/resources/backgroundssql.statements.def"
#include "document/resources/colorprofilessql.statements.def"
#include "document/resources/graphicssql.statements.def"
#include "document/resources/maskssql.statements.def"
#include "document/core/auxiliary.statements.def"
#include "document/core/documentnotessql.statements.def"
#include "document/core/documentsql.statements.def"
#include "document/core/documentsqljob.statements.def"
#include "document/core/jobpathssql.statements.def"
#include "document/core/jobpropertiessql.statements.def"
#include "document/core/openobjectjob.statements.def"
#include "document/ui/finddlg.statements.def"
#include "document/ui/jobfileimportoffersetupdlg.statements.def"
#include "document/ui/sqljobdlg.statements.def"
#include "document/ui/sqljobpathsdlg.statements.def"
};
#undef STATEMENT
#undef AUXILIARY_FILE_STATEMENT
#undef COMPANION_STATEMENT

constexpr const char* kTableSuffix = ".statements.def";

// "document/core/documentsqljob.statements.def" -> "documentsqljob"
std::string TableName(const char* path)
{
    const QString file = QFileInfo(QString::fromUtf8(path)).fileName();
    return file.left(file.size() - int(std::char_traits<char>::length(kTableSuffix))).toStdString();
}

// How the test fills each hole: with text naming every column the code may put there. The
// columns of detail fields are named by the user and exist only in a job that has the field,
// so their holes get NULL (a list) or nothing (more of a list); the lookup's sort keys and
// conditions, and the job list's filters, are left to the tests of their dialogs.
const std::map<std::string, CStringA>& Fills()
{
    static const std::map<std::string, CStringA> fills = {
        {"scope", sql::BuildScopeCondition(1, 1, 1, 1)},
        {"scopeKey", sql::BuildScopeKeyCondition(true, true, true, true)},
        {"count", "2"},
        {"rank", "1"},
        {"sortKeys", "NULL,NULL"},
        {"conditions", "TRUE"},
        {"filters", ""},
        {"columns", "NULL"},
        {"id", "NULL"},
        {"lastname", "NULL"},
        {"firstname", "NULL"},
        {"moreColumns", ""},
        {"moreValues", ""},
        {"detailColumns", ""},
        {"extraJoins", ""}, // joins of the extras table for job fields
        {"setCondition", "=?"}, // a named pre-order set
        {"setValue", "?"},
        {"jobPreOrders", orders::kJobPreOrders},
        {"ids", "?,?"}, // a batch of pre-order ids
        {"valueColumn", "TextValue"}, // the value column of an extra value's type
    };
    return fills;
}

// The kinds a statement with holes for a kind's tables is prepared for: every kind whose
// details it writes ({kind}: "<kind>Details", "<kind>Extras"), or whose tags ({tagTable},
// {owner}: "<kind>Tags" and "<kind>ID"); none for another statement.
std::vector<const char*> KindsOf(const char* text)
{
    if (std::strstr(text, "{tagTable}") || std::strstr(text, "{owner}"))
        return {"Job", "Family", "Folder"};
    if (std::strstr(text, "{kind}"))
        return {"Job", "Subject", "Family", "Folder"};
    return {};
}

// One statement as it is prepared: the table's name, the constant's, the kind it was filled
// for, and the text.
struct Case {
    std::string label;
    Target target;
    CStringA text;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// The text with its holes filled the test's way, for one kind (or none). A hole that the
// test does not know stays as it is, so that preparing the statement fails on it.
CStringA Filled(const char* text, const char* kind)
{
    std::vector<std::string> names;
    for (const char* open = std::strchr(text, '{'); open; open = std::strchr(open + 1, '{')) {
        if (const char* close = std::strchr(open, '}'))
            names.emplace_back(open + 1, close);
    }
    const std::map<std::string, CStringA> kindFills =
        kind ? std::map<std::string, CStringA>{{"kind", kind},
                                               {"tagTable", std::string(kind) + "Tags"},
                                               {"owner", std::string(kind) + "ID"}}
             : std::map<std::string, CStringA>();
    std::vector<sql::Hole> holes;
    for (const std::string& name : names) {
        const auto fill = Fills().find(name);
        const auto kindFill = kindFills.find(name);
        holes.push_back({name.c_str(), fill != Fills().end()         ? fill->second
                                       : kindFill != kindFills.end() ? kindFill->second
                                                                     : "{" + name + "}"});
    }
    return sql::FillHoles(text, holes);
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Registered& r : kRegistered) {
        const std::string label = TableName(r.table) + "_" + r.name;
        const std::vector<const char*> kinds = KindsOf(r.statement.Text());
        if (kinds.empty())
            cases.push_back({label, r.target, Filled(r.statement.Text(), nullptr)});
        for (const char* kind : kinds)
            cases.push_back({label + "_" + kind, r.target, Filled(r.statement.Text(), kind)});
    }
    return cases;
}

class EveryStatement : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(EveryStatement, PreparesAgainstTheProgramsSchema)
{
    const Case& c = GetParam();
    try {
        switch (c.target) {
        case Target::JobDatabase: {
            QUILLMAR_REQUIRE_MYSQL();
            sqltest::TestDatabase db(QStringLiteral("statements"));
            // The statement cache expands the "?:N" shorthand; the connection does not.
            db.Connect()->Prepare(sql::ExpandParameterShorthand(c.text), sql::Statement(c.text.c_str()).ParamCount());
            break;
        }
        case Target::Companion: {
            QUILLMAR_REQUIRE_MYSQL();
            sqltest::TestDatabase db(QStringLiteral("statements"));
            OpenCompanionAuxiliary(db.Connect())->Prepare(c.text);
            break;
        }
        case Target::AuxiliaryFile: {
            // The file's layer shows its errors before it raises them.
            ScriptedPrompts prompts;
            prompts.answer(IDOK);
            const QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const std::unique_ptr<SqliteAuxiliary> file = OpenSqliteAuxiliary(
                folder.filePath(QStringLiteral("job.auxiliary")).toStdU16String(), true, true);
            ASSERT_TRUE(file);
            file->Prepare(c.text);
            break;
        }
        }
    } catch (const std::exception& error) {
        FAIL() << c.label << " does not prepare: " << error.what() << "\n  " << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, EveryStatement, ::testing::ValuesIn(AllCases()),
                         testsupport::CaseNameFromField(&Case::label));

// A table that no line above includes would never be prepared.
TEST(StatementTables, EveryTableOfTheSourceTreeIsPrepared)
{
    std::set<std::string> prepared;
    for (const Registered& r : kRegistered)
        prepared.insert(TableName(r.table));
    std::set<std::string> found;
    QDirIterator files(testsupport::sourceDir(), {QStringLiteral("*") + QLatin1String(kTableSuffix)}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        found.insert(TableName(files.next().toUtf8().constData()));
    EXPECT_EQ(found, prepared);
}
