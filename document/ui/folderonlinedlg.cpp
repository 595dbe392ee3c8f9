#include "document/ui/folderonlinedlg.h"

#include "controls/namedcontrol.h"
#include "document/people/folderslist.h"
#include "document/ui/exclusiveboxes.h"
#include "controls/okcancel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The boxes under "Everything", in their order on the dialog.
const DWORD kPartBits[4] = {ExcludeOnlineSubjectList, ExcludeOnlineFamilyList, ExcludeOnlineFolderList,
                            ExcludeOnlineImages};

QCheckBox* Box(const char* text, int id, QWidget* parent, QLayout* layout)
{
    auto* box = Named(new QCheckBox(QString::fromLatin1(text), parent), id);
    layout->addWidget(box);
    return box;
}

void SetBit(DWORD& value, DWORD bit, bool on)
{
    value = on ? (value | bit) : (value & ~bit);
}

} // namespace

CFolderOnlineDlg::CFolderOnlineDlg(DWORD excludeOnline, DWORD presentOnline, QWidget* parent)
    : QDialog(parent), m_exclude(excludeOnline), m_present(presentOnline)
{
    setWindowTitle(QStringLiteral("Folder exclude/present online"));
    auto* layout = new QVBoxLayout(this);

    auto* excludeBox = new QGroupBox(QStringLiteral("Exclude folder(s)"), this);
    auto* excludeLayout = new QVBoxLayout(excludeBox);
    m_everything = Box("&Everything", IdEverything, excludeBox, excludeLayout);
    m_parts[0] = Box("Identify &subject folder list", IdSubjectList, excludeBox, excludeLayout);
    m_parts[1] = Box("Identify &family folder list", IdFamilyList, excludeBox, excludeLayout);
    m_parts[2] = Box("Identify folder &list", IdFolderList, excludeBox, excludeLayout);
    m_parts[3] = Box("Browsing for folder &images", IdImages, excludeBox, excludeLayout);
    auto* line = new QFrame(excludeBox);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    excludeLayout->addWidget(line);
    m_subfolders = Box("Similarly exclude &all subfolders", IdSubfolders, excludeBox, excludeLayout);
    layout->addWidget(excludeBox);

    auto* presentBox = new QGroupBox(QStringLiteral("Present switch for"), this);
    auto* presentLayout = new QVBoxLayout(presentBox);
    m_self = Box("This folder", IdPresentSelf, presentBox, presentLayout);
    m_contents = Box("All subfolders", IdPresentContents, presentBox, presentLayout);
    layout->addWidget(presentBox);

    layout->addWidget(MakeOkCancel(this));

    const bool everything = (m_exclude & ExcludeOnlineEverything) == ExcludeOnlineEverything;
    m_everything->setChecked(everything);
    for (int i = 0; i < 4; ++i)
        m_parts[i]->setChecked(!everything && (m_exclude & kPartBits[i]) != 0);
    m_subfolders->setChecked((m_exclude & ExcludeOnlineSubfolders) != 0);
    m_self->setChecked((m_present & PresentOnlineSelf) != 0);
    m_contents->setChecked((m_present & PresentOnlineContents) != 0);

    connect(m_everything, &QCheckBox::clicked, this, &CFolderOnlineDlg::UpdateStates);
    // At most one of the two present switches.
    ExcludeEachOther(m_self, m_contents);
    UpdateStates();
}

void CFolderOnlineDlg::UpdateStates()
{
    for (QCheckBox* part : m_parts)
        part->setEnabled(!m_everything->isChecked());
}

void CFolderOnlineDlg::accept()
{
    bool all = m_everything->isChecked();
    if (!all)
        all = m_parts[0]->isChecked() && m_parts[1]->isChecked() && m_parts[2]->isChecked() && m_parts[3]->isChecked();
    DWORD exclude = m_exclude;
    if (all) {
        exclude = ExcludeOnlineEverything;
    } else {
        for (int i = 0; i < 4; ++i)
            SetBit(exclude, kPartBits[i], m_parts[i]->isChecked());
    }
    SetBit(exclude, ExcludeOnlineSubfolders, m_subfolders->isChecked());
    DWORD present = m_present;
    SetBit(present, PresentOnlineSelf, m_self->isChecked());
    SetBit(present, PresentOnlineContents, m_contents->isChecked());
    m_exclude = exclude;
    m_present = present;
    QDialog::accept();
}
