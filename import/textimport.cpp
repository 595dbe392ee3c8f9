/*
 * Reads a delimited text file, imports it into a job and tells the user what became of its rows.
 * importPath runs the stages in order: prepareImport decodes the file into a model and has the
 * user confirm the mapping, runImport builds a plan from it and stores job data, families and
 * folders, subjects and last the pictures, and showSummary reports. The stages share members:
 * runImport empties m_tally and m_problems at its start, and summaryText turns what they hold
 * afterwards into sentences, so the summary describes the latest run. Dialog choices and
 * remembered mappings are kept in the settings between runs.
 */
#include "import/textimport.h"

#include "controls/importsettingsholder.h"
#include "controls/qxfile.h"
#include "document/core/document.h"
#include "document/core/documenttransaction.h"
#include "document/details/details.h"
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
#include <iterator>

namespace {

// The user's choices are kept in QSettings under these names; after a rename the stored choice is
// no longer found and the default applies again.
const char* const FileDialogKey = "Import File/File Dialog";
const char* const DirectoryKey = "Import File/Directory";
const char* const ExistingDetailsKey = "Import File/Existing Details";
const char* const GeometryKey = "Import File/Configuration/Geometry";

// The text is translated at run time from a variable, so callers mark the literal with
// QT_TRANSLATE_NOOP in the same "ImportFile" context; without the mark the translation tools would
// not collect it.
void ShowImportMessage(const char* text)
{
    PromptMessageBox(QCoreApplication::translate("ImportFile", text),
                     QCoreApplication::translate("ImportFile", "Import File"), MB_OK | MB_ICONERROR);
}

} // namespace

// Goes from the certain to the assumed: a byte order mark decides at once, then UTF-8 is taken if
// nothing in the bytes is invalid, and otherwise the ANSI conversion. In Windows-1252 "ü" is the
// byte FC, which never occurs in valid UTF-8, so such a file reaches the last step.
QString DecodeImportText(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (codec)
        return codec->toUnicode(bytes);
    // The state is passed for its count of invalid characters; without it the decoder would put
    // replacement characters into the text and say nothing.
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : ansi::toUnicode(bytes);
}

ImportFile::ImportFile(ImportSettingsHolder& settings, const FieldsByType& fieldsByType)
    : m_settings(settings), m_fieldsByType(fieldsByType)
{
}

// With a manager the import goes into its document. Without one runImport plans with no document,
// opens no transaction and skips the pictures.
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

// Returns an empty path when the user cancels. The state and folder of the dialog are stored
// either way, so the next call opens where the user last was.
QString ImportFile::chooseFile(QWidget* host)
{
    QSettings& settings = m_settings.GetSettings();
    const QStringList filters = {QCoreApplication::translate("ImportFile", "CSV/TSV text files") + QStringLiteral(" (*.csv *.tsv *.txt)"),
                                 QCoreApplication::translate("ImportFile", "All files") + QStringLiteral(" (*.*)")};
    CFileDialogBase dialog(QCoreApplication::translate("ImportFile", "Import File"), QString(), host, filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.restoreState(settings.value(QLatin1String(FileDialogKey)).toByteArray());
    // Applied after restoreState, whose data carries a directory of its own, so that the
    // separately stored folder wins.
    const QString folder = settings.value(QLatin1String(DirectoryKey)).toString();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    settings.setValue(QLatin1String(FileDialogKey), dialog.saveState());
    settings.setValue(QLatin1String(DirectoryKey), dialog.directory().absolutePath());
    const QStringList chosen = dialog.selectedFiles();
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

// Tells the user itself before it returns null, so prepareImport can leave without another
// message.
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
    // A null delimiter after setStream means that no column structure was recognised. No model
    // holds csv yet, so this path deletes it.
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
    // This first key goes by the caller's judgement of the header. A mapping remembered for the
    // same shape of file is put into the model before the dialog shows it.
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
            // Taken anew, because the dialog has its own answer to whether the first row holds
            // names, and the key is built from the headings or from the kinds of the columns
            // accordingly.
            const QString confirmed = importLayoutKey(model, dialog.firstRowHoldsNames());
            if (!confirmed.isEmpty())
                configurations.remember(confirmed, m_fieldsByType, model);
            settings.setValue(QLatin1String(GeometryKey), dialog.geometry());
            settings.setValue(QLatin1String(ExistingDetailsKey), dialog.existingDetails());
            result.existingDetails = dialog.existingDetails();
            result.accepted = true;
        }
    }
    // Runs after a cancelled dialog too; the new mapping, the geometry and the policy, however,
    // are recorded only on acceptance.
    configurations.save();
    return result;
}

