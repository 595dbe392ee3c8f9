/*
 * Pairs three image values with detail fields, restores the stored choices for one kind and saves
 * them on OK. The constructor creates the controls, fills the three menus from one field list and
 * connects the signals; after that a change to a source or to the face check runs UpdateStates,
 * which decides what is enabled, OK included. Menus work with numbers, 0 for undefined and n + 1
 * for field n, and FieldKey turns a number back into a name key for accept. Sources are told apart
 * only by their index in m_sources, so their order must stay the same throughout.
 */
#include "document/ui/detailsfromimagessetupdlg.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/ui/detailskindparts.h"
#include "controls/okcancel.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Room the window manager takes for its buttons and margins in a title bar.
constexpr int kTitleBarButtons = 160;

const QString kUndefined = QStringLiteral("[undefined]");

} // namespace

CDetailsFromImagesSetupDlg::CDetailsFromImagesSetupDlg(CTheDocument& document, int kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    // Kept as a member because the menu numbers are positions in this list, which FieldKey looks
    // up again on OK.
    m_fields = DetailFieldsOfKind(document, kind);
    const QString objects = DetailsKindObjects(kind);
    setWindowTitle(QStringLiteral("Create %1 for unmatched images").arg(objects));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const struct {
        const char* text;
        int useId, labelId, fieldId;
    } sources[3] = {{"Use the image &number", IdUseNumber, IdNumberLabel, IdNumberField},
                    {"Use the image &tag", IdUseTag, IdTagLabel, IdTagField},
                    {"Use the image &filename", IdUseFilename, IdFilenameLabel, IdFilenameField}};
    // Source i takes two grid rows, the check box across both columns and the label beside the
    // menu below it: the tag, i = 1, is on rows 2 and 3.
    for (int i = 0; i < 3; ++i) {
        Source& source = m_sources[i];
        source.use = Named(new QCheckBox(QString::fromLatin1(sources[i].text), this), sources[i].useId);
        source.label = Named(new QLabel(QStringLiteral("put it in this field:"), this), sources[i].labelId);
        source.field = Named(new CMenuList(this), sources[i].fieldId);
        source.label->setBuddy(source.field);
        grid->addWidget(source.use, i * 2, 0, 1, 2);
        grid->addWidget(source.label, i * 2 + 1, 0);
        grid->addWidget(source.field, i * 2 + 1, 1);
    }
    grid->setColumnMinimumWidth(0, 120);
    layout->addLayout(grid);
    m_matchFaces = Named(new QCheckBox(QStringLiteral("Recognize and match same faces"), this), IdMatchFaces);
    m_matchExisting = Named(new QCheckBox(QStringLiteral("also match with existing %1").arg(objects), this),
                            IdMatchExisting);
    layout->addWidget(m_matchFaces);
    auto* existingRow = new QHBoxLayout;
    existingRow->addSpacing(16);
    existingRow->addWidget(m_matchExisting);
    layout->addLayout(existingRow);

    layout->addWidget(MakeOkCancel(this, &m_ok));
    // Wide enough for the whole title beside the title bar's buttons.
    setMinimumWidth(std::max(layout->sizeHint().width(), fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons));

    const DetailsFromImagesSettings settings = GetDetailsFromImagesSettings(kind);
    // Same order as the table of sources above and as the indexes in accept; a swap in one place
    // alone would give a choice to the wrong source.
    const bool uses[3] = {settings.UseImageNo, settings.UseImageTag, settings.UseImageFilename};
    const QString keys[3] = {settings.ImageNoField, settings.ImageTagField, settings.ImageFilenameField};
    for (int i = 0; i < 3; ++i) {
        Source& source = m_sources[i];
        source.use->setChecked(uses[i]);
        source.field->AddItem(CMenuList::IntValue(0), kUndefined);
        // Stays at 0, undefined, when no field has the stored name. If that source is checked, OK
        // is then disabled until a field is picked.
        int current = 0;
        for (int f = 0; f < m_fields.GetCount(); ++f) {
            const QString& name = m_fields.GetAt(f).Name;
            source.field->AddItem(CMenuList::IntValue(f + 1), name);
            // The last match wins.
            if (name.compare(keys[i], Qt::CaseInsensitive) == 0)
                current = f + 1;
        }
        source.field->SelectInt(current);
        // Connected after the stored state is set, so that filling in the controls does not run
        // UpdateStates early; the call at the end does it once.
        connect(source.use, &QCheckBox::toggled, this, &CDetailsFromImagesSetupDlg::UpdateStates);
        connect(source.field, &CMenuList::picked, this, &CDetailsFromImagesSetupDlg::UpdateStates);
    }
    m_matchFaces->setChecked(settings.MatchFaces);
    m_matchExisting->setChecked(settings.MatchFacesExisting);
    connect(m_matchFaces, &QCheckBox::toggled, this, &CDetailsFromImagesSetupDlg::UpdateStates);
    UpdateStates();
}

void CDetailsFromImagesSetupDlg::UpdateStates()
{
    bool ok = true;
    for (const Source& source : m_sources) {
        const bool used = source.use->isChecked();
        source.label->setEnabled(used);
        source.field->setEnabled(used);
        // One checked source left on undefined blocks OK. With no source checked, OK stays
        // available.
        if (used && source.field->GetCurInt() == 0)
            ok = false;
    }
    m_matchExisting->setEnabled(m_matchFaces->isChecked());
    m_ok->setEnabled(ok);
}

QString CDetailsFromImagesSetupDlg::FieldKey(const Source& source) const
{
    // Menu number 3 gives index 2, the third field; number 0 gives -1 and so the empty string.
    const int index = source.field->GetCurInt() - 1;
    return index >= 0 && index < m_fields.GetCount() ? CDetailsFields::NameKey(m_fields.GetAt(index).Name) : QString();
}

void CDetailsFromImagesSetupDlg::accept()
{
    // As a public slot this can be called without the button, so the result of UpdateStates is
    // tested again.
    if (!m_ok->isEnabled())
        return;
    // Starts from the stored settings so that a member not set below keeps its value. The field of
    // an unchecked source is saved too, and its menu shows it again next time.
    DetailsFromImagesSettings settings = GetDetailsFromImagesSettings(m_kind);
    settings.UseImageNo = m_sources[0].use->isChecked();
    settings.ImageNoField = FieldKey(m_sources[0]);
    settings.UseImageTag = m_sources[1].use->isChecked();
    settings.ImageTagField = FieldKey(m_sources[1]);
    settings.UseImageFilename = m_sources[2].use->isChecked();
    settings.ImageFilenameField = FieldKey(m_sources[2]);
    settings.MatchFaces = m_matchFaces->isChecked();
    settings.MatchFacesExisting = m_matchExisting->isChecked();
    SetDetailsFromImagesSettings(m_kind, settings);
    QDialog::accept();
}
