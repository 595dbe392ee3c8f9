/*
 * Drives the import dialog through its own widgets and checks what reaches the column model behind
 * it, over CSV text held in strings. A test usually calls Open, which builds a model and then a
 * dialog on that model; clicks and edits go in through the form, and results are read back from
 * the model, from the preview's header texts and from the state of the widgets. Tests that need a
 * mapping or a row rule in place before the dialog opens build both objects by hand. Scripted
 * prompts answer the questions the dialog asks, so no test waits for a user.
 */
#include "controls/iconbutton.h"
#include "csvtext.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "platform/prompt.h"
#include "resources/qtresources.h"
#include "support/screenshot.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;

// Tests pick a field in the list by its name and then compare the mapping's field id with these,
// which shows that the id is stored and not the name.
const CObjectID GradeId(QStringLiteral("1")), BornId(QStringLiteral("2"));

// The existing subject fields offered as targets. The order counts: tests that set list index 1
// expect Born, as the header text "name\nBorn" shows.
CDetailsFields SubjectFields()
{
    CDetailsFields list;
    list.Add(CDetailsField(GradeId, QStringLiteral("Grade"), DetailTypeInteger));
    list.Add(CDetailsField(BornId, QStringLiteral("Born"), DetailTypeDate));
    return list;
}

using importtest::ModelOf;

// Four columns, 0 to 3, so "class" is the last one. In "born", 12/05 could be day first or month
// first, but 13/05 has no month 13 and leaves day first alone; "since" is written year first.
// Changing these dates changes what the date order test proves.
const QString Pupils = QStringLiteral("name,born,since,class\n"
                                      "Ann,12/05/2003,2003/05/12,A\n"
                                      "Bob,13/05/2003,2004/01/02,B\n");

// Members are destroyed in reverse order of declaration, so at the end of a test the dialog goes
// first, while the model and the field lists it was given still exist. Keep the dialog as the last
// member.
class ImportFileDialogTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. The icons are looked up under resource paths such
    // as :/icons/16/order.
    static void SetUpTestSuite() { InitQtResources(); }

    // The second argument is the starting choice for existing details; its default, 0, opens the
    // dialog with the Keep button checked.
    void Open(const QString& text, int existing = 0)
    {
        model = ModelOf(text);
        dialog = std::make_unique<ImportFileDialog>(fieldsByType, model.get(), existing);
    }
    // The reference belongs to the current dialog, so call this anew after each Open instead of
    // keeping the result. Its constness does not reach the widgets behind the pointers, which is
    // why tests can click and edit through it.
    const ImportFileForm& ui() const { return dialog->form(); }
    // Gives the selected column, or -1 when there is none. Qt counts a column as selected only
    // when all of its rows are, so a few selected cells also give -1.
    int Selected() const
    {
        const QModelIndexList columns = ui().previewView->selectionModel()->selectedColumns();
        return columns.isEmpty() ? -1 : columns.first().column();
    }
    // Reads the preview's header, which is two lines in one string: the column's heading, a line
    // break, then the target. A column mapped to Grade gives "name\nGrade". The second line is
    // empty for an ignored column, but also for one that supplies the family name, so "name\n"
    // alone does not prove that a column is ignored.
    QString Header(int column) const { return dialog->previewModel()->headerData(column, Qt::Horizontal).toString(); }

    // The type numbers 3 and 4 are the keys under which the dialog finds the fields of subjects
    // and families; 3 is also the number passed to uniqueColumn for subjects. The map holds the
    // addresses of the two lists, so they are declared before it.
    Fields subjects{nullptr, nullptr, Fields::KindSubject, SubjectFields()};
    Fields families{nullptr, nullptr, Fields::KindFamily, CDetailsFields()};
    FieldsByType fieldsByType{{3, &subjects}, {4, &families}};
    std::unique_ptr<ImportFileModel> model;
    std::unique_ptr<ImportFileDialog> dialog;
};

