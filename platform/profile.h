#pragma once

// The application's profile: the settings the program keeps between runs, as named values
// in sections. A section may name a subsection with "\" or "/" ("Settings\ImageList"), and
// so may a value name ("SQL\Host"). Values are integers, texts or raw bytes; a read with a
// default gives the default when the value is missing or holds another kind of value.
//
// The store is QSettings under organisation "Orvalline", application "Quillmar". Tests point
// it at a file of their own with ProfileFileOverride, so they never touch the user's
// settings. Every call is serialised; any thread may use the profile.

#include "platform/scopedinstall.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QVariant;

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
void WriteProfileInt(const QString& section, const QString& entry, int value);

QString GetProfileString(const QString& section, const QString& entry,
                         const QString& defaultValue = QString());
// A null text (QString()) deletes the value; an empty but non-null text is stored.
void WriteProfileString(const QString& section, const QString& entry, const QString& value);

// The bytes of a binary value; none when the value is missing or not binary.
std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry);
void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes);

// The stored value as it is (invalid when missing): a QString for texts and integers read
// back from the file, a QByteArray for binary values.
QVariant GetProfileValue(const QString& section, const QString& entry);

bool ProfileEntryExists(const QString& section, const QString& entry);
// A section exists while it holds a value or a subsection.
bool ProfileSectionExists(const QString& section);
// Names directly below a section (an empty section name is the profile's root).
QStringList GetProfileEntries(const QString& section);
QStringList GetProfileSubsections(const QString& section);

void DeleteProfileEntry(const QString& section, const QString& entry);
// Deletes the section with its values and every subsection.
void DeleteProfileSection(const QString& section);

// Writes pending changes to the file now (they are written at exit in any case).
void FlushProfile();

// Points the profile at an INI file (an empty path: the user's own profile) and answers the
// path it used before.
QString ExchangeProfileFile(QString iniPath);

// Points the profile at an INI file (created when missing) for the life of the object, then
// back at what it used before. Used by tests and nested freely.
class ProfileFileOverride : public ScopedInstall<QString, ExchangeProfileFile> {
public:
    explicit ProfileFileOverride(const QString& iniPath) : ScopedInstall(iniPath) {}
};

// The file the profile reads and writes.
QString ProfileFileName();
