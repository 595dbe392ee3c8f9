#pragma once

// The C runtime's numbers written with a decimal comma, as on a German desktop, for the
// life of the object. The machine need not have the locale installed: it is compiled once
// per process from the system's locale sources (the "locales" package) into a temporary
// folder that LOCPATH points at.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport {

class CommaLocale {
public:
    CommaLocale() : m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
        const QByteArray folder = Folder();
        if (folder.isEmpty())
            return;
        m_hadLocPath = std::getenv("LOCPATH") != nullptr;
        if (m_hadLocPath)
            m_savedLocPath = std::getenv("LOCPATH");
        setenv("LOCPATH", folder.constData(), 1);
        m_set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        if (m_hadLocPath)
            setenv("LOCPATH", m_savedLocPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when the locale could not be made; the test then cannot show anything.
    bool IsSet() const { return m_set; }

private:
    static QByteArray Folder()
    {
        static QTemporaryDir dir;
        static const bool made =
            dir.isValid() && QProcess::execute(QStringLiteral("localedef"),
                                               {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))}) == 0;
        return made ? QFile::encodeName(dir.path()) : QByteArray();
    }

    std::string m_saved;
    std::string m_savedLocPath;
    bool m_hadLocPath = false;
    bool m_set = false;
};

} // namespace testsupport
