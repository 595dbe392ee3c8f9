/*
 * Lets the user decide, column by column, what the data of a text file becomes, and writes each
 * choice to the mapping model while the dialog is open. The preview shows the file through a proxy
 * that adds the mapping to the column headers. The widgets describe one column at a time, held in
 * currentColumn: selecting another stores the widgets to the old column, loads the new one and
 * refreshes what is enabled. Code that fills the widgets must not set off their change slots, or a
 * half-filled page would be stored under the wrong column.
 */
#include "import/importfiledialog.h"

#include "controls/iconbutton.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importfileform.h"
#include "import/importplan.h"
#include "platform/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadialGradient>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace {

using M = ImportFileModel;

// Stack pages in order; the ignore page is the last.
int PageOf(int process)
{
    // The six processes from SubjectData to Order take pages 0 to 5 by their code less one;
    // whatever lies outside that range gets page 6.
    return process >= M::SubjectData && process <= M::Order ? process - 1 : 6;
}

// The word for a target that only one process has. The process is compared too, since a code such
// as AsTag serves both folders and jobs. A pair not in the table gives an empty string.
QString SpecificWord(int process, int as)
{
    struct Word {
        int process;
        int as;
        const char* text;
    };
    static const Word words[] = {
        {M::SubjectData, M::AsLabel, "label"},         {M::FolderData, M::AsTag, "tag"},
        {M::FolderData, M::AsExtra, "extra"},          {M::JobData, M::AsTag, "tag"},
        {M::ImageData, M::AsFilename, "filename"},     {M::ImageData, M::AsBackground, "background"},
        {M::ImageData, M::AsPose, "pose"},             {M::ImageData, M::AsPrimary, "primary"},
        {M::Order, M::AsPaperOrder, "paper order"},    {M::Order, M::AsOrderLayout, "order layout"},
        {M::Order, M::AsOrderItem, "order item"},      {M::Order, M::AsOrderPose, "order pose"},
        {M::Order, M::AsOrderCopies, "order copies"},
    };
    for (const Word& word : words) {
        if (word.process == process && word.as == as)
            return QString::fromLatin1(word.text);
    }
    return QString();
}

QString ProcessIcon(int process)
{
    static const char* const names[] = {"subject", "family", "folder", "job", "image", "order"};
    return process >= M::SubjectData && process <= M::Order ? QStringLiteral(":/icons/16/%1").arg(QLatin1String(names[process - 1]))
                                                            : QStringLiteral(":/symbol/blank");
}

// The header shows the composite 24-pixel pictures at their size.
class HeaderStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize)
            return 24;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The buttons of the policy for details that exist already, by policy code.
std::array<QRadioButton*, 4> PolicyButtons(const ImportFileForm& form)
{
    return {form.existingKeepButton, form.existingReplaceButton, form.existingReplaceBlankButton,
            form.existingUpdateButton};
}

} // namespace

ImportFileDialog::ProxyModel::ProxyModel(const FieldsByType& fieldsByType, QObject* parent)
    : QIdentityProxyModel(parent), m_fields(fieldsByType)
{
}

// What the model has for the column, or else a mapping made from the column's heading. Callers
// therefore get a usable mapping even for a column nobody has touched, and without a mapping
// model.
ImportFileModel::Mapping ImportFileDialog::ProxyModel::columnMapping(int column) const
{
    const QString heading = sourceModel() ? sourceModel()->headerData(column, Qt::Horizontal).toString() : QString();
    const M::Mapping fallback(heading);
    return m_model ? m_model->mapping(column, fallback) : fallback;
}

// The second line of a column's header: the name of the field it goes to, the name typed for a new
// field, or the word for a process-specific target. Empty when there is no field list for the
// object type.
QString ImportFileDialog::ProxyModel::MappingText(int column) const
{
    const M::Mapping mapping = columnMapping(column);
    const M::Target target = mapping.target();
    if (target.as == M::AsField) {
        const Fields* fields = m_fields.value(M::processObjectType(mapping.process()));
        return fields ? fields->GetField(target.fieldId).Name : QString();
    }
    if (target.as == M::AsNewField)
        return target.newFieldName;
    return SpecificWord(mapping.process(), target.as);
}