// accepted is set last, after model and existingDetails, so a caller that sees it true has a
// model. It stays false when the file could not be read, the dialog was cancelled or an exception
// was shown.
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

// The result says whether the import was begun, not whether it worked: false when prepareImport
// ended without acceptance, true also when runImport refused the file or threw. A refusal or an
// exception has had its own message, so the summary is left out then.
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
        // The exception left runImport before the end of that method, where the progress window is
        // otherwise let go.
        m_progress.reset();
        return true;
    }
    showSummary(host);
    return true;
}

namespace {

// A column as the user sees it: its number, and its heading when it has one.
QString ColumnText(const ImportFileModel& model, int column)
{
    // Columns count from 1 on the screen: index 2 with the heading "Name" gives "3 (Name)". The
    // heading is filled in last, so a "%1" inside it is not taken for a placeholder.
    const QString heading = model.headerData(column, Qt::Horizontal).toString();
    return heading.isEmpty() ? QString::number(column + 1) : QStringLiteral("%1 (%2)").arg(column + 1).arg(heading);
}

// How the columns that identify the subjects, families or folders of the file stand to the
// job's unique fields: ids read from pictures and scans find objects by those fields only.
QStringList UniqueFieldNotes(const ImportFileModel& model, const ImportPlan& plan)
{
    // One entry serves one kind of object: the pointers to members pick that kind's column map and
    // fields out of the plan, and made, other and none are the texts for the three outcomes told
    // apart below.
    struct Kind {
        int type;
        const QMap<int, CObjectID> ImportPlan::*columnFields;
        Fields* ImportPlan::*fields;
        const char* made;
        const char* other;
        const char* none;
    };
    static const Kind kinds[] = {
        {ObjectWithDetails::KindSubject, &ImportPlan::subjectColumnFields, &ImportPlan::subjectFields,
         QT_TRANSLATE_NOOP("ImportFile", "The new field \"%1\" is the unique field of the subjects: ids in picture "
                                         "file names and barcodes find subjects by it."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the subjects of this file, but the job's subjects are "
                                         "identified by their field \"%2\": ids in picture file names and barcodes "
                                         "find subjects by \"%2\". To find them by \"%3\", make it the unique field "
                                         "in File > Fields ..., page \"Subject Fields\", column \"Special\"."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the subjects of this file, but the job's subjects have "
                                         "no unique field: ids in picture file names and barcodes find no subject by "
                                         "it. Make \"%2\" the unique field in File > Fields ..., page \"Subject "
                                         "Fields\", column \"Special\".")},
        {ObjectWithDetails::KindFamily, &ImportPlan::familyColumnFields, &ImportPlan::familyFields,
         QT_TRANSLATE_NOOP("ImportFile", "The new field \"%1\" is the unique field of the families."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the families of this file, but the job's families are "
                                         "identified by their field \"%2\". To identify them by \"%3\", make it the "
                                         "unique field in File > Fields ..., page \"Family Fields\", column "
                                         "\"Special\"."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the families of this file, but the job's families have "
                                         "no unique field. Make \"%2\" the unique field in File > Fields ..., page "
                                         "\"Family Fields\", column \"Special\".")},
        {ObjectWithDetails::KindFolder, &ImportPlan::folderColumnFields, &ImportPlan::folderFields,
         QT_TRANSLATE_NOOP("ImportFile", "The new field \"%1\" is the unique field of the folders."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the folders of this file, but the job's folders are "
                                         "identified by their field \"%2\". To identify them by \"%3\", make it the "
                                         "unique field in File > Fields ..., page \"Folder Fields\", column "
                                         "\"Special\"."),
         QT_TRANSLATE_NOOP("ImportFile", "Column %1 identifies the folders of this file, but the job's folders have "
                                         "no unique field. Make \"%2\" the unique field in File > Fields ..., page "
                                         "\"Folder Fields\", column \"Special\".")},
    };
    QStringList notes;
    for (const Kind& kind : kinds) {
        const Fields* fields = plan.*kind.fields;
        const int column = model.uniqueColumn(kind.type);
        const CObjectID field = (plan.*kind.columnFields).value(column);
        // Nothing to note for a kind without fields, without an identifying column, or with that
        // column mapped to no field. The empty id has to go here also because
        // uniqueFieldsMade.value() gives a default id for a kind it does not list, and the
        // comparison below could take the two for equal.
        if (!fields || column < 0 || field.IsEmpty())
            continue;
        const QString name = fields->GetField(field).Name;
        const CObjectID unique = GetIdFieldId(fields->GetFields());
        // Tested first, so that a unique field made by this import gets its own sentence and no
        // advice to change the job. When the column's field is already the unique one, no branch
        // applies and nothing is noted.
        if (plan.uniqueFieldsMade.value(kind.type) == field)
            notes << QCoreApplication::translate("ImportFile", kind.made).arg(name);
        else if (unique.IsEmpty())
            notes << QCoreApplication::translate("ImportFile", kind.none).arg(ColumnText(model, column), name);
        else if (unique != field)
            notes << QCoreApplication::translate("ImportFile", kind.other)
                         .arg(ColumnText(model, column), fields->GetField(unique).Name, name);
    }
    return notes;
}

// The columns the plan leaves out, each with its kind of data and why.
QStringList ColumnsLeftOut(const ImportFileModel& model, const ImportPlan& plan)
{
    // Indexed by the process number of the column's mapping, so the order of these names has to
    // follow that numbering. A number outside the table is shown as it is.
    static const char* const kinds[] = {
        QT_TRANSLATE_NOOP("ImportFile", "Ignore"),      QT_TRANSLATE_NOOP("ImportFile", "Subject data"),
        QT_TRANSLATE_NOOP("ImportFile", "Family data"), QT_TRANSLATE_NOOP("ImportFile", "Folder data"),
        QT_TRANSLATE_NOOP("ImportFile", "Job data"),    QT_TRANSLATE_NOOP("ImportFile", "Image data"),
        QT_TRANSLATE_NOOP("ImportFile", "Order")};
    QStringList lines;
    for (auto it = plan.columnsLeftOut.cbegin(); it != plan.columnsLeftOut.cend(); ++it) {
        const int process = model.mapping(it.key()).process();
        const QString kind = process >= 0 && process < int(std::size(kinds))
                                 ? QCoreApplication::translate("ImportFile", kinds[process])
                                 : QString::number(process);
        lines << (it.value() == ImportPlan::NoSuchField
                      ? ImportFile::tr("Column %1: \"%2\", with no field of the job chosen")
                      : ImportFile::tr("Column %1: \"%2\", with nothing chosen on its page"))
                     .arg(ColumnText(model, it.key()), kind);
    }
    return lines;
}

} // namespace

