/*
 * Turns a graphic's name into the canonical path of an existing file, accepted only beneath one of
 * the caller's folders; every refusal is an empty string.
 */
#include "modes/images/graphicnames.h"

#include "document/core/document.h"
#include "document/core/jobpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

CStringW ResolveGraphicName(CTheDocument& document, const CStringW& name, const QStringList& folders)
{
    const QString text = QString::fromStdU16String(name).trimmed();
    if (text.isEmpty() || CTheDocument::IsAbsolutePath(name) || CTheDocument::IsDriveRelativePath(name) ||
        text.startsWith(QLatin1Char('~')))
        return CStringW();
    // Only a whole part equal to ".." refuses the name: "a/../b" fails, "a..b" passes.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\\\/:]")));
    if (parts.contains(QStringLiteral("..")))
        return CStringW();
    const CStringW found = document.LookupGraphic(text.toStdU16String());
    if (found.empty())
        return CStringW();
    // Resolves symbolic links, so the folder test sees the real location; empty when the file
    // doesn't exist.
    const QString file = QFileInfo(QString::fromStdU16String(found)).canonicalFilePath();
    if (file.isEmpty())
        return CStringW();
    for (const QString& folder : folders) {
        const QString root = QDir(folder).canonicalPath();
        // The added slash keeps root "/art" from matching "/artwork/x.png".
        if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')))
            return file.toStdU16String();
    }
    return CStringW();
}

QStringList GraphicFolders()
{
    const SearchPathPair& paths = GraphicSearchPaths();
    return paths[0] + paths[1];
}
