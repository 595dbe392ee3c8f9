/*
 * Holds the #include lines of a source tree against a table of folders and the folders each may
 * use. The table and its exceptions come from fenced blocks of a Markdown text, and the rules must
 * be parsed before a file or tree can be checked. Each file's text is scanned for directives, each
 * directive is resolved to a path from the root, and the folders at both ends are compared. The
 * tree report then feeds two later steps: excuse sets its violations against the exceptions, and
 * unusedGrants searches its folder uses for grants that no include needed.
 */
#include "layercheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace layers {

namespace {

// A fenced block of the file with its info string, with the line number of its first line.
struct Block {
    QStringList lines;
    int firstLine = 0;
};

// The opening line must equal the fence and info string once trimmed, so asking for "layers" does
// not stop at a "layer-exceptions" block. The first match wins.
Block fencedBlock(const QString& markdown, const QString& info)
{
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    const QString fence = QStringLiteral("```") + info;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() != fence)
            continue;
        Block block;
        block.firstLine = i + 2;
        for (int j = i + 1; j < lines.size(); ++j) {
            if (lines[j].trimmed().startsWith(QLatin1String("```")))
                return block;
            block.lines << lines[j];
        }
        throw std::runtime_error("the " + info.toStdString() + " block has no closing fence");
    }
    throw std::runtime_error("no " + info.toStdString() + " block");
}

// A line without its comment and outer blanks.
QString content(const QString& line)
{
    const int hash = line.indexOf(QLatin1Char('#'));
    return (hash < 0 ? line : line.left(hash)).trimmed();
}

[[noreturn]] void fail(int line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Whether a raw string literal (R"x(...)x", with or without an encoding prefix) starts at i.
bool rawStringAt(const QString& text, int i)
{
    if (text.midRef(i, 2) != QLatin1String("R\""))
        return false;
    // The scan reaches R after passing any prefix, so the prefix is looked for backwards. Before
    // the R of u8R"( stands u8, which makes it raw; before that of FOOR"( stands FOO, so the quote
    // opens a plain string.
    int start = i;
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == QLatin1Char('_')))
        --start;
    const QStringRef prefix = text.midRef(start, i - start);
    return prefix.isEmpty() || prefix == QLatin1String("u8") || prefix == QLatin1String("u")
        || prefix == QLatin1String("U") || prefix == QLatin1String("L");
}

// The slash is required: src/ab/x.h begins with src/a but does not lie in it. The size test keeps
// the index in range when path and folder are equal.
bool inFolder(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == QLatin1Char('/');
}

} // namespace

LayerRules LayerRules::parse(const QString& markdown)
{
    static const QRegularExpression entry(QStringLiteral("^([A-Za-z0-9_./-]+):\\s*(.*)$"));
    const Block block = fencedBlock(markdown, QStringLiteral("layers"));
    LayerRules rules;
    for (int i = 0; i < block.lines.size(); ++i) {
        const int lineNumber = block.firstLine + i;
        const QString text = content(block.lines[i]);
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch match = entry.match(text);
        if (!match.hasMatch())
            fail(lineNumber, "not \"folder: folders it uses\": " + text.toStdString());
        const QString folder = match.captured(1);
        if (rules.m_allowed.contains(folder))
            fail(lineNumber, folder.toStdString() + " is listed twice");
        // The sets of folders listed above are already complete, so one union per name brings the
        // indirect ones along. With the lines "a:", "b: a" and "c: b", the set of c becomes c, b
        // and a.
        QSet<QString> allowed{folder};
        for (const QString& used : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (used == QLatin1String("*")) {
                // A star makes no Grant, so it is never reported as unused. Names after it on the
                // line are still checked.
                rules.m_anything.insert(folder);
                continue;
            }
            // Naming only folders listed above keeps the layers free of cycles.
            if (!rules.m_allowed.contains(used))
                fail(lineNumber, folder.toStdString() + " uses " + used.toStdString() + ", which is not listed above it");
            allowed.unite(rules.m_allowed.value(used));
            rules.m_grants << Grant{folder, used, lineNumber};
        }
        rules.m_folders << folder;
        // Entered only after the line's names are checked, so a folder that names itself is
        // refused as not listed above.
        rules.m_allowed.insert(folder, allowed);
    }
    return rules;
}

QString LayerRules::folderOf(const QString& path) const
{
    QString best;
    for (const QString& folder : m_folders) {
        // All matching folders are prefixes of the same path, so the longest is the deepest,
        // whatever the order of the list.
        if (inFolder(path, folder) && folder.size() > best.size())
            best = folder;
    }
    return best;
}

