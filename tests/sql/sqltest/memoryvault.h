#pragma once

// A password vault held in memory for tests; installed while it lives. With available
// false it behaves like a desktop without a keyring.

#include "sql/passwordvault.h"

#include <map>

namespace sqltest {

class MemoryPasswordVault : public sql::PasswordVault {
public:
    explicit MemoryPasswordVault(bool available = true)
        : m_available(available)
        , m_previous(sql::SetPasswordVault(this))
    {
    }
    ~MemoryPasswordVault() override { sql::SetPasswordVault(m_previous); }
    MemoryPasswordVault(const MemoryPasswordVault&) = delete;
    MemoryPasswordVault& operator=(const MemoryPasswordVault&) = delete;

    std::optional<QString> Read(const QString& key) override
    {
        const auto found = entries.find(key);
        if (!m_available || found == entries.end())
            return std::nullopt;
        return found->second;
    }
    bool Write(const QString& key, const QString& password) override
    {
        if (!m_available)
            return false;
        entries[key] = password;
        return true;
    }
    void Remove(const QString& key) override { entries.erase(key); }

    std::map<QString, QString> entries;

private:
    bool m_available;
    sql::PasswordVault* m_previous;
};

} // namespace sqltest
