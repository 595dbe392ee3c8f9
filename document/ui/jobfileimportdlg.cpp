/*
 * Asks what to do with an incoming job file, through a base dialog that builds all the controls
 * and two subclasses that supply only the question and the choices. Pressing a choice ends the
 * dialog with that button's id, which travels through exec to the caller of
 * RunJobFileImportDialog. The setup buttons open further dialogs and leave this one running. The
 * check boxes work directly on the shared file merge settings, outside the dialog's result.
 */
#include "document/ui/jobfileimportdlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "document/merge/mergesettings.h"
#include "document/ui/jobfileimportoffersetupdlg.h"
#include "document/ui/mergesetupdlg.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/mysql.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = Named(new QPushButton(QString::fromLatin1(text), parent), id);
    return button;
}

QLabel* WrappedText(QWidget* parent, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The choices are laid out in the order given, and the first one also receives the merge setup
// button. With merge false, the choice of the current job is disabled in both subclasses, but the
// merge setup only where mergeSetupByMerge is true, which is the dialog for a file without an
// associated job.
CImportWKZChoiceDlg::CImportWKZChoiceDlg(QWidget* parent, const char* question, std::initializer_list<Choice> choices,
                                         const char* mergeSetup, bool merge, bool mergeSetupByMerge, bool offer)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import WKZ File"));
    const DialogUnits du(font());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedText(this, question));

    // Each choice in a frame of its own: the button on the left, what it does beside it.
    std::vector<QPushButton*> choiceButtons;
    for (const Choice& choice : choices) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        auto* grid = new QGridLayout(frame);
        QPushButton* button = Button(frame, choice.id, choice.button);
        // The id is captured by value, because the choice list is gone by the time the user
        // clicks.
        connect(button, &QPushButton::clicked, this, [this, id = choice.id] { done(id); });
        grid->addWidget(button, 0, 0, Qt::AlignTop);
        // The description spans two rows, which leaves the second row of the left column free for
        // the merge setup button.
        grid->addWidget(WrappedText(frame, choice.description), 0, 1, 2, 1, Qt::AlignTop);
        grid->setColumnStretch(1, 1);
        // The vector is empty only in the first pass, as each pass adds its button below. This is
        // what ties the setup button to the first choice.
        if (choiceButtons.empty()) {
            QPushButton* setup = Button(frame, IdMergeSetup, mergeSetup);
            connect(setup, &QPushButton::clicked, this, &CImportWKZChoiceDlg::OnMergeSetup);
            grid->addWidget(setup, 1, 0, Qt::AlignTop);
            setup->setEnabled(!mergeSetupByMerge || merge);
            choiceButtons.push_back(setup);
        }
        button->setEnabled(choice.id != IdMergeCurrent || merge);
        choiceButtons.push_back(button);
        layout->addWidget(frame);
    }
    // All buttons in the frames get the width of the widest one, and at least 50 dialog units, so
    // that the descriptions line up from frame to frame.
    int buttonWidth = du.x(50);
    for (QPushButton* button : choiceButtons)
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    for (QPushButton* button : choiceButtons)
        button->setFixedWidth(buttonWidth);

    auto* offerRow = new QHBoxLayout;
    layout->addLayout(offerRow);
    // Without an offer the box is disabled but still shows the remembered value, and that value is
    // left as it is.
    AddCheckBox(offerRow, IdImportOffer, "Import the &offer from the WKZ file", &FileMergeSettings::importOffer)
        ->setEnabled(offer);
    QPushButton* offerSetup = Button(this, IdOfferSetup, "Setup");
    connect(offerSetup, &QPushButton::clicked, this, &CImportWKZChoiceDlg::OnOfferSetup);
    offerRow->addWidget(offerSetup, 0, Qt::AlignRight);
    AddCheckBox(layout, IdImportAspectRatios, "Import the &aspect ratios from the WKZ file",
                &FileMergeSettings::importAspectRatios);
    AddCheckBox(layout, IdMatchImageKeys, "Match &image keys", &FileMergeSettings::matchImageKeys);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    bottom->addStretch();
    QPushButton* cancel = Button(this, IDCANCEL, "Cancel");
    // Enter therefore cancels unless another button has the focus, so no import starts by
    // accident.
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &CImportWKZChoiceDlg::reject);
    bottom->addWidget(cancel);

    setMinimumWidth(du.x(191));
}

// The pointer to member names the setting the box stands for, so one function serves all three
// boxes for both reading and storing.
QCheckBox* CImportWKZChoiceDlg::AddCheckBox(QBoxLayout* layout, int id, const char* text,
                                            bool FileMergeSettings::*value)
{
    auto* box = Named(new QCheckBox(QString::fromLatin1(text), this), id);
    box->setChecked(GetFileMergeSettings().*value);
    // Only the user's click stores, and only this box's value.
    connect(box, &QCheckBox::clicked, this, [value](bool checked) { GetFileMergeSettings().*value = checked; });
    layout->addWidget(box, 1);
    return box;
}

// The base class would end with QDialog::Rejected, which is 0. Escape and the window's close
// button also arrive here, so callers get one answer for every way of cancelling.
void CImportWKZChoiceDlg::reject()
{
    done(IDCANCEL);
}

void CImportWKZChoiceDlg::OnMergeSetup()
{
    RunFileMergeSetup(this);
}

void CImportWKZChoiceDlg::OnOfferSetup()
{
    // The result is not needed, because that dialog stores the chosen keys in the settings itself
    // when it is accepted.
    CImportWKZOfferSetupDlg dialog(sql::GetMySqlServer(), this);
    dialog.exec();
}

CImportWKZExistsDlg::CImportWKZExistsDlg(bool merge, bool offer, QWidget* parent)
    : CImportWKZChoiceDlg(
          parent, "This WKZ file is associated with an existing SQL job in the database.\n\nWhat would you like to do?",
          {{IdMergeAssociated, "&Merge - associated job", "Merge data into the existing associated job."},
           {IdMergeCurrent, "Merge - &current job",
            "Merge data into the currently open job. (Note that this will allocate new keys to subjects, folders "
            "etc.)"},
           {IdNewJob, "&New Job",
            "Create a new independent job. (Note that this will allocate new keys to subjects, folders etc.)"}},
          "Merge &Setup", merge, false, offer)
{
}

CImportWKZNotExistsDlg::CImportWKZNotExistsDlg(bool merge, bool offer, QWidget* parent)
    : CImportWKZChoiceDlg(parent,
                          "What would you like to do with the WKZ and incoming keys (for subjects, folders etc.) from "
                          "this WKZ file?",
                          {{IdMergeCurrent, "&Merge", "Merge data into the current job."},
                           {IdNewPreserveKeys, "New Job - &Preserve keys",
                            "Create an independent job and preserve the keys from the incoming job."},
                           {IdNewReallocateKeys, "New Job - &Reallocate keys",
                            "Create an independent job and allocate all new keys."}},
                          "&Setup", merge, true, offer)
{
}

int RunJobFileImportDialog(QWidget* parent, bool associated, bool merge, bool offer)
{
    if (associated) {
        CImportWKZExistsDlg dialog(merge, offer, parent);
        return dialog.exec();
    }
    CImportWKZNotExistsDlg dialog(merge, offer, parent);
    return dialog.exec();
}