bool ImportFile::runImport(const QString& folder, const ImportFileModel& model, int existingDetails)
{
    // Emptied before the first early return, so that a refused import leaves no cells or counts of
    // the run before.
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
        // The plan tells whether there are such columns, and by the time it is built the progress
        // window exists; it goes before the message comes up.
        m_progress.reset();
        PromptMessageBox(tr("Images and backgrounds can be imported from a text file into an SQL job only. "
                            "Import the file into this job without its image and background columns."),
                         tr("Import File"), MB_OK | MB_ICONWARNING);
        return false;
    }
    // steps works on plan through a captured reference, so this untouched copy is what a repeated
    // run can start from.
    const ImportPlan built = plan;
    auto steps = [&] {
        // A run again after a conflict the server refused starts from the plan as built,
        // with nothing counted: what the run before found, made and counted was taken back
        // with it, and its ids name nothing any more.
        plan = built;
        m_problems.clear();
        m_tally = Tally();
        m_tally.rowsRead = model.rowCount();
        // Families and folders go in before the subjects, whose rows can name them, so the order
        // of these three calls matters.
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
            // Goes on to importPath, which shows the message and lets the progress window go.
            throw;
        }
    } else {
        steps();
    }
    // Filled in after the steps, because each run of them replaces m_tally, and from the plan as
    // the last run left it, new unique fields included.
    m_tally.uniqueFieldNotes = UniqueFieldNotes(model, plan);
    m_tally.columnsLeftOut = ColumnsLeftOut(model, plan);
    // summaryText gets no model to ask, so the names of the columns are kept here as text, one for
    // each column index.
    m_columnNames.clear();
    for (int column = 0; column < model.columnCount(); ++column)
        m_columnNames << ColumnText(model, column);
    m_unclosedQuotes.clear();
    if (const CsvModel* csv = model.fileModel())
        m_unclosedQuotes = csv->unclosedQuotes();
    // The pictures come last, outside the transaction: the worker's results are stored one
    // by one long after it has ended.
    if (!m_manager || !importImages(folder, model, plan, existingDetails, m_progress.get()))
        m_progress.reset();
    // m_progress is still set here only when importImages returned true. The result sends
    // importPath on to the summary, which can therefore appear before the last picture is stored.
    return true;
}

