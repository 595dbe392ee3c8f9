#pragma once

// Several workstations share one job database. A value is written only over the value the
// workstation showed: when another workstation has changed it since, the write is refused,
// the stored value is shown instead, and the user is told in words what happened. The
// stores read the stored value inside the write's transaction with a locking read, so that
// no other session can change it between the check and the write; on a cluster a commit
// that another node's beat is run again (sql::InTransaction) and meets the check anew.

#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "sql/transaction.h"

#include <QString>

#include <vector>

// One refused change: what it was (a field's name, "the comment"), the value the
// workstation showed, the value another workstation stored since, and the user's own.
struct ChangedElsewhere {
    QString what;
    QString shown;
    QString theirs;
    QString yours;
};

// Whether two values of the field are the same once stored: a value as the user gave it
// (a number typed as text, a date as text) and the same value read back from the database
// compare equal; empty and NULL are the same, and nothing else is.
bool SameStoredDetailValue(const CDetailsField& field, const VARIANT& a, const VARIANT& b);

// The value of the field to write and show: the user's own, unless another workstation
// changed the stored value since the workstation showed it; then the stored one, and the
// refusal is added when the user's own value differs from it.
VARIANT CheckDetailValue(const CDetailsField& field, const VARIANT& shown, const VARIANT& stored,
                         const VARIANT& yours, std::vector<ChangedElsewhere>& refused);

// Writes one value of the field over the value shown, in a transaction of its own: the
// stored value read (readStored, with its rows locked), checked as above, and written
// (write) unless it is stored already. Answers the value to show; refused holds the
// refusal of the last run.
template <class ReadStored, class Write>
VARIANT WriteCheckedDetailValue(sql::Server& connection, const CDetailsField& field, const VARIANT& shown,
                                const VARIANT& yours, std::vector<ChangedElsewhere>& refused, ReadStored readStored,
                                Write write)
{
    VARIANT checked;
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

// A value as the message shows it, between quotes; "(empty)" for none. A field's value is
// shown as its type shows it, a number in full.
QString ValueWords(const QString& text);
QString ValueWords(const CDetailsField& field, const VARIANT& value);

// Tells the user through the prompt service that the changes were not saved, each with the
// value shown, the other workstation's and the user's own; nothing when there are none.
void TellChangedElsewhere(const std::vector<ChangedElsewhere>& refused);
