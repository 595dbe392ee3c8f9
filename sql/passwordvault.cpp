#include "sql/passwordvault.h"

#include "foundation/options.h"
#include "platform/profile.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace sql {

namespace {

const QString kService = QStringLiteral("Quillmar");

PasswordVault* installed = nullptr;

// Runs a keyring job to its end; false when it failed or cannot run here.
bool RunJob(QKeychain::Job& job)
{
    if (!QCoreApplication::instance())
        return false;
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

} // namespace

PasswordVault::~PasswordVault() = default;

std::optional<QString> KeychainPasswordVault::Read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!RunJob(job))
        return std::nullopt;
    return job.textData();
}

bool KeychainPasswordVault::Write(const QString& key, const QString& password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    return RunJob(job);
}

void KeychainPasswordVault::Remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    // A missing entry or keyring leaves nothing to remove.
    RunJob(job);
}

PasswordVault& GetPasswordVault()
{
    static KeychainPasswordVault keychain;
    return installed ? *installed : keychain;
}

PasswordVault* SetPasswordVault(PasswordVault* vault)
{
    PasswordVault* previous = installed;
    installed = vault;
    return previous;
}

void MoveClearPasswordToVault(const QString& entry, const QString& vaultKey)
{
    const QString section = GetSettingsSection();
    if (!ProfileEntryExists(section, entry))
        return;
    const QString password = GetProfileString(section, entry);
    if (!password.isEmpty())
        GetPasswordVault().Write(vaultKey, password);
    DeleteProfileEntry(section, entry);
    // Off the disk now, not at exit.
    FlushProfile();
}

QString ReadKeptPassword(const QString& key)
{
    MoveClearPasswordToVault(key, key);
    return GetPasswordVault().Read(key).value_or(QString());
}

void KeepPassword(const QString& key, const QString& password)
{
    DeleteProfileEntry(GetSettingsSection(), key);
    if (password.isEmpty())
        GetPasswordVault().Remove(key);
    else
        GetPasswordVault().Write(key, password);
}

} // namespace sql
