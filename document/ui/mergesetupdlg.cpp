/*
 * Shows the merge settings as radio buttons and one name field, and writes them back on OK. The
 * position of a button in its group is the value of the setting, so the order of the texts passed
 * to AddChoices must match the meaning of the stored numbers. The constructor fills the controls
 * from the settings it refers to, which must outlive the dialog, and only accept changes them.
 */
#include "document/ui/mergesetupdlg.h"

#include "controls/namedcontrol.h"
#include "document/merge/mergesettings.h"
#include "controls/okcancel.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QButtonGroup* AddChoices(QWidget* dialog, QVBoxLayout* layout, const QString& title, int firstId,
                         std::initializer_list<const char*> texts)
{
    auto* box = new QGroupBox(title, dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(dialog);
    int id = firstId;
    for (const char* text : texts) {
        // The control id counts on from firstId while the group id starts at 0. With firstId 3129
        // the third button is named 3131 and answers 2 as the group's checked id.
        auto* button = Named(new QRadioButton(QString::fromUtf8(text), box), id);
        group->addButton(button, id - firstId);
        boxLayout->addWidget(button);
        ++id;
    }
    layout->addWidget(box);
    return group;
}

void Check(QButtonGroup* group, int choice)
{
    // A value without a button checks nothing, and the group's checkedId is then -1, which accept
    // has to handle.
    if (QAbstractButton* button = group->button(choice))
        button->setChecked(true);
}

} // namespace

CFileMergeSetupDlg::CFileMergeSetupDlg(FileMergeSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Merge setup"));
    auto* layout = new QVBoxLayout(this);

    m_different = AddChoices(this, layout, QStringLiteral("When merging details"), IdDifferentFirst,
                             {"&Leave existing details", "&Replace all existing details",
                              "Only replace existing fields if &blank", "&Update existing fields"});
    m_primaryImage = AddChoices(this, layout, QStringLiteral("When merging more images for a subject"),
                                IdPrimaryImageFirst,
                                {"&Set the primary image to that from incoming file",
                                 "&Don't change the current primary image", "Reset to &no primary image"});
    m_order = AddChoices(this, layout, QStringLiteral("When merging orders"), IdOrderFirst,
                         {"Update only if there is no existing order", "Replace &existing orders (use with care)",
                          "&Add to existing orders (use with care)"});

    auto* sets = new QHBoxLayout;
    // These two need no button group: radio buttons with the same parent exclude each other, and
    // the buttons of the groups above have their own boxes as parents.
    m_defaultSet = Named(new QRadioButton(QStringLiteral("To default set"), this), IdDefaultSet);
    m_namedSet = Named(new QRadioButton(QStringLiteral("&To this set:"), this), IdNamedSet);
    m_setName = Named(new QLineEdit(this), IdSetName);
    sets->addWidget(m_defaultSet);
    sets->addWidget(m_namedSet);
    sets->addWidget(m_setName);
    layout->addLayout(sets);
    // Watching one button is enough, since choosing the default set switches this one off and so
    // toggles it too.
    connect(m_namedSet, &QRadioButton::toggled, this, &CFileMergeSetupDlg::UpdateSetName);

    auto* buttons = MakeOkCancel(this);
    layout->addWidget(buttons);

    Check(m_different, settings.different);
    Check(m_primaryImage, settings.primaryImage);
    Check(m_order, settings.order);
    (settings.useOrderSet ? m_namedSet : m_defaultSet)->setChecked(true);
    // Without a stored name, today's date is proposed. On OK the text is stored whichever button
    // is chosen, so the next run shows that stored name instead of a new date.
    m_setName->setText(settings.orderSetName.isEmpty() ? FormatShortDate(COleDateTime::GetCurrentTime())
                                                       : settings.orderSetName);
    // Needed for the default set: the other button was never on, so it sent no toggle and the name
    // field would stay enabled.
    UpdateSetName();
}

void CFileMergeSetupDlg::UpdateSetName()
{
    m_setName->setEnabled(m_namedSet->isChecked());
}

void CFileMergeSetupDlg::accept()
{
    const int different = m_different->checkedId();
    // Unlike the two choices below, this one falls back to 0, leaving existing details alone. A
    // stored value of 5 checks no button, reads back as -1 and becomes 0.
    m_settings.different = different >= 0 && different <= 3 ? different : 0;
    // A choice without a button (a stored "Order" of 3) stays as it was.
    if (m_primaryImage->checkedId() >= 0)
        m_settings.primaryImage = m_primaryImage->checkedId();
    if (m_order->checkedId() >= 0)
        m_settings.order = m_order->checkedId();
    m_settings.useOrderSet = m_namedSet->isChecked();
    m_settings.orderSetName = m_setName->text();
    QDialog::accept();
}

bool RunFileMergeSetup(QWidget* parent)
{
    // The dialog works on the program's settings object itself, so OK takes effect without any
    // copying back here.
    CFileMergeSetupDlg dialog(GetFileMergeSettings(), parent);
    return dialog.exec() == QDialog::Accepted;
}
