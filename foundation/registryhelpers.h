#pragma once

// Registry keys as the program sees them here. The program's own key,
// HKEY_CURRENT_USER\Software\Orvalline\Quillmar, is the profile (platform/profile.h): its
// subkeys are the profile's sections and its values the entries, so "Workspaces\Workspace3"
// under it is the section of that name. No other key exists on this platform: class
// registrations and machine keys read as missing (ERROR_FILE_NOT_FOUND). Integers are kept
// as their digits, so only binary values fail to read as strings. A key exists while it
// holds a value or a subkey; names compare with their letter case.

#include "platform/noncopyable.h"
#include "platform/wintypes.h"

#include <QString>

#include <memory>

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };

struct RegKey {
    RegRoot root;
    QString path; // subkey names joined by "\"
};
using HKEY = const RegKey*;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// The profile's key under HKEY_CURRENT_USER.
extern const char kApplicationKeyPath[];

// One open key (none at first); reopening or destroying it closes the held key.
class CRegKeyHolder : private NonCopyable {
public:

    // A Win32 error code: 0, or ERROR_FILE_NOT_FOUND when the key does not exist.
    LONG Open(HKEY parent, const QString& subkey);
    // Reads a string value (an empty name: the key's default value); 0,
    // ERROR_FILE_NOT_FOUND, ERROR_INVALID_DATA for a binary value, ERROR_INVALID_HANDLE
    // when no key is open. The text is left as it was on failure.
    LONG QueryString(const QString& valueName, QString& text) const;
    LONG Close();

    HKEY Key() const { return m_key.get(); }
    bool IsOpen() const { return m_key != nullptr; }

private:
    std::unique_ptr<RegKey> m_key;
};

// Deletes the key with everything below it: 0, or the error of opening it. The program's
// own key and the keys above it are refused with ERROR_ACCESS_DENIED.
LONG DeleteKeyTree(HKEY parent, const QString& subkey);
