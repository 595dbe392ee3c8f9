/*
 * Exports the group pages of chosen folders to one text file: a heading per folder, a
 * tab-separated line per row of names, then the extra fields asked for. OnGroupNamesExport runs
 * the dialogue with the user, or the installed choosers in its place, and hands folders and path
 * to WriteGroupNamesExport. That function sorts the folders by name and has WriteBlock write those
 * that have a group, with PositionText turning each position into text. The last directory and the
 * extra fields come from the shared export state.
 */
#include "modes/groupnames/groupnamesexport.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/people/objectinfosource.h"
#include "document/store/documentevents.h"
#include "document/store/printevents.h"
#include "foundation/collation.h"
#include "foundation/myexception.h"
#include "modes/groupnames/exportgroupnamesdlg.h"
#include "modes/groupnames/groupnamessettings.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

// The file is opened without text translation, so this ending reaches the disk unchanged on every
// platform.
const QString kLineEnd = QStringLiteral("\r\n");

// An empty chooser means that the real dialog is shown. The reference lets the setter below
// replace the stored one.
GroupNamesExportFolderChooser& FolderChooser()
{
    static GroupNamesExportFolderChooser chooser;
    return chooser;
}

GroupNamesExportFileChooser& FileChooser()
{
    static GroupNamesExportFileChooser chooser;
    return chooser;
}

// The job's subjects and fields, read once per export.
struct JobTexts {
    CObjectIDSet subjects;
    CDetailsFields fields;
};

// Positions that are neither text nor subject give an empty string, yet WriteBlock still writes
// their separator: a subject, an empty position and a text come out as "Ann Lee, , Guest".
QString PositionText(CTheDocument& document, const CGroupNamePosition& position, const QString& nameFormat,
                     const JobTexts& job)
{
    if (position.type == CGroupNamePosition::Text)
        return AsQString(position.text);
    if (position.type != CGroupNamePosition::Subject)
        return QString();
    if (!job.subjects.Contains(position.subjectId))
        return QString(); // the subject left the job
    const CDetailsFields& fields = job.fields;
    CDetailsValues values = document.GetItemDetailValues(position.subjectId);
    const QString prefix = AsQString(position.prefix);
    const QString suffix = AsQString(position.suffix);
    if (nameFormat.isEmpty()) {
        // Without a name format, prefix and suffix are joined on by hand, with a space only where
        // they exist: "Dr", "Ann Lee" and "Jr" give "Dr Ann Lee Jr".
        QString text = ExpandFieldTemplate(QStringLiteral("@name"), fields, values);
        if (text.isEmpty())
            text = ExpandFieldTemplate(QStringLiteral("@firstname @lastname"), fields, values);
        if (!prefix.isEmpty())
            text = prefix + QLatin1Char(' ') + text;
        if (!suffix.isEmpty())
            text = text + QLatin1Char(' ') + suffix;
        return text;
    }
    // The job's fields are shared by all positions of the export, so the two extra placeholders go
    // into a copy.
    CDetailsFields withPlaces = fields;
    const auto add = [&](const char16_t* id, const QString& name, const QString& value) {
        // A job field that already has this name wins and keeps its own value; the position's
        // prefix or suffix is then not offered to the format.
        if (withPlaces.HasName(name))
            return;
        withPlaces.Add(CDetailsField(CObjectID(id), name));
        values.SetValue(CObjectID(id), VariantFromQString(value));
    };
    add(u"{prefix}", QStringLiteral("name-prefix"), prefix);
    add(u"{suffix}", QStringLiteral("name-suffix"), suffix);
    return ExpandFieldTemplate(nameFormat, withPlaces, values);
}