TEST_F(ImportFileDialogTest, AFreshModelShowsColumnZeroOnTheIgnorePage)
{
    Open(Pupils);
    // In Fatal mode the tester aborts the run at the first inconsistency in the preview model,
    // rather than recording a failed check.
    QAbstractItemModelTester tester(dialog->previewModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("ImportFile"));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(ui().asStack->currentWidget(), ui().ignorePage);
    EXPECT_TRUE(ui().ignoreButton->isChecked());
    EXPECT_TRUE(ui().columnGroupBox->isEnabled());
    EXPECT_FALSE(ui().previousButton->isEnabled());
    EXPECT_TRUE(ui().nextButton->isEnabled());
    EXPECT_EQ(Header(0), QStringLiteral("name\n"));
    EXPECT_TRUE(ui().existingKeepButton->isChecked());
    // Two existing fields come from SubjectFields. The type list for a new field has four entries,
    // and the date order test relies on index 3 being there.
    EXPECT_EQ(ui().subjectFieldList->count(), 2);
    EXPECT_EQ(ui().subjectAddFieldTypeList->count(), 4);
}

TEST_F(ImportFileDialogTest, MovingBetweenColumnsStopsAtTheEnds)
{
    Open(Pupils);
    // Three steps lead from column 0 to column 3, the last, where Next turns itself off.
    ui().nextButton->click();
    ui().nextButton->click();
    ui().nextButton->click();
    EXPECT_EQ(Selected(), 3);
    EXPECT_FALSE(ui().nextButton->isEnabled());
    ui().previousButton->click();
    EXPECT_EQ(Selected(), 2);
    // Without a selection the group and its buttons are disabled; the slots still work.
    ui().previewView->selectionModel()->clearSelection();
    EXPECT_FALSE(ui().columnGroupBox->isEnabled());
    // click() does nothing on a disabled button, so the slots are called directly. With no column
    // selected, previous() lands on the last column, 3, and next() on the first, 0.
    dialog->previous();
    EXPECT_EQ(Selected(), 3);
    ui().previewView->selectionModel()->clearSelection();
    dialog->next();
    EXPECT_EQ(Selected(), 0);
}

