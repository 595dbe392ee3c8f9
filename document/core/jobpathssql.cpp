// The folder lists of an open SQL job, read once from the `Paths` rows of its scope.

#include "document/core/documentsql.h"

#include "document/core/jobpaths.h"
#include "foundation/pathhelpers.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <QFileInfo>

#include <initializer_list>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/core/jobpathssql.statements.def"
#undef STATEMENT

enum FolderType { ImageFolders = 1, GraphicFolders = 2, TemplateFolders = 3, BackgroundFolders = 4 };

// The job's sub-folders beside a folder: "<folder>#images" and "<folder>/<job>#images".
constexpr const char* kImagesSuffix = "#images";
constexpr const char* kGraphicsSuffix = "#graphics";
constexpr const char* kBackgroundsSuffix = "#backgrounds";
constexpr const char* kTemplatesSuffix = "#templates";

constexpr int kJobEntry = 1;

bool Exists(const QString& path) { return QFileInfo::exists(path); }

void AppendIfExists(QStringList& list, const QString& folder)
{
    if (Exists(folder))
        list.append(folder);
}

} // namespace

void CTheDocumentSQL::LoadJobFolders(bool loadTemplates)
{
    const CStringA sql = sql::FillHoles(
        kJobFolders.Text(), {{"scope", BuildScopeCondition(m_seasonId, m_workspaceId, m_accountId, 0)}});
    const std::shared_ptr<sql::PreparedStmt> statement = m_statements->Prepare(sql);
    const std::unique_ptr<sql::Result> result = statement->Execute();

    QStringList images, graphics, backgrounds, templates;
    const QString safeName = QString::fromStdU16String(GetFileSafeJobName());
    while (result->Next()) {
        const int type = sql::ReadInt(*result, 0);
        QString text = sql::ReadQString(*result, 1);
        if (text.isEmpty())
            continue;
        const bool jobNameMark = text.contains(QLatin1String("@+")) || text.contains(QLatin1String("@<jobname>"));
        const bool fieldMark = text.contains(QLatin1String("@<"));
        if (text.startsWith(QLatin1Char('@'))) {
            text.remove(0, 1);
        } else if (jobNameMark || fieldMark) {
            const std::pair<bool, CStringW> expanded = ExpandJobPath(text.toStdU16String());
            if (!expanded.first)
                continue;
            text = QString::fromStdU16String(expanded.second);
        }
        const QString folder = RemoveTrailingBackslash(text);
        if (!Exists(folder))
            continue;
        const QString joined = CombinePath(folder, safeName);
        // The folder, then of each suffix its sub-folders beside it and beside the job's.
        const auto addFolder = [&](QStringList& list, std::initializer_list<const char*> suffixes) {
            list.append(folder);
            for (const char* suffix : suffixes) {
                AppendIfExists(list, folder + QLatin1String(suffix));
                AppendIfExists(list, joined + QLatin1String(suffix));
            }
        };
        switch (type) {
        case ImageFolders:
            addFolder(images, {kImagesSuffix});
            break;
        case GraphicFolders:
            addFolder(graphics, {kGraphicsSuffix, kImagesSuffix});
            break;
        case BackgroundFolders:
            addFolder(backgrounds, {kBackgroundsSuffix, kImagesSuffix});
            break;
        case TemplateFolders:
            if (loadTemplates) {
                templates.append(folder);
                if (jobNameMark)
                    AppendIfExists(templates, folder + QLatin1String(kTemplatesSuffix));
            }
            break;
        default:
            break;
        }
    }

    m_imageFolders = images;
    m_graphicFolders = graphics;
    m_backgroundFolders = backgrounds;
    m_templateFolders = templates;
    SetJobSearchPaths(SearchPathKind::Images, m_imageFolders, kJobEntry);
    SetJobSearchPaths(SearchPathKind::Graphics, m_graphicFolders, kJobEntry);
    if (loadTemplates)
        SetJobSearchPaths(SearchPathKind::Templates, m_templateFolders, kJobEntry);
}

void CTheDocumentSQL::ClearJobFolders()
{
    m_imageFolders.clear();
    m_graphicFolders.clear();
    m_backgroundFolders.clear();
    m_templateFolders.clear();
    for (SearchPathKind kind : {SearchPathKind::Images, SearchPathKind::Graphics, SearchPathKind::Templates})
        SetJobSearchPaths(kind, QStringList(), kJobEntry);
}
