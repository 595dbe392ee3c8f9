/*
 * Deals with the texts of an export that the program's code page cannot hold. The words gathered
 * from the planned rows and the extra texts go into one list, and that list is what the question
 * to the user shows. A Yes there changes the shared export settings, so code that reads them
 * afterwards sees the new choice. Making disk names is separate: it works from the name and the
 * flag passed in and reads no settings.
 */
#include "export/exportcodepage.h"

#include "export/exportrun.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "platform/ansi.h"
#include "platform/prompt.h"
#include "platform/unencodablewords.h"

#include <QTextCodec>

namespace {

// At most this many names are shown; the rest are counted.
constexpr int kShownNames = 10;

// Letters that take more than dropping an accent to be written in ASCII.
const struct {
    // One UTF-16 unit is compared with a whole code point below, so a letter added here must lie
    // at or below U+FFFF.
    char16_t letter;
    const char* ascii;
} kSpelledOut[] = {
    {u'\u00df', "ss"}, {u'\u00e6', "ae"}, {u'\u00c6', "AE"}, {u'\u00f8', "o"},  {u'\u00d8', "O"},
    {u'\u0142', "l"},  {u'\u0141', "L"},  {u'\u0111', "d"},  {u'\u0110', "D"},  {u'\u0131', "i"},
    {u'\u0153', "oe"}, {u'\u0152', "OE"}, {u'\u00fe', "th"}, {u'\u00de', "Th"}, {u'\u00f0', "d"},
    {u'\u00d0', "D"},
};

} // namespace

QStringList NamesOutsideCodePage(CExport& exportObject, const ExportRunPlan& plan, const QString& columns,
                                 const QStringList& otherTexts)
{
    ansi::UnencodableWords words;
    for (const QString& text : otherTexts)
        words.Add(text);
    // With no columns the subjects are not read at all, and the other texts alone decide the
    // result.
    if (!columns.isEmpty())
        for (const CObjectID& subject : plan.subjects)
            words.Add(ExportRowText(exportObject, subject, columns, ExportRowTexts(),
                                    ExportOrderText(exportObject, subject)));
    return words.Words();
}

bool OfferUtf8ForNames(const QStringList& names)
{
    // No names means no question, so the caller can pass the collected list straight in.
    if (names.isEmpty())
        return true;
    QTextCodec& codec = *ansi::codec();
    QStringList shown;
    QStringList written;
    for (int i = 0; i < names.size() && i < kShownNames; ++i) {
        shown << names[i];
        // What the code page makes of it: "?" for each character it cannot hold.
        written << codec.toUnicode(codec.fromUnicode(names[i]));
    }
    QString list = shown.join(QStringLiteral(", "));
    QString garbled = written.join(QStringLiteral(", "));
    // With 12 names the list ends in " and 2 more" and the garbled one in ", ...".
    if (names.size() > kShownNames) {
        list += QStringLiteral(" and %1 more").arg(names.size() - kShownNames);
        garbled += QStringLiteral(", ...");
    }
    // The four texts go in through a single arg() call, so a "%1" inside a name is not taken for a
    // place marker.
    const QString text =
        QStringLiteral("The text files of this export are written in the code page %1, which cannot hold %2: %3.\n\n"
                       "Written in it they would read: %4.\n\n"
                       "Write the text files in Unicode (UTF-8) instead? Yes ticks \"Unicode (UTF-8) text files\" "
                       "for this and later exports; No writes the code page with \"?\" for what it cannot hold; "
                       "Cancel exports nothing.")
            .arg(QString::fromLatin1(codec.name()), names.size() == 1 ? QStringLiteral("this name")
                                                                      : QStringLiteral("%1 names").arg(names.size()),
                 list, garbled);
    const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        CExportSettings& settings = GetExportSettings();
        settings.Utf8TextFiles = true;
        settings.Save();
    }
    return true;
}

QString ExportDiskName(const QString& name, bool utf8)
{
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (utf8 || ascii)
        return name;
    QString out;
    // Going by code points makes a character outside the 16-bit range one "_" instead of two.
    for (const uint code : name.toUcs4()) {
        if (code < 0x80) {
            out += QChar(char16_t(code));
            continue;
        }
        QString spelled;
        for (const auto& entry : kSpelledOut)
            if (entry.letter == code)
                spelled = QString::fromLatin1(entry.ascii);
        // The table had no entry, so decomposition is tried: U+00E9 becomes "e" plus U+0301 and
        // gives "e", while U+00BD becomes "1", U+2044, "2" and stops at the slash, giving "1".
        if (spelled.isEmpty()) {
            // A letter with accents is its base letter and the marks that follow it.
            const QString parts = QString::fromUcs4(&code, 1).normalized(QString::NormalizationForm_KD);
            if (!parts.isEmpty() && parts.front().unicode() < 0x80) {
                for (const QChar part : parts) {
                    if (part.unicode() < 0x80)
                        spelled += part;
                    else if (part.category() != QChar::Mark_NonSpacing)
                        break;
                }
            }
        }
        out += spelled.isEmpty() ? QStringLiteral("_") : spelled;
    }
    return out;
}
