#include "import/textimport.h"

#include "controls/importsettingsholder.h"
#include "controls/qxfile.h"
#include "document/core/document.h"
#include "document/core/documenttransaction.h"
#include "document/ui/filedialogs.h"
#include "import/csvmodel.h"
#include "import/csvsniffer.h"
#include "import/importfiledialog.h"
#include "import/importimages.h"
#include "import/importobjects.h"
#include "import/importplan.h"
#include "platform/ansi.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>

#include <exception>

namespace {

const char* const FileDialogKey = "Import File/File Dialog";
const char* const DirectoryKey = "Import File/Directory";
const char* const ExistingDetailsKey = "Import File/Existing Details";
const char* const GeometryKey = "Import File/Configuration/Geometry";

void ShowImportMessage(const char* text)
{
    PromptMessageBox(QCoreApplication::translate("ImportFile", text),
                     QCoreApplication::translate("ImportFile", "Import File"), MB_OK | MB_ICONERROR);
}

} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (codec)
        return codec->toUnicode(bytes);
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : ansi::toUnicode(bytes);
}

ImportFile::ImportFile(ImportSettingsHolder& settings, const FieldsByType& fieldsByType)
    : m_settings(settings), m_fieldsByType(fieldsByType)
{
}

ImportFile::ImportFile(ImportSettingsHolder& settings, DatabaseManager& manager)
    : m_settings(settings), m_fieldsByType(manager.GetFieldsByType()), m_manager(&manager)
{
}

ImportFile::~ImportFile()
{
    // The worker stops and is joined before anything it reports to goes.
    m_worker.reset();
    m_progress.reset();
}

