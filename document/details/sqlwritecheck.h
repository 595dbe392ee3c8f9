#pragma once

// Several workstations share one job database. A value is written only over the value the
// workstation showed: when another workstation has changed it since, the write is refused,
// the stored value is shown instead, and the user is told in words what happened. The
// stores read the stored value inside the write's transaction with a locking read, so that
// no other session can change it between the check and the write; on a cluster a commit
// that another node's beat is run again (sql::InTransaction) and meets the check anew.

#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "platform/noncopyable.h"
#include "sql/connectionsubject.h"
#include "sql/transaction.h"

#include <QString>

#include <any>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// One refused change: what it was (a field's name, "the comment"), the value the
// workstation showed, the value another workstation stored since, and the user's own.
struct ChangedElsewhere {
    QString what;
    QString shown;
    QString theirs;
    QString yours;
};

// A command that writes many rows in one transaction is run again when the server refuses
// it for a conflict, with the store's caches forgotten first, since the rollback took back
// what they noted. The caches then read the other workstation's values, which would pass
// for the values shown. While the command's guard lives, each value shown is the one the
// workstation showed when the command first met it, on every run. Guards nest: the
// outermost of the thread holds the values; each thread has its own.
class ShownValuesOfCommand : private NonCopyable {
public:
    ShownValuesOfCommand();
    ~ShownValuesOfCommand();
    // Before each run of the command: what a run noted since the last is forgotten.
    void BeginRun();

    // Values met under key: the one the command's first run met; on a later run, that one
    // the first time the run meets the key (the caches were read afresh), then now (the
    // run's own writes since). Outside a command, now.
    template <class T>
    static T Shown(const std::string& key, const T& now)
    {
        ShownValuesOfCommand* command = Current();
        if (!command)
            return now;
        const std::any* first = command->Meet(key, [&] { return std::any(now); });
        return first ? std::any_cast<const T&>(*first) : now;
    }

private:
    static ShownValuesOfCommand* Current();
    // The value first met under key, or null when this run met the key already.
    const std::any* Meet(const std::string& key, const std::function<std::any()>& now);

    bool m_outermost = false;
    std::map<std::string, std::any> m_first;
    std::set<std::string> m_metInRun;
};

// A key of ShownValuesOfCommand: the parts joined, each under its own name.
std::string ShownValueKey(const char* kind, const CObjectID& object, const CObjectID& field = CObjectID());

// Whether two values of the field are the same once stored: a value as the user gave it
// (a number typed as text, a date as text) and the same value read back from the database
// compare equal; empty and NULL are the same, and nothing else is.
bool SameStoredDetailValue(const CDetailsField& field, const VARIANT& a, const VARIANT& b);

// The value of the field to write and show: the user's own, unless another workstation
// changed the stored value since the workstation showed it; then the stored one, and the
// refusal is added when the user's own value differs from it.
VARIANT CheckDetailValue(const CDetailsField& field, const VARIANT& shown, const VARIANT& stored,
                         const VARIANT& yours, std::vector<ChangedElsewhere>& refused);

// A value as the message shows it, between quotes; "(empty)" for none. A field's value is
// shown as its type shows it, a number in full.
QString ValueWords(const QString& text);
QString ValueWords(const CDetailsField& field, const VARIANT& value);

// Writes one value of the field over the value shown, in a transaction of its own: the
// stored value read (readStored, with its rows locked), checked as above, and written
// (write) unless it is stored already. Answers the value to show; refused holds the
// refusal of the last run. Where the commit's answer is cut, readBackOn reads the value the
// database holds on a session that answers, for the user to hear.
template <class ReadStored, class Write>
VARIANT WriteCheckedDetailValue(sql::Server& connection, const CDetailsField& field, const VARIANT& shown,
                                const VARIANT& yours, std::vector<ChangedElsewhere>& refused, ReadStored readStored,
                                Write write, std::function<VARIANT(sql::Server&)> readBackOn = {})
{
    VARIANT checked;
    // A refusal of the write names the value the user gave.
    sql::ReadBack readBack;
    if (readBackOn)
        readBack = [field, readBackOn = std::move(readBackOn)](sql::Server& answering) {
            return QStringLiteral("%1 for \"%2\"").arg(ValueWords(field, readBackOn(answering)), field.Name);
        };
    const sql::WritingScope writing(QStringLiteral("the value %1 of \"%2\"").arg(ValueWords(field, yours), field.Name),
                                    std::move(readBack));
    sql::InTransaction(connection, [&] {
        refused.clear();
        const VARIANT stored = readStored();
        checked = CheckDetailValue(field, shown, stored, yours, refused);
        if (!SameStoredDetailValue(field, checked, stored))
            write(checked);
    });
    return checked;
}

// The values to write and show when the user's values replace those shown: each field of
// the list checked as above. Values of fields the user left as shown take what is stored,
// so that another workstation's changes of other fields are kept, not written over.
CDetailsValues CheckDetailValues(const CDetailsFields& fields, const CDetailsValues& shown,
                                 const CDetailsValues& stored, const CDetailsValues& yours,
                                 std::vector<ChangedElsewhere>& refused);

// Tells the user through the prompt service that the changes were not saved, each with the
// value shown, the other workstation's and the user's own; nothing when there are none.
void TellChangedElsewhere(const std::vector<ChangedElsewhere>& refused);
