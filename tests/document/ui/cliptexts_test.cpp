// Every dialog of the document, laid out as it opens, with every page of its tabs: no
// label, check box, radio button, push button, group box title or header cell shows less
// of its text than there is. With QUILLMAR_SCREENSHOT_DIR set, each page is kept as a
// picture there.

#include "../core/documentwkz_testing.h"
#include "../core/sqljobfixture.h"

#include "controls/gridctrl.h"
#include "document/details/detailsbulksettings.h"
#include "document/orders/customer.h"
#include "document/orders/packages.h"
#include "document/resources/aspectratio_testing.h"
#include "document/merge/mergesettings.h"
#include "document/ui/aspectratiosdlg.h"
#include "document/ui/customerdlg.h"
#include "document/ui/detailschangecasedlg.h"
#include "document/ui/detailsexportsetupdlg.h"
#include "document/ui/detailsfieldsdlg.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "document/ui/detailsimportsetupdlg.h"
#include "document/ui/detailspopulatedlg.h"
#include "document/ui/detailstagsdlg.h"
#include "document/ui/finddlg.h"
#include "document/ui/folderonlinedlg.h"
#include "document/ui/folderselectdlg.h"
#include "document/ui/graphicdlg.h"
#include "document/ui/jobnotesdlg.h"
#include "document/ui/lutsdlg.h"
#include "document/ui/mergesetupdlg.h"
#include "document/ui/packagesdlg.h"
#include "document/ui/selectfielddlg.h"
#include "document/ui/sqljobdlg.h"
#include "document/ui/waitdlg.h"
#include "resources/qtresources.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The text as drawn: a mnemonic's "&" is not shown, "&&" shows one.
QString Drawn(QString text)
{
    // "&&" is parked as a control character so that removing the single "&" does not take it too.
    // "Save && &Close" turns into "Save & Close"; removing first would lose both signs.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    // A text of several lines needs only the room of its widest line, not the sum of them all.
    int widest = 0;
    for (const QString& line : Drawn(text).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString Where(const QWidget& widget, const QString& text, const QSize& needed, const QSize& room)
{
    // Gives a line such as QLabel "Name": needs 80x13, has 60x13. A size of 0 in it means that
    // this direction was not checked.
    return QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
        .arg(QString::fromLatin1(widget.metaObject()->className()), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

void CheckSize(const QWidget& widget, const QString& text, const QSize& needed, const QSize& room, QStringList& out)
{
    // A needed width or height of 0 can never be too large, so callers pass 0 for a direction they
    // do not want checked. An exact fit passes.
    if (needed.width() > room.width() || needed.height() > room.height())
        out << Where(widget, text, needed, room);
}

void CheckLabel(const QLabel& label, QStringList& out)
{
    if (label.text().isEmpty())
        return;
    // A wrapped label takes any width and grows downwards instead, so its height at the present
    // width is what counts.
    if (label.wordWrap()) {
        const int height = label.heightForWidth(label.width());
        CheckSize(label, label.text(), QSize(0, height), label.size(), out);
        return;
    }
    // Unwrapped, a label's smallest hint is its whole text and margins.
    CheckSize(label, label.text(), label.minimumSizeHint(), label.size(), out);
}

void CheckPushButton(const QPushButton& button, QStringList& out)
{
    if (button.text().isEmpty())
        return;
    const QFontMetrics metrics = button.fontMetrics();
    // The room for the content is worked out by hand: a text 40 wide with an icon 16 wide needs 40
    // + 16 + 4 = 60, the 4 being the gap between them. The style adds its frame around that.
    QSize content(TextWidth(metrics, button.text()), metrics.height());
    if (!button.icon().isNull())
        content.rwidth() += button.iconSize().width() + 4;
    // Without its text the style adds only the frame and margins, not its least width.
    QStyleOptionButton option;
    // The option describes the button to the style but is left without the text, for the reason
    // given above. The auto-default feature has to be carried over, since a style may reserve
    // extra room around such a button.
    option.initFrom(&button);
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QSize needed = button.style()->sizeFromContents(QStyle::CT_PushButton, &option, content, &button);
    // Only the width is checked; the height the style asks for is left out.
    CheckSize(button, button.text(), QSize(needed.width(), 0), button.size(), out);
}

void CheckGroupBox(const QGroupBox& box, QStringList& out)
{
    if (box.title().isEmpty())
        return;
    // Measured with a trailing space, so the title needs slightly more than its bare text.
    int needed = box.fontMetrics().horizontalAdvance(Drawn(box.title()) + QLatin1Char(' '));
    // The check mark and the gap after it share the line with the title.
    if (box.isCheckable())
        needed += box.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                  box.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    // The title sits inside a margin at either side of a framed box.
    const int margin = box.isFlat() ? 0 : 8;
    // A framed box needs 8 more on both sides: a title measuring 60 needs 76, or just 60 when the
    // box is flat. The height is not checked.
    CheckSize(box, box.title(), QSize(needed + 2 * margin, 0), box.size(), out);
}

void CheckHeader(const QHeaderView& header, QStringList& out)
{
    // Row headings and headers without a model have no column titles to measure.
    if (!header.isVisible() || header.orientation() != Qt::Horizontal || !header.model())
        return;
    const QFontMetrics metrics = header.fontMetrics();
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int section = 0; section < header.count(); ++section) {
        // A hidden section has no width and would otherwise be reported as cutting its title.
        if (header.isSectionHidden(section))
            continue;
        const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        // The style's header margin is needed on both sides of the title. Section and title are
        // compared by width alone.
        const int needed = TextWidth(metrics, text) + 2 * margin;
        CheckSize(header, text, QSize(needed, 0), QSize(header.sectionSize(section), 0), out);
    }
}

void CheckGrid(const CGridCtrl& grid, QStringList& out)
{
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        // Only headings are checked: every column of the fixed rows, but just the fixed columns of
        // the others, since the data in a cell may well be longer than its column. With one fixed
        // row and no fixed column, row 0 alone is measured.
        const bool fixedRow = row < grid.GetFixedRowCount();
        for (int column = 0; column < grid.GetColumnCount(); ++column) {
            // Fixed columns come first, so the rest of the row is data and the loop can stop here.
            if (!fixedRow && column >= grid.GetFixedColumnCount())
                break;
            const QString text = grid.GetItemText(row, column);
            if (text.isEmpty())
                continue;
            // A column of no width is hidden on purpose.
            const int room = grid.GetColumnWidth(column);
            if (room > 0)
                CheckSize(grid, text, QSize(grid.GetCellExtent(row, column).width(), 0), QSize(room, 0), out);
        }
    }
}

// What the visible controls of the window show less of than their texts.
QStringList ClippedTexts(QWidget& window)
{
    QStringList out;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Controls on a tab page that is not in front do not count as visible, so one call covers
        // only the current page. The caller has to bring up each page in turn.
        if (!widget->isVisibleTo(&window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            CheckLabel(*label, out);
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            CheckPushButton(*button, out);
        else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
            CheckSize(*widget, static_cast<QAbstractButton*>(widget)->text(),
                      QSize(widget->sizeHint().width(), widget->fontMetrics().height()), widget->size(), out);
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            CheckGroupBox(*box, out);
        else if (auto* header = qobject_cast<QHeaderView*>(widget))
            CheckHeader(*header, out);
        else if (auto* grid = qobject_cast<CGridCtrl*>(widget))
            CheckGrid(*grid, out);
    }
    return out;
}

// Opens the dialog as the user sees it and checks it page by page.
void ExpectNoClippedTexts(QDialog& dialog, const QString& name)
{
    // Adds the dialog's name to a failure inside this helper, which is shared by all the dialogs.
    SCOPED_TRACE(name.toStdString());
    dialog.show();
    // The sizes measured later are right only once the window is up and its layout has run, which
    // is why it is shown, waited for and given its pending events first. If it never appears, only
    // this helper ends and the next dialog is still checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    const QList<QTabWidget*> tabs = dialog.findChildren<QTabWidget*>();
    // Only the first tab widget is paged through; others are checked as they stand. A dialog
    // without tabs counts as a single page.
    QTabWidget* tab = tabs.isEmpty() ? nullptr : tabs.first();
    const int pages = tab ? tab->count() : 1;
    for (int page = 0; page < pages; ++page) {
        QString picture = name;
        if (tab) {
            // The page that has just come to the front is laid out through pending events, so they
            // must run before it is measured.
            tab->setCurrentIndex(page);
            QCoreApplication::processEvents();
            // Pages are numbered from 1, so the first page of "fields" is kept as "fields-1". A
            // dialog without tabs keeps its bare name.
            picture += QStringLiteral("-%1").arg(page + 1);
        }
        const QStringList clipped = ClippedTexts(dialog);
        EXPECT_TRUE(clipped.isEmpty()) << picture.toStdString() << ":\n" << clipped.join(QLatin1Char('\n')).toStdString();
        // Saved whether or not a text was cut, so the picture is there to look at after a failure.
        testsupport::SaveScreenshot(dialog, QStringLiteral("cliptexts-") + picture);
    }
    dialog.close();
}

CDetailsFields SomeFields()
{
    // One plain field and one of the date type, so that dialogs listing the fields have more than
    // one kind to show.
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(QStringLiteral("i1")), QStringLiteral("Lastname")));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("i2")), QStringLiteral("Born"), DetailTypeDate));
    return fields;
}