namespace {

// A long list is cut: the first lines show what happened.
QStringList FirstLines(const QStringList& lines)
{
    constexpr int Shown = 20;
    if (lines.size() <= Shown)
        return lines;
    // 25 lines become the first 20 and a closing "... and 5 more".
    return lines.mid(0, Shown) << ImportFile::tr("... and %1 more").arg(lines.size() - Shown);
}

// The singular text has its number written in and takes no argument; only the plural has a "%1" to
// fill.
QString Count(int count, const char* one, const char* many)
{
    return count == 1 ? ImportFile::tr(one) : ImportFile::tr(many).arg(count);
}

QString CountsLine(const QString& what, int added, int updated, int kept)
{
    return ImportFile::tr("%1: %2 added, %3 updated, %4 left as they were").arg(what).arg(added).arg(updated).arg(kept);
}

// Why a cell gave no value of its field's type.
QString NotAValue(int type)
{
    // type is the detail type of the field, as rowFieldValues put it into the problem, not the
    // VARIANT type its value was to have.
    switch (type) {
    case DetailTypeInteger: return ImportFile::tr("not a whole number");
    case DetailTypeReal: return ImportFile::tr("not a number");
    case DetailTypeDate: return ImportFile::tr("not a date");
    case DetailTypeCurrency: return ImportFile::tr("not an amount");
    case DetailTypeYesNo: return ImportFile::tr("neither yes nor no");
    default: return ImportFile::tr("not a value of its field");
    }
}

// The families' or folders' line: the objects, then what their rows did beside.
QString ObjectLine(const QString& what, const ImportFile::ObjectTally& t, const char* oneRow, const char* manyRows)
{
    // The counts of objects show even when they are 0; each remark about rows is added only when
    // it has something to count.
    QString line = CountsLine(what, t.added, t.updated, t.kept);
    if (t.rowsMerged > 0)
        line += QStringLiteral(", ") + Count(t.rowsMerged, "1 row merged into an earlier row", "%1 rows merged into an earlier row");
    if (t.rowsRepeated > 0)
        line += QStringLiteral(", ") + ImportFile::tr("%1 the same as an earlier row").arg(Count(t.rowsRepeated, oneRow, manyRows));
    if (t.rowsEmpty > 0)
        line += QStringLiteral(", ") + ImportFile::tr("%1 naming none").arg(Count(t.rowsEmpty, oneRow, manyRows));
    return line;
}

QString MergedObjectLine(const ImportFile::MergedRow& merged)
{
    // Key and name stand together only when both exist and differ: row index 4 with key "12" and
    // name "Smith" reads "Row 5 (12, Smith)". Equal ones are shown once, and with neither the
    // brackets go as well.
    const QString who = merged.key.isEmpty() || merged.key == merged.name
                            ? merged.name
                            : (merged.name.isEmpty() ? merged.key : QStringLiteral("%1, %2").arg(merged.key, merged.name));
    const QString row = who.isEmpty() ? ImportFile::tr("Row %1").arg(merged.row + 1)
                                      : ImportFile::tr("Row %1 (%2)").arg(QString::number(merged.row + 1), who);
    const QString into = merged.intoName.isEmpty()
                             ? ImportFile::tr("row %1").arg(merged.intoRow + 1)
                             : ImportFile::tr("row %1 (%2)").arg(QString::number(merged.intoRow + 1), merged.intoName);
    // One arg() call fills all three places in a single pass; with chained calls a "%2" or "%3"
    // inside a name or a cell text would be replaced as well.
    return ImportFile::tr("%1: merged into %2; not taken: %3").arg(row, into, merged.notTaken.join(QStringLiteral(", ")));
}

} // namespace

