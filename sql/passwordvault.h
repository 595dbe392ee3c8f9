#pragma once

// Where a remembered database password is kept: never in the settings in the clear, but in
// the desktop's keyring (QtKeychain). Without a keyring the password is simply not
// remembered. Tests install a vault of their own.

#include <QString>

#include <optional>

namespace sql {

class PasswordVault {
public:
    virtual ~PasswordVault();
    // The stored password; none when nothing is stored or no keyring answers.
    virtual std::optional<QString> Read(const QString& key) = 0;
    // False when the password could not be kept (no keyring).
    virtual bool Write(const QString& key, const QString& password) = 0;
    virtual void Remove(const QString& key) = 0;
};

// The desktop keyring under the service name "Quillmar"; never falls back to a file.
class KeychainPasswordVault : public PasswordVault {
public:
    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& password) override;
    void Remove(const QString& key) override;
};

// The vault in use: the keyring unless another was installed.
PasswordVault& GetPasswordVault();
// Installs a vault (not owned) and answers the one it replaces; null restores the keyring.
PasswordVault* SetPasswordVault(PasswordVault* vault);

// Moves a password that older versions kept in the clear under `entry` of the options'
// section into the vault under `vaultKey`, or drops it when the vault cannot keep it;
// either way it leaves the settings.
void MoveClearPasswordToVault(const QString& entry, const QString& vaultKey);

// The password the vault keeps under `key`, empty when none; a clear copy older versions
// kept under the same name in the options' section moves into the vault first.
QString ReadKeptPassword(const QString& key);
// Keeps the password in the vault under `key`, or removes it there when empty; a clear copy
// under the same name in the options' section does not survive.
void KeepPassword(const QString& key, const QString& password);

} // namespace sql
