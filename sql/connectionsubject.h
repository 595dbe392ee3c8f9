#pragma once

// What a connection's work is for: the job open on it, named in the errors that tell the
// user what was not saved (a connection lost, a transaction refused for good). The function
// is asked only then, and an empty answer names nothing. Several owners may share a
// connection: the latest one that names something is named.

#include "platform/noncopyable.h"
#include "platform/wintypes.h"

#include <QString>

#include <functional>

namespace sql {

class Server;

// Replaces the owner's function; ForgetConnectionSubject removes it.
void SetConnectionSubject(const Server& connection, const void* owner, std::function<CStringW()> subject);
void ForgetConnectionSubject(const Server& connection, const void* owner);
// The name the connection's owners give (the latest that names something); empty when none.
CStringW ConnectionSubjectName(const Server& connection);

// How the value a write was to set is read back once its answer was cut off: run on a
// session that answers, it says in words what the database holds for it now ("Rotate 90 for
// image 12"). It raises as any statement does where the read fails.
using ReadBack = std::function<QString(Server& connection)>;

// While it lives, names on this thread what the statements write ("the value "Smith" of
// "Last name"", say), for the error that tells the user it was not saved, and how that value
// is read back where whether it was saved is not known. Scopes nest; the innermost names.
class WritingScope : private NonCopyable {
public:
    explicit WritingScope(QString what, ReadBack readBack = {});
    ~WritingScope();
    // The innermost scope's words on this thread; empty outside every scope.
    static QString Current();
    // The innermost scope's read-back on this thread; empty outside every scope.
    static ReadBack CurrentReadBack();

private:
    QString m_what;
    ReadBack m_readBack;
    WritingScope* m_outer;
};

} // namespace sql
