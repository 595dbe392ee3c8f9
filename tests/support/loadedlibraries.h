#pragma once

// Which shared libraries the program maps at its start, and which are mapped now in the test
// program: a library the program loads only when it needs it is in the second list once
// used, never in the first. A library a missing one is replaced by, for the words the program
// has for it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <link.h>

namespace testsupport {

// The libraries the dynamic loader maps when the program file starts: its needed entries and
// theirs, as ldd lists them (the file names, or the loader's path); empty when ldd cannot
// tell.
inline std::vector<std::string> LibrariesMappedAtStartOf(const QString& program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return {};
    std::vector<std::string> names;
    for (const QByteArray& line : ldd.readAllStandardOutput().split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty())
            names.push_back(entry.left(entry.indexOf(' ')).toStdString());
    }
    return names;
}

// While it lives, the programs this process starts find, in place of the library of that
// file name ("libcurl.so.4"), a file that is no library: as on a computer where the library
// is missing or damaged. The folder must outlive the programs started.
class BrokenLibrary {
public:
    BrokenLibrary(const QString& folder, const QString& fileName)
        : m_previous(qgetenv("LD_LIBRARY_PATH")), m_had(qEnvironmentVariableIsSet("LD_LIBRARY_PATH"))
    {
        QFile file(QDir(folder).filePath(fileName));
        if (file.open(QIODevice::WriteOnly))
            file.write("not a shared library\n");
        qputenv("LD_LIBRARY_PATH", QFile::encodeName(folder));
    }
    ~BrokenLibrary()
    {
        if (m_had)
            qputenv("LD_LIBRARY_PATH", m_previous);
        else
            qunsetenv("LD_LIBRARY_PATH");
    }
    BrokenLibrary(const BrokenLibrary&) = delete;
    BrokenLibrary& operator=(const BrokenLibrary&) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

// Whether a library whose file name holds `name` ("libcurl.so") is mapped now.
inline bool IsLibraryLoaded(const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->name))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace testsupport