QString ImportFile::chooseFile(QWidget* host)
{
    QSettings& settings = m_settings.GetSettings();
    const QStringList filters = {QCoreApplication::translate("ImportFile", "CSV/TSV text files") + QStringLiteral(" (*.csv *.tsv *.txt)"),
                                 QCoreApplication::translate("ImportFile", "All files") + QStringLiteral(" (*.*)")};
    CFileDialogBase dialog(QCoreApplication::translate("ImportFile", "Import File"), QString(), host, filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.restoreState(settings.value(QLatin1String(FileDialogKey)).toByteArray());
    const QString folder = settings.value(QLatin1String(DirectoryKey)).toString();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    settings.setValue(QLatin1String(FileDialogKey), dialog.saveState());
    settings.setValue(QLatin1String(DirectoryKey), dialog.directory().absolutePath());
    const QStringList chosen = dialog.selectedFiles();
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

std::shared_ptr<ImportFileModel> ImportFile::readFile(const QString& path, QWidget*)
{
    // Lines ended by a lone carriage return (older Mac files) stay lines.
    QxFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowImportMessage(QT_TRANSLATE_NOOP("ImportFile", "Unable to open file."));
        return nullptr;
    }
    // Read and decoded once: the sniffer looks at the text more than once and the reader
    // reads it again, all in memory.
    QString text = DecodeImportText(file.readAll());
    file.close();
    QTextStream stream(&text);
    auto* csv = new CsvModel;
    csv->setStream(&stream);
    if (csv->delimiter().isNull()) {
        delete csv;
        ShowImportMessage(QT_TRANSLATE_NOOP("ImportFile", "File does not appear to contain valid formatted data."));
        return nullptr;
    }
    auto model = std::make_shared<ImportFileModel>();
    model->setFileModel(csv);
    return model;
}

ImportFile::DialogResult ImportFile::runDialog(ImportFileModel& model, bool hasHeader, QWidget* host)
{
    DialogResult result;
    const QString key = importLayoutKey(model, hasHeader);
    ModelConfigurations configurations(m_settings);
    configurations.load();
    if (!key.isEmpty())
        configurations.restore(key, m_fieldsByType, model);
    QSettings& settings = m_settings.GetSettings();
    const int policy = settings.value(QLatin1String(ExistingDetailsKey), 0).toInt();
    {
        // Modal over the whole application: the main window takes no input meanwhile.
        ImportFileDialog dialog(m_fieldsByType, &model, policy, host);
        dialog.setWindowModality(Qt::ApplicationModal);
        const QVariant geometry = settings.value(QLatin1String(GeometryKey));
        if (geometry.isValid())
            dialog.setGeometry(geometry.toRect());
        if (dialog.exec() == QDialog::Accepted) {
            if (host)
                host->update();
            const QString confirmed = importLayoutKey(model, dialog.firstRowHoldsNames());
            if (!confirmed.isEmpty())
                configurations.remember(confirmed, m_fieldsByType, model);
            settings.setValue(QLatin1String(GeometryKey), dialog.geometry());
            settings.setValue(QLatin1String(ExistingDetailsKey), dialog.existingDetails());
            result.existingDetails = dialog.existingDetails();
            result.accepted = true;
        }
    }
    configurations.save();
    return result;
}

ImportFile::Prepared ImportFile::prepareImport(const QString& path, QWidget* host)
{
    Prepared prepared;
    try {
        std::shared_ptr<ImportFileModel> model = readFile(path, host);
        if (!model)
            return prepared;
        const DialogResult result = runDialog(*model, model->fileModel()->hasHeader(), host);
        if (result.accepted) {
            prepared.model = model;
            prepared.existingDetails = result.existingDetails;
            prepared.accepted = true;
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e, host);
    }
    return prepared;
}

bool ImportFile::importPath(const QString& path, QWidget* host)
{
    const Prepared prepared = prepareImport(path, host);
    if (!prepared.accepted)
        return false;
    try {
        if (!runImport(QFileInfo(path).absolutePath(), *prepared.model, prepared.existingDetails))
            return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(e, host);
        m_progress.reset();
        return true;
    }
    showSummary(host);
    return true;
}

bool ImportFile::runImport(const QString& folder, const ImportFileModel& model, int existingDetails)
{
    m_problems.clear();
    m_tally = Tally();
    m_tally.rowsRead = model.rowCount();
    // A field without a name would take the cells of every such column, each over the last.
    const QString unnamed = unnamedNewFieldText(model);
    if (!unnamed.isEmpty()) {
        PromptMessageBox(unnamed, tr("Import File"), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!m_progress) {
        m_progress = std::make_shared<QProgressDialog>();
        m_progress->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        m_progress->setWindowTitle(tr("Importing file"));
    }
    ImportPlan plan = buildImportPlan(model, m_fieldsByType, m_manager ? &m_manager->GetDocument() : nullptr);
    // A job file takes no pictures from this import: rather than lose the file's images and
    // backgrounds without a word, the import stops before it stores anything.
    if (m_manager && m_manager->GetDocument().GetStoreType() == CTheDocument::StoreJobFile &&
        (!plan.imageFileColumns.isEmpty() || plan.backgroundColumn >= 0)) {
        m_progress.reset();
        PromptMessageBox(tr("Images and backgrounds can be imported from a text file into an SQL job only. "
                            "Import the file into this job without its image and background columns."),
                         tr("Import File"), MB_OK | MB_ICONWARNING);
        return false;
    }
    const ImportPlan built = plan;
    auto steps = [&] {
        // A run again after a conflict the server refused starts from the plan as built,
        // with nothing counted: what the run before found, made and counted was taken back
        // with it, and its ids name nothing any more.
        plan = built;
        m_problems.clear();
        m_tally = Tally();
        m_tally.rowsRead = model.rowCount();
        importJobData(model, plan, existingDetails, m_progress.get());
        importFamiliesAndFolders(model, plan, existingDetails, m_progress.get());
        importSubjects(model, plan, existingDetails, m_progress.get());
    };
    // On an SQL job the rows go in as one transaction: far fewer round trips, and a failure
    // leaves the job as it was.
    if (m_manager) {
        try {
            RunInTransaction(m_manager->GetDocument(), steps);
        } catch (...) {
            // The rows the server took back are not the job's: neither their cells nor their
            // counts are reported.
            if (m_manager->GetDocument().GetStoreType() == CTheDocument::StoreSql) {
                m_problems.clear();
                m_tally = Tally();
            }
            throw;
        }
    } else {
        steps();
    }
    // The pictures come last, outside the transaction: the worker's results are stored one
    // by one long after it has ended.
    if (!m_manager || !importImages(folder, model, plan, existingDetails, m_progress.get()))
        m_progress.reset();
    return true;
}

namespace {

// A long list is cut: the first lines show what happened.
QStringList FirstLines(const QStringList& lines)
{
    constexpr int Shown = 20;
    if (lines.size() <= Shown)
        return lines;
    return lines.mid(0, Shown) << ImportFile::tr("... and %1 more").arg(lines.size() - Shown);
}

QString Count(int count, const char* one, const char* many)
{
    return count == 1 ? ImportFile::tr(one) : ImportFile::tr(many).arg(count);
}

} // namespace

QString ImportFile::summaryText() const
{
    const Tally& t = m_tally;
    const auto line = [](const QString& what, int added, int updated, int kept) {
        return tr("%1: %2 added, %3 updated, %4 left as they were").arg(what).arg(added).arg(updated).arg(kept);
    };
    const int subjectRows =
        t.subjectsAdded + t.subjectsUpdated + t.subjectsKept + t.subjectRowsMerged + t.subjectRowsEmpty;
    QStringList kinds{Count(subjectRows, "1 subject row", "%1 subject rows")};
    if (t.familyRows > 0)
        kinds << Count(t.familyRows, "1 family row", "%1 family rows");
    if (t.folderRows > 0)
        kinds << Count(t.folderRows, "1 folder row", "%1 folder rows");
    if (t.jobRows > 0)
        kinds << Count(t.jobRows, "1 job row", "%1 job rows");
    QString subjects = line(tr("Subjects"), t.subjectsAdded, t.subjectsUpdated, t.subjectsKept);
    if (t.subjectRowsMerged > 0)
        subjects += tr(", %1 merged into an earlier row").arg(t.subjectRowsMerged);
    if (t.subjectRowsEmpty > 0)
        subjects += QStringLiteral(", ") + Count(t.subjectRowsEmpty, "1 row without subject data", "%1 rows without subject data");
    QString text = tr("The file was imported.") + QStringLiteral("\n\n") +
                   tr("Rows read: %1 (%2)").arg(t.rowsRead).arg(kinds.join(QStringLiteral(", "))) +
                   QLatin1Char('\n') + subjects + QLatin1Char('\n') +
                   line(tr("Families"), t.familiesAdded, t.familiesUpdated, t.familiesKept) + QLatin1Char('\n') +
                   line(tr("Folders"), t.foldersAdded, t.foldersUpdated, t.foldersKept);
    if (!t.merged.isEmpty()) {
        QStringList lines;
        for (const MergedRow& merged : t.merged) {
            lines << (merged.key.isEmpty()
                          ? tr("Row %1: the same as row %2").arg(merged.row + 1).arg(merged.intoRow + 1)
                          : tr("Row %1 (id %2): merged into row %3").arg(merged.row + 1).arg(merged.key).arg(merged.intoRow + 1));
        }
        text += QStringLiteral("\n\n") +
                tr("These rows name a subject an earlier row already brought in; their own cells were not imported:") +
                QStringLiteral("\n\n") + FirstLines(lines).join(QLatin1Char('\n'));
    }
    if (m_problems.isEmpty())
        return text;
    QStringList lines;
    for (const ImportCellProblem& problem : m_problems)
        lines << tr("Row %1, column %2: \"%3\"").arg(problem.row + 1).arg(problem.column + 1).arg(problem.text);
    return text + QStringLiteral("\n\n") +
           tr("These cells could not be read as values of their fields and were not imported:") +
           QStringLiteral("\n\n") + FirstLines(lines).join(QLatin1Char('\n'));
}

void ImportFile::showSummary(QWidget*) const
{
    PromptMessageBox(summaryText(), tr("Import File"), MB_OK | (m_problems.isEmpty() && m_tally.merged.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}