// The step buttons light up while pressed, as every icon button does, and not merely
// because the mouse passes over them.
TEST_F(ImportFileDialogTest, StepButtonsShowTheirActiveIconWhileHeldDown)
{
    Open(Pupils);
    // The pixmaps have the size the button gets below, 22 by 22, filled with one colour per icon
    // mode, so a single pixel tells which mode was painted.
    auto solid = [](QColor colour) {
        QPixmap pixmap(22, 22);
        pixmap.fill(colour);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(solid(Qt::red), QIcon::Normal);
    icon.addPixmap(solid(Qt::green), QIcon::Active);
    IconButton* button = ui().nextButton;
    button->setIcon(icon);
    button->resize(22, 22);
    // Paints the button into a transparent image and reads the middle pixel. The empty render
    // flags leave out the window background and child widgets, so the colour found comes from the
    // button's own painting.
    auto centre = [button] {
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixelColor(11, 11);
    };
    // The event is sent straight to the button, so the result does not depend on where the real
    // mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(centre(), QColor(Qt::red)) << "hovered only";
    // setDown changes the look only: it emits no pressed or clicked signal, so the dialog stays on
    // its column.
    button->setDown(true);
    EXPECT_EQ(centre(), QColor(Qt::green)) << "held down";
}

TEST_F(ImportFileDialogTest, EachProcessKeepsItsChoiceUntilTheColumnIsIgnored)
{
    Open(Pupils);
    ui().subjectDataButton->click();
    EXPECT_EQ(ui().asStack->currentWidget(), ui().subjectDataPage);
    // The name box proposes the column's heading before anything has been typed.
    EXPECT_EQ(ui().subjectAddFieldNameEdit->text(), QStringLiteral("name"));
    ui().subjectAddFieldNameEdit->setText(QStringLiteral("Birthday"));
    // setText does not emit textEdited, which Qt keeps for typing by the user. The signal is sent
    // by hand, since the dialog would otherwise not take this as an edit.
    emit ui().subjectAddFieldNameEdit->textEdited(QStringLiteral("Birthday"));
    // Typing a name is enough to choose the new field: the radio button becomes checked and the
    // mapping changes without a click on it.
    EXPECT_TRUE(ui().subjectAddFieldButton->isChecked());
    EXPECT_EQ(model->mapping(0).as(), M::AsNewField);
    EXPECT_EQ(Header(0), QStringLiteral("name\nBirthday"));

    // The family process has a target of its own. Choosing the family name there does not
    // overwrite "Birthday", which is back as soon as subject data is chosen again.
    ui().familyDataButton->click();
    ui().familyToNameButton->click();
    EXPECT_EQ(model->mapping(0).as(), M::AsName);
    EXPECT_EQ(Header(0), QStringLiteral("name\n"));
    ui().subjectDataButton->click();
    EXPECT_EQ(model->mapping(0).newFieldName(), QStringLiteral("Birthday"));
    EXPECT_EQ(ui().subjectAddFieldNameEdit->text(), QStringLiteral("Birthday"));

    // Ignore forgot the new field's name; the page still shows "Add subject field", which is
    // the column's mapping, under the column's heading.
    ui().ignoreButton->click();
    ui().subjectDataButton->click();
    EXPECT_EQ(model->mapping(0).as(), M::AsNewField);
    EXPECT_EQ(model->mapping(0).newFieldName(), QStringLiteral("name"));
    EXPECT_EQ(ui().subjectAddFieldNameEdit->text(), QStringLiteral("name"));
}

// The last column has no next column to store it when the user moves on: choosing its kind
// of data alone gives it the target its page shows, and OK takes it. A page that shows no
// target leaves the column without one, as its header shows.
TEST_F(ImportFileDialogTest, TheLastColumnTakesTheMappingItsPageShows)
{
    Open(Pupils);
    dialog->show();
    // Sends real mouse events, unlike click(). The point lies near the left edge at half height
    // because a radio button may react only over its indicator and label, not over its whole
    // width.
    const auto click = [](QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    };
    // A fresh page shows no target: nothing is chosen for the first subject column.
    click(ui().subjectDataButton);
    EXPECT_FALSE(ui().subjectAddFieldButton->isChecked());
    EXPECT_FALSE(ui().subjectToFieldButton->isChecked());
    EXPECT_EQ(model->mapping(0).as(), M::AsNone);
    // Two steps lead to column 2, past column 1. There the new field is chosen, which leaves that
    // choice checked on the subject page when the next step reaches column 3.
    click(ui().nextButton);
    click(ui().nextButton);
    click(ui().subjectDataButton);
    click(ui().subjectAddFieldButton);
    click(ui().nextButton);
    ASSERT_EQ(Selected(), 3);
    EXPECT_FALSE(ui().nextButton->isEnabled());
    // A single click on the kind of data has to be enough here: the page already shows "add
    // field", so column 3 takes it at once, with its own heading "class" as the name and not the
    // one from column 2.
    click(ui().subjectDataButton);
    EXPECT_TRUE(ui().subjectAddFieldButton->isChecked());
    EXPECT_EQ(ui().subjectAddFieldNameEdit->text(), QStringLiteral("class"));
    EXPECT_EQ(model->mapping(3).process(), M::SubjectData);
    EXPECT_EQ(model->mapping(3).as(), M::AsNewField);
    EXPECT_EQ(model->mapping(3).newFieldName(), QStringLiteral("class"));
    EXPECT_EQ(Header(3), QStringLiteral("class\nclass"));
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    click(ui().buttonBox->button(QDialogButtonBox::Ok));
    EXPECT_EQ(accepted.count(), 1);
    // Accepting must leave the mapping as it was, since the model is what remains of the user's
    // choices after the dialog closes.
    EXPECT_EQ(model->mapping(3).as(), M::AsNewField);
}

TEST_F(ImportFileDialogTest, ChoosingAFieldChecksToFieldAndTheUniqueMarkMoves)
{
    Open(Pupils);
    // Records the header changes, because the unique mark is shown per column and a move touches
    // two of them.
    QSignalSpy headers(dialog->previewModel(), &QAbstractItemModel::headerDataChanged);
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(ui().subjectFieldList->findText(QStringLiteral("Grade")));
    EXPECT_TRUE(ui().subjectToFieldButton->isChecked());
    EXPECT_EQ(model->mapping(0).fieldId(), GradeId);
    EXPECT_EQ(Header(0), QStringLiteral("name\nGrade"));
    // Column 0 becomes the unique column for type 3, the subjects. A type has one unique column at
    // a time, so marking column 2 below takes the mark away from column 0.
    ui().subjectUniqueButton->click();
    EXPECT_EQ(model->uniqueColumn(3), 0);

    ui().nextButton->click();
    ui().nextButton->click();
    ui().subjectDataButton->click();
    EXPECT_FALSE(ui().subjectUniqueButton->isChecked());
    headers.clear();
    ui().subjectUniqueButton->click();
    EXPECT_EQ(model->uniqueColumn(3), 2);
    QList<int> announced;
    // The second argument of headerDataChanged is the first section of the changed range. Both 0,
    // which loses the mark, and 2, which gains it, must start a range, or a header could go on
    // showing the old mark.
    for (const QList<QVariant>& signal : qAsConst(headers))
        announced << signal.at(1).toInt();
    EXPECT_TRUE(announced.contains(0));
    EXPECT_TRUE(announced.contains(2));
    // A second click on the marked column removes the mark, and -1 stands for no unique column.
    ui().subjectUniqueButton->click();
    EXPECT_EQ(model->uniqueColumn(3), -1);
}

TEST_F(ImportFileDialogTest, DateOrderIsGuessedWhenOnlyOneOrderFitsEveryDate)
{
    Open(Pupils);
    ui().nextButton->click();
    ui().subjectDataButton->click();
    // 13/05/2003 rules out month first and the year at the end rules out year first, so choosing a
    // date field settles the order as DMY without a click on a date button.
    ui().subjectFieldList->setCurrentIndex(ui().subjectFieldList->findText(QStringLiteral("Born")));
    EXPECT_TRUE(ui().datesDMYButton->isChecked());
    EXPECT_EQ(model->dateOrder(), DMY);

    // Each column alone fits two orders; together, with their year widths, none.
    Open(QStringLiteral("name,born,since\nAnn,12/05/2003,12/05/03\n"));
    ui().nextButton->click();
    ui().subjectDataButton->click();
    // Both columns go through the type list of a new field here, where the first part picks the
    // existing field Born. The order is one value for the whole file, so a guess has to fit the
    // two columns together.
    ui().subjectAddFieldTypeList->setCurrentIndex(3);
    ui().nextButton->click();
    ui().subjectDataButton->click();
    ui().subjectAddFieldTypeList->setCurrentIndex(3);
    EXPECT_EQ(model->dateOrder(), NoDateOrder);

    // 12/05/2003 alone reads day first and month first.
    Open(QStringLiteral("name,born\nAnn,12/05/2003\n"));
    ui().nextButton->click();
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(ui().subjectFieldList->findText(QStringLiteral("Born")));
    EXPECT_EQ(model->dateOrder(), NoDateOrder);
}

TEST_F(ImportFileDialogTest, RowRulesReachTheModelThroughTheirButtons)
{
    model = ModelOf(Pupils);
    // The rule is set before the dialog exists, so the checks below show that opening reads the
    // model's rules and does not reset them.
    model->setRowRule(M::JobRule, M::IsNotBlank, 3);
    dialog = std::make_unique<ImportFileDialog>(fieldsByType, model.get(), 0);
    EXPECT_EQ(ui().jobRowColumnList->currentData().toInt(), 3);
    EXPECT_TRUE(ui().isJobRowButton->isChecked());
    EXPECT_TRUE(ui().jobRowColumnIsNotBlankButton->isChecked());

    EXPECT_FALSE(ui().familyRowColumnList->isEnabled());
    // Entry 0 is a placeholder with the value -1, for no column chosen. The other entries carry
    // their column number as data, so look them up with findData and not by position.
    EXPECT_EQ(ui().familyRowColumnList->itemData(0).toInt(), -1);
    ui().isFamilyRowButton->click();
    EXPECT_TRUE(ui().familyRowColumnList->isEnabled());
    ui().familyRowColumnList->setCurrentIndex(ui().familyRowColumnList->findData(3));
    // Once a real column is chosen the placeholder leaves the list, so the user cannot go back to
    // having no column.
    EXPECT_EQ(ui().familyRowColumnList->findData(-1), -1);
    // A column alone does not make a working rule. It takes effect only when a condition is there
    // too, which the text typed next supplies.
    EXPECT_FALSE(model->rowRule(M::FamilyRule).enabled && model->rowRule(M::FamilyRule).column == 3);
    ui().familyRowColumnContainsText->setText(QStringLiteral("Fam"));
    // Typing text selects the Contains condition and completes the rule in one step. The signal is
    // sent by hand because setText does not emit it.
    emit ui().familyRowColumnContainsText->textEdited(QStringLiteral("Fam"));
    EXPECT_TRUE(model->rowRule(M::FamilyRule).enabled);
    EXPECT_EQ(model->rowRule(M::FamilyRule).condition, M::Contains);
    EXPECT_EQ(model->rowRule(M::FamilyRule).column, 3);
    EXPECT_EQ(model->rowRule(M::FamilyRule).text, QStringLiteral("Fam"));
    // Switching the rule off clears only its enabled flag; the text "Fam" stays in the model.
    ui().isFamilyRowButton->click();
    EXPECT_FALSE(model->rowRule(M::FamilyRule).enabled);
    EXPECT_EQ(model->rowRule(M::FamilyRule).text, QStringLiteral("Fam"));
}

TEST_F(ImportFileDialogTest, ExistingDetailsChoice)
{
    Open(Pupils, 2);
    EXPECT_EQ(dialog->existingDetails(), 2);
    ui().existingUpdateButton->click();
    EXPECT_EQ(dialog->existingDetails(), 3);
    // 7 is none of the known choices, so the dialog falls back to 0 instead of handing the number
    // on.
    Open(Pupils, 7);
    EXPECT_EQ(dialog->existingDetails(), 0);
}

TEST_F(ImportFileDialogTest, AFileWithoutDataRowsSelectsNoColumn)
{
    // With the only line taken as the header there are no rows, hence no cells that could make a
    // column count as selected.
    Open(QStringLiteral("name,born\n"));
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(ui().columnGroupBox->isEnabled());
    // The date order belongs to the file and not to a column, so its buttons work while the column
    // group is disabled.
    ui().datesYMDButton->click();
    EXPECT_EQ(model->dateOrder(), YMD);
}

TEST_F(ImportFileDialogTest, TheFirstRowChoiceKeepsTheRowAsData)
{
    Open(Pupils);
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("firstRowHeaderBox"));
    // The box is found by its object name. Stopping here keeps a renamed box from turning into a
    // null pointer access on the next line.
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(dialog->firstRowHoldsNames());
    // The names line joins the two pupils as row 0, which makes three rows. The headings turn into
    // numbered ones that count from 1, and column 0 is selected again.
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("name"));
    EXPECT_EQ(Header(0), QStringLiteral("Field 1\n"));
    EXPECT_EQ(Selected(), 0);
    // Entry 0 is the placeholder, so column 0 is at position 1. The list of columns has to follow
    // the new headings as well.
    EXPECT_EQ(ui().familyRowColumnList->itemText(1), QStringLiteral("Field 1"));
}

