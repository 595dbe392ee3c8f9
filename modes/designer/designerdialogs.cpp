/*
 * Builds the designer's small forms in code and carries values between their widgets and the data
 * they edit. The constructors fill the widgets once, from a template or from the designer
 * settings, and the data is written back when accept() runs, so leaving by Cancel changes nothing.
 * In the options sheet accept() hands the work to the grid page, whose Apply() may refuse and so
 * keep the sheet open. The form for a new design works the other way round: it edits no data, and
 * a click on a type button both answers and closes it.
 */
#include "modes/designer/designerdialogs.h"

#include "controls/numberbox.h"
#include "controls/okcancel.h"
#include "designer/design.h"
#include "foundation/localehelpers.h"
#include "modes/designer/designersettings.h"
#include "platform/widetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// After Cancel, kind still holds the -1 it starts with, so a caller has to look at the result of
// exec() before using it.
CDesignNewDlg::CDesignNewDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Template Design"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Type of template"), this);
    auto* grid = new QGridLayout(group);
    // One row makes one button with its text beside it, and the kind of the row is what the dialog
    // reports.
    const struct {
        int kind;
        const char* caption;
        const char* text;
    } kinds[] = {
        {DESIGN_PACK_PLATE_SIZED, "Item Fixed", "Item - defines what is printed for each subject."},
        {DESIGN_SHEET_LAYOUT, "Sheet Layout",
         "Item sheet layouts (optional) - defines a page used for item sheets including the area where the items "
         "are placed."},
    };
    int row = 0;
    for (const auto& entry : kinds) {
        auto* button = new QPushButton(QString::fromLatin1(entry.caption), group);
        button->setMinimumSize(96, 64);
        // Push buttons in a dialog are auto-default, so Enter would otherwise press the type
        // button that has the focus.
        button->setAutoDefault(false);
        auto* label = new QLabel(QString::fromLatin1(entry.text), group);
        label->setWordWrap(true);
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row, 1);
        // The kind is copied into the handler because the table and the loop variable are gone by
        // the time a button is clicked. Inside it, this->kind is the dialog's field and the bare
        // kind is the copy.
        connect(button, &QPushButton::clicked, this, [this, kind = entry.kind] {
            this->kind = kind;
            QDialog::accept();
        });
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
}

// The dialog keeps a reference to the design and writes through it in accept(), so the design must
// outlive the dialog.
CDesignPropertiesDlg::CDesignPropertiesDlg(CDesignTemplate& design, QWidget* parent)
    : QDialog(parent), m_design(design)
{
    setWindowTitle(QStringLiteral("Design Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto edit = [&](const CStringW& value) {
        auto* line = new QLineEdit(AsQString(value), this);
        line->setMinimumWidth(260);
        return line;
    };
    description = edit(design.m_description);
    key = edit(design.m_key);
    priceCode = edit(design.m_priceCode);
    sizeCode = edit(design.m_sizeCode);
    itemTags = edit(design.m_itemTags);
    defaultItem = edit(design.m_defaultItem);
    component = new QCheckBox(QStringLiteral("Is a &component (not normally displayed)"), this);
    component->setChecked(design.m_component);
    // Adding the edit to the row's layout makes the row widget its parent in place of the dialog.
    // The field pointer stays good, as the row itself lives as long as the dialog.
    const auto withNote = [&](QLineEdit* line, const char* note) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(line, 1);
        h->addWidget(new QLabel(QString::fromLatin1(note), row));
        return row;
    };
    form->addRow(QStringLiteral("&Description:"), description);
    form->addRow(QStringLiteral("&Key:"), withNote(key, "(optional)"));
    form->addRow(QStringLiteral("&Price code"), priceCode);
    form->addRow(QStringLiteral("&Size code"), sizeCode);
    form->addRow(QStringLiteral("Item &tag(s)"), itemTags);
    form->addRow(QString(), new QLabel(QStringLiteral("(separate multiple with a semicolon ;)"), this));
    form->addRow(QStringLiteral("Default &item"), defaultItem);
    layout->addLayout(form);
    layout->addWidget(component);
    auto* buttons = MakeOkCancel(this);
    layout->addWidget(buttons);
}

// Stores the texts as they stand, empty ones included, and does not mark the design as modified:
// that is left to the caller, which does it once exec() has returned Accepted.
void CDesignPropertiesDlg::accept()
{
    m_design.m_description = AsCString(description->text());
    m_design.m_key = AsCString(key->text());
    m_design.m_priceCode = AsCString(priceCode->text());
    m_design.m_sizeCode = AsCString(sizeCode->text());
    m_design.m_itemTags = AsCString(itemTags->text());
    m_design.m_defaultItem = AsCString(defaultItem->text());
    m_design.m_component = component->isChecked();
    QDialog::accept();
}

namespace {

// A spacing with the user's decimal mark and no trailing zeros ("2,5", "1").
QString SpacingText(float spacing)
{
    QString text = FormatTypedReal(double(spacing), 3);
    const QChar mark = UserLocale().decimalPoint();
    // Zeros are cut only behind a decimal mark, or "100" would shrink to "1". With a mark, "2,500"
    // becomes "2,5", while "1,000" first becomes "1," and then loses the bare mark as well.
    if (text.contains(mark)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(mark))
            text.chop(1);
    }
    return text;
}

} // namespace

