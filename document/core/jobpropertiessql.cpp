// The properties of an SQL job: its name, scope, offer, auxiliary file and preview sizes,
// edited in the job dialog's properties form and written to the job's row.

#include "document/core/documentsql.h"

#include "document/core/auxiliary.h"
#include "document/details/sqlwritecheck.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "foundation/pathhelpers.h"
#include "platform/prompt.h"
#include "platform/widetext.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <QFile>
#include <QWidget>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/core/jobpropertiessql.statements.def"
#undef STATEMENT

constexpr const char* kFileProperties = "File Properties"; // 1395
constexpr int kIndividualImages = -2;
constexpr int kUnchanged = -1;

// Moves a file, also across file systems; false when it could not be moved.
bool MoveFile(const QString& from, const QString& to)
{
    if (QFile::rename(from, to))
        return true;
    if (QFile::exists(to) || !QFile::copy(from, to))
        return false;
    if (!QFile::remove(from)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

void CTheDocumentSQL::EditProperties(QWidget* parent)
{
    CSqlJobProperties job;
    job.jobId = unsigned(m_jobId);
    job.name = m_jobName;
    job.season = m_seasonId;
    job.workspace = m_workspaceId;
    job.account = m_accountId;
    job.offer = m_offerId;
    job.auxiliaryName = m_auxiliaryName;
    job.auxiliaryFolder = GetPathFolder(m_auxiliaryPath);
    CSqlJobChoice choice;
    if (!GetDocumentDialogs().EditSqlJobProperties(parent, QString::fromLatin1(kFileProperties), job, Connection(),
                                                   choice))
        return;
    ApplyProperties(choice, parent ? parent->window() : nullptr);
}

void CTheDocumentSQL::ApplyProperties(const CSqlJobChoice& choice, QWidget* window)
{
    bool changed = false;
    bool scopeChanged = false;
    const sql::Value jobId = sql::Value(std::int32_t(m_jobId));

    auto update = [&](const sql::Statement& text, const sql::Value& value) {
        const std::shared_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_statements, text);
        statement->Bind(0, value);
        statement->Bind(1, jobId);
        statement->Execute();
    };
    auto writeAuxiliaryName = [&] {
        const std::shared_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_statements, kUpdateAuxiliary);
        statement->Bind(0, sql::Value::TextOrNull(m_auxiliaryName));
        statement->Bind(1, jobId);
        statement->Execute();
    };

    if (choice.name != m_jobName) {
        // Written only over the name this workstation showed; a name another workstation gave
        // since is kept, shown and told.
        CStringW stored;
        sql::InTransaction(*Connection(), [&] {
            stored = sql::RunForValue(*m_statements, kSelectNameLocked, {jobId}).ToCString();
            if (stored == m_jobName)
                update(kUpdateName, sql::Value(choice.name));
        });
        if (stored != m_jobName && stored != choice.name)
            TellChangedElsewhere({{QStringLiteral("Job name"), ValueWords(AsQString(m_jobName)),
                                   ValueWords(AsQString(stored)), ValueWords(AsQString(choice.name))}});
        m_jobName = stored == m_jobName ? choice.name : stored;
        if (window) {
            QString caption = ApplicationTitle();
            const CStringW title = GetTitle();
            if (!title.empty())
                caption += QStringLiteral(" - ") + AsQString(title);
            window->setWindowTitle(caption);
        }
        changed = true;
    }

    struct ScopeUpdate {
        int chosen;
        int* member;
        const sql::Statement& sql;
    };
    for (const ScopeUpdate& scope : {ScopeUpdate{choice.season, &m_seasonId, kUpdateSeason},
                                     ScopeUpdate{choice.workspace, &m_workspaceId, kUpdateWorkspace},
                                     ScopeUpdate{choice.account, &m_accountId, kUpdateAccount},
                                     ScopeUpdate{choice.offer, &m_offerId, kUpdateOffer}}) {
        if (scope.chosen == kUnchanged || scope.chosen == *scope.member)
            continue;
        update(scope.sql, scope.chosen ? sql::Value(std::int32_t(scope.chosen)) : sql::Value());
        *scope.member = scope.chosen;
        if (scope.member != &m_offerId)
            scopeChanged = true;
        if (scope.member == &m_offerId) {
            m_offer->MarkOfferStale();
            m_offerText = CodeText();
        } else if (scope.member == &m_seasonId) {
            m_seasonText = CodeText();
        } else if (scope.member == &m_workspaceId) {
            m_workspaceText = CodeText();
        } else {
            m_accountText = CodeText();
        }
        changed = true;
    }

    const int subSample = choice.subSample == kUnchanged ? 0 : choice.subSample;
    const CStringW name = choice.auxiliary ? choice.auxiliaryName : CStringW();
    const CStringW folder = choice.auxiliary ? choice.auxiliaryFolder : CStringW();
    auto newPath = [&](const CStringW& base) {
        CStringW path = base;
        if (!path.empty())
            path = AddTrailingBackslash(path);
        return path + name + GetAuxiliaryExtension();
    };
    if (!m_auxiliaryName.empty() && name.empty()) {
        if (CreateAuxiliary(CStringW(), CStringW(), subSample))
            writeAuxiliaryName();
        changed = true;
    } else if (!m_auxiliaryName.empty()) {
        if (name != m_auxiliaryName || !folder.empty()) {
            const CStringW path =
                newPath(folder.empty() ? GetPathFolder(m_auxiliaryPath) : ExpandJobPath(folder).second);
            if (m_auxiliaryPath.empty()) {
                if (CreateAuxiliary(name, path, subSample)) {
                    writeAuxiliaryName();
                    changed = true;
                }
            } else if (AsQString(path).compare(AsQString(m_auxiliaryPath), Qt::CaseInsensitive) != 0 &&
                       MoveFile(AsQString(m_auxiliaryPath), AsQString(path))) {
                m_auxiliaryPath = path;
                if (name != m_auxiliaryName) {
                    m_auxiliaryName = name;
                    writeAuxiliaryName();
                    changed = true;
                }
                m_auxiliaryConfigured = true;
            }
        }
    } else if (!name.empty() && !folder.empty()) {
        if (CreateAuxiliary(name, newPath(ExpandJobPath(folder).second), subSample)) {
            writeAuxiliaryName();
            changed = true;
        }
    }

    if (HasAuxiliary() && choice.subSample != kUnchanged) {
        if (const std::unique_ptr<Auxiliary> auxiliary = OpenAuxiliary(true, false)) {
            WriteImageSizes(*auxiliary, kIndividualImages, choice.subSample);
            changed = true;
        }
    }

    // A new scope or edited folders change where the job's files are found.
    if (scopeChanged || choice.foldersEdited)
        LoadJobFolders(true);

    if (changed)
        FireEvent(PropertiesChangeEvent());
}