TEST_F(ImportFileDialogTest, ProcessIconsInTheHeader)
{
    Open(Pupils);
    const auto icon = [&](int column) {
        return qvariant_cast<QIcon>(dialog->previewModel()->headerData(column, Qt::Horizontal, Qt::DecorationRole));
    };
    EXPECT_EQ(icon(0).availableSizes().value(0), QSize(16, 16)); // the blank symbol
    ui().ordersButton->click();
    // QIcon has no comparison of its own, so the two icons are compared as rendered 16 pixel
    // images.
    EXPECT_EQ(icon(0).pixmap(16).toImage(), QIcon(QStringLiteral(":/icons/16/order")).pixmap(16).toImage());
    ui().folderDataButton->click();
    ui().folderExtraButton->click();
    EXPECT_EQ(Header(0), QStringLiteral("name\nextra"));
    // The extra target has a larger header icon than the 16 pixel one of a plain process, so the
    // size alone tells that the icon changed.
    EXPECT_EQ(icon(0).availableSizes().value(0), QSize(24, 24));
}

TEST_F(ImportFileDialogTest, ScreenshotOfEveryPage)
{
    Open(Pupils);
    dialog->resize(960, 820);
    dialog->show();
    // Column 0 gets a field and the unique mark first, so that the header in each picture shows a
    // mapped column beside column 1, which goes through the pages.
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(1);
    ui().subjectUniqueButton->click();
    ui().nextButton->click();
    // Ignore comes last because the check after the loop expects its page to be the one left
    // showing.
    const QPair<QRadioButton*, const char*> pages[] = {
        {ui().subjectDataButton, "importfile-subject"}, {ui().familyDataButton, "importfile-family"},
        {ui().folderDataButton, "importfile-folder"},   {ui().jobDataButton, "importfile-job"},
        {ui().imageDataButton, "importfile-image"},     {ui().ordersButton, "importfile-order"},
        {ui().ignoreButton, "importfile-ignore"},
    };
    for (const auto& page : pages) {
        page.first->click();
        testsupport::SaveScreenshot(*dialog, QLatin1String(page.second));
    }
    EXPECT_EQ(ui().asStack->currentWidget(), ui().ignorePage);
}


