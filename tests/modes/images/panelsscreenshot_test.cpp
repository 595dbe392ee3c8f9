// Pictures of the Images mode with its panels and of the height settings dialog, for a
// person to look at (taken under Xvfb only).

#include "imagesjob.h"

#include "modes/images/heightsdlgs.h"
#include "modes/images/heightstool.h"
#include "modes/images/imagecorrectdlg.h"
#include "modes/images/imagefinddlg.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QLineEdit>
#include <QTest>

using namespace imagestest;

namespace {

// Both tests follow one path: build the state by code, let the window draw, then save a picture
// under a fixed name. The first fills the mode's frame and asserts just that the pictures were
// drawn, leaving the layout to the eye; the second also checks the dialog's texts and edits before
// its picture is saved.
TEST(ImagePanelsScreenshot, FrameWithFilterHeightsCorrectionAndFind)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(12);
    CTheDocument& document = job.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"Grade 5", CDetailsValues());
    // Twelve images were added, so the loop gives the numbers 1 to 6 an item each and leaves 7 to
    // 12 without one.
    for (int n = 1; n <= 6; ++n)
        document.MatchToItem(n, document.AddItemWithFlags(folder, false));
    job.ShowView(4, 2, QSize(1280, 860));
    job.Frame().OnCommand(ImagesCommand::ToolHeights);
    // The ids count from 0, so this is the second image; the marks below go to the same id and
    // therefore belong to the selected picture.
    job.View().SelectImage(ids.at(1));
    CImageMarks marks;
    marks.Head = CImageMark{0.8, false};
    marks.Feet = CImageMark{0.1, false};
    document.SetImageMarks(ids.at(1), marks);
    job.Frame().GetCorrectPanel().SetValue(CImageCorrectDlg::Intensity, 6);
    job.Frame().GetFindPanel().Edit(CImageFindDlg::Subjects)->setText(QStringLiteral("smi"));
    // A failed assert ends the test here, so no screenshot is saved with pictures still undrawn.
    ASSERT_TRUE(job.DrawAllPictures());
    job.List().RedrawNow();
    // Paint and layout events still queued by the changes above are delivered before the frame is
    // captured.
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("images-panels"));
}

TEST(ImagePanelsScreenshot, HeightSettingsDialog)
{
    HeightSettings settings;
    settings.IndicatorCode1 = u'A';
    settings.IndicatorHeight1 = u"100";
    settings.IndicatorCode2 = u'Z';
    settings.IndicatorHeight2 = u"6'6\"";
    CHeightSettingsDlg dialog(settings);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Height Settings");
    testsupport::ExpectTextsFit(dialog);
    testsupport::ExpectShownTexts(dialog, {QStringLiteral("Height Indicator extremes"), QStringLiteral("Code 1:"),
                                           QStringLiteral("corresponds to a height of"), QStringLiteral("Code 2:"),
                                           QStringLiteral("Heights are extrapolated between code 1 and 2"),
                                           QStringLiteral("OK"), QStringLiteral("Cancel")});
    // The settings in their edits, the codes centred.
    for (int n : {1, 2}) {
        EXPECT_TRUE(testsupport::ShownWhole(dialog.CodeEdit(n))) << n;
        EXPECT_TRUE(testsupport::ShownWhole(dialog.HeightEdit(n))) << n;
        // alignment() returns horizontal and vertical flags together, so the mask tests the
        // centring alone.
        EXPECT_TRUE(dialog.CodeEdit(n)->alignment() & Qt::AlignHCenter) << n;
    }
    EXPECT_EQ(dialog.CodeEdit(1)->text(), "A");
    EXPECT_EQ(dialog.HeightEdit(1)->text(), "100");
    EXPECT_EQ(dialog.CodeEdit(2)->text(), "Z");
    EXPECT_EQ(dialog.HeightEdit(2)->text(), "6'6\"");
    testsupport::SaveScreenshot(dialog, QStringLiteral("height-settings"));
}

} // namespace
