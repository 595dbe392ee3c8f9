#pragma once

// The job database's schema as the program carries it (the files of sql/schema, in name
// order) and the loading of SQL scripts through a connection.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace sql {

class MySql;
class Server;

struct SchemaFile {
    QString name;
    QByteArray text;
};

// The schema files in the order they load.
std::vector<SchemaFile> JobSchemaFiles();

// The statements of a script as the stock command-line client reads it: split at the
// delimiter (";" until a DELIMITER line names another), never inside quotes or comments;
// "--" and "#" comments dropped, empty statements left out.
std::vector<CStringA> SplitSqlScript(const QByteArray& script);

// Runs every statement of the script as a plain query, in order.
void RunSqlScript(Server& server, const QByteArray& script);

// Creates the database (the name checked and quoted as an identifier), makes it the
// connection's database and loads the job schema into it. Raises the database's errors.
void CreateJobDatabase(MySql& server, const CStringW& name);

} // namespace sql