bool LayerRules::allows(const QString& from, const QString& to) const
{
    if (m_anything.contains(from))
        return true;
    // A `from` that is not listed has no entry, so value gives an empty set and the answer is no.
    return !to.isEmpty() && m_allowed.value(from).contains(to);
}

QList<Exception> parseExceptions(const QString& markdown)
{
    const Block block = fencedBlock(markdown, QStringLiteral("layer-exceptions"));
    QList<Exception> exceptions;
    for (int i = 0; i < block.lines.size(); ++i) {
        const QString text = content(block.lines[i]);
        if (text.isEmpty())
            continue;
        const QStringList parts = text.split(QStringLiteral(" -> "));
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            fail(block.firstLine + i, "not \"file -> header\": " + text.toStdString());
        exceptions << Exception{parts[0].trimmed(), parts[1].trimmed()};
    }
    return exceptions;
}

// Walks the text once. Each branch must move i forward, or the loop would not end, and must count
// the newlines it passes, or later directives would get wrong line numbers.
QList<Include> includesOf(const QString& text)
{
    static const QRegularExpression directive(QStringLiteral("^#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    QList<Include> includes;
    int line = 1;
    bool lineStart = true; // nothing but blanks since the line began
    const int size = text.size();
    int i = 0;
    auto skipPast = [&](const QString& end) {
        // Past the next `end`, counting the lines it spans; to the end when there is none.
        const int at = text.indexOf(end, i);
        const int stop = at < 0 ? size : at + end.size();
        for (; i < stop; ++i)
            line += text[i] == QLatin1Char('\n');
    };
    while (i < size) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            lineStart = true;
            ++i;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
            ++i;
        } else if (text.midRef(i, 2) == QLatin1String("//")) {
            skipPast(QStringLiteral("\n"));
            lineStart = true;
        } else if (text.midRef(i, 2) == QLatin1String("/*")) {
            // Stepping over both opening characters first keeps the opening star from also serving
            // as the closing one. lineStart stays as it was, so a directive behind a comment that
            // opens its line is still found.
            i += 2;
            skipPast(QStringLiteral("*/"));
        } else if (lineStart && c == QLatin1Char('#')) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            const QString rest = text.mid(i, end < 0 ? -1 : end - i);
            const QRegularExpressionMatch match = directive.match(rest);
            lineStart = false;
            if (match.hasMatch()) {
                includes << Include{line, match.captured(2), match.captured(1) == QLatin1String("\"")};
                // The pattern is anchored, so the match's end is an offset from i. Stepping past
                // it keeps the quotes around the header from being read as a string literal.
                i += match.capturedEnd(0);
            } else {
                // Only the # is passed, so the rest of a #define is scanned like other code and a
                // comment or string opened there is noticed.
                ++i;
            }
        } else if (rawStringAt(text, i)) {
            // A raw string runs to ")delimiter\"", over any number of lines.
            const int open = text.indexOf(QLatin1Char('('), i + 2);
            // For R"ab(text)ab" the parenthesis is at i + 4, the delimiter is ab, and the search
            // is for )ab" from the text on. Without a parenthesis the scan goes to the end.
            const QString delimiter = open < 0 ? QString() : text.mid(i + 2, open - i - 2);
            i = open < 0 ? size : open + 1;
            skipPast(QLatin1Char(')') + delimiter + QLatin1Char('"'));
            lineStart = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A literal ends at its quote, or unterminated at the line's end.
            for (++i; i < size && text[i] != c && text[i] != QLatin1Char('\n'); ++i) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // literal. If it is a newline, the literal runs on and the line is counted here.
                if (text[i] == QLatin1Char('\\') && i + 1 < size)
                    line += text[++i] == QLatin1Char('\n');
            }
            if (i < size && text[i] == c)
                ++i;
            lineStart = false;
        } else {
            ++i;
            lineStart = false;
        }
    }
    return includes;
}

QString resolveInclude(const QString& file, const Include& include, const FileExists& exists)
{
    QStringList candidates;
    // For src/a/b.cpp, the header "../c/d.h" becomes src/c/d.h.
    if (include.quoted)
        candidates << QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + include.header);
    candidates << QDir::cleanPath(include.header);
    for (const QString& candidate : candidates) {
        // A path that still begins with ../ once cleaned leaves the root, so exists is not asked
        // about it.
        if (!candidate.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(candidate) && exists(candidate))
            return candidate;
    }
    return {};
}

