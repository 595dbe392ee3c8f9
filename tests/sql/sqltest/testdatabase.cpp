#include "sqltest/testdatabase.h"

#include "sql/schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

namespace sqltest {

namespace {

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

CStringA Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A text as an SQL string literal (the names here are the fixture's own).
CStringA Literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
    return Utf8(QLatin1Char('\'') + quoted + QLatin1Char('\''));
}

CStringA Quoted(const sql::MySql& server, const QString& name)
{
    return server.QuoteIdentifier(name.toStdU16String());
}

// The template of the job databases on this server, named after the schema it holds so
// that a server outliving a change of the schema loads the changed one.
QString TemplateName()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const sql::SchemaFile& file : sql::JobSchemaFiles()) {
        hash.addData(file.name.toUtf8());
        hash.addData(file.text);
    }
    return QStringLiteral("qt_template_") + QString::fromLatin1(hash.result().toHex().left(16));
}

QString AuxName(const QString& database)
{
    return database + QStringLiteral("_aux");
}

// The template is loaded once per server, by the first process that needs it; the others
// wait on the server's lock meanwhile. A load that died half-way has no comment yet and is
// made again.
void EnsureTemplate(sql::MySql& admin, const QString& name)
{
    const CStringA lock = Literal(name);
    if (sql::Result::GetSingleValue(admin.Query("SELECT GET_LOCK(" + lock + ", 600)").get()).ToInt() != 1)
        throw std::runtime_error("the template database's lock was not granted");
    const auto release = [&] { admin.Query("DO RELEASE_LOCK(" + lock + ")"); };
    try {
        const QString comment = QueryRows(admin, "SELECT SCHEMA_COMMENT FROM information_schema.SCHEMATA "
                                                    "WHERE SCHEMA_NAME = " + Literal(name))
                                    .value(0)
                                    .value(0);
        if (comment != QLatin1String("loaded")) {
            for (const QString& database : {name, AuxName(name)})
                admin.Query("DROP DATABASE IF EXISTS " + Quoted(admin, database));
            sql::CreateJobDatabase(admin, name.toStdU16String());
            admin.Query("ALTER DATABASE " + Quoted(admin, name) + " COMMENT 'loaded'");
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

// What makes a copy of the template: the statements that make its databases, tables,
// rows, routines, views and triggers again under another name, in an order that needs no
// foreign key or trigger to be in place before its turn. Read once per process.
struct TemplateCopy {
    struct Statement {
        CStringA sql;
        bool inAux = false;   // runs in the companion database
        QString sqlMode;      // the session's mode it needs (routines, views, triggers)
        // The database's collation when it was made (routines and triggers keep it; the
        // schema changes the database's collation after its first routine).
        QString databaseCollation;
    };
    QString name;
    QString jobCollation; // the databases' collations at the end
    QString auxCollation;
    std::vector<Statement> statements;
};

TemplateCopy ReadTemplate(sql::MySql& admin, const QString& name)
{
    TemplateCopy copy;
    copy.name = name;
    const auto collation = [&](const QString& database) {
        return QueryRows(admin, "SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
                                    Literal(database))
            .value(0)
            .value(0);
    };
    copy.jobCollation = collation(name);
    copy.auxCollation = collation(AuxName(name));

    std::vector<TemplateCopy::Statement> rows, routines, views, triggers;
    for (const bool inAux : {false, true}) {
        const QString database = inAux ? AuxName(name) : name;
        const CStringA quoted = Quoted(admin, database);
        const QList<QStringList> tables =
            QueryRows(admin, "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                                    Literal(database) + " ORDER BY TABLE_NAME");
        for (const QStringList& table : tables) {
            const CStringA qualified = quoted + "." + Quoted(admin, table[0]);
            if (table[1] == QLatin1String("VIEW")) {
                const QStringList view = QueryRows(admin, "SHOW CREATE VIEW " + qualified).value(0);
                // A view names the tables of its own database with the database's name.
                QString text = view.value(1);
                text.replace(QString::fromStdString(quoted) + QLatin1Char('.'), QString());
                const QString mode = QueryRows(admin, "SELECT SQL_MODE FROM information_schema.VIEWS WHERE "
                                                         "TABLE_SCHEMA = " + Literal(database) +
                                                         " AND TABLE_NAME = " + Literal(table[0]))
                                         .value(0)
                                         .value(0);
                views.push_back({Utf8(text), inAux, mode});
                continue;
            }
            copy.statements.push_back({Utf8(QueryRows(admin, "SHOW CREATE TABLE " + qualified).value(0).value(1)), inAux, {}});
            if (QueryRows(admin, "SELECT EXISTS (SELECT 1 FROM " + qualified + ")").value(0).value(0) != QLatin1String("0"))
                rows.push_back({"INSERT INTO " + Quoted(admin, table[0]) + " SELECT * FROM " + qualified, inAux, {}});
        }
        for (const QStringList& routine :
             QueryRows(admin, "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES WHERE "
                                 "ROUTINE_SCHEMA = " + Literal(database) + " ORDER BY ROUTINE_NAME")) {
            const QStringList shown = QueryRows(admin, "SHOW CREATE " + Utf8(routine[0]) + " " + quoted + "." +
                                                              Quoted(admin, routine[1]))
                                          .value(0);
            routines.push_back({Utf8(shown.value(2)), inAux, shown.value(1), shown.value(5)});
        }
        for (const QStringList& trigger :
             QueryRows(admin, "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = " +
                                     Literal(database) + " ORDER BY ACTION_ORDER")) {
            const QStringList shown =
                QueryRows(admin, "SHOW CREATE TRIGGER " + quoted + "." + Quoted(admin, trigger[0])).value(0);
            triggers.push_back({Utf8(shown.value(2)), inAux, shown.value(1), shown.value(5)});
        }
    }
    // Rows before triggers, which fired (or not) when the template was loaded.
    for (auto* part : {&rows, &routines, &views, &triggers})
        copy.statements.insert(copy.statements.end(), part->begin(), part->end());
    return copy;
}

const TemplateCopy& LoadedTemplate(sql::MySql& admin)
{
    static std::mutex mutex;
    static std::optional<TemplateCopy> copy;
    std::lock_guard<std::mutex> lock(mutex);
    if (!copy) {
        const QString name = TemplateName();
        EnsureTemplate(admin, name);
        copy = ReadTemplate(admin, name);
    }
    return *copy;
}

} // namespace

std::optional<PrivateServer> FindPrivateServer()
{
    PrivateServer server;
    server.host = Env("QUILLMAR_TEST_MYSQL_HOST");
    server.port = Env("QUILLMAR_TEST_MYSQL_PORT").toInt();
    server.socket = Env("QUILLMAR_TEST_MYSQL_SOCKET");
    server.user = Env("QUILLMAR_TEST_MYSQL_USER");
    server.password = Env("QUILLMAR_TEST_MYSQL_PASSWORD");
    server.database = Env("QUILLMAR_TEST_MYSQL_DB");
    if (server.port == 0 || server.user.isEmpty() || server.database.isEmpty())
        return std::nullopt;
    if (server.host.isEmpty())
        server.host = QStringLiteral("127.0.0.1");
    sql::InitMySqlLibrary();
    return server;
}

const char* NoServerMessage()
{
    return "no private MariaDB server: run the tests with `make test`, or start one with "
           "eval \"$(scripts/mariadb-private.sh start)\"";
}

sql::MySqlParams Params(const QString& database)
{
    const std::optional<PrivateServer> server = FindPrivateServer();
    sql::MySqlParams params;
    if (!server)
        return params;
    params.host = server->host.toStdU16String();
    params.port = server->port;
    params.user = server->user.toStdU16String();
    params.password = server->password.toStdU16String();
    params.database = database.toStdU16String();
    return params;
}

std::shared_ptr<sql::MySql> Connect(const QString& database)
{
    if (!FindPrivateServer()) {
        ADD_FAILURE() << NoServerMessage();
        return nullptr;
    }
    auto connection = std::make_shared<sql::MySql>();
    sql::ConnectFailure failure;
    if (!connection->Open(Params(database), &failure)) {
        ADD_FAILURE() << "cannot connect to the private server: " << failure.details.toStdString();
        return nullptr;
    }
    return connection;
}

QList<QStringList> QueryRows(sql::Server& server, const CStringA& statement)
{
    QList<QStringList> rows;
    const std::unique_ptr<sql::Result> result = server.Query(statement);
    while (result->Next()) {
        QStringList row;
        for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
            sql::Value value;
            row << (result->GetColumn(i, &value) ? value.ToQString() : QStringLiteral("NULL"));
        }
        rows << row;
    }
    return rows;
}

long long SelectsSent(sql::Server& server)
{
    long long selects = 0;
    long long reprepared = 0;
    for (const QStringList& row :
         QueryRows(server, "SHOW SESSION STATUS WHERE Variable_name IN ('Com_select','Com_stmt_reprepare')"))
        (row.value(0) == QLatin1String("Com_select") ? selects : reprepared) = row.value(1).toLongLong();
    return selects - reprepared;
}

void CopyJobDatabase(sql::MySql& admin, const QString& name)
{
    const TemplateCopy& copy = LoadedTemplate(admin);
    // The statements are read once, from whichever server came first; a test's second server
    // gets its own template the first time.
    EnsureTemplate(admin, copy.name);
    const CStringA job = Quoted(admin, name);
    const CStringA aux = Quoted(admin, AuxName(name));
    admin.Query("CREATE DATABASE " + job + " COLLATE " + Utf8(copy.jobCollation));
    admin.Query("CREATE DATABASE " + aux + " COLLATE " + Utf8(copy.auxCollation));
    admin.Query("USE " + job);
    const QString sessionMode = sql::Result::GetSingleValue(admin.Query("SELECT @@session.sql_mode").get()).ToQString();
    const auto restore = [&] {
        admin.Query("SET @@session.foreign_key_checks = 1, @@session.sql_mode = " + Literal(sessionMode));
        admin.Query("ALTER DATABASE " + job + " COLLATE " + Utf8(copy.jobCollation));
        admin.Query("ALTER DATABASE " + aux + " COLLATE " + Utf8(copy.auxCollation));
        admin.Query("USE " + job);
    };
    // A foreign key may name a table made after its own.
    admin.Query("SET @@session.foreign_key_checks = 0");
    bool inAux = false;
    QString mode = sessionMode;
    QString collation[2] = {copy.jobCollation, copy.auxCollation};
    try {
        for (const TemplateCopy::Statement& statement : copy.statements) {
            if (statement.inAux != inAux) {
                inAux = statement.inAux;
                admin.Query("USE " + (inAux ? aux : job));
            }
            const QString wanted = statement.sqlMode.isEmpty() ? sessionMode : statement.sqlMode;
            if (wanted != mode) {
                admin.Query("SET @@session.sql_mode = " + Literal(wanted));
                mode = wanted;
            }
            if (!statement.databaseCollation.isEmpty() && statement.databaseCollation != collation[inAux]) {
                collation[inAux] = statement.databaseCollation;
                admin.Query("ALTER DATABASE " + (inAux ? aux : job) + " COLLATE " + Utf8(collation[inAux]));
            }
            admin.Query(statement.sql);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

TestDatabase::TestDatabase(const QString& tag)
{
    static std::atomic<int> counter{0};
    QString cleanTag = tag;
    cleanTag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    m_name = QStringLiteral("qt_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetch_add(1))
                 .arg(cleanTag)
                 .left(64);
    m_admin = sqltest::Connect(QString());
    if (!m_admin)
        throw std::runtime_error("no private MariaDB server");
    CopyJobDatabase(*m_admin, m_name);
}

TestDatabase::~TestDatabase()
{
    if (!m_admin)
        return;
    try {
        // The companion database of the job's auxiliary data goes with it.
        for (const QString& name : {m_name, m_name + QStringLiteral("_aux")})
            m_admin->Query("DROP DATABASE IF EXISTS " + m_admin->QuoteIdentifier(name.toStdU16String()));
    } catch (const std::exception& error) {
        // The server and all its databases go when the test run ends.
        ADD_FAILURE() << "dropping " << m_name.toStdString() << ": " << error.what();
    }
}

std::shared_ptr<sql::MySql> TestDatabase::Connect() const
{
    return sqltest::Connect(m_name);
}

void TestDatabase::Exec(const CStringA& sql)
{
    m_admin->Query(sql);
}

namespace {

// The hosts the private server knows its clients by: the program connects over TCP to
// 127.0.0.1, the stock client through the socket.
constexpr const char* kLoginHosts[] = {"127.0.0.1", "localhost"};

} // namespace

RestrictedLogin::RestrictedLogin(sql::MySql& admin, std::initializer_list<Right> rights) : m_admin(admin)
{
    static std::atomic<int> counter{0};
    m_user = QStringLiteral("q%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetch_add(1));
    m_password = QStringLiteral("pw%1").arg(m_user);
    for (const char* host : kLoginHosts) {
        const std::string login = "'" + m_user.toStdString() + "'@'" + host + "'";
        m_admin.Query("CREATE USER " + login + " IDENTIFIED BY '" + m_password.toStdString() + "'");
        for (const Right& right : rights)
            m_admin.Query(std::string("GRANT ") + right.privileges + " ON " +
                          m_admin.QuoteIdentifier(right.database.toStdU16String()) + ".* TO " + login);
    }
}

RestrictedLogin::~RestrictedLogin()
{
    try {
        for (const char* host : kLoginHosts)
            m_admin.Query("DROP USER IF EXISTS '" + m_user.toStdString() + "'@'" + host + "'");
    } catch (const std::exception& error) {
        ADD_FAILURE() << "dropping the login " << m_user.toStdString() << ": " << error.what();
    }
}

sql::MySqlParams RestrictedLogin::Params(const QString& database) const
{
    sql::MySqlParams params = sqltest::Params(database);
    params.user = m_user.toStdU16String();
    params.password = m_password.toStdU16String();
    return params;
}

std::shared_ptr<sql::MySql> RestrictedLogin::Connect(const QString& database) const
{
    auto connection = std::make_shared<sql::MySql>();
    sql::ConnectFailure failure;
    if (!connection->Open(Params(database), &failure)) {
        ADD_FAILURE() << "cannot connect as " << m_user.toStdString() << ": " << failure.details.toStdString();
        return nullptr;
    }
    return connection;
}

} // namespace sqltest

namespace sqltest {

namespace {

QString ServerScript()
{
    return QString::fromUtf8(QUILLMAR_SOURCE_DIR) + QStringLiteral("/scripts/mariadb-private.sh");
}

} // namespace

OwnServer::OwnServer()
{
    QProcess script;
    script.start(QStringLiteral("bash"), {ServerScript(), QStringLiteral("start")});
    if (!script.waitForFinished(300000) || script.exitCode() != 0) {
        ADD_FAILURE() << "the test's own server did not start: " << script.readAllStandardError().toStdString();
        return;
    }
    // "export NAME=value" lines; the values are plain words.
    for (const QString& line : QString::fromLocal8Bit(script.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^export QUILLMAR_TEST_MYSQL_(\\w+)=(.*)$")).match(line.trimmed());
        if (!found.hasMatch())
            continue;
        const QString name = found.captured(1);
        const QString value = found.captured(2);
        if (name == QLatin1String("PORT"))
            m_port = value.toInt();
        else if (name == QLatin1String("USER"))
            m_user = value;
        else if (name == QLatin1String("PASSWORD"))
            m_password = value;
        else if (name == QLatin1String("DIR"))
            m_dir = value;
    }
    m_running = m_port != 0 && !m_dir.isEmpty();
    if (!m_running)
        ADD_FAILURE() << "the script named no server";
}

OwnServer::~OwnServer()
{
    Stop();
}

QString OwnServer::HostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

std::shared_ptr<sql::MySql> OwnServer::Connect(const QString& database) const
{
    sql::InitMySqlLibrary();
    sql::MySqlParams params;
    params.host = u"127.0.0.1";
    params.port = m_port;
    params.user = m_user.toStdU16String();
    params.password = m_password.toStdU16String();
    params.database = database.toStdU16String();
    auto connection = std::make_shared<sql::MySql>();
    sql::ConnectFailure failure;
    if (!connection->Open(params, &failure)) {
        ADD_FAILURE() << "cannot connect to the test's own server: " << failure.details.toStdString();
        return nullptr;
    }
    return connection;
}

void OwnServer::Stop()
{
    if (m_dir.isEmpty())
        return;
    QProcess script;
    script.start(QStringLiteral("bash"), {ServerScript(), QStringLiteral("stop"), m_dir});
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        ADD_FAILURE() << "the test's own server did not stop: " << script.readAllStandardError().toStdString();
    m_dir.clear();
    m_running = false;
}

void OwnServer::TakeEnvironmentLogin()
{
    const std::optional<PrivateServer> environment = FindPrivateServer();
    const std::shared_ptr<sql::MySql> admin = Connect(QString());
    if (!environment || !admin || environment->user != m_user) {
        ADD_FAILURE() << "the two servers have no test user in common";
        return;
    }
    for (const char* host : {"localhost", "127.0.0.1"})
        admin->Query("ALTER USER " + Literal(m_user) + "@'" + host + "' IDENTIFIED BY " +
                     Literal(environment->password));
    m_password = environment->password;
}

} // namespace sqltest