// Clicking the process a column already has, as a user does from habit, changes nothing;
// choosing a target on the page leaves the process chosen.
TEST_F(ImportFileDialogTest, ClickingTheChosenProcessAgainKeepsTheColumnsMapping)
{
    Open(Pupils);
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(ui().subjectFieldList->findText(QStringLiteral("Grade")));
    EXPECT_TRUE(ui().subjectDataButton->isChecked());
    // Leaving the column and coming back makes the page load from the stored mapping, so the
    // repeated click meets a page that was filled by the dialog.
    ui().nextButton->click();
    ui().previousButton->click();
    ui().subjectDataButton->click();
    EXPECT_TRUE(ui().subjectDataButton->isChecked());
    EXPECT_EQ(model->mapping(0).process(), M::SubjectData);
    EXPECT_EQ(model->mapping(0).fieldId(), GradeId);
    ui().subjectAddFieldButton->click();
    EXPECT_TRUE(ui().subjectDataButton->isChecked());
    EXPECT_EQ(model->mapping(0).as(), M::AsNewField);
}

// A column remembered as an existing field, turned into a new field: the name box proposes
// the column's heading, never a blank name.
TEST_F(ImportFileDialogTest, ARememberedFieldTurnedIntoANewFieldIsNamedAfterTheHeading)
{
    auto remembered = ModelOf(Pupils);
    // This mapping is made without a heading, so the name proposed below has to come from the
    // column itself.
    M::Mapping grade;
    grade.setProcess(M::SubjectData);
    grade.setAsField(GradeId);
    remembered->setMapping(0, grade);
    // Moving the pointer leaves the model itself in place, mapping included; the dialog is built
    // only afterwards.
    model = std::move(remembered);
    dialog = std::make_unique<ImportFileDialog>(fieldsByType, model.get(), 0);
    EXPECT_TRUE(ui().subjectToFieldButton->isChecked());
    EXPECT_EQ(ui().subjectAddFieldNameEdit->text(), QStringLiteral("name"));
    ui().subjectAddFieldButton->click();
    EXPECT_EQ(model->mapping(0).as(), M::AsNewField);
    EXPECT_EQ(model->mapping(0).newFieldName(), QStringLiteral("name"));
}