QString Violation::describe() const
{
    return QStringLiteral("%1:%2: includes %3, but %4 may not use %5")
        .arg(file)
        .arg(line)
        .arg(header, fromFolder.isEmpty() ? QStringLiteral("a file in no listed folder") : fromFolder,
             toFolder.isEmpty() ? QStringLiteral("headers outside the listed folders") : toFolder);
}

QString Grant::describeUnused() const
{
    return QStringLiteral("docs/layers.md:%1: %2 grants %3, but no file of %2 includes a header of %3")
        .arg(line)
        .arg(folder, used);
}

namespace {

// The includes of a file that land in a file of the tree, with the folders they go from and to.
QList<Violation> landedIncludes(const LayerRules& rules, const QString& file, const QString& text,
                                const FileExists& exists)
{
    // Violation is just the record here: allowed includes are in the list too, and the callers
    // sort them with allows.
    QList<Violation> landed;
    const QString from = rules.folderOf(file);
    for (const Include& include : includesOf(text)) {
        const QString header = resolveInclude(file, include, exists);
        if (!header.isEmpty())
            landed << Violation{file, include.line, header, from, rules.folderOf(header)};
    }
    return landed;
}

} // namespace

QList<Violation> checkFile(const LayerRules& rules, const QString& file, const QString& text, const FileExists& exists)
{
    QList<Violation> violations;
    for (const Violation& include : landedIncludes(rules, file, text, exists)) {
        if (!rules.allows(include.fromFolder, include.toFolder))
            violations << include;
    }
    return violations;
}

Excused excuse(const QList<Violation>& violations, const QList<Exception>& exceptions)
{
    Excused result;
    QSet<int> used;
    for (const Violation& violation : violations) {
        // The line number is not compared, so one exception covers repeated includes of a header
        // in a file. The first equal entry is taken, so a duplicate exception ends up in unneeded.
        const int at = exceptions.indexOf(Exception{violation.file, violation.header});
        if (at < 0)
            result.remaining << violation;
        else
            used.insert(at);
    }
    for (int i = 0; i < exceptions.size(); ++i) {
        if (!used.contains(i))
            result.unneeded << exceptions[i];
    }
    return result;
}

namespace {

void walk(const QDir& root, const QString& relative, const LayerRules& rules, TreeReport& report)
{
    const QDir dir(relative.isEmpty() ? root.path() : root.filePath(relative));
    if (dir.exists(QStringLiteral("CMakeCache.txt")))
        return;
    // Paths are built without a leading slash, since inFolder compares them from their first
    // character with the listed names.
    const auto prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = prefix + entry.fileName();
        if (entry.isDir()) {
            walk(root, path, rules, report);
            continue;
        }
        if (entry.suffix() != QLatin1String("h") && entry.suffix() != QLatin1String("cpp"))
            continue;
        if (rules.folderOf(path).isEmpty()) {
            report.uncovered << path;
            continue;
        }
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + entry.filePath().toStdString());
        ++report.files;
        const QString from = rules.folderOf(path);
        QSet<QString>& uses = report.uses[from];
        // Entered before the includes are read, so a folder whose files include nothing still has
        // an entry; unusedGrants takes a missing one to mean no code.
        uses.insert(from);
        const auto exists = [&](const QString& header) { return QFileInfo(root.filePath(header)).isFile(); };
        for (const Violation& include : landedIncludes(rules, path, QString::fromUtf8(file.readAll()), exists)) {
            if (!include.toFolder.isEmpty())
                uses.insert(include.toFolder);
            if (!rules.allows(include.fromFolder, include.toFolder))
                report.violations << include;
        }
    }
}

} // namespace

TreeReport checkTree(const QString& root, const LayerRules& rules)
{
    TreeReport report;
    walk(QDir(root), QString(), rules, report);
    return report;
}

QList<Grant> unusedGrants(const LayerRules& rules, const TreeReport& report)
{
    QList<Grant> unused;
    for (const Grant& grant : rules.grants()) {
        const auto uses = report.uses.constFind(grant.folder);
        // If c names b but its files include only headers of a, which b may use, the uses of c
        // hold c and a, and the grant of b is returned.
        if (uses != report.uses.constEnd() && !uses->contains(grant.used))
            unused << grant;
    }
    return unused;
}

} // namespace layers