// Draws the header picture on a transparent 24-pixel square: the process icon in the upper left 16
// pixels and the symbol of the target in the lower right 14, from 10 to 24, so that they overlap
// by 6 pixels. Orders and ignored columns have no such symbol and get the plain icon.
QVariant ImportFileDialog::ProxyModel::Decoration(int column) const
{
    const M::Mapping mapping = columnMapping(column);
    const int process = mapping.process();
    if (process == M::Order || process < M::SubjectData || process > M::Order)
        return QIcon(ProcessIcon(process));
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int type = M::processObjectType(process);
    // The column that identifies objects of its type gets a round glow, painted first so that the
    // icon and the symbol lie on top of it.
    if (m_model && m_model->uniqueColumn(type) == column) {
        QRadialGradient glow(12, 12, 12);
        glow.setColorAt(0, QColor(96, 96, 128, 192));
        glow.setColorAt(1, QColor(96, 96, 128, 0));
        painter.fillRect(QRect(0, 0, 23, 23), glow);
    }
    QIcon(ProcessIcon(process)).paint(&painter, QRect(0, 0, 16, 16), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    const int as = mapping.target().as;
    QString symbol;
    if (as == M::AsName)
        symbol = QStringLiteral(":/symbol/accept");
    else if (as == M::AsField)
        symbol = QStringLiteral(":/symbol/arrow_right");
    else if (as == M::AsNewField)
        symbol = QStringLiteral(":/symbol/add");
    else if (process == M::FolderData && as == M::AsExtra)
        symbol = QStringLiteral(":/symbol/folder");
    else if (as > 4)
        symbol = QStringLiteral(":/symbol/bullet_triangle_grey");
    if (!symbol.isEmpty())
        QIcon(symbol).paint(&painter, QRect(10, 10, 14, 14), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    // Painting must be finished before the icon takes the pixmap.
    painter.end();
    return QIcon(picture);
}

QVariant ImportFileDialog::ProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the text and the picture of existing columns are changed; row headers and other roles
    // pass through. The mapping goes on a line of its own, which is why a change of mapping can
    // change the size a header needs.
    if (orientation == Qt::Horizontal && sourceModel() && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return sourceModel()->headerData(section, orientation, role).toString() + QLatin1Char('\n') + MappingText(section);
        if (role == Qt::DecorationRole)
            return Decoration(section);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// Moves the mark of the identifying column for a type, with -1 for none. Both the column that
// loses the mark and the one that gains it are announced, since the glow has to vanish from one
// header and appear in the other. Setting the same column again does nothing.
void ImportFileDialog::ProxyModel::setUniqueColumn(int type, int column)
{
    if (!m_model)
        return;
    const int previous = m_model->uniqueColumn(type);
    if (previous == column)
        return;
    m_model->setUniqueColumn(type, column);
    if (previous != -1)
        announceHeader(previous);
    if (column != -1)
        announceHeader(column);
}

// The header texts and pictures are computed on request, so the view learns of a changed mapping
// only through this signal. The dialog also answers it by fitting the column's width.
void ImportFileDialog::ProxyModel::announceHeader(int column)
{
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// The widgets of one row rule, so that the family, folder and job rules can share their code. The
// members are filled by position in Rule, so their order here matters there.
struct ImportFileDialog::RuleControls {
    QCheckBox* check;
    QComboBox* list;
    QRadioButton* blank;
    QRadioButton* notBlank;
    QRadioButton* contains;
    QLineEdit* text;
    QRadioButton* always;
};

// Builds the widgets, fills the lists, connects the slots and only then shows the model. The model
// must not be null, and the field lists must live as long as the dialog, which looks names and
// types up in them later.
ImportFileDialog::ImportFileDialog(const FieldsByType& fieldsByType, ImportFileModel* model, int existingDetails,
                                   QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_fieldsByType(fieldsByType), m_preview(new ProxyModel(fieldsByType, this)),
      ui(std::make_unique<ImportFileForm>())
{
    ui->setupUi(this);
    setSizeGripEnabled(true);
    // Without a header row the file's first row would be lost; the user decides.
    m_firstRowBox = new QCheckBox(QCoreApplication::translate("ImportFile", "First row holds the column names"), this);
    m_firstRowBox->setObjectName(QStringLiteral("firstRowHeaderBox"));
    ui->verticalLayout->insertWidget(1, m_firstRowBox);
    // The file's rows take the room the dialog is given; the pages keep their own height.
    ui->verticalLayout->setStretchFactor(ui->previewView, 1);

    ui->previewView->setModel(m_preview);
    ui->previewView->setSelectionBehavior(QAbstractItemView::SelectColumns);
    ui->previewView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->previewView->setFocusPolicy(Qt::NoFocus);
    ui->previewView->verticalHeader()->setHighlightSections(false);
    auto* headerStyle = new HeaderStyle;
    // A widget does not take ownership of a style set on it, so the header is made the parent and
    // deletes the style with itself.
    headerStyle->setParent(ui->previewView->horizontalHeader());
    ui->previewView->horizontalHeader()->setStyle(headerStyle);
    // A column's header grows by its mapping ("name" over the field): it keeps showing whole.
    connect(m_preview, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int first, int last) {
        if (orientation != Qt::Horizontal)
            return;
        for (int column = first; column <= last; ++column)
            ui->previewView->resizeColumnToContents(column);
    });
    // The default for an unknown policy code; a valid existingDetails checks another button
    // further down.
    ui->existingKeepButton->setChecked(true);

    // Widgets by object type, so that showing and storing a column need no case for each page. A
    // type missing from a table has no such control, and the lookup gives null: subjects and jobs
    // have no name button, jobs and images no unique box. Code that uses these tables has to check
    // for null.
    uniqueBoxes = {{3, ui->subjectUniqueButton}, {4, ui->familyUniqueButton}, {2, ui->folderUniqueButton}};
    toNameButtons = {{4, ui->familyToNameButton}, {2, ui->folderToNameButton}, {5, ui->imageToNameButton}};
    fieldLists = {{3, ui->subjectFieldList}, {4, ui->familyFieldList}, {2, ui->folderFieldList}, {1, ui->jobFieldList},
                  {5, ui->imageFieldList}};
    toFieldButtons = {{3, ui->subjectToFieldButton}, {4, ui->familyToFieldButton}, {2, ui->folderToFieldButton},
                      {1, ui->jobToFieldButton}, {5, ui->imageToFieldButton}};
    addFieldButtons = {{3, ui->subjectAddFieldButton}, {4, ui->familyAddFieldButton}, {2, ui->folderAddFieldButton},
                       {1, ui->jobAddFieldButton}, {5, ui->imageAddFieldButton}};
    addFieldNameEdits = {{3, ui->subjectAddFieldNameEdit}, {4, ui->familyAddFieldNameEdit},
                         {2, ui->folderAddFieldNameEdit}, {1, ui->jobAddFieldNameEdit}, {5, ui->imageAddFieldNameEdit}};
    addFieldTypeLists = {{3, ui->subjectAddFieldTypeList}, {4, ui->familyAddFieldTypeList},
                         {2, ui->folderAddFieldTypeList}, {1, ui->jobAddFieldTypeList}, {5, ui->imageAddFieldTypeList}};

    // Both kinds of lists are filled before they are connected. The first item added to an empty
    // list becomes the current one, which would otherwise run the change slots while no model is
    // set.
    for (auto it = m_fieldsByType.cbegin(); it != m_fieldsByType.cend(); ++it) {
        QComboBox* list = fieldLists.value(it.key());
        if (!list || !it.value())
            continue;
        // The id goes along as the item's data, so a column is tied to the field itself and not to
        // its position or name in the list.
        for (const CObjectID& id : it.value()->GetFieldIds())
            list->addItem(it.value()->GetField(id).Name, id.toQString());
    }
    for (QComboBox* list : qAsConst(addFieldTypeLists)) {
        for (int type = 0; type <= 3; ++type)
            list->addItem(importFieldTypeName(type), type);
    }
    // The code is used as an index into the buttons, so it is checked against the range first.
    if (existingDetails >= KeepExisting && existingDetails <= UpdateNonBlank)
        PolicyButtons(*ui)[std::size_t(existingDetails)]->setChecked(true);

    // Buttons are connected by clicked and edits by textEdited, which only the user sets off. Code
    // can therefore check a button or set a text without running a slot. A list's
    // currentIndexChanged also fires when code changes the index, so the places that set a
    // connected list block its signals.
    connect(ui->nextButton, &QAbstractButton::clicked, this, &ImportFileDialog::next);
    connect(ui->previousButton, &QAbstractButton::clicked, this, &ImportFileDialog::previous);
    for (QRadioButton* b : {ui->subjectDataButton, ui->familyDataButton, ui->folderDataButton, ui->jobDataButton,
                            ui->imageDataButton, ui->ordersButton, ui->ignoreButton})
        connect(b, &QAbstractButton::clicked, this, &ImportFileDialog::asChange);
    QList<QRadioButton*> mappingButtons = toNameButtons.values() + toFieldButtons.values() + addFieldButtons.values();
    mappingButtons << ui->subjectLabelButton << ui->folderTagButton << ui->folderExtraButton << ui->jobTagButton
                   << ui->imageIsFilenameButton << ui->imageIsBackgroundButton << ui->imageIsPoseButton
                   << ui->imageIsPrimaryButton << ui->paperOrderButton << ui->orderLayoutButton << ui->orderItemButton
                   << ui->orderPoseButton << ui->orderCopiesButton;
    for (QRadioButton* b : qAsConst(mappingButtons))
        connect(b, &QAbstractButton::clicked, this, &ImportFileDialog::mappingChange);
    for (QComboBox* list : qAsConst(fieldLists))
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ImportFileDialog::toFieldChange);
    for (QLineEdit* edit : qAsConst(addFieldNameEdits))
        connect(edit, &QLineEdit::textEdited, this, &ImportFileDialog::addFieldChange);
    for (QComboBox* list : qAsConst(addFieldTypeLists))
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ImportFileDialog::addFieldChange);
    // Entry 0 is family, 1 folder and 2 job in all three tables, the same order as in Rule and as
    // the model's RuleKind is cast from.
    void (ImportFileDialog::*const columnSlots[])() = {&ImportFileDialog::rowTypeFamilyColumnChange,
                                                       &ImportFileDialog::rowTypeFolderColumnChange,
                                                       &ImportFileDialog::rowTypeJobColumnChange};
    void (ImportFileDialog::*const textSlots[])() = {&ImportFileDialog::rowTypeFamilyContainsTextChange,
                                                     &ImportFileDialog::rowTypeFolderContainsTextChange,
                                                     &ImportFileDialog::rowTypeJobContainsTextChange};
    void (ImportFileDialog::*const ruleSlots[])() = {&ImportFileDialog::rowTypeFamilyChange,
                                                     &ImportFileDialog::rowTypeFolderChange,
                                                     &ImportFileDialog::rowTypeJobChange};
    for (int which = 0; which < 3; ++which) {
        const RuleControls rule = Rule(which);
        connect(rule.list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, columnSlots[which]);
        connect(rule.text, &QLineEdit::textEdited, this, textSlots[which]);
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rule.check, rule.blank, rule.notBlank,
                                                                          rule.contains, rule.always})
            connect(b, &QAbstractButton::clicked, this, ruleSlots[which]);
    }
    for (QRadioButton* b : {ui->datesYMDButton, ui->datesMDYButton, ui->datesDMYButton})
        connect(b, &QAbstractButton::clicked, this, &ImportFileDialog::dateOrderChange);
    for (QCheckBox* box : qAsConst(uniqueBoxes))
        connect(box, &QAbstractButton::clicked, this, &ImportFileDialog::uniqueChange);
    connect(m_firstRowBox, &QAbstractButton::clicked, this, &ImportFileDialog::firstRowChange);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The view makes a new selection model when a model is set on it, so this comes after setModel
    // on the view. Changing the proxy's source later leaves the selection model, and this
    // connection, in place.
    connect(ui->previewView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportFileDialog::selectionChange);

    // Says why OK is off: a new field without a name would take every such column's cells.
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("mappingProblemLabel"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problemLabel->hide();
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->buttonBox), m_problemLabel);

    // Runs last because it ends in resetState, which needs the problem label, the tables and the
    // finished form.
    setModel(model);
    // Taken after the model is shown: showing the first column can already store a choice for it,
    // and that must not count as a change made by the user.
    m_openedWith = MappingSnapshot();
}