CDesignOptionsGridPpg::CDesignOptionsGridPpg(QWidget* parent) : QWidget(parent)
{
    const DesignerSettings& s = GetDesignerSettings();
    auto* layout = new QVBoxLayout(this);
    // Both groups are built by this one function and differ in title, units and starting values.
    // The settings are only read here; Apply() writes them.
    const auto makeGroup = [&](const char* title, const QStringList& units, bool automatic, float spacing,
                               int unitIndex, int subdivisions) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* form = new QFormLayout(box);
        Group group;
        group.automatic = new QCheckBox(QStringLiteral("Automatic spacing"), box);
        group.automatic->setChecked(automatic);
        // Plain boxes read as the user types numbers: a validator of the widget's locale
        // would let "2,5" through under German and leave it to be read as 0.
        group.spacing = new QLineEdit(SpacingText(spacing), box);
        group.units = new QComboBox(box);
        group.units->addItems(units);
        group.units->setCurrentIndex(unitIndex);
        group.subdivisions = new QLineEdit(QString::number(subdivisions), box);
        auto* every = new QWidget(box);
        auto* row = new QHBoxLayout(every);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(group.spacing);
        row->addWidget(group.units);
        form->addRow(group.automatic);
        form->addRow(QStringLiteral("Gridline every:"), every);
        form->addRow(QStringLiteral("Subdivisions:"), group.subdivisions);
        // The accessible names do a second job: Apply() passes them on as the names of the boxes,
        // and the title in brackets tells the two groups apart.
        group.spacing->setAccessibleName(QStringLiteral("Gridline every (%1)").arg(QString::fromLatin1(title)));
        group.subdivisions->setAccessibleName(QStringLiteral("Subdivisions (%1)").arg(QString::fromLatin1(title)));
        layout->addWidget(box);
        // Connected after setChecked(), so that filling the box does not call UpdateEnabled()
        // while the two groups it walks through are still being made.
        connect(group.automatic, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
        return group;
    };
    // The position in the list is the value kept in the settings: here 0 is inches, 1 cm and 2
    // percent, but in the second group 1 is percent. Reordering a list changes the meaning of
    // values already stored.
    absolute = makeGroup("Layouts", {QStringLiteral("Inche(s)"), QStringLiteral("Cm"), QStringLiteral("Percent")},
                         s.GridAbsoluteAuto, s.GridAbsoluteSpacing, s.GridAbsoluteUnits, s.GridAbsoluteSubdivisions);
    abstract = makeGroup("Designs/Items", {QStringLiteral("Units"), QStringLiteral("Percent")}, s.GridAbstractAuto,
                         s.GridAbstractSpacing, s.GridAbstractUnits, s.GridAbstractSubdivisions);
    layout->addStretch(1);
    UpdateEnabled();
}

// Automatic spacing greys out the other three fields of its group. They keep their contents, and
// Apply() still reads and stores them.
void CDesignOptionsGridPpg::UpdateEnabled()
{
    for (const Group* group : {&absolute, &abstract}) {
        const bool manual = !group->automatic->isChecked();
        group->spacing->setEnabled(manual);
        group->units->setEnabled(manual);
        group->subdivisions->setEnabled(manual);
    }
}

bool CDesignOptionsGridPpg::Apply() const
{
    // Every box is read before anything is kept, so a refused one leaves the settings whole.
    double absoluteSpacing = 0;
    double abstractSpacing = 0;
    int absoluteSubdivisions = 0;
    int abstractSubdivisions = 0;
    // The chain ends at the first box that is refused, so the ones after it are not read. Both
    // spacings must lie in 0 to 1000000 and both subdivisions in 0 to 1000.
    if (!ReadNumberBox(absolute.spacing, absoluteSpacing, absolute.spacing->accessibleName(), 0, 1e6)
        || !ReadWholeNumberBox(absolute.subdivisions, absoluteSubdivisions, absolute.subdivisions->accessibleName(),
                               0, 1000)
        || !ReadNumberBox(abstract.spacing, abstractSpacing, abstract.spacing->accessibleName(), 0, 1e6)
        || !ReadWholeNumberBox(abstract.subdivisions, abstractSubdivisions, abstract.subdivisions->accessibleName(),
                               0, 1000))
        return false;
    DesignerSettings& s = GetDesignerSettings();
    s.GridAbsoluteAuto = absolute.automatic->isChecked();
    s.GridAbsoluteSpacing = float(absoluteSpacing);
    s.GridAbsoluteUnits = absolute.units->currentIndex();
    s.GridAbsoluteSubdivisions = absoluteSubdivisions;
    s.GridAbstractAuto = abstract.automatic->isChecked();
    s.GridAbstractSpacing = float(abstractSpacing);
    s.GridAbstractUnits = abstract.units->currentIndex();
    s.GridAbstractSubdivisions = abstractSubdivisions;
    return true;
}

CDesignOptionsDlg::CDesignOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    gridPage = new CDesignOptionsGridPpg(tabs);
    tabs->addTab(gridPage, QStringLiteral("Grid"));
    layout->addWidget(tabs);
    auto* buttons = MakeOkCancel(this);
    layout->addWidget(buttons);
}

// When the page refuses a box, QDialog::accept() is not reached, so the sheet stays open with the
// user's texts for another try.
void CDesignOptionsDlg::accept()
{
    if (gridPage->Apply())
        QDialog::accept();
}

bool ShowDesignerOptions(QWidget* parent)
{
    CDesignOptionsDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
