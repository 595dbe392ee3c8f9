#pragma once

// Checks the includes of the source tree against the layer table of docs/layers.md: which
// folder may include which, and the exceptions allowed while code is still moving.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace layers {

// One folder named on another's line of the "layers" block.
struct Grant {
    QString folder; // the line's folder
    QString used; // the folder it names
    int line = 0; // of docs/layers.md, 1-based
    QString describeUnused() const;
};

// The folders of the "layers" block and what each may include: itself, the folders its
// line names and, in turn, whatever those may include.
class LayerRules {
public:
    // Throws std::runtime_error naming the line when the block is missing, a line is
    // malformed, a folder is listed twice or a line names a folder not listed above it.
    static LayerRules parse(const QString& markdown);

    // The listed folder a path from the root lies in (the deepest one that holds it);
    // empty when it lies in none.
    QString folderOf(const QString& path) const;
    // Whether a file of folder `from` may include a header of folder `to`. A header in no
    // listed folder is allowed only to folders that may include anything.
    bool allows(const QString& from, const QString& to) const;
    // Every folder named on a line, in the order of the block ("*" is none).
    const QList<Grant>& grants() const { return m_grants; }

private:
    QStringList m_folders;
    QList<Grant> m_grants;
    QMap<QString, QSet<QString>> m_allowed;
    QSet<QString> m_anything;
};

// A "file -> header" line of the "layer-exceptions" block, both paths from the root.
struct Exception {
    QString file;
    QString header;
    bool operator==(const Exception& other) const { return file == other.file && header == other.header; }
};

// Throws std::runtime_error naming the line when the block is missing or a line is not
// "file -> header".
QList<Exception> parseExceptions(const QString& markdown);

struct Include {
    int line = 0; // 1-based
    QString header; // as written between the quotes or angle brackets
    bool quoted = false;
};

// The #include directives of a file's text; those inside comments and string literals
// (raw ones too) are not directives.
QList<Include> includesOf(const QString& text);

// Whether a path from the root names a file.
using FileExists = std::function<bool(const QString&)>;

// Where an include of `file` lands, as a path from the root: beside the including file
// first (quoted form only), then from the root, as the compiler looks. Empty when neither
// holds it: a system, Qt or generated header, which no layer rule is about.
QString resolveInclude(const QString& file, const Include& include, const FileExists& exists);

struct Violation {
    QString file;
    int line = 0;
    QString header; // path from the root
    QString fromFolder;
    QString toFolder; // empty when the header lies in no listed folder
    QString describe() const;
};

// The includes of one file that its folder may not use.
QList<Violation> checkFile(const LayerRules& rules, const QString& file, const QString& text,
                           const FileExists& exists);

struct Excused {
    QList<Violation> remaining; // not covered by an exception
    QList<Exception> unneeded; // exceptions that no violation needs
};
Excused excuse(const QList<Violation>& violations, const QList<Exception>& exceptions);

struct TreeReport {
    int files = 0; // .h and .cpp files read
    QList<Violation> violations; // all of them, before exceptions
    QStringList uncovered; // files of code that lie in no listed folder
    // Per listed folder holding code, the listed folders its files include headers of
    // (itself too); a folder without code has no entry.
    QMap<QString, QSet<QString>> uses;
};

// Reads every .h and .cpp file below `root`, leaving out hidden folders and build trees
// (folders holding a CMakeCache.txt).
TreeReport checkTree(const QString& root, const LayerRules& rules);

// The grants of folders holding code that no file of the folder uses: a grant is used when
// a file of the line's folder includes a header of the folder it names, not only of a
// folder below that one. A folder whose code is still to come may hold grants, the room
// its code will have.
QList<Grant> unusedGrants(const LayerRules& rules, const TreeReport& report);

} // namespace layers