class DialogTexts : public wkztest::JobFileTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, before the path for the job file is asked for below.
        JobFileTest::SetUp();
        InitQtResources();
        const CStringW file = path(QStringLiteral("texts.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        // The setup is copied out, given its fields and written back; changing the copy alone
        // would not reach the document.
        CDetailsSetup setup = Store(document).GetDetails().setup;
        setup.ItemFields = SomeFields();
        Store(document).SetDetailsSetup(setup);
        folder = document.AddFolder(CObjectID(), u"Class 4", CDetailsValues());
        // These settings are kept per kind and not in the test's document, so they are reset for
        // each kind. Otherwise the dialogs could open with whatever an earlier test left there.
        for (int kind : {DetailsKindFolders, DetailsKindSubjects, DetailsKindFamilies}) {
            SetChangeCaseSettings(kind, ChangeCaseSettings());
            SetPopulateSettings(kind, PopulateSettings());
        }
    }

    CTheDocument document{CTheDocument::StoreJobFile};
    CObjectID folder;
};

TEST_F(DialogTexts, EveryDialogOfAJobShowsItsTextsWhole)
{
    // The lists and settings are declared ahead of the table because its lambdas hold them by
    // reference, so they must live until the last dialog is gone.
    CAspectRatioList ratios;
    ratios.Append(aspecttest::Ratio(u"Season 4:5", 4, 5, 0x0000FF, true, true));
    ratios.Append(aspecttest::Ratio(u"5:7", 5, 7, 0x00FFFF));
    CLUTList luts;
    CLUTEntry lut;
    lut.ID = CObjectID(u"a");
    lut.Description = u"Warm";
    luts.Add(lut);
    CPackages packages;
    packages.AddPackage(u"P1", u"Basic", COleCurrency());
    FileMergeSettings mergeSettings;
    DetailsImportSettings importSettings;
    CDetailsTagSet tags;
    const CDetailsFields fields = SomeFields();

    // The table holds functions that build the dialogs, not the dialogs themselves. Each is
    // created only when its turn comes, so one dialog can neither cover nor influence another.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"aspectratios", [&] { return std::make_unique<CAspectRatiosDlg>(ratios); }},
        {"customer", [&] { return std::make_unique<CCustomerDlg>(CCustomerRecord()); }},
        {"changecase", [&] { return std::make_unique<CDetailsChangeCaseDlg>(document, DetailsKindSubjects); }},
        {"exportsetup", [&] { return std::make_unique<CDetailsExportSetupDlg>(document, DetailsKindSubjects); }},
        {"fields",
         [&] {
             // This dialog gets its data after construction, so the setup has to be in place
             // before it is returned and shown.
             auto sheet = std::make_unique<CDetailsFieldsDlg>();
             sheet->SetSetup(Store(document).GetDetails().setup);
             return sheet;
         }},
        {"fromimages", [&] { return std::make_unique<CDetailsFromImagesSetupDlg>(document, DetailsKindSubjects); }},
        {"importsetup", [&] { return std::make_unique<CItemsDetailsImportSetupDlg>(importSettings, fields); }},
        {"populate", [&] { return std::make_unique<CDetailsPopulateDlg>(document, DetailsKindSubjects, folder); }},
        {"tags", [&] { return std::make_unique<CDetailsTagsDlg>(tags, fields); }},
        {"folderonline", [&] { return std::make_unique<CFolderOnlineDlg>(0, 0); }},
        {"folderselect", [&] { return std::make_unique<CFolderSelectDlg>(document, folder); }},
        {"graphic", [&] { return std::make_unique<CGraphicDlg>(CGraphicNamedValue()); }},
        {"notes", [&] { return std::make_unique<CNotesDlg>(QStringLiteral("Retakes on Friday"), true); }},
        {"luts", [&] { return std::make_unique<CLUTsDlg>(luts, false, CObjectID(u"a")); }},
        {"mergesetup", [&] { return std::make_unique<CFileMergeSetupDlg>(mergeSettings); }},
        {"packages", [&] { return std::make_unique<CPackagesDlg>(packages); }},
        {"selectfield",
         [&] { return std::make_unique<CSelectFieldDlg>(fields, QString(), QString(), QStringLiteral("Lastname")); }},
        {"wait", [&] { return std::make_unique<CWaitDlg>(QStringLiteral("Saving file ... please wait.")); }},
    };
    for (const auto& entry : dialogs) {
        // The dialog is destroyed at the end of each round, before the next one is built. A new
        // dialog of the document is covered once it has an entry in the table.
        const std::unique_ptr<QDialog> dialog = entry.second();
        ExpectNoClippedTexts(*dialog, QString::fromLatin1(entry.first));
    }
}

