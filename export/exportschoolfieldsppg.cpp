/*
 * Lets the user tie each of three school columns to a subject or folder field and type the
 * school's name. The constructor fills the lists from the document and restores the ticks and
 * selections held in the shared export settings. While the page is up, isComplete holds back the
 * wizard until each ticked column has a selected row. OnKillActive then stores the choices twice:
 * field names in the settings for a later page, and field ids in the wizard's export object for
 * the run at hand.
 */
#include "export/exportschoolfieldsppg.h"

#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "export/exportsettings.h"
#include "export/exportwizardpages.h"
#include "platform/widetext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Each row carries its source kind and text in the form ExportValueSource takes, so leaving the
// page needs no second look-up by name.
constexpr int kKindRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;

// Indexed by ExportSchoolField, so the order must follow that enum; the ampersand marks the
// shortcut letter.
const char* const kCaptions[kSchoolFieldCount] = {"&Home room", "&Period",     "&Teacher Name",
                                                  "&Track",     "&Department", "T&itle"};

QListWidgetItem* AddRow(QListWidget& list, const QString& text, int kind, const QString& value)
{
    auto* item = new QListWidgetItem(text, &list);
    item->setData(kKindRole, kind);
    item->setData(kValueRole, value);
    return item;
}

// Asks for the selection and not the current row, since a list can have a current row that is not
// selected; -1 means no selection.
int SelectedRow(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

QString SchoolNameOf(CTheDocument& document)
{
    return document.GetPathName().empty() ? QString() : AsQString(document.GetJobName());
}

} // namespace

QWizardPage* MakeExportSchoolFieldsPage(CExportWizard& wizard, bool second)
{
    if (second)
        return new CExportSchoolFields2Ppg(wizard);
    return new CExportSchoolFieldsPpg(wizard, false);
}

// The columns are consecutive fields from m_first: the second page starts at SchoolTrack (3) and
// so covers 3, 4 and 5, ending with SchoolTitle.
CExportSchoolFieldsPpg::CExportSchoolFieldsPpg(CExportWizard& wizard, bool second)
    : PAGE(wizard, second ? 842 : 714), m_first(second ? SchoolTrack : SchoolHomeRoom)
{
    setTitle(QStringLiteral("Exported School Fields"));
    setSubTitle(QStringLiteral("Identify any school fields and set school name"));
    CTheDocument& document = Wizard().Document();
    const CDetailsFields subjectFields = document.GetItemDetailFields();
    const CDetailsFields folderFields = document.GetFolderDetailFields();
    const CExportSettings& settings = GetExportSettings();

    auto* layout = new QGridLayout(this);
    for (int column = 0; column < 3; ++column) {
        const int field = m_first + column;
        m_boxes[size_t(column)] = new QCheckBox(QString::fromUtf8(kCaptions[field]), this);
        QListWidget* list = new QListWidget(this);
        m_lists[size_t(column)] = list;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int i = 0; i < subjectFields.GetCount(); ++i)
            AddRow(*list, subjectFields.GetAt(i).Name, 2, subjectFields.GetAt(i).Id.toQString());
        // The title is a subject's own; the other columns may come from its folder.
        if (field != SchoolTitle) {
            QFont italic = list->font();
            italic.setItalic(true);
            // Folder rows follow the subject fields and are italic, which tells apart two fields
            // of the same name.
            AddRow(*list, QStringLiteral("[folder]"), 1, QStringLiteral("{folder}"))->setFont(italic);
            for (int i = 0; i < folderFields.GetCount(); ++i)
                AddRow(*list, folderFields.GetAt(i).Name, 1, folderFields.GetAt(i).Id.toQString())->setFont(italic);
        }
        const ExportSchoolFieldChoice& choice = settings.SchoolFields[size_t(field)];
        // The saved choice is a name, compared without regard to case. The first match wins, so a
        // subject field comes before a folder field of the same name; without a match nothing is
        // selected.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text().compare(choice.name, Qt::CaseInsensitive) == 0) {
                list->setCurrentRow(row);
                break;
            }
        }
        m_boxes[size_t(column)]->setChecked(choice.on);
        layout->addWidget(m_boxes[size_t(column)], 0, column);
        layout->addWidget(list, 1, column);
        connect(m_boxes[size_t(column)], &QCheckBox::clicked, this, [this] {
            UpdateStates();
            emit completeChanged();
        });
        connect(list, &QListWidget::itemSelectionChanged, this, &CExportSchoolFieldsPpg::completeChanged);
    }
    auto* label = new QLabel(QStringLiteral("School name:"), this);
    m_schoolName = new QLineEdit(SchoolNameOf(document), this);
    label->setBuddy(m_schoolName);
    layout->addWidget(label, 2, 0);
    layout->addWidget(m_schoolName, 2, 1, 1, 2);
    // The clicked signal comes from the user and not from setChecked, so the lists must be brought
    // in line with the boxes once here.
    UpdateStates();
}

void CExportSchoolFieldsPpg::UpdateStates()
{
    for (size_t column = 0; column < 3; ++column)
        m_lists[column]->setEnabled(m_boxes[column]->isChecked());
}

bool CExportSchoolFieldsPpg::isComplete() const
{
    for (size_t column = 0; column < 3; ++column) {
        if (m_boxes[column]->isChecked() && SelectedRow(*m_lists[column]) < 0)
            return false;
    }
    return true;
}

void CExportSchoolFieldsPpg::OnSetActive()
{
    emit completeChanged();
}

void CExportSchoolFieldsPpg::OnKillActive()
{
    CExport& exportObject = Wizard().Export();
    CExportSettings& settings = GetExportSettings();
    for (int column = 0; column < 3; ++column) {
        const size_t field = size_t(m_first + column);
        const QListWidget& list = *m_lists[size_t(column)];
        const int row = SelectedRow(list);
        const int kind = row < 0 ? 0 : list.item(row)->data(kKindRole).toInt();
        const QString id = row < 0 ? QString() : list.item(row)->data(kValueRole).toString();
        const bool on = m_boxes[size_t(column)]->isChecked();
        // The name is kept even when the box is off, so the selection can be restored later; with
        // no row selected the saved name becomes empty.
        settings.SchoolFields[field] = {on, row < 0 ? QString() : list.item(row)->text()};
        // A column left out only loses its text: SourceValue gives nothing for an empty text
        // whatever the kind, so the old kind may stay.
        if (on && kind != 0 && !id.isEmpty())
            exportObject.sources[field] = {kind, id};
        else
            exportObject.sources[field].text.clear();
    }
    exportObject.schoolName = m_schoolName->text();
    // One school name: the other page shows what was typed here.
    for (CExportSchoolFieldsPpg* page : Wizard().findChildren<CExportSchoolFieldsPpg*>())
        page->m_schoolName->setText(exportObject.schoolName);
}
