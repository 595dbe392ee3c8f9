#include "document/ui/finddlg.h"

#include "controls/picklist.h"
#include "controls/okcancel.h"
#include "document/details/detailsfields.h"
#include "foundation/myexception.h"
#include "platform/widetext.h"
#include "sql/sql.h"
#include "sql/statement.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/ui/finddlg.statements.def"
#undef STATEMENT

// Longer names are no column of the details tables.
constexpr int kMaxColumnName = 64;

QString TextColumn(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToQString() : QString();
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

void AppendWord(QString& text, const QString& word)
{
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += word;
}

// "details.`name`" with back-quotes doubled, in UTF-8 as the connection reads statements.
std::string DetailsColumn(const CStringW& name)
{
    if (name.empty() || name.size() > std::size_t(kMaxColumnName))
        return "''";
    QByteArray quoted = AsQString(name).toUtf8();
    quoted.replace('`', "``");
    return "details.`" + quoted.toStdString() + "`";
}

} // namespace

CStringW MakeLikePrefix(const CStringW& text)
{
    CStringW pattern;
    pattern.reserve(text.size() + 1);
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u"%";
}

// What both dialogs share

CSqlFindDlg::CSqlFindDlg(QWidget* parent, std::shared_ptr<sql::Server> connection)
    : QDialog(parent), m_connection(std::move(connection)),
      m_rows(
          this,
          [this](sql::Result& row) {
              const std::pair<QString, int> entry = EntryOf(row);
              const int index = m_list->AddItem(entry.first, 0, false);
              m_list->SetItemData(index, entry.second);
          },
          [this] {
              if (m_list->GetCount() == 1)
                  m_list->SetCurSel(0);
          },
          [this] { UpdateOk(); })
{
    m_list = new CPickList(this);
    m_list->setProperty("controlId", 0);
    connect(m_list, &CPickList::currentChanged, this, [this] { UpdateOk(); });
    connect(m_list, &CPickList::picked, this, [this] { accept(); });
}

CSqlFindDlg::~CSqlFindDlg() = default;

void CSqlFindDlg::SetLineHeight()
{
    m_list->SetItemHeight(fontMetrics().height() * 9 / 8);
}

void CSqlFindDlg::SearchTyped(const QString& typed, const std::function<std::unique_ptr<sql::PreparedStmt>()>& prepare)
{
    m_list->RemoveAllItems();
    if (typed.isEmpty()) {
        m_rows.Drop();
    } else {
        std::unique_ptr<sql::PreparedStmt> statement = prepare();
        statement->Bind(0, sql::Value(MakeLikePrefix(typed.toStdU16String())));
        m_rows.Start(std::move(statement));
    }
    UpdateOk();
}

void CSqlFindDlg::UpdateOk()
{
    m_ok->setEnabled(m_list->GetCurSel() >= 0);
}

void CSqlFindDlg::WatchKeys(QLineEdit* edit)
{
    edit->installEventFilter(this);
}

bool CSqlFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)
        && MovePickList(*m_list, static_cast<QKeyEvent*>(event)->key())) {
        UpdateOk();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CSqlFindDlg::accept()
{
    int id = 0;
    if (!ChosenId(*m_list, &id)) {
        reject();
        return;
    }
    m_result = id;
    QDialog::accept();
}

// Find image

CSqlFindImageDlg::CSqlFindImageDlg(QWidget* parent, std::shared_ptr<sql::Server> connection)
    : CSqlFindDlg(parent, std::move(connection))
{
    setWindowTitle(QStringLiteral("Find image"));
    m_name = new QLineEdit(this);
    m_name->setProperty("controlId", 4013);
    m_list->setProperty("controlId", 4015);
    auto* buttons = MakeOkCancel(this, &m_ok);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Name"), this);
    label->setBuddy(m_name);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);
    connect(m_name, &QLineEdit::textChanged, this, [this] { OnNameChanged(); });
    WatchKeys(m_name);
    m_name->setFocus();
    SetLineHeight();
    UpdateOk();
}

void CSqlFindImageDlg::OnNameChanged()
{
    SearchTyped(m_name->text(), [this] { return sql::Prepare(*m_connection, kFindImage); });
}

std::pair<QString, int> CSqlFindImageDlg::EntryOf(sql::Result& row)
{
    sql::Value id;
    row.GetColumn(0, id);
    QString text = TextColumn(row, 1);
    const QString job = TextColumn(row, 2);
    if (!IsBlank(job))
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + job;
    return {text, id.ToInt()};
}

// Find subject