class SqlDialogTexts : public sqljobtest::SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database there is nothing to fill. The test checks m_db again and skips
        // itself, so no dialog is built on a missing connection.
        if (!m_db)
            return;
        // The season goes in before the job, whose SeasonID 1 refers to it. With both rows present
        // the dialogs have a season and a job to show.
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description,IsDefault) VALUES ('s1','Spring',1)");
        m_db->Exec("INSERT INTO Jobs (JobKey,Name,SeasonID) VALUES ('KEYAAAA2','Alpha',1)");
    }
};

TEST_F(SqlDialogTexts, EveryDialogOnTheJobDatabaseShowsItsTextsWhole)
{
    if (!m_db)
        GTEST_SKIP() << "no private database server";
    // Builds the same dialog for each of its modes. With auxiliary set, the check box is clicked
    // before the dialog is shown, so the measured layout is the one with the box ticked.
    const auto jobDialog = [this](int mode, bool auxiliary) {
        auto dialog = std::make_unique<CSqlJobSelectDlg>(nullptr, QStringLiteral("New job"), QStringLiteral("Alpha"),
                                                         m_connection, mode, 0, 0, 0, 0, 0, 0, QString(), QString());
        if (auxiliary)
            dialog->AuxiliaryCheck()->click();
        return dialog;
    };
    // As with the dialogs of a job file, each entry builds its dialog on demand. The three modes
    // of the job dialog have entries of their own, because each can show other controls and texts.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"sqljob-new", [&] { return jobDialog(CSqlJobSelectDlg::NewJob, true); }},
        {"sqljob-open", [&] { return jobDialog(CSqlJobSelectDlg::OpenJob, false); }},
        {"sqljob-properties", [&] { return jobDialog(CSqlJobSelectDlg::Properties, false); }},
        {"findimage", [&] { return std::make_unique<CSqlFindImageDlg>(nullptr, m_connection); }},
        {"finditem", [&] { return std::make_unique<CSqlFindItemDlg>(nullptr, m_connection); }},
    };
    for (const auto& entry : dialogs) {
        const std::unique_ptr<QDialog> dialog = entry.second();
        ExpectNoClippedTexts(*dialog, QString::fromLatin1(entry.first));
    }
}

} // namespace
