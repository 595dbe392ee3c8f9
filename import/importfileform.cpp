/*
 * Builds the widget tree of the import file dialog and gives it its texts. setupUi works from top
 * to bottom: it creates the widgets through the small factory helpers in the unnamed namespace,
 * stores the pointers in the form's members, links the tab order and then calls retranslateUi,
 * which needs those members set. No signals are connected here, so reacting to a control is left
 * to the dialog that uses the form. Exclusive choices rest on two mechanisms that depend on
 * structure: radio buttons without a group exclude each other through their common parent, while
 * the process buttons and the row rules need button groups of their own.
 */
#include "import/importfileform.h"

#include "controls/iconbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Looks a text up in the context "ImportFile". The QT_TRANSLATE_NOOP entries in retranslateUi must
// use the same context, because a failed lookup raises no error: translate just returns the source
// text. There is no disambiguation argument, so equal source texts share one translation.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ImportFile", text);
}

// Creates a widget that its parent owns, so nothing here deletes it. The name is a QByteArray so
// that callers can pass a plain literal as well as a joined name such as prefix + "FieldList";
// setObjectName converts it to a QString of its own, so the temporary may go away afterwards.
template <class W>
W* Make(QWidget* parent, const QByteArray& name)
{
    W* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Creates a layout without a parent. It has no owner until the caller adds it to another layout,
// and widgets put into it are arranged only once it belongs to a layout installed on a widget.
template <class L>
L* MakeLayout(const char* name)
{
    L* layout = new L;
    layout->setObjectName(QLatin1String(name));
    return layout;
}

// Closes a row with a spacer that takes up the spare width, which keeps the controls added before
// it at the left. Anything added after it ends up at the right edge; setupUi uses this for the
// previous and next buttons.
void EndRow(QHBoxLayout* row)
{
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Creates a page, installs a vertical layout on it and appends it to the stack. The page's index
// is simply the order of the calls, so moving a MakePage call renumbers the pages after it. The
// layout comes back through the reference for the caller to fill, and EndPage should follow once
// the last control is in.
QWidget* MakePage(QStackedWidget* stack, const char* name, QVBoxLayout*& layout, const char* layoutName)
{
    QWidget* page = Make<QWidget>(stack, name);
    // A vertical policy of Minimum makes the size hint the lower limit, so the controls of a page
    // are not squeezed when the dialog gets short.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout = new QVBoxLayout(page);
    layout->setObjectName(QLatin1String(layoutName));
    stack->addWidget(page);
    return page;
}

// Takes up the spare height below the last control. The stack is sized for its largest page, so a
// page with fewer controls would otherwise spread them over the whole height.
void EndPage(QVBoxLayout* layout)
{
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The explicit minimum replaces the size hint as the lower limit, so long entries cannot force the
// row wider. The list may grow with the dialog up to the maximum; with 130 and 200 it stays
// between those widths in pixels.
QComboBox* MakeList(QWidget* parent, const QByteArray& name, int minimum, int maximum)
{
    QComboBox* list = Make<QComboBox>(parent, name);
    list->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    list->setMinimumWidth(minimum);
    list->setMaximumWidth(maximum);
    return list;
}

// Follows the same width rule as MakeList, so that edits and lists in one row shrink and grow
// alike.
QLineEdit* MakeEdit(QWidget* parent, const QByteArray& name, int minimum, int maximum)
{
    QLineEdit* edit = Make<QLineEdit>(parent, name);
    edit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    edit->setMinimumWidth(minimum);
    edit->setMaximumWidth(maximum);
    return edit;
}

// The row of existing and new field controls of one page.
void MakeFieldRow(QWidget* page, QVBoxLayout* layout, QHBoxLayout*& row, const char* rowName, QRadioButton*& toField,
                  QComboBox*& list, QRadioButton*& addField, QLineEdit*& nameEdit, QComboBox*& typeList,
                  const QByteArray& prefix)
{
    // The pointers are references to the form's members, which are filled here. Both radio buttons
    // get the page itself as parent and no group, so they exclude each other and also the page's
    // other ungrouped radio buttons, such as the one for the name. Giving them a container widget
    // as parent would break that.
    row = MakeLayout<QHBoxLayout>(rowName);
    // Object names are built from the prefix: "subject" gives subjectToFieldButton,
    // subjectFieldList and so on, the same as the member names. Style sheets or findChild calls
    // that use these names depend on the prefix.
    toField = Make<QRadioButton>(page, prefix + "ToFieldButton");
    list = MakeList(page, prefix + "FieldList", 130, 200);
    addField = Make<QRadioButton>(page, prefix + "AddFieldButton");
    nameEdit = MakeEdit(page, prefix + "AddFieldNameEdit", 120, 200);
    typeList = Make<QComboBox>(page, prefix + "AddFieldTypeList");
    row->addWidget(toField);
    row->addWidget(list);
    row->addWidget(addField);
    row->addWidget(nameEdit);
    row->addWidget(typeList);
    EndRow(row);
    layout->addLayout(row);
}

// References to the form's members for one row rule, so that MakeRowRule can fill them. It is
// initialised by position, and four members are radio buttons and two are labels: swapping two of
// the same type still compiles but puts the wrong button or label behind a member.
struct RowRuleWidgets {
    QCheckBox*& check;
    QHBoxLayout*& row;
    QComboBox*& list;
    QLabel*& firstLabel;
    QRadioButton*& blank;
    QRadioButton*& notBlank;
    QRadioButton*& contains;
    QLineEdit*& text;
    QLabel*& secondLabel;
    QRadioButton*& always;
    QButtonGroup*& group;
};

// Builds one rule as a row of the form layout. The name parameters run in the same order as the
// members of RowRuleWidgets, and both lists must be kept in step, since the compiler cannot tell
// one string from another. The widgets belong to the box, the group to the dialog.
void MakeRowRule(QDialog* dialog, QWidget* box, QFormLayout* form, int index, const RowRuleWidgets& w,
                 const char* check, const char* row, const char* list, const char* label1, const char* blank,
                 const char* notBlank, const char* contains, const char* text, const char* label2, const char* always,
                 const char* group)
{
    w.check = Make<QCheckBox>(box, check);
    w.row = MakeLayout<QHBoxLayout>(row);
    w.row->setSpacing(4);
    w.list = MakeList(box, list, 130, 200);
    w.list->setDuplicatesEnabled(true);
    w.firstLabel = Make<QLabel>(box, label1);
    w.blank = Make<QRadioButton>(box, blank);
    w.notBlank = Make<QRadioButton>(box, notBlank);
    w.contains = Make<QRadioButton>(box, contains);
    w.text = MakeEdit(box, text, 80, 200);
    w.secondLabel = Make<QLabel>(box, label2);
    w.always = Make<QRadioButton>(box, always);
    // All the rules have the same box as parent, so without a group per rule, choosing "always"
    // for folders would clear the choice made for families. The buttons are added without ids and
    // QButtonGroup numbers them itself from -2 downwards: blank -2, not blank -3, contains -4,
    // always -5. Compare button pointers rather than expecting ids from 0.
    w.group = new QButtonGroup(dialog);
    w.group->setObjectName(QLatin1String(group));
    for (QRadioButton* button : {w.blank, w.notBlank, w.contains, w.always})
        w.group->addButton(button);
    w.row->addWidget(w.list);
    w.row->addWidget(w.firstLabel);
    w.row->addWidget(w.blank);
    w.row->addWidget(w.notBlank);
    w.row->addWidget(w.contains);
    w.row->addWidget(w.text);
    w.row->addWidget(w.secondLabel);
    w.row->addWidget(w.always);
    EndRow(w.row);
    // The check box goes into the label column and the rest into the field column, which lines up
    // the column lists of all rules below each other. Each index must be used for one rule only,
    // because QFormLayout does not accept a second item in an occupied cell. The form layout takes
    // ownership of the row.
    form->setWidget(index, QFormLayout::LabelRole, w.check);
    form->setLayout(index, QFormLayout::FieldRole, w.row);
}

} // namespace

// To be called once for a dialog, before any member is used: a second call would try to install
// another top layout on a dialog that already has one. The widgets are owned by the dialog through
// their parents, so the pointers stored in the members are valid only as long as the dialog lives.
void ImportFileForm::setupUi(QDialog* dialog)
{
    // A name the caller has already given the dialog is kept, so style rules or lookups that use
    // it go on working.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ImportFile"));
    // This is just the starting size; the layouts still set the lower limit and the user can
    // resize the dialog.
    dialog->resize(857, 573);
    // The sections appear on screen in the order in which they are added to this layout: preview,
    // selected column, row types, dates, existing elements, buttons.
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    previewLabel = Make<QLabel>(dialog, "previewLabel");
    verticalLayout->addWidget(previewLabel);
    previewView = Make<QTableView>(dialog, "previewView");
    verticalLayout->addWidget(previewView);

    columnGroupBox = Make<QGroupBox>(dialog, "columnGroupBox");
    columnGroupBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    horizontalLayout = new QHBoxLayout(columnGroupBox);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(8, 4, 8, 8);
    verticalLayout_35 = MakeLayout<QVBoxLayout>("verticalLayout_35");
    horizontalLayout_99 = MakeLayout<QHBoxLayout>("horizontalLayout_99");
    horizontalLayout_99->setSpacing(8);
    // Pairs the address of each member with its object name so that one loop can create the
    // buttons. The order is that of the pages added to asStack below: subject is 0, job is 3,
    // ignore is 6. Keep both in the same order if an index is to mean the same in each.
    const QPair<QRadioButton**, const char*> processes[] = {
        {&subjectDataButton, "subjectDataButton"}, {&familyDataButton, "familyDataButton"},
        {&folderDataButton, "folderDataButton"},   {&jobDataButton, "jobDataButton"},
        {&imageDataButton, "imageDataButton"},     {&ordersButton, "ordersButton"},
        {&ignoreButton, "ignoreButton"},
    };
    // Runs parallel to processes, entry by entry. The null at the end belongs to the ignore
    // button, which has no picture.
    const char* const icons[] = {"subject", "family", "folder", "job", "image", "order", nullptr};
    // A group of their own: radio buttons left to themselves exclude every radio button
    // below their parent, the pages' too, and clicking the checked process unchecks it.
    auto* processGroup = new QButtonGroup(dialog);
    // The group is not stored in a member, so it can be reached later by this name or through
    // group() of one of its buttons. Its automatic ids are not page indexes: the job button is
    // added fourth and gets -5, while its page has index 3.
    processGroup->setObjectName(QStringLiteral("processButtonGroup"));
    // The bound is the length of both arrays above. A further process needs an entry in each of
    // them and a higher bound here, as well as a page in the stack.
    for (int i = 0; i < 7; ++i) {
        QRadioButton* button = Make<QRadioButton>(columnGroupBox, processes[i].second);
        processGroup->addButton(button);
        button->setIconSize(QSize(16, 16));
        // Builds a resource path from the short name, for instance ":/icons/16/subject" for the
        // first button. A null entry must be skipped, since it would give a path without a picture
        // name.
        if (icons[i])
            button->setIcon(QIcon(QStringLiteral(":/icons/16/%1").arg(QLatin1String(icons[i]))));
        *processes[i].first = button;
        horizontalLayout_99->addWidget(button);
    }
    // The spacer goes in before the previous and next buttons are added, and that is what pushes
    // them to the right edge.
    EndRow(horizontalLayout_99);
    horizontalLayout_8 = MakeLayout<QHBoxLayout>("horizontalLayout_8");
    horizontalLayout_8->setSpacing(0);
    previousButton = Make<IconButton>(columnGroupBox, "previousButton");
    nextButton = Make<IconButton>(columnGroupBox, "nextButton");
    // Compiled in: a picture looked up from the working folder would go missing as soon as
    // the program is started from elsewhere.
    previousButton->setIcon(QIcon(QStringLiteral(":/buttons/previous")));
    nextButton->setIcon(QIcon(QStringLiteral(":/buttons/next")));
    // With auto repeat, holding a button down keeps stepping through the columns. Without a focus
    // policy, a click leaves the focus where it is, so the user can go on typing or moving from
    // the same control; it also means that a click does not make a line edit report
    // editingFinished through loss of focus.
    for (IconButton* button : {previousButton, nextButton}) {
        button->setIconSize(QSize(22, 22));
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        horizontalLayout_8->addWidget(button);
    }
    horizontalLayout_99->addLayout(horizontalLayout_8);
    verticalLayout_35->addLayout(horizontalLayout_99);

    // The pages are added below in the order subject 0, family 1, folder 2, job 3, image 4, order
    // 5, ignore 6. Code that switches by index depends on these numbers, so a page put in between
    // shifts all those behind it.
    asStack = Make<QStackedWidget>(columnGroupBox, "asStack");
    asStack->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    asStack->setMinimumHeight(85);
    asStack->setFrameShape(QFrame::StyledPanel);

    subjectDataPage = MakePage(asStack, "subjectDataPage", verticalLayout_51, "verticalLayout_51");
    // A check box rather than a radio button, because identifying the subject is independent of
    // where the column goes: one column can do both. The family and folder pages work the same
    // way, while the job and image pages have no such box.
    subjectUniqueButton = Make<QCheckBox>(subjectDataPage, "subjectUniqueButton");
    verticalLayout_51->addWidget(subjectUniqueButton);
    MakeFieldRow(subjectDataPage, verticalLayout_51, horizontalLayout_31, "horizontalLayout_31", subjectToFieldButton,
                 subjectFieldList, subjectAddFieldButton, subjectAddFieldNameEdit, subjectAddFieldTypeList, "subject");
    // Its parent is the page, so it takes part in the same exclusive choice as the two radio
    // buttons MakeFieldRow has put there.
    subjectLabelButton = Make<QRadioButton>(subjectDataPage, "subjectLabelButton");
    verticalLayout_51->addWidget(subjectLabelButton);
    EndPage(verticalLayout_51);

    familyDataPage = MakePage(asStack, "familyDataPage", verticalLayout_2, "verticalLayout_2");
    familyUniqueButton = Make<QCheckBox>(familyDataPage, "familyUniqueButton");
    verticalLayout_2->addWidget(familyUniqueButton);
    familyToNameButton = Make<QRadioButton>(familyDataPage, "familyToNameButton");
    verticalLayout_2->addWidget(familyToNameButton);
    MakeFieldRow(familyDataPage, verticalLayout_2, horizontalLayout_5, "horizontalLayout_5", familyToFieldButton,
                 familyFieldList, familyAddFieldButton, familyAddFieldNameEdit, familyAddFieldTypeList, "family");
    EndPage(verticalLayout_2);

    folderDataPage = MakePage(asStack, "folderDataPage", verticalLayout_3, "verticalLayout_3");
    folderUniqueButton = Make<QCheckBox>(folderDataPage, "folderUniqueButton");
    verticalLayout_3->addWidget(folderUniqueButton);
    folderToNameButton = Make<QRadioButton>(folderDataPage, "folderToNameButton");
    verticalLayout_3->addWidget(folderToNameButton);
    MakeFieldRow(folderDataPage, verticalLayout_3, horizontalLayout_6, "horizontalLayout_6", folderToFieldButton,
                 folderFieldList, folderAddFieldButton, folderAddFieldNameEdit, folderAddFieldTypeList, "folder");
    // Together with the name, existing field and new field buttons, these two make up a single
    // choice for a folder column; checking one clears whichever of the others was checked.
    folderTagButton = Make<QRadioButton>(folderDataPage, "folderTagButton");
    verticalLayout_3->addWidget(folderTagButton);
    folderExtraButton = Make<QRadioButton>(folderDataPage, "folderExtraButton");
    verticalLayout_3->addWidget(folderExtraButton);
    EndPage(verticalLayout_3);

    jobDataPage = MakePage(asStack, "jobDataPage", verticalLayout_5, "verticalLayout_5");
    MakeFieldRow(jobDataPage, verticalLayout_5, horizontalLayout_3, "horizontalLayout_3", jobToFieldButton, jobFieldList,
                 jobAddFieldButton, jobAddFieldNameEdit, jobAddFieldTypeList, "job");
    jobTagButton = Make<QRadioButton>(jobDataPage, "jobTagButton");
    verticalLayout_5->addWidget(jobTagButton);
    EndPage(verticalLayout_5);

    imageDataPage = MakePage(asStack, "imageDataPage", verticalLayout_4, "verticalLayout_4");
    imageToNameButton = Make<QRadioButton>(imageDataPage, "imageToNameButton");
    verticalLayout_4->addWidget(imageToNameButton);
    MakeFieldRow(imageDataPage, verticalLayout_4, horizontalLayout_7, "horizontalLayout_7", imageToFieldButton,
                 imageFieldList, imageAddFieldButton, imageAddFieldNameEdit, imageAddFieldTypeList, "image");
    // The two rows of two buttons are only an arrangement on screen. Exclusion goes by parent, not
    // by layout, so all the radio buttons of the image page form one choice across the rows.
    horizontalLayout_10 = MakeLayout<QHBoxLayout>("horizontalLayout_10");
    imageIsFilenameButton = Make<QRadioButton>(imageDataPage, "imageIsFilenameButton");
    imageIsBackgroundButton = Make<QRadioButton>(imageDataPage, "imageIsBackgroundButton");
    horizontalLayout_10->addWidget(imageIsFilenameButton);
    horizontalLayout_10->addWidget(imageIsBackgroundButton);
    EndRow(horizontalLayout_10);
    verticalLayout_4->addLayout(horizontalLayout_10);
    horizontalLayout_9 = MakeLayout<QHBoxLayout>("horizontalLayout_9");
    imageIsPoseButton = Make<QRadioButton>(imageDataPage, "imageIsPoseButton");
    imageIsPrimaryButton = Make<QRadioButton>(imageDataPage, "imageIsPrimaryButton");
    horizontalLayout_9->addWidget(imageIsPoseButton);
    horizontalLayout_9->addWidget(imageIsPrimaryButton);
    EndRow(horizontalLayout_9);
    verticalLayout_4->addLayout(horizontalLayout_9);
    EndPage(verticalLayout_4);

    // The paper order button and the four queue format buttons share the page as parent, so a
    // column is either a paper order or exactly one part of the queue format, never both.
    orderPage = MakePage(asStack, "orderPage", verticalLayout_46, "verticalLayout_46");
    paperOrderButton = Make<QRadioButton>(orderPage, "paperOrderButton");
    verticalLayout_46->addWidget(paperOrderButton);
    horizontalLayout_115 = MakeLayout<QHBoxLayout>("horizontalLayout_115");
    label = Make<QLabel>(orderPage, "label");
    orderLayoutButton = Make<QRadioButton>(orderPage, "orderLayoutButton");
    orderItemButton = Make<QRadioButton>(orderPage, "orderItemButton");
    orderPoseButton = Make<QRadioButton>(orderPage, "orderPoseButton");
    orderCopiesButton = Make<QRadioButton>(orderPage, "orderCopiesButton");
    horizontalLayout_115->addWidget(label);
    for (QRadioButton* button : {orderLayoutButton, orderItemButton, orderPoseButton, orderCopiesButton})
        horizontalLayout_115->addWidget(button);
    EndRow(horizontalLayout_115);
    verticalLayout_46->addLayout(horizontalLayout_115);
    EndPage(verticalLayout_46);

    // An ignored column has nothing to set, so this page stays empty. It still exists so that the
    // ignore process has a page of its own at index 6.
    ignorePage = MakePage(asStack, "ignorePage", verticalLayout_45, "verticalLayout_45");
    EndPage(verticalLayout_45);

    verticalLayout_35->addWidget(asStack);
    horizontalLayout->addLayout(verticalLayout_35);
    verticalLayout->addWidget(columnGroupBox);

    rowTypeGroupBox = Make<QGroupBox>(dialog, "rowTypeGroupBox");
    horizontalLayout_11 = new QHBoxLayout(rowTypeGroupBox);
    horizontalLayout_11->setObjectName(QStringLiteral("horizontalLayout_11"));
    horizontalLayout_11->setContentsMargins(8, 6, 8, 8);
    formLayout_2 = MakeLayout<QFormLayout>("formLayout_2");
    // The three calls place the family rule in row 0, the folder rule in row 1 and the job rule in
    // row 2. Members and names are both matched by position; the label names do not follow one
    // numbering from rule to rule, so check them against the members when copying a call.
    MakeRowRule(dialog, rowTypeGroupBox, formLayout_2, 0,
                {isFamilyRowButton, horizontalLayout_113, familyRowColumnList, label1_2, familyRowColumnIsBlankButton,
                 familyRowColumnIsNotBlankButton, familyRowColumnContainsButton, familyRowColumnContainsText, label3_2,
                 familyRowAlwaysButton, familyRowButtonGroup},
                "isFamilyRowButton", "horizontalLayout_113", "familyRowColumnList", "label1_2",
                "familyRowColumnIsBlankButton", "familyRowColumnIsNotBlankButton", "familyRowColumnContainsButton",
                "familyRowColumnContainsText", "label3_2", "familyRowAlwaysButton", "familyRowButtonGroup");
    MakeRowRule(dialog, rowTypeGroupBox, formLayout_2, 1,
                {isFolderRowButton, horizontalLayout_116, folderRowColumnList, label2_2, folderRowColumnIsBlankButton,
                 folderRowColumnIsNotBlankButton, folderRowColumnContainsButton, folderRowColumnContainsText, label4_2,
                 folderRowAlwaysButton, folderRowButtonGroup},
                "isFolderRowButton", "horizontalLayout_116", "folderRowColumnList", "label2_2",
                "folderRowColumnIsBlankButton", "folderRowColumnIsNotBlankButton", "folderRowColumnContainsButton",
                "folderRowColumnContainsText", "label4_2", "folderRowAlwaysButton", "folderRowButtonGroup");
    MakeRowRule(dialog, rowTypeGroupBox, formLayout_2, 2,
                {isJobRowButton, horizontalLayout_117, jobRowColumnList, label2_3, jobRowColumnIsBlankButton,
                 jobRowColumnIsNotBlankButton, jobRowColumnContainsButton, jobRowColumnContainsText, label4_3,
                 jobRowAlwaysButton, jobRowButtonGroup},
                "isJobRowButton", "horizontalLayout_117", "jobRowColumnList", "label2_3", "jobRowColumnIsBlankButton",
                "jobRowColumnIsNotBlankButton", "jobRowColumnContainsButton", "jobRowColumnContainsText", "label4_3",
                "jobRowAlwaysButton", "jobRowButtonGroup");
    horizontalLayout_11->addLayout(formLayout_2);
    verticalLayout->addWidget(rowTypeGroupBox);

    datesGroupBox = Make<QGroupBox>(dialog, "datesGroupBox");
    horizontalLayout_4 = new QHBoxLayout(datesGroupBox);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(8, 4, 8, 8);
    // These need no button group: they are the only radio buttons in their group box, so they
    // exclude just each other. None is checked here, which leaves the initial order to the dialog.
    datesYMDButton = Make<QRadioButton>(datesGroupBox, "datesYMDButton");
    datesMDYButton = Make<QRadioButton>(datesGroupBox, "datesMDYButton");
    datesDMYButton = Make<QRadioButton>(datesGroupBox, "datesDMYButton");
    for (QRadioButton* button : {datesYMDButton, datesMDYButton, datesDMYButton})
        horizontalLayout_4->addWidget(button);
    EndRow(horizontalLayout_4);
    verticalLayout->addWidget(datesGroupBox);

    existingGroupBox = Make<QGroupBox>(dialog, "existingGroupBox");
    horizontalLayout_2 = new QHBoxLayout(existingGroupBox);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(8, 4, 8, 8);
    // From left to right the buttons stand in the order of the values 0 to 3 described for
    // ImportFileDialog::existingDetails. As in the dates box, the common parent makes them
    // exclusive, and none is checked here.
    existingKeepButton = Make<QRadioButton>(existingGroupBox, "existingKeepButton");
    existingReplaceButton = Make<QRadioButton>(existingGroupBox, "existingReplaceButton");
    existingReplaceBlankButton = Make<QRadioButton>(existingGroupBox, "existingReplaceBlankButton");
    existingUpdateButton = Make<QRadioButton>(existingGroupBox, "existingUpdateButton");
    for (QRadioButton* button : {existingKeepButton, existingReplaceButton, existingReplaceBlankButton, existingUpdateButton})
        horizontalLayout_2->addWidget(button);
    EndRow(horizontalLayout_2);
    verticalLayout->addWidget(existingGroupBox);

    buttonBox = Make<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // The order in which Tab moves through the listed controls. Controls of all the pages can
    // stand in one chain because Tab passes over hidden widgets, so only those of the current page
    // are reached. A new control gets a chosen place in the chain only by an entry here.
    QWidget* order[] = {previewView,
                        subjectDataButton,
                        familyDataButton,
                        folderDataButton,
                        imageDataButton,
                        ignoreButton,
                        subjectUniqueButton,
                        subjectToFieldButton,
                        subjectFieldList,
                        subjectAddFieldButton,
                        subjectAddFieldNameEdit,
                        subjectAddFieldTypeList,
                        familyUniqueButton,
                        familyToNameButton,
                        familyToFieldButton,
                        familyFieldList,
                        familyAddFieldButton,
                        familyAddFieldNameEdit,
                        familyAddFieldTypeList,
                        folderUniqueButton,
                        folderToNameButton,
                        folderToFieldButton,
                        folderFieldList,
                        folderAddFieldButton,
                        folderAddFieldNameEdit,
                        folderAddFieldTypeList,
                        imageToNameButton,
                        imageToFieldButton,
                        imageFieldList,
                        imageAddFieldButton,
                        imageAddFieldNameEdit,
                        imageAddFieldTypeList,
                        datesYMDButton,
                        datesMDYButton,
                        datesDMYButton,
                        existingKeepButton,
                        existingReplaceButton,
                        existingReplaceBlankButton,
                        existingUpdateButton};
    // Links each entry to the one before it, hence the start at 1: the first call joins the
    // preview to the subject button, the second the subject to the family button. The calls must
    // run from front to back, as each one places its second widget right after its first.
    for (size_t i = 1; i < sizeof order / sizeof *order; ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Comes after all the widgets have been created, because it uses the members without checking
    // them for null.
    retranslateUi(dialog);
    // Shows the job page, which has index 3. This does not check a process button, and nothing
    // here ties page and button together, so the user of the form has to keep the two in line.
    asStack->setCurrentIndex(3);
}

// Sets texts, tips and shortcuts and leaves choices, typed names and list entries alone, so it can
// be called again after a change of language without losing input. setupUi must have run before.
void ImportFileForm::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(Tr("Import file details"));
    previewLabel->setText(Tr("Preview and map"));
    // The adjacent literals are joined into one string, and that whole string, tags and spaces
    // included, is the key for the translation. Changing any character of it makes existing
    // translations miss, and the English text is shown instead.
    previewView->setWhatsThis(
        Tr("<html><head/><body><p><span style=\" font-size:8pt;\">This is the content from the file arranged into "
           "rows and columns. If the file contained a column header, the respective column names are displayed in the "
           "top line.</span></p><p><span style=\" font-size:8pt;\"><br/></span></p><p><span style=\" "
           "font-size:8pt;\">Select how you wish to handle each column using the controls below.</span></p></body></html>"));
    columnGroupBox->setWhatsThis(Tr("Use these controls to specify how to handle each column."));
    columnGroupBox->setTitle(Tr("Selected column"));
    subjectDataButton->setText(Tr("Subject data"));
    familyDataButton->setText(Tr("Family data"));
    folderDataButton->setText(Tr("Folder data"));
    jobDataButton->setText(Tr("Job data"));
    imageDataButton->setText(Tr("Image data"));
    ordersButton->setText(Tr("Order"));
    ignoreButton->setText(Tr("Ignore"));
    previousButton->setToolTip(Tr("Previous column"));
    previousButton->setWhatsThis(Tr("Click this to select the previous column."));
    // The shortcut is read from the translated text, so a translation must itself be a key
    // sequence that QKeySequence can parse, or the shortcut no longer works.
    previousButton->setShortcut(QKeySequence(Tr("Ctrl+Shift+Tab")));
    nextButton->setToolTip(Tr("Next column"));
    nextButton->setWhatsThis(Tr("Click this to select the next column."));
    nextButton->setShortcut(QKeySequence(Tr("Ctrl+S")));

    // One entry per object type: five widgets, then ten texts. Entries are filled by position and
    // the texts all have the same type, so a text in the wrong place compiles and simply shows up
    // as the wrong tip or help.
    struct FieldTexts {
        QRadioButton* toField;
        QComboBox* list;
        QRadioButton* addField;
        QLineEdit* name;
        QComboBox* type;
        const char* toFieldText;
        const char* toFieldTip;
        const char* toFieldHelp;
        const char* listTip;
        const char* listHelp;
        const char* addText;
        const char* nameTip;
        const char* nameHelp;
        const char* typeTip;
        const char* typeHelp;
    };
    // QT_TRANSLATE_NOOP only marks a literal for extraction and leaves it untranslated; the lookup
    // happens in the loop below through Tr. The table is built anew on each call because it copies
    // the current widget pointers, which is why it cannot be a static constant set up before
    // setupUi.
    const FieldTexts fields[] = {
        {subjectToFieldButton, subjectFieldList, subjectAddFieldButton, subjectAddFieldNameEdit, subjectAddFieldTypeList,
         QT_TRANSLATE_NOOP("ImportFile", "To subject field"),
         QT_TRANSLATE_NOOP("ImportFile", "Import into existing subject field"),
         QT_TRANSLATE_NOOP("ImportFile", "Select this to import column details into an existing subject field."),
         QT_TRANSLATE_NOOP("ImportFile", "Subject field to import contents into"),
         QT_TRANSLATE_NOOP("ImportFile", "This is a list of existing subject fields to import details into."),
         QT_TRANSLATE_NOOP("ImportFile", "Add subject field"), QT_TRANSLATE_NOOP("ImportFile", "New subject field name"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the name of the new subject field that will be created."),
         QT_TRANSLATE_NOOP("ImportFile", "New subject field type"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the type of the new subject field that will be created.")},
        {familyToFieldButton, familyFieldList, familyAddFieldButton, familyAddFieldNameEdit, familyAddFieldTypeList,
         QT_TRANSLATE_NOOP("ImportFile", "To family field"),
         QT_TRANSLATE_NOOP("ImportFile", "Import into existing family field"),
         QT_TRANSLATE_NOOP("ImportFile", "Select this to import column details into an existing family field."),
         QT_TRANSLATE_NOOP("ImportFile", "Family field to import contents into"),
         QT_TRANSLATE_NOOP("ImportFile", "This is a list of existing family fields to import details into."),
         QT_TRANSLATE_NOOP("ImportFile", "Add family field"), QT_TRANSLATE_NOOP("ImportFile", "New family field name"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the name of the new family field that will be created."),
         QT_TRANSLATE_NOOP("ImportFile", "New family field type"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the type of the new family field that will be created.")},
        {folderToFieldButton, folderFieldList, folderAddFieldButton, folderAddFieldNameEdit, folderAddFieldTypeList,
         QT_TRANSLATE_NOOP("ImportFile", "To folder field"),
         QT_TRANSLATE_NOOP("ImportFile", "Import into existing folder field"),
         QT_TRANSLATE_NOOP("ImportFile", "Select this to import column details into an existing folder field."),
         QT_TRANSLATE_NOOP("ImportFile", "Folder field to import contents into"),
         QT_TRANSLATE_NOOP("ImportFile", "This is a list of existing folder field to import details into."),
         QT_TRANSLATE_NOOP("ImportFile", "Add folder field"), QT_TRANSLATE_NOOP("ImportFile", "New folder field name"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the name of the new folder field that will be created."),
         QT_TRANSLATE_NOOP("ImportFile", "New folder field type"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the type of the new folder field that will be created.")},
        {jobToFieldButton, jobFieldList, jobAddFieldButton, jobAddFieldNameEdit, jobAddFieldTypeList,
         QT_TRANSLATE_NOOP("ImportFile", "To job field"), QT_TRANSLATE_NOOP("ImportFile", "Import into existing job field"),
         QT_TRANSLATE_NOOP("ImportFile", "Select this to import column details into an existing job field."),
         QT_TRANSLATE_NOOP("ImportFile", "Job field to import contents into"),
         QT_TRANSLATE_NOOP("ImportFile", "This is a list of existing job fields to import details into."),
         QT_TRANSLATE_NOOP("ImportFile", "Add job field"), QT_TRANSLATE_NOOP("ImportFile", "New job field name"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the name of the new job field that will be created."),
         QT_TRANSLATE_NOOP("ImportFile", "New job field type"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the type of the new job field that will be created.")},
        {imageToFieldButton, imageFieldList, imageAddFieldButton, imageAddFieldNameEdit, imageAddFieldTypeList,
         QT_TRANSLATE_NOOP("ImportFile", "To image field"),
         QT_TRANSLATE_NOOP("ImportFile", "Import into existing image field"),
         QT_TRANSLATE_NOOP("ImportFile", "Select this to import column details into an existing image field."),
         QT_TRANSLATE_NOOP("ImportFile", "Image field to import contents into"),
         QT_TRANSLATE_NOOP("ImportFile", "This is a list of existing image fields to import details into."),
         QT_TRANSLATE_NOOP("ImportFile", "Add image field"), QT_TRANSLATE_NOOP("ImportFile", "New field name"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the name of the new field that will be created."),
         QT_TRANSLATE_NOOP("ImportFile", "New field type"),
         QT_TRANSLATE_NOOP("ImportFile", "This is the type of the new field that will be created.")},
    };
    for (const FieldTexts& f : fields) {
        f.toField->setText(Tr(f.toFieldText));
        f.toField->setToolTip(Tr(f.toFieldTip));
        f.toField->setWhatsThis(Tr(f.toFieldHelp));
        f.list->setToolTip(Tr(f.listTip));
        f.list->setWhatsThis(Tr(f.listHelp));
        f.addField->setText(Tr(f.addText));
        // The tip and help of the new field button are the same for every object type, so they
        // stand in the loop and not in the table.
        f.addField->setToolTip(Tr("Add field and import into new field"));
        f.addField->setWhatsThis(Tr("Select this to create a new field and import column details into this field."));
        f.name->setToolTip(Tr(f.nameTip));
        f.name->setWhatsThis(Tr(f.nameHelp));
        f.type->setToolTip(Tr(f.typeTip));
        f.type->setWhatsThis(Tr(f.typeHelp));
    }

    subjectUniqueButton->setText(Tr("Column uniquely identifies the subject"));
    subjectLabelButton->setText(Tr("Label"));
    familyUniqueButton->setText(Tr("Column uniquely identifies the family"));
    familyToNameButton->setText(Tr("Is the family name"));
    folderUniqueButton->setText(Tr("Column uniquely identifies the folder"));
    folderToNameButton->setText(Tr("Is the folder name"));
    folderTagButton->setText(Tr("Tag"));
    folderExtraButton->setText(Tr("Extra folder"));
    // The same source text as for the folder tag in the same context, so both buttons always get
    // the same translation. Different wording would need different source texts.
    jobTagButton->setText(Tr("Tag"));
    imageToNameButton->setText(Tr("Is the image description"));
    imageIsFilenameButton->setText(Tr("Image filename"));
    imageIsBackgroundButton->setText(Tr("Background filename"));
    imageIsPoseButton->setText(Tr("Image pose(s)"));
    imageIsPrimaryButton->setText(Tr("Is primary image"));
    // The %O is shown as it is: no arg() is applied to this text, and translate replaces nothing
    // but %n, and that only when a number is passed. Translations should keep it unchanged.
    paperOrderButton->setText(Tr("/%O (paper order) format (blank will remove order)"));
    label->setText(Tr("Queue format"));
    orderLayoutButton->setText(Tr("Layout"));
    orderItemButton->setText(Tr("Item"));
    orderPoseButton->setText(Tr("Pose"));
    orderCopiesButton->setText(Tr("Copies"));

    rowTypeGroupBox->setTitle(Tr("Row element type"));
    // The check box starts a sentence that the controls to its right complete, such as "Is a
    // family row if", the chosen column, "is blank". Translations have to fit this fixed order,
    // because the controls are not rearranged.
    isFamilyRowButton->setText(Tr("Is a family row if"));
    isFolderRowButton->setText(Tr("Is a folder row if"));
    isJobRowButton->setText(Tr("Is a job row if"));
    // The rules share their wording, so each loop sets one condition for the family, folder and
    // job rows together. A further rule has to be added to all four loops or its buttons stay
    // without a text.
    for (QRadioButton* b : {familyRowColumnIsBlankButton, folderRowColumnIsBlankButton, jobRowColumnIsBlankButton})
        b->setText(Tr("is blank"));
    for (QRadioButton* b : {familyRowColumnIsNotBlankButton, folderRowColumnIsNotBlankButton, jobRowColumnIsNotBlankButton})
        b->setText(Tr("is not blank"));
    for (QRadioButton* b : {familyRowColumnContainsButton, folderRowColumnContainsButton, jobRowColumnContainsButton})
        b->setText(Tr("contains:"));
    for (QRadioButton* b : {familyRowAlwaysButton, folderRowAlwaysButton, jobRowAlwaysButton})
        b->setText(Tr("always"));

    // The order matters for dates that can be read in more than one way: 03-04-2020 is 4 March as
    // Month-Day-Year but 3 April as Day-Month-Year.
    datesGroupBox->setTitle(Tr("Date format"));
    datesYMDButton->setText(Tr("Year-Month-Day"));
    datesYMDButton->setToolTip(Tr("Year-Month-Day date order"));
    datesMDYButton->setText(Tr("Month-Day-Year"));
    datesDMYButton->setText(Tr("Day-Month-Year"));
    existingGroupBox->setTitle(Tr("Details for elements that already exist"));
    existingKeepButton->setText(Tr("Keep existing"));
    existingReplaceButton->setText(Tr("Replace all"));
    existingReplaceBlankButton->setText(Tr("Replace only if blank"));
    existingUpdateButton->setText(Tr("Update with non-blank"));
}
