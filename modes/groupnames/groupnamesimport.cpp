/*
 * Turns each line of a text file into a subject standing at a row and position on the group page
 * of a folder. OnGroupNamesImport asks for the file, runs ImportGroupNames under a wait cursor and
 * shows the text made by GroupNamesImportSummary. ImportGroupNames builds lookup tables of
 * subjects and folders first, then has ParseLine cut each line and applies the outcome to working
 * copies of the pages, which go back to the document as it proceeds. Lines that cannot be used are
 * collected in the result and do not stop the import. The cutting follows the shared import
 * settings, which the Setup button in the file dialog can change before the file is read.
 */
#include "modes/groupnames/groupnamesimport.h"

#include "document/core/document.h"
#include "document/groups/group.h"
#include "document/details/detailsimport.h"
#include "document/groups/groupevents.h"
#include "document/groups/groupnamesevents.h"
#include "document/store/busyindicator.h"
#include "foundation/texthelpers.h"
#include "modes/groupnames/groupnamescommands.h"
#include "modes/groupnames/groupnamesimportsetupdlg.h"
#include "modes/groupnames/groupnamessettings.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QTextStream>

#include <map>

namespace {

// ImportGroupNames makes missing rows and positions up to the requested number, so these two
// limits also bound how much a single line can add to a page.
constexpr int kLastRow = 99;
constexpr int kLastPosition = 9999;

// The pieces of one line, not yet checked. Row and position count from 1; the 0 they start with
// falls outside the accepted range, so a line without usable numbers ends up in outOfRange.
struct ParsedLine {
    QString subject;
    int row = 0;
    int position = 0;
    QString folder;
    QString rowName;
};

// Picks one way of reading a field, by number or by column, and uses it for all the pieces, so the
// code below it need not know the file type. A field that is not there reads as an empty text.
ParsedLine ParseLine(const CGroupNamesImportSettings& s, const QString& line)
{
    // Both lambdas capture locals or parameters by reference, so this must not outlive the call.
    std::function<QString(const GroupNamesFieldPosition&)> value;
    QStringList fields;
    if (s.FileType == 1) {
        const QChar delimiter = s.FieldDelimitedTab ? QChar(u'\t') : QChar(s.FieldDelimiter);
        fields = SplitDelimitedLine(line, delimiter);
        value = [&fields](const GroupNamesFieldPosition& position) {
            // Field numbers count from 1, and 0 stands for a field that is not set. With three
            // fields on the line, No 3 reads index 2 and No 4 gives an empty text.
            return position.No >= 1 && position.No <= fields.size() ? fields.at(position.No - 1) : QString();
        };
    } else {
        value = [&line](const GroupNamesFieldPosition& position) {
            // An unset From (0) or a To before From gives an empty text instead of a cut with a
            // negative or reversed range.
            if (position.From < 1 || position.To < position.From)
                return QString();
            // From counts columns from 1 and the text from 0: From 5 and To 12 are passed on as 4
            // and 12.
            return MidTrimmed(line, position.From - 1, position.To);
        };
    }
    ParsedLine parsed;
    parsed.subject = value(s.FieldItem);
    // With any other FormGroup, row and position stay 0 and the line is later reported as out of
    // range.
    if (s.FormGroup == 1) {
        const std::pair<int, int> both = SplitRowAndPosition(value(s.FieldRowAndPosition));
        parsed.row = both.first;
        parsed.position = both.second;
    } else if (s.FormGroup == 2) {
        parsed.row = ReadLeadingInteger(value(s.FieldRow));
        parsed.position = ReadLeadingInteger(value(s.FieldRowPosition));
    }
    parsed.folder = value(s.FieldNamed);
    parsed.rowName = value(s.FieldRowName);
    return parsed;
}

// Holds the installed replacement for the file dialog; an empty function means that the dialog is
// used.
GroupNamesImportChooser& Chooser()
{
    static GroupNamesImportChooser chooser;
    return chooser;
}

QString ChooseImportFile(CTheDocument& document, const QString& folder, QWidget* parent)
{
    if (Chooser())
        return Chooser()(document, folder);
    QFileDialog dialog(parent, QStringLiteral("Text file to import group names"), folder);
    // The Setup button is added to the dialog's own layout, which only Qt's dialog offers; a
    // native one has none to extend.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt *.csv)"), QStringLiteral("All files (*)")});
    // Should the layout not be a grid, the dialog still works, only without the Setup button.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* setup = new QPushButton(QStringLiteral("&Setup"), &dialog);
        setup->setObjectName(QStringLiteral("1507"));
        // rowCount() is the first free row, so the button lands below everything the dialog
        // already holds.
        grid->addWidget(setup, grid->rowCount(), 0);
        // The setup dialog writes to the shared settings, and ImportGroupNames reads those only
        // after this dialog has closed, so changes made here already apply to the file being
        // chosen.
        QObject::connect(setup, &QPushButton::clicked, &dialog, [&document, &dialog] {
            CGroupNamesImportSetupDlg setupDialog(document, &dialog);
            setupDialog.exec();
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

GroupNamesImportChooser SetGroupNamesImportChooser(GroupNamesImportChooser chooser)
{
    // Taken out before the assignment below overwrites it, so the caller can put it back later.
    GroupNamesImportChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

GroupNamesImportResult ImportGroupNames(CTheDocument& document, const QString& path, QWidget* mainWindow)
{
    GroupNamesImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    result.opened = true;
    QTextStream stream(&file);
    // A copy, so the rules stay the same for the whole file even if the shared settings change
    // while events are processed below.
    const CGroupNamesImportSettings settings = GetGroupNamesImportSettings();

    document.FireEvent(GroupNameMultipleBeginEvent());
    // Remembered so that a window which was already disabled is not enabled at the end.
    const bool wasEnabled = mainWindow && mainWindow->isEnabled();
    if (mainWindow)
        mainWindow->setEnabled(false);
    // Ends the bracket opened by the begin event and gives the window back on every way out, an
    // exception included.
    struct End {
        CTheDocument& document;
        QWidget* window;
        bool enabled;
        ~End()
        {
            document.FireEvent(GroupNameMultipleEndEvent());
            if (window && enabled)
                window->setEnabled(true);
        }
    } end{document, mainWindow, wasEnabled};

    // Subjects by their identifying text; the one entered first answers for a shared text.
    std::map<QString, CObjectID> subjects;
    // While this stays empty, subjects are matched by their key. That is also the outcome when the
    // field named in the settings does not exist in this document.
    CObjectID uniqueField;
    if (!settings.UniqueField.isEmpty()) {
        const CDetailsFields fields = document.GetItemDetailFields();
        for (int i = 0; i < fields.GetCount(); ++i) {
            if (fields.GetAt(i).Name.compare(settings.UniqueField, Qt::CaseInsensitive) == 0) {
                uniqueField = fields.GetAt(i).Id;
                break;
            }
        }
    }
    for (const CObjectID& subject : document.GetItems()) {
        QString text;
        if (uniqueField.IsEmpty()) {
            text = QString::fromStdU16String(document.GetItemKey(subject));
        } else {
            try {
                text = VariantToQString(document.GetItemDetailValue(subject, uniqueField));
            } catch (const std::exception&) {
                continue; // a value that is no text identifies nobody
            }
        }
        // Subjects without a text are left out. The lookup is exact, upper and lower case
        // included, unlike the field name above and the folder names below.
        if (!text.isEmpty())
            subjects.emplace(text, subject);
    }

    QMap<QString, CObjectID> folders; // by name folded to lower case
    if (settings.HaveNamed) {
        for (const CObjectID& folder : document.GetFolders()) {
            const QString name = QString::fromStdU16String(document.GetFolderName(folder));
            // Of several folders whose names differ only in case, the first one listed is used.
            if (!name.isEmpty() && !folders.contains(name.toCaseFolded()))
                folders.insert(name.toCaseFolded(), folder);
        }
    }

    // Working copies by group page. A page is read from the document once, and later lines for it
    // build on the names placed by earlier ones.
    std::map<CObjectID, CGroupNames> touched;
    // Counts skipped and blank lines too, so the reported number is the line's place in the file.
    for (int lineNumber = 0; !stream.atEnd(); ++lineNumber) {
        QString line = stream.readLine();
        if (lineNumber == 0 && settings.SkipFirstLine)
            continue;
        // This also drops trailing tabs; the empty fields they stood for still read as empty,
        // because ParseLine answers an empty text past the last field.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty())
            continue;
        ++result.linesRead;
        // Lines are counted from 1 for the user, as an editor shows them.
        const QString where = QStringLiteral("line %1: %2").arg(lineNumber + 1).arg(line);
        const ParsedLine parsed = ParseLine(settings, line);
        // Checked before the subject is looked up, so a line that fails on both counts is listed
        // only once, as out of range.
        if (parsed.row < 1 || parsed.row > kLastRow || parsed.position < 1 || parsed.position > kLastPosition) {
            result.outOfRange.append(where);
            continue;
        }
        const auto found = parsed.subject.isEmpty() ? subjects.end() : subjects.find(parsed.subject);
        if (found == subjects.end()) {
            result.unmatched.append(where);
        } else {
            const CObjectID subject = found->second;
            CObjectID folder;
            // Without a folder name the subject's own folder is used.
            if (!settings.HaveNamed || parsed.folder.isEmpty()) {
                folder = document.GetItemFolder(subject);
            } else {
                const QString key = parsed.folder.toCaseFolded();
                folder = folders.value(key);
                if (folder.IsEmpty()) {
                    folder = document.AddFolder(CObjectID(), parsed.folder.toStdU16String(), CDetailsValues());
                    // Remembered at once, so that later lines naming the same folder, in whatever
                    // case, use it instead of making another.
                    folders.insert(key, folder);
                    ++result.foldersMade;
                }
            }
            if (folder.IsEmpty())
                continue;
            if (!document.FolderHasGroup(folder))
                document.AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
            const CObjectID page = document.GetFolderGroup(folder);
            auto entry = touched.find(page);
            if (entry == touched.end())
                entry = touched.emplace(page, document.GetGroupNames(page)).first;
            CGroupNames& names = entry->second;

            // Rows count from the bottom: new rows go on top, titled with their own number.
            while (names.GetRowCount() < parsed.row) {
                // Inserting at 0 moves the existing rows down by one index while their numbers
                // from the bottom stay the same. If a page has 2 rows and the line asks for row 4,
                // "Row 3" and then "Row 4" are put on top.
                names.InsertRow(0, QStringLiteral("Row %1").arg(names.GetRowCount() + 1).toStdU16String(), 0);
                ++result.rowsMade;
            }
            // Turns the number from the bottom into an index from the top: of 4 rows, row 1 is
            // index 3 and row 4 is index 0.
            const int row = names.GetRowCount() - parsed.row;
            const int index = parsed.position - 1;
            // The row only ever grows here: position 5 in a row of 2 names makes it 5 long, while
            // position 2 leaves its length alone.
            if (names.GetNameCount(row) < index + 1)
                names.SetNameCount(row, index + 1);
            CGroupNamePosition placed;
            placed.type = CGroupNamePosition::Subject;
            placed.subjectId = subject;
            // Sets the position whatever it held, so of two lines for the same place the later one
            // stands, though both count as placed.
            names.SetName(row, index, placed);
            ++result.namesPlaced;
            if (settings.HaveRowNames && !parsed.rowName.isEmpty())
                names.SetRowTitle(row, parsed.rowName.toStdU16String());
        }
        // Stored before events are handled, so anything that runs then finds the names placed so
        // far in the document.
        for (const auto& each : touched)
            document.SetGroupNames(each.first, each.second);
        // Lets the program repaint during a long file; the main window was disabled above so that
        // it takes no input meanwhile.
        QCoreApplication::processEvents();
    }
    return result;
}

QString GroupNamesImportSummary(const GroupNamesImportResult& result)
{
    // A long file names only its first lines that placed nobody.
    constexpr int kNamedLines = 10;
    // Lists the lines up to the limit and counts the rest: 13 lines give the first 10 and "... and
    // 3 more".
    const auto listed = [](const QStringList& lines) {
        QString text;
        for (int i = 0; i < lines.size() && i < kNamedLines; ++i)
            text += QStringLiteral("\n  ") + lines.at(i);
        if (lines.size() > kNamedLines)
            text += QStringLiteral("\n  ... and %1 more").arg(lines.size() - kNamedLines);
        return text;
    };
    QString text = QStringLiteral("%1 lines read: %2 names placed, %3 rows made")
                       .arg(result.linesRead)
                       .arg(result.namesPlaced)
                       .arg(result.rowsMade);
    if (result.foldersMade > 0)
        text += QStringLiteral(", %1 folders made").arg(result.foldersMade);
    text += QLatin1Char('.');
    if (!result.unmatched.isEmpty())
        text += QStringLiteral("\n\n%1 lines matched no subject and placed nobody:").arg(result.unmatched.size()) +
                listed(result.unmatched);
    if (!result.outOfRange.isEmpty())
        text += QStringLiteral("\n\n%1 lines have no row from 1 to %2 or no position from 1 to %3:")
                    .arg(result.outOfRange.size())
                    .arg(kLastRow)
                    .arg(kLastPosition) +
                listed(result.outOfRange);
    return text;
}

void OnGroupNamesImport(CTheDocument& document, QWidget* parent)
{
    // A reference, because the new path has to reach the shared settings.
    CGroupNamesImportSettings& settings = GetGroupNamesImportSettings();
    const QString path = ChooseImportFile(document, settings.Path, parent);
    if (path.isEmpty())
        return;
    // Kept before the import runs, so the next file dialog starts in this folder even if the file
    // could not be opened.
    settings.Path = QFileInfo(path).absolutePath() + QLatin1Char('/');
    GroupNamesImportResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors stack, so each one set needs one restore. The inner block ends before
        // the message boxes open, which therefore show the normal cursor.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        const std::unique_ptr<CProgress> busy = BeginBusy(QStringLiteral("Importing file ... please wait."));
        // The whole top-level window is disabled, not just the pane that gave the command; without
        // a parent nothing is.
        result = ImportGroupNames(document, path, parent ? parent->window() : nullptr);
    }
    // A file that silently imports nothing reads as an import that found no subjects.
    if (!result.opened)
        AfxMessageBox(QStringLiteral("Unable to open file %1").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
    else
        AfxMessageBox(GroupNamesImportSummary(result),
                      MB_OK | (result.unmatched.isEmpty() && result.outOfRange.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void InstallGroupNamesImportCommand()
{
    CTheDocument::SetCommandHandler(DocumentCommand::ImportGroupNames, OnGroupNamesImport);
}