// A new field whose name the user blanked keeps OK off, says why, and OK by key is refused.
TEST_F(ImportFileDialogTest, ANewFieldWithoutANameIsNotAccepted)
{
    Open(Pupils);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QPushButton* ok = ui().buttonBox->button(QDialogButtonBox::Ok);
    const auto* problem = dialog->findChild<QLabel*>(QStringLiteral("mappingProblemLabel"));
    ASSERT_TRUE(problem);
    ui().subjectDataButton->click();
    ui().subjectAddFieldButton->click();
    EXPECT_TRUE(ok->isEnabled());
    // Two spaces and not an empty text: a name made of blanks counts as missing.
    ui().subjectAddFieldNameEdit->setText(QStringLiteral("  "));
    emit ui().subjectAddFieldNameEdit->textEdited(QStringLiteral("  "));
    EXPECT_FALSE(ok->isEnabled());
    // The message counts columns from 1, so the model's column 0 is called column 1.
    EXPECT_EQ(problem->text(), QStringLiteral("Type a name for the new field of column 1 (name)."));
    dialog->show();
    QApplication::processEvents();
    testsupport::SaveScreenshot(*dialog, QLatin1String("importfile-unnamed-field"));
    {
        // Calling accept() directly takes the way round the disabled OK button. It must ask once,
        // with the same words as the label, and must not emit accepted.
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        dialog->accept();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, problem->text());
    }
    EXPECT_EQ(accepted.count(), 0);
    // A real name clears the message and turns OK on again, and the same accept() call now goes
    // through.
    ui().subjectAddFieldNameEdit->setText(QStringLiteral("Name"));
    emit ui().subjectAddFieldNameEdit->textEdited(QStringLiteral("Name"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(problem->text().isEmpty());
    dialog->accept();
    EXPECT_EQ(accepted.count(), 1);
}

// Escape closes an untouched wizard at once; once a column was mapped, it asks first, and
// No keeps the wizard and its mapping.
TEST_F(ImportFileDialogTest, EscapeAsksBeforeThrowingAMappingAway)
{
    Open(Pupils);
    dialog->show();
    {
        // No answer is scripted, and the empty list afterwards shows that no question came up.
        ScriptedPrompts none;
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(none.asked().empty());
    }
    EXPECT_FALSE(dialog->isVisible());

    dialog.reset();
    Open(Pupils);
    dialog->show();
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(ui().subjectFieldList->findText(QStringLiteral("Grade")));
    ScriptedPrompts prompts;
    // The answers are used in this order: the first Escape gets No and leaves the wizard open with
    // its mapping, the second gets Yes and rejects it.
    prompts.answer({IDNO, IDYES});
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    ASSERT_EQ(prompts.asked().size(), 1u);
    // The mask keeps only the bits for the kind of buttons, so an icon or a default button in the
    // style does not matter.
    EXPECT_EQ(prompts.asked()[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(model->mapping(0).fieldId(), GradeId);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(prompts.asked().size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// The wizard as it opens: the file's rows are readable in the preview, under headers that
// show their whole texts.
TEST_F(ImportFileDialogTest, ThePreviewShowsSeveralRowsUnderWholeHeaders)
{
    QString text = QStringLiteral("name,born,since,class\n");
    // Twelve rows are more than the six that must fit, so a short file cannot make the height
    // check pass by itself.
    for (int row = 0; row < 12; ++row)
        text += QStringLiteral("Pupil %1,12/05/2003,2003/05/12,A\n").arg(row);
    Open(text);
    dialog->show();
    ui().subjectDataButton->click();
    ui().subjectFieldList->setCurrentIndex(1);
    // Lets the pending layout and paint events run, so that the sizes measured below are those on
    // screen.
    QApplication::processEvents();
    testsupport::SaveScreenshot(*dialog, QLatin1String("importfile-opened"));
    const QTableView& view = *ui().previewView;
    const QHeaderView& header = *view.horizontalHeader();
    // The viewport does not include the horizontal header, so this is room for six full rows of
    // data.
    EXPECT_GE(view.viewport()->height(), 6 * view.rowHeight(0));
    // Each header is as wide and as high as its text needs ("name" over "Born").
    EXPECT_EQ(Header(0), QStringLiteral("name\nBorn"));
    const QFontMetrics metrics(header.font());
    // The header texts have two lines, so the header needs at least two line heights.
    EXPECT_GE(header.height(), 2 * metrics.height());
    for (int column = 0; column < view.model()->columnCount(); ++column) {
        // Each line is measured alone, since the wider of heading and target decides the width.
        // The column number is printed when a check fails.
        for (const QString& line : Header(column).split(QLatin1Char('\n')))
            EXPECT_GE(header.sectionSize(column), metrics.horizontalAdvance(line)) << column;
    }
}

} // namespace
