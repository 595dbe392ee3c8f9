// The parts of the Match mode that stand alone: the filter pane and the miscellaneous-text
// dialog.

#include "matchjob.h"

#include "modes/match/matchevents.h"
#include "modes/match/matchfilterdlg.h"
#include "modes/match/matchwithmiscdlg.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace matchtest;

namespace {

// Counts the filter events the document sends.
class FilterEvents : public EventSink {
public:
    // Event kinds other than MatchFilterEvent fail the cast and go uncounted; the return is 0
    // either way.
    long OnEvent(EventSource*, Event& event) override
    {
        if (EventCast<MatchFilterEvent>(event))
            ++count;
        return 0;
    }
    int count = 0;
};

TEST(MatchFilterPane, AStoredValueOutOfRangeShowsAll)
{
    MatchJob job(kJobFile);
    // Stored before the pane is made, so the pane meets the bad value while it is being built.
    GetOptions().MatchFilter = 9;
    CMatchFilterDlg pane(job.Document());
    EXPECT_EQ(GetMatchFilter(), 0);
    EXPECT_TRUE(pane.Button(CMatchFilterDlg::All)->isChecked());
    for (int i = 1; i < CMatchFilterDlg::FilterCount; ++i)
        EXPECT_FALSE(pane.Button(i)->isChecked()) << i;
}

TEST(MatchFilterPane, EveryClickStoresTheValueAndTellsTheViews)
{
    MatchJob job(kJobFile);
    CMatchFilterDlg pane(job.Document());
    FilterEvents events;
    // Subscribing after the pane is built keeps anything sent during construction out of the
    // count. The sink is a local, so it has to be unsubscribed before the test ends.
    job.Document().Subscribe(&events);
    pane.Button(CMatchFilterDlg::NoPrimary)->click();
    EXPECT_EQ(GetOptions().MatchFilter, int(CMatchFilterDlg::NoPrimary));
    EXPECT_TRUE(pane.Button(CMatchFilterDlg::NoPrimary)->isChecked());
    EXPECT_FALSE(pane.Button(CMatchFilterDlg::All)->isChecked());
    // A second click on a checked radio button toggles nothing but still counts as a click, so two
    // clicks must give two events.
    pane.Button(CMatchFilterDlg::NoPrimary)->click();
    EXPECT_EQ(events.count, 2) << "the button already on tells again";
    EXPECT_TRUE(pane.Button(CMatchFilterDlg::NoPrimary)->isChecked()) << "and stays on";
    job.Document().Unsubscribe(&events);
}

TEST(MatchWithMiscDialog, OkReturnsTheTextAsTypedAndCancelTheTextGiven)
{
    MatchJob job(kJobFile);
    {
        CMatchWithMiscDlg dialog(QStringLiteral("Teacher"));
        // exec() blocks, so the closing step is queued first and runs inside the dialog's own
        // loop.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.Edit()->clear();
            dialog.accept();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetText(), QString()) << "an empty text is returned empty";
    }
    {
        CMatchWithMiscDlg dialog(QStringLiteral("Teacher"));
        QTimer::singleShot(0, &dialog, [&] {
            // The edit holds "Principal" when the dialog is rejected, so GetText() must not simply
            // read the edit.
            dialog.Edit()->setText(QStringLiteral("Principal"));
            dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(dialog.GetText(), QStringLiteral("Teacher"));
    }
}

} // namespace