// The folder must have a group; the caller checks this, since the page is looked up here without a
// test.
void WriteBlock(CTheDocument& document, QTextStream& out, const CObjectID& folder, const QStringList& extra,
                const JobTexts& job)
{
    const CObjectID page = document.GetFolderGroup(folder);
    const QString nameFormat = AsQString(document.GetGroupVersions(page).BaseVersion.NameFormat);
    const CGroupNames names = document.GetGroupNames(page);
    QString title = AsQString(document.GetGroupDescription(page).Description);
    if (title.isEmpty())
        title = AsQString(document.GetFolderName(folder));
    out << QStringLiteral("[Group %1]").arg(title) << kLineEnd << kLineEnd;
    // What was written before a failure stays in the file, and the closing line ends below are
    // still written.
    try {
        for (int r = 0; r < names.GetRowCount(); ++r) {
            const CGroupNameRow& row = names.GetRow(r);
            out << AsQString(row.description) << QLatin1Char('\t');
            for (int j = 0; j < row.names.size(); ++j) {
                if (j)
                    out << QStringLiteral(", ");
                out << PositionText(document, row.names.at(j), nameFormat, job);
            }
            out << kLineEnd;
        }
        CFolderInfoSource source(&document, folder);
        for (const QString& item : extra) {
            // Splitting an empty string gives one empty item, so without this test a job with no
            // extra fields would get a stray line.
            if (item.isEmpty())
                continue;
            // "@city" and "city" produce the same label and the same lookup.
            const QString field = item.startsWith(QLatin1Char('@')) ? item.mid(1) : item;
            out << field << QLatin1Char('\t');
            VARIANT value;
            // A field without a value keeps its line, with nothing after the tab.
            if (source.GetValue(nullptr, field.toStdU16String(), 0, value, CInfoSource::ModeValue))
                out << VariantToQString(value);
            out << kLineEnd;
        }
    } catch (const std::exception&) {
        // A block that fails stops there; the next folder still follows.
    }
    out << kLineEnd << kLineEnd;
}

} // namespace

// Hands back the former chooser so that the caller can put it back later; passing an empty one
// brings the dialog back.
GroupNamesExportFolderChooser SetGroupNamesExportFolderChooser(GroupNamesExportFolderChooser chooser)
{
    GroupNamesExportFolderChooser previous = std::move(FolderChooser());
    FolderChooser() = std::move(chooser);
    return previous;
}

GroupNamesExportFileChooser SetGroupNamesExportFileChooser(GroupNamesExportFileChooser chooser)
{
    GroupNamesExportFileChooser previous = std::move(FileChooser());
    FileChooser() = std::move(chooser);
    return previous;
}

// Opening truncates an existing file. Folders without a group are skipped and do not count as a
// failure.
bool WriteGroupNamesExport(CTheDocument& document, const QString& path, const std::set<CObjectID>& folders,
                           const QString& extra)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(true);

    struct Named {
        QString name;
        CObjectID id;
    };
    std::vector<Named> ordered;
    // Names are fetched once, before sorting, so comparisons need no document access. The set
    // supplies the folders in id order, which the stable sort keeps for names that collate
    // equally.
    for (const CObjectID& folder : folders)
        ordered.push_back({AsQString(document.GetFolderName(folder)), folder});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Named& a, const Named& b) { return CollatesBefore(a.name, b.name); });
    const QStringList items = extra.split(QLatin1Char('\t'));
    const JobTexts job{CObjectIDSet(document.GetItems()), document.GetItemDetailFields()};
    for (const Named& folder : ordered)
        if (document.FolderHasGroup(folder.id))
            WriteBlock(document, out, folder.id, items, job);
    // The stream buffers its output; without the flush, a failed write might not yet show in the
    // status.
    out.flush();
    return out.status() == QTextStream::Ok;
}

void OnGroupNamesExport(CTheDocument& document, QWidget* parent)
{
    // Must come before the document is read: the Group names view writes its working copy back
    // before exports, and names still being edited would otherwise be absent.
    document.FireEvent(PrePrintEvent());
    std::set<CObjectID> folders;
    if (FolderChooser()) {
        if (!FolderChooser()(document, folders))
            return;
    } else {
        CExportGroupNamesDlg dialog(document, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        folders = dialog.GetFolders();
    }
    if (folders.empty())
        return;
    CGroupNamesExportState& state = GetGroupNamesExportState();
    QString path;
    if (FileChooser()) {
        path = FileChooser()(state.Path);
    } else {
        QFileDialog dialog(parent, QStringLiteral("Text file to export details"), state.Path);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")});
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    // Only the directory is remembered, even if writing then fails: "/home/a/list.txt" leaves
    // "/home/a/" as the next starting point.
    state.Path = QFileInfo(path).absolutePath() + QLatin1Char('/');
    bool written = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget* main = parent ? parent->window() : nullptr;
        const bool wasEnabled = main && main->isEnabled();
        if (main)
            main->setEnabled(false);
        // The destructor also runs when the export throws, so the window cannot stay locked. A
        // window that was already disabled stays so, and the block closes before the message box
        // appears, which then has the normal cursor.
        struct Restore {
            QWidget* window;
            bool enabled;
            ~Restore()
            {
                if (window && enabled)
                    window->setEnabled(true);
                QApplication::restoreOverrideCursor();
            }
        } restore{main, wasEnabled};
        written = WriteGroupNamesExport(document, path, folders, state.Extra);
    }
    // A file that cannot be made or written is told, never passed over in silence.
    if (!written)
        AfxMessageBox(QStringLiteral("Unable to write file %1").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
}
