#include "sqltest/testdatabase.h"

#include "sql/schema.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <atomic>

namespace sqltest {

namespace {

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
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
    QString message;
    if (!connection->Open(Params(database), &message)) {
        ADD_FAILURE() << "cannot connect to the private server: " << message.toStdString();
        return nullptr;
    }
    return connection;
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
    sql::CreateJobDatabase(*m_admin, m_name.toStdU16String());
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

} // namespace sqltest