CSqlFindItemDlg::CSqlFindItemDlg(QWidget* parent, std::shared_ptr<sql::Server> connection)
    : CSqlFindDlg(parent, std::move(connection))
{
    setWindowTitle(QStringLiteral("Find subject"));
    m_name = new QLineEdit(this);
    m_id = new QLineEdit(this);
    m_key = new QLineEdit(this);
    m_name->setProperty("controlId", 4011);
    m_id->setProperty("controlId", 4010);
    m_key->setProperty("controlId", 4013);
    m_list->setProperty("controlId", 4012);
    auto* buttons = MakeOkCancel(this, &m_ok);
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const auto& entry : {std::make_pair("&Name", m_name), std::make_pair("&ID", m_id),
                              std::make_pair("&Key", m_key)}) {
        auto* label = new QLabel(QString::fromLatin1(entry.first), this);
        label->setBuddy(entry.second);
        layout->addWidget(label, row, 0);
        layout->addWidget(entry.second, row++, 1);
        WatchKeys(entry.second);
    }
    layout->addWidget(m_list, row++, 0, 1, 2);
    layout->addWidget(buttons, row, 0, 1, 2);

    ReadFieldColumns();
    m_name->setEnabled(!m_lastNameColumn.empty());
    m_id->setEnabled(!m_idColumn.empty());
    if (m_name->isEnabled())
        m_name->setFocus();
    else if (m_id->isEnabled())
        m_id->setFocus();
    else
        m_key->setFocus();
    SetLineHeight();
    UpdateOk();

    connect(m_name, &QLineEdit::textChanged, this, [this] { Search(ByName, m_name); });
    connect(m_id, &QLineEdit::textChanged, this, [this] { Search(ById, m_id); });
    connect(m_key, &QLineEdit::textChanged, this, [this] { Search(ByKey, m_key); });
}

void CSqlFindItemDlg::ReadFieldColumns()
{
    try {
        const std::unique_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_connection, kSubjectField);
        for (const auto& field : {std::make_pair(DetailSpecialUnique, &m_idColumn),
                                  std::make_pair(DetailSpecialLastName, &m_lastNameColumn),
                                  std::make_pair(DetailSpecialFirstName, &m_firstNameColumn)}) {
            statement->Bind(0, sql::Value(std::int32_t(field.first)));
            const std::unique_ptr<sql::Result> result = statement->Execute();
            *field.second = sql::Result::GetSingleValue(result.get()).ToCString();
        }
    } catch (...) {
        // The dialog still opens, with the edits of the fields not found disabled.
        ReportCurrentException();
    }
}

CStringA CSqlFindItemDlg::Placeholders(const char* text) const
{
    return sql::FillHoles(text, {{"id", DetailsColumn(m_idColumn)},
                                 {"lastname", DetailsColumn(m_lastNameColumn)},
                                 {"firstname", DetailsColumn(m_firstNameColumn)}});
}

void CSqlFindItemDlg::Search(Kind kind, QLineEdit* changed)
{
    if (m_clearing)
        return;
    {
        // Emptying the other edit is no search of its own.
        m_clearing = true;
        if (kind == ById)
            m_name->clear();
        else
            m_id->clear();
        m_clearing = false;
    }
    const sql::Statement& search =
        kind == ByName ? kFindSubjectByName : kind == ById ? kFindSubjectById : kFindSubjectByKey;
    SearchTyped(changed->text(), [&] { return m_connection->Prepare(Placeholders(search.Text()), search.ParamCount()); });
}

std::pair<QString, int> CSqlFindItemDlg::EntryOf(sql::Result& row)
{
    sql::Value value;
    row.GetColumn(0, value);
    const int kind = value.ToInt();
    row.GetColumn(1, value);
    const int subject = value.ToInt();
    const QString key = TextColumn(row, 2);
    const bool hasKey = !IsBlank(key);

    // A column without a value adds nothing, not even its separator: "SK000002: S-100 (Class 1)
    // School A", never "SK000002: , , S-100 (Class 1) School A".
    QStringList details;
    for (unsigned column = 3; column <= 5; ++column) {
        const QString shown = TextColumn(row, column);
        if (!IsBlank(shown))
            details << shown;
    }
    QString text = details.join(QStringLiteral(", "));
    if (kind == ByKey && hasKey)
        text = text.isEmpty() ? key : key + QStringLiteral(": ") + text;
    const QString folder = TextColumn(row, 6);
    if (!IsBlank(folder))
        AppendWord(text, QLatin1Char('(') + folder + QLatin1Char(')'));
    const QString job = TextColumn(row, 7);
    if (!IsBlank(job))
        AppendWord(text, job);
    if (kind != ByKey && hasKey)
        text += QStringLiteral("  ") + key;
    return {text, subject};
}

// Running

SqlFindDialogRunner SetSqlFindDialogRunner(SqlFindDialogRunner runner)
{
    return DialogRunner<CSqlFindDlg>::Install(std::move(runner));
}

int RunSqlFindDialog(CSqlFindDlg& dialog)
{
    return DialogRunner<CSqlFindDlg>::Run(dialog);
}
