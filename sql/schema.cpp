#include "sql/schema.h"

#include "sql/mysql.h"

#include <QDir>
#include <QFile>

#include <algorithm>

// Outside any namespace: the resource's initialiser is a global function.
static void InitJobSchemaResource()
{
    Q_INIT_RESOURCE(jobschema);
}

namespace sql {

namespace {

const char* const kSchemaFolder = ":/sql/schema";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "DELIMITER x" at the start of a statement, in any letter case.
bool ReadDelimiterLine(const QByteArray& script, int at, QByteArray* delimiter, int* lineEnd)
{
    static const QByteArray keyword = "delimiter";
    if (script.size() - at <= keyword.size())
        return false;
    if (script.mid(at, keyword.size()).toLower() != keyword || !IsBlank(script[at + keyword.size()]))
        return false;
    int end = script.indexOf('\n', at);
    if (end < 0)
        end = script.size();
    *delimiter = script.mid(at + keyword.size(), end - at - keyword.size()).trimmed();
    *lineEnd = end;
    return !delimiter->isEmpty();
}

} // namespace

std::vector<SchemaFile> JobSchemaFiles()
{
    InitJobSchemaResource();
    std::vector<SchemaFile> files;
    const QDir folder(QString::fromLatin1(kSchemaFolder));
    QStringList names = folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.push_back({name, file.readAll()});
    }
    return files;
}

std::vector<CStringA> SplitSqlScript(const QByteArray& script)
{
    std::vector<CStringA> statements;
    QByteArray delimiter = ";";
    QByteArray current;
    const auto finish = [&] {
        const QByteArray statement = current.trimmed();
        if (!statement.isEmpty())
            statements.push_back(statement.toStdString());
        current.clear();
    };

    int i = 0;
    const int size = script.size();
    while (i < size) {
        const char c = script[i];
        if (current.trimmed().isEmpty()) {
            QByteArray newDelimiter;
            int lineEnd = 0;
            if (ReadDelimiterLine(script, i, &newDelimiter, &lineEnd)) {
                delimiter = newDelimiter;
                current.clear();
                i = lineEnd;
                continue;
            }
        }
        if (c == '\'' || c == '"' || c == '`') {
            // Quoted text runs to the closing quote; a doubled quote or, outside
            // back-quotes, a backslash keeps it going.
            current += c;
            ++i;
            while (i < size) {
                const char q = script[i];
                current += q;
                ++i;
                if (q == '\\' && c != '`' && i < size) {
                    current += script[i];
                    ++i;
                } else if (q == c) {
                    if (i < size && script[i] == c) {
                        current += c;
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            continue;
        }
        if (c == '#' || (c == '-' && i + 2 < size && script[i + 1] == '-' && IsBlank(script[i + 2]))) {
            const int end = script.indexOf('\n', i);
            i = end < 0 ? size : end;
            continue;
        }
        if (c == '/' && i + 1 < size && script[i + 1] == '*') {
            const int end = script.indexOf("*/", i + 2);
            const int stop = end < 0 ? size : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (script.mid(i, delimiter.size()) == delimiter) {
            finish();
            i += delimiter.size();
            continue;
        }
        current += c;
        ++i;
    }
    finish();
    return statements;
}

void RunSqlScript(Server& server, const QByteArray& script)
{
    for (const CStringA& statement : SplitSqlScript(script))
        server.Query(statement);
}

void CreateJobDatabase(MySql& server, const CStringW& name)
{
    const CStringA quoted = server.QuoteIdentifier(name);
    server.Query("CREATE DATABASE " + quoted + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    server.Query("USE " + quoted);
    for (const SchemaFile& file : JobSchemaFiles())
        RunSqlScript(server, file.text);
}

} // namespace sql