ImportFileDialog::~ImportFileDialog() = default;

// The index of the checked button is the policy code; with none checked, existing details are
// kept.
int ImportFileDialog::existingDetails() const
{
    const std::array<QRadioButton*, 4> buttons = PolicyButtons(*ui);
    for (std::size_t policy = 0; policy < buttons.size(); ++policy)
        if (buttons[policy]->isChecked())
            return int(policy);
    return KeepExisting;
}

bool ImportFileDialog::firstRowHoldsNames() const
{
    return m_firstRowBox->isChecked();
}

// The mapping as text, with a sign at the end for the first-row box. Comparing two of these tells
// whether anything was changed, and toggling the box alone is enough to make them differ.
QByteArray ImportFileDialog::MappingSnapshot() const
{
    if (!m_model)
        return QByteArray();
    return ModelConfigurations::configurationText(m_fieldsByType, *m_model) + (firstRowHoldsNames() ? "+" : "-");
}

void ImportFileDialog::accept()
{
    if (m_model) {
        // resetState already disables OK for this problem; the test here also holds when accept is
        // called in another way.
        const QString problem = unnamedNewFieldText(*m_model);
        if (!problem.isEmpty()) {
            PromptMessageBox(problem, windowTitle(), MB_OK | MB_ICONWARNING);
            return;
        }
    }
    QDialog::accept();
}

