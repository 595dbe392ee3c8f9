/*
 * Decides field by field whether a user's value may replace the stored one, by comparing the value
 * shown, the value stored and the user's own. CheckDetailValues applies CheckDetailValue to a list
 * of fields; refusals gather in one vector, which TellChangedElsewhere turns into a single
 * message. ShownValuesOfCommand keeps the shown values steady while a command is run again,
 * through a thread-local pointer to the outermost guard.
 */
#include "document/details/sqlwritecheck.h"

#include "document/details/details.h"
#include "platform/prompt.h"

#include <QStringList>

namespace {

thread_local ShownValuesOfCommand* currentCommand = nullptr;

bool IsNoValue(const VARIANT& value)
{
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

} // namespace

ShownValuesOfCommand::ShownValuesOfCommand()
{
    // A nested guard finds the pointer set and stays passive: its BeginRun and destructor do
    // nothing, and Shown keeps using the outermost guard's maps.
    if (!currentCommand) {
        currentCommand = this;
        m_outermost = true;
    }
}

ShownValuesOfCommand::~ShownValuesOfCommand()
{
    if (m_outermost)
        currentCommand = nullptr;
}

void ShownValuesOfCommand::BeginRun()
{
    // Only the keys met are forgotten. The values in m_first must outlive the run, or a repeated
    // run would take freshly read values for the shown ones.
    if (m_outermost)
        m_metInRun.clear();
}

ShownValuesOfCommand* ShownValuesOfCommand::Current()
{
    return currentCommand;
}

const std::any* ShownValuesOfCommand::Meet(const std::string& key, const std::function<std::any()>& now)
{
    // Run 1 meets a key at 5 and keeps 5. After BeginRun, run 2 reads 7 but still gets 5 at its
    // first meeting; at the second the insert fails, and null makes Shown answer the current
    // value.
    if (!m_metInRun.insert(key).second)
        return nullptr;
    auto first = m_first.find(key);
    if (first == m_first.end())
        first = m_first.emplace(key, now()).first;
    return &first->second;
}

std::string ShownValueKey(const char* kind, const CObjectID& object, const CObjectID& field)
{
    // The separator keeps the parts apart, so that "ab" with "c" and "a" with "bc" give different
    // keys.
    return std::string(kind) + '\x1f' + object.toQString().toStdString() + '\x1f' +
           field.toQString().toStdString();
}

bool SameStoredDetailValue(const CDetailsField& field, const VARIANT& a, const VARIANT& b)
{
    if (IsNoValue(a) || IsNoValue(b))
        return IsNoValue(a) == IsNoValue(b);
    if (DetailValuesEqual(a, b))
        return true;
    // The database holds the field's type: "5" written to a number field reads back as 5,
    // a date given as text reads back as a date.
    const VARIANT x = ConvertDetailValue(a, field.Type);
    const VARIANT y = ConvertDetailValue(b, field.Type);
    // Text is compared only when neither value converts to the field's type.
    if (x.vt != VT_EMPTY || y.vt != VT_EMPTY)
        return DetailValuesEqual(x, y);
    return VariantToDisplayText(a) == VariantToDisplayText(b);
}

VARIANT CheckDetailValue(const CDetailsField& field, const VARIANT& shown, const VARIANT& stored,
                         const VARIANT& yours, std::vector<ChangedElsewhere>& refused)
{
    // With 5 shown and 5 stored, an 8 is written. With 5 shown and 7 stored, 7 is returned: an 8
    // is refused, while a 5 (left as shown) or a 7 (already stored) passes without a refusal.
    if (SameStoredDetailValue(field, shown, stored))
        return yours;
    if (!SameStoredDetailValue(field, yours, shown) && !SameStoredDetailValue(field, yours, stored))
        refused.push_back(
            {field.Name, ValueWords(field, shown), ValueWords(field, stored), ValueWords(field, yours)});
    return stored;
}

CDetailsValues CheckDetailValues(const CDetailsFields& fields, const CDetailsValues& shown,
                                 const CDetailsValues& stored, const CDetailsValues& yours,
                                 std::vector<ChangedElsewhere>& refused)
{
    CDetailsValues checked = yours;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        const VARIANT own = yours.GetValue(field.Id);
        const VARIANT value = CheckDetailValue(field, shown.GetValue(field.Id), stored.GetValue(field.Id), own,
                                               refused);
        if (DetailValuesEqual(value, own))
            continue;
        // An empty value means the field has no entry, so it is removed, whereas VT_NULL is set
        // like a value. Fields outside the list keep the user's values.
        if (value.vt == VT_EMPTY)
            checked.RemoveValue(field.Id);
        else
            checked.SetValue(field.Id, value);
    }
    return checked;
}

QString ValueWords(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(empty)")
                          : QStringLiteral("\"%1\"").arg(text);
}

QString ValueWords(const CDetailsField& field, const VARIANT& value)
{
    if (IsNoValue(value))
        return ValueWords(QString());
    // As the field's type shows it (a date read back as a number shows as a date), and a
    // number in full: the user compares it with what they typed.
    VARIANT typed = ConvertDetailValue(value, field.Type);
    // A value the type cannot take is shown as it was given.
    if (typed.vt == VT_EMPTY)
        typed = value;
    // Fifteen digits show 1234567.25 in full, where Qt's default of six would give 1.23457e+06.
    if (typed.vt == VT_R8)
        return ValueWords(QString::number(typed.dblVal, 'g', 15));
    return ValueWords(VariantToDisplayText(typed));
}

void TellChangedElsewhere(const std::vector<ChangedElsewhere>& refused)
{
    if (refused.empty())
        return;
    QStringList lines;
    lines << QStringLiteral("Another workstation changed this since it was shown here, so your change "
                                         "was not saved:");
    // One arg call with four texts fills the places in a single pass, so a "%1" inside a user's
    // value stays as typed.
    for (const ChangedElsewhere& change : refused)
        lines << QStringLiteral("%1: it showed %2 here, the other workstation saved %3, and your %4 "
                                             "was not saved.")
                     .arg(change.what, change.shown, change.theirs, change.yours);
    lines << QStringLiteral("The saved value is shown now; change it again if yours "
                                                          "should stand.");
    AfxMessageBox(lines.join(QLatin1Char('\n')), MB_OK | MB_ICONWARNING);
}