// Builds the text from the members alone and changes none of them. The counts come first; after
// them a block is added only when it has something to tell.
QString ImportFile::summaryText() const
{
    const Tally& t = m_tally;
    // The number of subject rows is not read from a counter of its own, unlike the other kinds,
    // but added up from their five outcomes.
    const int subjectRows =
        t.subjectsAdded + t.subjectsUpdated + t.subjectsKept + t.subjectRowsMerged + t.subjectRowsEmpty;
    QStringList kinds;
    // When no kind has a row, this still adds "0 subject rows", so the brackets after the number
    // of rows read are never empty.
    if (subjectRows > 0 || t.familyRows + t.folderRows + t.jobRows == 0)
        kinds << Count(subjectRows, "1 subject row", "%1 subject rows");
    if (t.familyRows > 0)
        kinds << Count(t.familyRows, "1 family row", "%1 family rows");
    if (t.folderRows > 0)
        kinds << Count(t.folderRows, "1 folder row", "%1 folder rows");
    if (t.jobRows > 0)
        kinds << Count(t.jobRows, "1 job row", "%1 job rows");
    QString subjects = CountsLine(tr("Subjects"), t.subjectsAdded, t.subjectsUpdated, t.subjectsKept);
    if (t.subjectRowsMerged > 0)
        subjects += tr(", %1 merged into an earlier row").arg(t.subjectRowsMerged);
    if (t.subjectRowsEmpty > 0)
        subjects += QStringLiteral(", ") + Count(t.subjectRowsEmpty, "1 row without subject data", "%1 rows without subject data");
    QString text = tr("The file was imported.") + QStringLiteral("\n\n") +
                   tr("Rows read: %1 (%2)").arg(t.rowsRead).arg(kinds.join(QStringLiteral(", "))) +
                   QLatin1Char('\n') + subjects + QLatin1Char('\n') +
                   ObjectLine(tr("Families"), t.families, QT_TR_NOOP("1 family row"), QT_TR_NOOP("%1 family rows")) + QLatin1Char('\n') +
                   ObjectLine(tr("Folders"), t.folders, QT_TR_NOOP("1 folder row"), QT_TR_NOOP("%1 folder rows"));
    // Appends to text at once, so the order of the calls below is the order on the screen.
    // FirstLines limits the list to 20 lines and a count of the rest.
    const auto section = [&text](const QString& heading, const QStringList& lines) {
        text += QStringLiteral("\n\n") + heading + QStringLiteral("\n\n") + FirstLines(lines).join(QLatin1Char('\n'));
    };
    if (!t.columnsLeftOut.isEmpty())
        section(tr("These columns were not imported: the wizard gives each a kind of data, but nothing to put "
                   "its cells in:"),
                t.columnsLeftOut);
    if (!t.merged.isEmpty()) {
        QStringList lines;
        // Rows are stored from 0 and shown from 1: row 6 with key "A7" and intoRow 2 reads "Row 7
        // (id A7): merged into row 3".
        for (const MergedRow& merged : t.merged) {
            QString line = merged.key.isEmpty()
                               ? tr("Row %1: the same as row %2").arg(merged.row + 1).arg(merged.intoRow + 1)
                               : tr("Row %1 (id %2): merged into row %3")
                                     .arg(QString::number(merged.row + 1), merged.key, QString::number(merged.intoRow + 1));
            if (!merged.notTaken.isEmpty())
                line += tr("; not taken: %1").arg(merged.notTaken.join(QStringLiteral(", ")));
            lines << line;
        }
        section(tr("These rows name a subject an earlier row already brought in; their own cells were not imported:"),
                lines);
    }
    // Shared by families and folders; without a merged row the heading is left out too.
    const auto objectsMerged = [&](const ObjectTally& tally, const QString& heading) {
        QStringList lines;
        for (const MergedRow& merged : tally.merged)
            lines << MergedObjectLine(merged);
        if (!lines.isEmpty())
            section(heading, lines);
    };
    if (!t.otherFolder.isEmpty()) {
        QStringList lines;
        for (const Tally::OtherFolderRow& other : t.otherFolder) {
            const QString row = other.key.isEmpty()
                                    ? tr("Row %1").arg(other.row + 1)
                                    : tr("Row %1 (id %2)").arg(QString::number(other.row + 1), other.key);
            // An empty subjectFolder means that the subject is in no folder, which gets a sentence
            // of its own instead of an empty pair of quotes.
            lines << (other.subjectFolder.isEmpty()
                          ? tr("%1: in no folder; the row names \"%2\"").arg(row, other.rowFolder)
                          : tr("%1: in \"%2\"; the row names \"%3\"").arg(row, other.subjectFolder, other.rowFolder));
        }
        section(tr("These rows name another folder than the one their subject is in; the subjects stayed in "
                   "their folders:"),
                lines);
    }
    if (t.subjectsNotInFile > 0) {
        // notInFile can hold fewer lines than subjectsNotInFile counts: 50 subjects with 10 of
        // them listed give "... and 40 more" here and "the first 10" in the heading.
        QStringList lines = t.notInFile;
        if (t.subjectsNotInFile > lines.size())
            lines << tr("... and %1 more").arg(t.subjectsNotInFile - lines.size());
        const QString heading =
            t.subjectsNotInFile == 1
                ? tr("1 subject of the job is not in this file and was left as it was:")
                : (t.subjectsNotInFile > t.notInFile.size()
                       ? tr("%1 subjects of the job are not in this file and were left as they were; the first %2:")
                             .arg(t.subjectsNotInFile)
                             .arg(t.notInFile.size())
                       : tr("%1 subjects of the job are not in this file and were left as they were:")
                             .arg(t.subjectsNotInFile));
        // Added without section(), whose FirstLines would count the rest from the length of a list
        // that may already be cut.
        text += QStringLiteral("\n\n") + heading + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    }
    objectsMerged(t.families, tr("These rows name a family an earlier row already brought in, with other details; "
                                 "the family kept those of the earlier row:"));
    objectsMerged(t.folders, tr("These rows name a folder an earlier row already brought in, with other details; "
                                "the folder kept those of the earlier row:"));
    if (!m_problems.isEmpty()) {
        QStringList lines;
        for (const ImportCellProblem& problem : m_problems)
            lines << tr("Row %1, column %2: \"%3\" is %4")
                         .arg(QString::number(problem.row + 1),
                              m_columnNames.value(problem.column, QString::number(problem.column + 1)), problem.text,
                              NotAValue(problem.type));
        section(tr("These cells could not be read as values of their fields and were not imported; "
                   "the rest of their rows was:"),
                lines);
    }
    if (!m_unclosedQuotes.isEmpty()) {
        QStringList lines;
        // A negative row marks the row of column names, where the column is told by its number
        // alone. Other cells use the stored name, or the bare number when there is none.
        for (const CsvModel::UnclosedQuote& cell : m_unclosedQuotes)
            lines << (cell.row < 0 ? tr("The row of column names, column %1").arg(cell.column + 1)
                                   : tr("Row %1, column %2")
                                         .arg(QString::number(cell.row + 1),
                                              m_columnNames.value(cell.column, QString::number(cell.column + 1))));
        section(tr("In these cells a quote opens and does not close; each was read up to the next separator or the "
                   "end of its line, without the quote:"),
                lines);
    }
    // Not cut, as UniqueFieldNotes gives at most one note for each of its three kinds.
    if (!t.uniqueFieldNotes.isEmpty())
        text += QStringLiteral("\n\n") + t.uniqueFieldNotes.join(QStringLiteral("\n\n"));
    return text;
}

void ImportFile::showSummary(QWidget*) const
{
    // Decides between the warning and the information icon. The conditions follow the optional
    // sections of summaryText, so a new section there needs its condition here too, or it appears
    // under the information icon. Notes about unique fields alone do not make a warning, nor do
    // rows counted as repeated or empty.
    const bool told = !m_problems.isEmpty() || !m_tally.merged.isEmpty() || !m_tally.families.merged.isEmpty() ||
                      !m_tally.folders.merged.isEmpty() || !m_unclosedQuotes.isEmpty() ||
                      !m_tally.columnsLeftOut.isEmpty() || !m_tally.otherFolder.isEmpty() ||
                      m_tally.subjectsNotInFile > 0;
    PromptMessageBox(summaryText(), tr("Import File"), MB_OK | (told ? MB_ICONWARNING : MB_ICONINFORMATION));
}