// Asks only when the mapping differs from the one the dialog opened with. No is the default
// button, so a careless Enter keeps the dialog open.
void ImportFileDialog::reject()
{
    // Escape or a slip of the hand must not throw away a mapping made column by column.
    if (MappingSnapshot() != m_openedWith &&
        PromptMessageBox(QCoreApplication::translate("ImportFile", "Close without importing and lose the mapping "
                                                                   "of the columns you changed?"),
                         windowTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    QDialog::reject();
}

// The widgets of rule 0 (family), 1 (folder) or 2 (job, also for any other number), listed in the
// order of the struct's members.
ImportFileDialog::RuleControls ImportFileDialog::Rule(int which) const
{
    switch (which) {
    case 0:
        return {ui->isFamilyRowButton,          ui->familyRowColumnList,           ui->familyRowColumnIsBlankButton,
                ui->familyRowColumnIsNotBlankButton, ui->familyRowColumnContainsButton, ui->familyRowColumnContainsText,
                ui->familyRowAlwaysButton};
    case 1:
        return {ui->isFolderRowButton,          ui->folderRowColumnList,           ui->folderRowColumnIsBlankButton,
                ui->folderRowColumnIsNotBlankButton, ui->folderRowColumnContainsButton, ui->folderRowColumnContainsText,
                ui->folderRowAlwaysButton};
    default:
        return {ui->isJobRowButton,          ui->jobRowColumnList,           ui->jobRowColumnIsBlankButton,
                ui->jobRowColumnIsNotBlankButton, ui->jobRowColumnContainsButton, ui->jobRowColumnContainsText,
                ui->jobRowAlwaysButton};
    }
}

namespace {

// Condition 0 stands for no rule and clears it; any other value is passed on as a RowCondition,
// with the column and text as given.
void SetRule(ImportFileModel& model, int which, int condition, int column, const QString& text)
{
    if (condition == 0)
        model.clearRowRule(M::RuleKind(which));
    else
        model.setRowRule(M::RuleKind(which), M::RowCondition(condition), column, text);
}

} // namespace

// Fills the column lists of the three rules, each item carrying its column number as data. A rule
// without a column gets an extra first item with -1, so column 2 is then at index 3. The number
// must therefore be read from the item's data, never from the index. Signals are blocked because
// clearing and filling move the current index.
void ImportFileDialog::FillRuleLists()
{
    for (int which = 0; which < 3; ++which) {
        const RuleControls rule = Rule(which);
        const QSignalBlocker blocker(rule.list);
        rule.list->clear();
        if (m_model->rowRule(M::RuleKind(which)).column == -1)
            rule.list->addItem(QCoreApplication::translate("ImportFileDialog", "select column"), -1);
        for (int c = 0; c < m_model->columnCount(); ++c)
            rule.list->addItem(m_model->headerData(c, Qt::Horizontal).toString(), c);
    }
}

void ImportFileDialog::FitPreview()
{
    // Enough rows to judge a column by, under headers that show the file's name and the
    // mapping in full; the columns take the width their headers and cells need.
    constexpr int ShownRows = 6;
    QTableView& view = *ui->previewView;
    view.resizeColumnsToContents();
    // Uses the real height of the first row, or the view's default when the file has no rows. With
    // rows 20 pixels high, the six shown take 120, to which the header, the scroll bar and the
    // frame on both sides are added.
    const int rowHeight = view.model() && view.model()->rowCount() > 0 ? view.rowHeight(0)
                                                                       : view.verticalHeader()->defaultSectionSize();
    view.setMinimumHeight(view.horizontalHeader()->sizeHint().height() + ShownRows * rowHeight +
                          view.horizontalScrollBar()->sizeHint().height() + 2 * view.frameWidth());
}

// Shows a model from the start: the preview first, then the rules, the first column and the date
// order. It also runs for the model already shown, after the first-row box was toggled. The model
// must not be null.
void ImportFileDialog::setModel(ImportFileModel* model)
{
    m_model = model;
    // The proxy gets the mapping model before the source, so headers asked for during the reset
    // already show the right mapping.
    m_preview->setMappingModel(model);
    m_preview->setSourceModel(model);
    {
        const QSignalBlocker blocker(m_firstRowBox);
        // The box reflects the file as it was read; without a file model there is nothing to read
        // again, so it is off.
        m_firstRowBox->setChecked(model->fileModel() && model->fileModel()->hasHeader());
        m_firstRowBox->setEnabled(model->fileModel() != nullptr);
    }
    // Row heights are settled first because FitPreview measures the first row.
    ui->previewView->resizeRowsToContents();
    FitPreview();
    FillRuleLists();
    for (int which = 0; which < 3; ++which) {
        const RuleControls rule = Rule(which);
        const M::RowRule& state = model->rowRule(M::RuleKind(which));
        {
            const QSignalBlocker blocker(rule.list);
            // Finds the item by column number; a rule without a column finds the extra item with
            // -1 that FillRuleLists put in.
            rule.list->setCurrentIndex(rule.list->findData(state.column));
        }
        // Setting the text and the buttons from code runs none of the rule slots, so the rule is
        // shown without being written back.
        rule.text->setText(state.text);
        rule.check->setChecked(state.enabled);
        switch (state.condition) {
        case M::IsBlank: rule.blank->setChecked(true); break;
        case M::IsNotBlank: rule.notBlank->setChecked(true); break;
        case M::Contains: rule.contains->setChecked(true); break;
        case M::Always: rule.always->setChecked(true); break;
        }
    }
    // Selecting runs selectionChange, which brings the first column onto the pages.
    SelectColumn(0, true);
    switch (model->dateOrder()) {
    case YMD: ui->datesYMDButton->setChecked(true); break;
    case DMY: ui->datesDMYButton->setChecked(true); break;
    case MDY: ui->datesMDYButton->setChecked(true); break;
    default: break;
    }
    resetState();
}

// A column counts only when it is selected as a whole; -1 means that none is.
int ImportFileDialog::SelectedColumn() const
{
    const QModelIndexList columns = ui->previewView->selectionModel()->selectedColumns();
    return columns.isEmpty() ? -1 : columns.first().column();
}

// The selection slot runs inside select, so on return the previous column is stored and the new
// one shown.
void ImportFileDialog::SelectColumn(int column, bool scrollFirst)
{
    const QModelIndex index = m_preview->index(0, column);
    if (scrollFirst)
        ui->previewView->scrollTo(index);
    ui->previewView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    if (!scrollFirst)
        ui->previewView->scrollTo(index);
}

// Brings everything that can be enabled or disabled in line with the rules, the selection and the
// mapping. It changes no mapping, so it can be called after any change. OK stays off while a new
// field has no name, with the reason shown above the buttons.
void ImportFileDialog::resetState()
{
    const int column = SelectedColumn();
    for (int which = 0; which < 3; ++which) {
        const RuleControls rule = Rule(which);
        const bool on = rule.check->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{rule.list, rule.blank, rule.notBlank, rule.contains, rule.text,
                                                          rule.always})
            w->setEnabled(on);
    }
    ui->columnGroupBox->setEnabled(column >= 0);
    const QString problem = m_model ? unnamedNewFieldText(*m_model) : QString();
    m_problemLabel->setText(problem);
    m_problemLabel->setVisible(!problem.isEmpty());
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
    const int columns = m_preview->columnCount();
    // With 5 columns and the last one, 4, selected, 4 + 1 < 5 fails and Next is off; at column 0
    // Previous is off. With nothing selected both are on as long as there is a column, since they
    // then start from either end.
    ui->nextButton->setEnabled(column >= 0 ? column + 1 < columns : columns != 0);
    ui->previousButton->setEnabled(column >= 0 ? column > 0 : columns != 0);
}

// The order matters: when the selection moves, the widgets and currentColumn still belong to the
// old column. Its choices are stored first, because ShowColumn overwrites the widgets with those
// of the new column. With nothing selected the old page stays as it is.
void ImportFileDialog::selectionChange()
{
    StoreColumn();
    const int column = SelectedColumn();
    if (column >= 0)
        ShowColumn(column, false);
    resetState();
}

void ImportFileDialog::next()
{
    // Without a selection this is -1 + 1, the first column. resetState disables the button on the
    // last one.
    SelectColumn(SelectedColumn() + 1, true);
}

void ImportFileDialog::previous()
{
    const int column = SelectedColumn();
    // Without a selection it counts back from the number of columns: with 5 columns the result is
    // 4, the last one.
    SelectColumn((column >= 0 ? column : m_preview->columnCount()) - 1, false);
}

namespace {

// The process buttons in the order they are tested, with their processes.
QList<QPair<QRadioButton*, int>> ProcessButtons(const ImportFileForm& ui)
{
    return {{ui.subjectDataButton, M::SubjectData}, {ui.familyDataButton, M::FamilyData},
            {ui.folderDataButton, M::FolderData},   {ui.jobDataButton, M::JobData},
            {ui.imageDataButton, M::ImageData},     {ui.ordersButton, M::Order},
            {ui.ignoreButton, M::Ignore}};
}

// The process-specific buttons of a page, in the order they are tested, with their codes.
QList<QPair<QRadioButton*, int>> SpecificButtons(const ImportFileForm& ui, int process)
{
    switch (process) {
    case M::SubjectData: return {{ui.subjectLabelButton, M::AsLabel}};
    case M::FolderData: return {{ui.folderTagButton, M::AsTag}, {ui.folderExtraButton, M::AsExtra}};
    case M::JobData: return {{ui.jobTagButton, M::AsTag}};
    case M::ImageData:
        return {{ui.imageIsFilenameButton, M::AsFilename}, {ui.imageIsBackgroundButton, M::AsBackground},
                {ui.imageIsPoseButton, M::AsPose}, {ui.imageIsPrimaryButton, M::AsPrimary}};
    case M::Order:
        return {{ui.paperOrderButton, M::AsPaperOrder}, {ui.orderLayoutButton, M::AsOrderLayout},
                {ui.orderItemButton, M::AsOrderItem}, {ui.orderPoseButton, M::AsOrderPose},
                {ui.orderCopiesButton, M::AsOrderCopies}};
    default: return {};
    }
}

} // namespace

// Puts a column's mapping into the widgets: the target, the field lists and the unique box for its
// object type, then the process, the process-specific target and the page. A process without an
// object type, type 0, skips the first part. With force, a column already on show is loaded again,
// which is needed after its process has changed.
void ImportFileDialog::ShowColumn(int column, bool force)
{
    if (!force && column == currentColumn)
        return;
    M::Mapping mapping = m_preview->columnMapping(column);
    const int process = mapping.process();
    const int type = M::processObjectType(process);
    const M::Target target = mapping.target();
    if (type != 0) {
        QRadioButton* button = nullptr;
        if (target.as == M::AsName)
            button = toNameButtons.value(type);
        else if (target.as == M::AsField)
            button = toFieldButtons.value(type);
        else if (target.as == M::AsNewField)
            button = addFieldButtons.value(type);
        if (button)
            button->setChecked(true);
        if (QComboBox* list = fieldLists.value(type)) {
            // Until the end of this method currentColumn is still the old column. Without the
            // blocker, the new index would run toFieldChange, which checks the field button and
            // stores the half-filled widgets under that old column.
            const QSignalBlocker blocker(list);
            // An id that is not in the list gives index -1, and the list shows no choice.
            list->setCurrentIndex(list->findData(target.fieldId.toQString()));
        }
        if (QLineEdit* edit = addFieldNameEdits.value(type)) {
            // A name is always proposed: a blank one would make a field without a name.
            const QSignalBlocker blocker(edit);
            edit->setText(target.newFieldName.trimmed().isEmpty()
                              ? m_model->headerData(column, Qt::Horizontal).toString()
                              : target.newFieldName);
        }
        if (QComboBox* list = addFieldTypeLists.value(type)) {
            // Blocked for the same reason as the field list: a change here would run
            // addFieldChange, and so switch the target to a new field.
            const QSignalBlocker blocker(list);
            list->setCurrentIndex(list->findData(target.newFieldType));
        }
        // The mark belongs to the type and not to the mapping, so it is compared with the column
        // that the model holds for that type.
        if (QCheckBox* box = uniqueBoxes.value(type))
            box->setChecked(m_model->uniqueColumn(type) == column);
    }
    if (process >= M::Ignore && process <= M::Order) {
        for (const auto& entry : ProcessButtons(*ui)) {
            if (entry.second == process)
                entry.first->setChecked(true);
        }
        for (const auto& entry : SpecificButtons(*ui, process)) {
            if (entry.second == target.as)
                entry.first->setChecked(true);
        }
        ui->asStack->setCurrentIndex(PageOf(process));
    }
    // Must be set before the StoreColumn below, which writes to currentColumn and would otherwise
    // change the column shown before.
    currentColumn = column;
    // A page keeps the choice it showed last when the column's target names none of its
    // buttons: that choice is the column's at once, so the mapping used is the one shown,
    // also for a column the user never leaves (the last one).
    if (type != 0 && target.as == M::AsNone)
        StoreColumn();
}

// Writes the widgets to the column in currentColumn; does nothing when no column is shown. It
// starts from the column's present mapping and replaces only what a checked button stands for, so
// the process stays as it was. A column that was merely visited is stored too, and its default
// mapping thereby becomes an entry of the model.
void ImportFileDialog::StoreColumn()
{
    if (currentColumn == -1 || !m_model)
        return;
    M::Mapping mapping = m_preview->columnMapping(currentColumn);
    const int process = mapping.process();
    const int type = M::processObjectType(process);
    if (type != 0) {
        QRadioButton* toName = toNameButtons.value(type);
        QRadioButton* toField = toFieldButtons.value(type);
        QRadioButton* addField = addFieldButtons.value(type);
        if (toName && toName->isChecked()) {
            mapping.setAsName();
        } else if (toField && toField->isChecked()) {
            QComboBox* list = fieldLists.value(type);
            // With no field chosen the id is made from an empty string.
            mapping.setAsField(CObjectID(list && list->currentIndex() >= 0 ? list->currentData().toString() : QString()));
        } else if (addField && addField->isChecked()) {
            QLineEdit* edit = addFieldNameEdits.value(type);
            QComboBox* list = addFieldTypeLists.value(type);
            // The name is stored as typed, even when blank: the problem text and OK depend on
            // seeing that in the model.
            mapping.setAsNewField(edit ? edit->text() : QString(),
                                  list && list->currentIndex() >= 0 ? list->currentData().toInt() : 0);
        }
        if (QCheckBox* box = uniqueBoxes.value(type)) {
            // A cleared box takes the mark away only if this column has it. For a different column
            // the cleared box says nothing, and the mark must stay where it is.
            if (box->isChecked()) {
                m_preview->setUniqueColumn(type, currentColumn);
            } else if (m_model->uniqueColumn(type) == currentColumn) {
                m_model->setUniqueColumn(type, -1);
                m_preview->announceHeader(currentColumn);
            }
        }
    }
    // Comes after the general targets, so a checked process-specific button has the last word. The
    // first one found checked ends the loop.
    for (const auto& entry : SpecificButtons(*ui, process)) {
        if (!entry.first->isChecked())
            continue;
        switch (process) {
        case M::SubjectData: mapping.setSubjectLabel(); break;
        case M::FolderData: entry.second == M::AsTag ? mapping.setFolderTag() : mapping.setFolderExtra(); break;
        case M::JobData: mapping.setJobTag(); break;
        case M::ImageData:
            switch (entry.second) {
            case M::AsFilename: mapping.setImageFilename(); break;
            case M::AsBackground: mapping.setImageBackground(); break;
            case M::AsPose: mapping.setImagePose(); break;
            default: mapping.setImagePrimary();
            }
            break;
        case M::Order:
            switch (entry.second) {
            case M::AsPaperOrder: mapping.setPaperOrder(); break;
            case M::AsOrderLayout: mapping.setOrderLayout(); break;
            case M::AsOrderItem: mapping.setOrderItem(); break;
            case M::AsOrderPose: mapping.setOrderPose(); break;
            default: mapping.setOrderCopies();
            }
            break;
        }
        break;
    }
    // Stored for each process, also for an ignored column, and the header is announced so that the
    // preview shows the result at once.
    m_model->setMapping(currentColumn, mapping);
    m_preview->announceHeader(currentColumn);
}

// Runs when the user gives the column another process. Only the process is written at first, since
// the page now in front still shows choices that were not made for this column.
void ImportFileDialog::asChange()
{
    int process = M::Ignore;
    for (const auto& entry : ProcessButtons(*ui)) {
        if (entry.first->isChecked()) {
            process = entry.second;
            break;
        }
    }
    ui->asStack->setCurrentIndex(PageOf(process));
    if (currentColumn != -1) {
        M::Mapping mapping = m_preview->columnMapping(currentColumn);
        mapping.setProcess(process);
        m_model->setMapping(currentColumn, mapping);
        m_preview->announceHeader(currentColumn);
        // Forced, because the column is the same and only its process is new. If the mapping has
        // no target after the change, ShowColumn also stores the choice that the page shows.
        ShowColumn(currentColumn, true);
        GuessDateOrder();
    }
    resetState();
}

// The common end of each change to a target. Storing comes first, because both the guess of the
// date order and the problem text are worked out from the stored mappings.
void ImportFileDialog::mappingChange()
{
    StoreColumn();
    GuessDateOrder();
    resetState();
}

void ImportFileDialog::uniqueChange()
{
    mappingChange();
}

// Picking a field also means that the column goes to a field, so the matching button is checked
// before the widgets are stored; StoreColumn would otherwise follow the button checked earlier.
void ImportFileDialog::toFieldChange()
{
    CheckForColumn(toFieldButtons);
    mappingChange();
}

// Typing a name or picking a type chooses the new-field target in the same way.
void ImportFileDialog::addFieldChange()
{
    CheckForColumn(addFieldButtons);
    mappingChange();
}

// Checks the button for the object type of the column shown. Without a column, or for a type that
// is not in the table, nothing happens.
void ImportFileDialog::CheckForColumn(const QHash<int, QRadioButton*>& buttons)
{
    if (currentColumn == -1)
        return;
    const int type = M::processObjectType(m_preview->columnMapping(currentColumn).process());
    if (QRadioButton* button = buttons.value(type))
        button->setChecked(true);
}

void ImportFileDialog::RuleColumnChange(int which)
{
    QComboBox* list = Rule(which).list;
    // Once a real column is chosen, the extra item with -1 has served its purpose and is removed,
    // so the user cannot go back to no column. The removal shifts the current index by one, and
    // the blocker keeps that from calling this slot again.
    if (list->currentIndex() >= 0 && list->currentData().toInt() != -1) {
        const int select = list->findData(-1);
        if (select >= 0) {
            const QSignalBlocker blocker(list);
            list->removeItem(select);
        }
    }
    resetState();
}

// Typing a text selects the "contains" condition and stores the rule with each keystroke. It does
// not test the rule's check box, because resetState enables the text only while that box is
// checked.
void ImportFileDialog::RuleContainsChange(int which)
{
    const RuleControls rule = Rule(which);
    rule.contains->setChecked(true);
    const int column = rule.list->currentIndex() >= 0 ? rule.list->currentData().toInt() : -1;
    SetRule(*m_model, which, M::Contains, column, rule.text->text());
    resetState();
}

// Stores the rule as its widgets show it, or clears it when its box is off. If the box is on but
// no condition is chosen yet, the model's rule is left alone. The column is -1 as long as none is
// picked, and only "contains" passes a text on.
void ImportFileDialog::RuleChange(int which)
{
    const RuleControls rule = Rule(which);
    if (rule.check->isChecked()) {
        const int column = rule.list->currentIndex() >= 0 ? rule.list->currentData().toInt() : -1;
        if (rule.blank->isChecked())
            SetRule(*m_model, which, M::IsBlank, column, QString());
        else if (rule.notBlank->isChecked())
            SetRule(*m_model, which, M::IsNotBlank, column, QString());
        else if (rule.contains->isChecked())
            SetRule(*m_model, which, M::Contains, column, rule.text->text());
        else if (rule.always->isChecked())
            SetRule(*m_model, which, M::Always, column, QString());
    } else {
        SetRule(*m_model, which, 0, -1, QString());
    }
    resetState();
}

void ImportFileDialog::rowTypeFamilyColumnChange() { RuleColumnChange(0); }
void ImportFileDialog::rowTypeFolderColumnChange() { RuleColumnChange(1); }
void ImportFileDialog::rowTypeJobColumnChange() { RuleColumnChange(2); }
void ImportFileDialog::rowTypeFamilyContainsTextChange() { RuleContainsChange(0); }
void ImportFileDialog::rowTypeFolderContainsTextChange() { RuleContainsChange(1); }
void ImportFileDialog::rowTypeJobContainsTextChange() { RuleContainsChange(2); }
void ImportFileDialog::rowTypeFamilyChange() { RuleChange(0); }
void ImportFileDialog::rowTypeFolderChange() { RuleChange(1); }
void ImportFileDialog::rowTypeJobChange() { RuleChange(2); }

void ImportFileDialog::dateOrderChange()
{
    if (ui->datesYMDButton->isChecked())
        m_model->setDateOrder(YMD);
    else if (ui->datesDMYButton->isChecked())
        m_model->setDateOrder(DMY);
    else if (ui->datesMDYButton->isChecked())
        m_model->setDateOrder(MDY);
}

// Picks the date order from the data when just one order fits all texts in the columns that go to
// date fields. An order already checked, by the user, from the model or by an earlier guess, is
// never replaced. It runs after each change of mapping, because that can add a date column.
void ImportFileDialog::GuessDateOrder()
{
    if (ui->datesYMDButton->isChecked() || ui->datesMDYButton->isChecked() || ui->datesDMYButton->isChecked())
        return;
    QHash<DateOrderCandidate, int> tally;
    int total = 0;
    for (int column = 0; column < m_preview->columnCount(); ++column) {
        const M::Mapping mapping = m_preview->columnMapping(column);
        const int type = M::processObjectType(mapping.process());
        if (type == 0)
            continue;
        const M::Target target = mapping.target();
        // A column counts when its existing field is of the date type or when the new field to be
        // made for it is.
        bool dates = false;
        if (target.as == M::AsField) {
            const Fields* fields = m_fieldsByType.value(type);
            dates = fields && fields->GetField(target.fieldId).Type == DetailTypeDate;
        } else if (target.as == M::AsNewField) {
            dates = target.newFieldType == DetailTypeDate;
        }
        if (!dates)
            continue;
        // Counting reads each row of the column, so the result is kept by column number and used
        // again on the next guess. It depends on the cells alone, not on the mapping;
        // firstRowChange clears it when the rows change.
        auto stats = dateStatistics.find(column);
        if (stats == dateStatistics.end()) {
            DateTally counted;
            for (int row = 0; row < m_preview->rowCount(); ++row) {
                const QString text = m_preview->index(row, column).data(Qt::EditRole).toString();
                // Blank cells say nothing about the order and would only raise the total that a
                // candidate has to reach.
                if (text.isEmpty())
                    continue;
                // Each text is counted, also one for which no candidate is found. A single such
                // text makes the total unreachable, and no order is guessed.
                ++counted.texts;
                for (const DateOrderCandidate& candidate : guessDateOrders(text))
                    ++counted.candidates[candidate];
            }
            stats = dateStatistics.insert(column, counted);
        }
        for (auto it = stats->candidates.cbegin(); it != stats->candidates.cend(); ++it)
            tally[it.key()] += it.value();
        total += stats->texts;
    }
    int fitting = 0;
    int order = NoDateOrder;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        // A candidate fits when it was possible for each text. If 3 texts give DMY three times and
        // MDY twice, only DMY reaches the total of 3 and is taken; if MDY came up three times too,
        // two would fit and the choice is left to the user.
        if (it.value() == total) {
            ++fitting;
            order = it.key().order;
        }
    }
    // This also covers files without any date text, where the tally is empty and nothing fits.
    if (fitting != 1)
        return;
    QRadioButton* button = order == YMD ? ui->datesYMDButton : order == DMY ? ui->datesDMYButton : ui->datesMDYButton;
    // Checking the button from code does not run dateOrderChange, so the model is told separately.
    button->setChecked(true);
    m_model->setDateOrder(DateOrder(order));
}

// Reads the file again with or without its first row as column names, then shows the same model
// from the start.
void ImportFileDialog::firstRowChange()
{
    CsvModel* file = m_model ? m_model->fileModel() : nullptr;
    if (!file)
        return;
    // Reset before the model changes: it keeps the selection slot from storing the old widgets,
    // and it makes ShowColumn load the first column even if that was the one on show.
    currentColumn = -1;
    file->setHasHeader(m_firstRowBox->isChecked());
    // The first row has become data or stopped being data, so the counts by column no longer match
    // the rows.
    dateStatistics.clear();
    setModel(m_model);
}
