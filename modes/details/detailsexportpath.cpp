/*
 * Lets the user pick the file for a details text export, asks before writing a file without
 * columns, and words the message shown afterwards. The kind selects the setup that is read and the
 * nouns used in the texts. A typical export chooses the path, confirms the columns, writes
 * elsewhere and then passes the outcome here to be told to the user.
 */
#include "modes/details/detailsexportpath.h"

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/ui/detailsexportsetupdlg.h"
#include "document/ui/filedialogs.h"
#include "platform/prompt.h"

#include <QDir>

namespace {

// The export's save dialog, whose Setup opens the set-up of the kind being exported.
class DetailsExportFileDlg : public CFileExportOpenDlg {
public:
    DetailsExportFileDlg(CTheDocument& document, int kind, const QString& folder, QWidget* parent)
        : CFileExportOpenDlg(QStringLiteral("Text file to export details"), folder, parent)
        , m_document(document)
        , m_kind(kind)
    {
    }

protected:
    void OnSetup() override
    {
        CDetailsExportSetupDlg setup(m_document, m_kind, this);
        setup.exec();
    }

private:
    CTheDocument& m_document;
    int m_kind;
};

// At most this many columns and names are listed; the rest are counted.
constexpr int kListed = 10;

// Only a count of 1 takes the singular: 1 gives "1 line", while 0 and 2 give "0 lines" and "2
// lines".
QString Counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

QString Objects(int kind, int count)
{
    switch (kind) {
    case DetailsKindFolders: return Counted(count, "folder", "folders");
    case DetailsKindFamilies: return Counted(count, "family", "families");
    default: return Counted(count, "subject", "subjects");
    }
}

// Twelve texts give the first ten and " and 2 more"; exactly ten give no suffix.
QString Listed(const QStringList& texts)
{
    QString listed = texts.mid(0, kListed).join(QStringLiteral(", "));
    if (texts.size() > kListed)
        listed += QStringLiteral(" and %1 more").arg(texts.size() - kListed);
    return listed;
}

// The column as the setup lists it: the field's name, or the special column's text.
QString ColumnText(const DetailsExportColumn& column)
{
    if (!column.Name.isEmpty())
        return column.Name;
    // A column without a name is looked up by its ID among the special columns. An ID that matches
    // none of them is shown as it is, so the list never has a gap.
    for (const DetailsExportSpecialColumn& special : DetailsExportSpecialColumns())
        if (special.key == column.ID)
            return special.shown;
    return column.ID;
}

const char* const kWhereColumns =
    "The columns are chosen with Setup in the file dialog of \"Export text file\" (\"Setup details for text "
    "file export\").";

} // namespace

bool ConfirmDetailsExportColumns(int kind, int objects)
{
    // A setup with at least one column needs no question, so the export goes on silently.
    if (!GetDetailsExportSetup(kind).Columns.isEmpty())
        return true;
    const QString text =
        QStringLiteral("No column is chosen for this text file, so each of its lines (one for each of the %1) "
                       "would be empty.\n\n%2\n\nWrite the file of empty lines all the same?")
            .arg(Objects(kind, objects), QString::fromLatin1(kWhereColumns));
    // The second button, No, is the default, so pressing Enter straight away does not write the
    // file of empty lines.
    return AfxMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void SayDetailsExportOutcome(int kind, const QString& path, bool written, const DetailsExportOutcome& outcome)
{
    const QString file = QDir::toNativeSeparators(path);
    if (!written) {
        AfxMessageBox(QStringLiteral("The text file %1 could not be written: %2.")
                          .arg(file, outcome.failure.isEmpty() ? QStringLiteral("unknown error") : outcome.failure),
                      MB_OK | MB_ICONERROR);
        return;
    }
    // The columns are read from the setup again and not taken from the outcome, so the message
    // names the right ones only if the setup has not changed since the file was written.
    const DetailsExportSetup setup = GetDetailsExportSetup(kind);
    QStringList columns;
    for (const DetailsExportColumn& column : setup.Columns)
        columns << ColumnText(column);
    QString text = QStringLiteral("%1 written to %2 for %3").arg(Counted(outcome.lines, "line", "lines"), file,
                                                                 Objects(kind, outcome.objects));
    text += columns.isEmpty() ? QStringLiteral(", with no column: every line is empty.")
                              : QStringLiteral(", in %1: %2.")
                                    .arg(Counted(int(columns.size()), "column", "columns"), Listed(columns));
    // Decides the icon at the end: a file without columns, unmatched objects left out or words the
    // code page cannot hold turn the information message into a warning.
    bool leftOut = columns.isEmpty();
    if (outcome.unmatchedLeftOut > 0) {
        text += QStringLiteral("\n\nLeft out, %1 without a matched picture (\"Export a line even if unmatched\" is "
                               "not ticked in Setup).")
                    .arg(Objects(kind, outcome.unmatchedLeftOut));
        leftOut = true;
    }
    if (!outcome.outsideCodePage.isEmpty()) {
        text += QStringLiteral("\n\nThe code page of the file cannot hold %1, written with \"?\": %2. Tick "
                               "\"Unicode (UTF-8) text files\" in Setup to keep them.")
                    .arg(Counted(int(outcome.outsideCodePage.size()), "word", "words"), Listed(outcome.outsideCodePage));
        leftOut = true;
    }
    text += QStringLiteral("\n\n") + QString::fromLatin1(kWhereColumns);
    AfxMessageBox(text, MB_OK | (leftOut ? MB_ICONWARNING : MB_ICONINFORMATION));
}

QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent)
{
    DetailsExportFileDlg dialog(document, kind, folder, parent);
    // Cancelling and accepting without a file both give the empty string, so callers have one case
    // to test.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
