// The sniffer and the reader beside Python's csv.Sniffer and csv.reader on generated files
// of the shapes where the two are meant to agree: a header of names, no empty lines or
// fields, no space after a delimiter, every field of a column quoted or none (quoted fields
// may hold the delimiter, doubled quotes and line feeds), and files shorter than one
// look-ahead window.

#include "import/csvreader.h"
#include "import/csvsniffer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

const char* const PythonSide = R"(
import csv, io, json, sys
answers = []
for path in sys.argv[1:]:
    text = open(path, newline='', encoding='utf-8').read()
    sniffer = csv.Sniffer()
    dialect = sniffer.sniff(text)
    rows = list(csv.reader(io.StringIO(text, newline=''), dialect))
    answers.append({'delimiter': dialect.delimiter, 'quotechar': dialect.quotechar,
                    'doublequote': dialect.doublequote, 'header': sniffer.has_header(text), 'rows': rows})
print(json.dumps(answers))
)";

QString Word(QRandomGenerator& random)
{
    // Starting with "w" keeps words from reading as numbers in Python (nan, inf, j).
    QString word = QStringLiteral("w");
    const int length = random.bounded(1, 7);
    for (int i = 0; i < length; ++i)
        word += QChar('a' + random.bounded(26));
    return word;
}

struct Generated {
    QString text;
    QChar delimiter;
    bool quoted = false;
};

Generated Generate(quint32 seed)
{
    QRandomGenerator random(seed);
    const QChar delimiters[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char('|')};
    Generated file;
    file.delimiter = delimiters[random.bounded(4)];
    const int columns = random.bounded(3, 8);
    const int rows = random.bounded(12, 40);
    // Kinds: 0 word, 1 integer, 2 two words, 3 quoted with anything inside. Quoted columns
    // stand between two others (Python finds doubled quotes at line ends too), and one
    // column holds integers (Python answers no header when every column drops out).
    QVector<int> kinds(columns);
    for (int c = 0; c < columns; ++c) {
        kinds[c] = c == 0 || c == columns - 1 ? random.bounded(3) : random.bounded(4);
        file.quoted = file.quoted || kinds[c] == 3;
    }
    kinds[random.bounded(columns)] = 1;
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << QStringLiteral("Column%1").arg(c);
    file.text = header.join(file.delimiter) + QLatin1Char('\n');
    for (int r = 0; r < rows; ++r) {
        QStringList fields;
        for (int c = 0; c < columns; ++c) {
            switch (kinds[c]) {
            case 0: fields << Word(random); break;
            case 1: fields << QString::number(random.bounded(1, 100000)); break;
            case 2: fields << Word(random) + QLatin1Char(' ') + Word(random); break;
            default: {
                QString inside = Word(random);
                const int extra = random.bounded(4);
                if (extra == 1)
                    inside += file.delimiter + Word(random);
                else if (extra == 2)
                    inside += QStringLiteral("\"\"") + Word(random) + QStringLiteral("\"\"");
                else if (extra == 3)
                    inside += QLatin1Char('\n') + Word(random);
                fields << QLatin1Char('"') + inside + QLatin1Char('"');
            }
            }
        }
        file.text += fields.join(file.delimiter) + QLatin1Char('\n');
    }
    return file;
}

TEST(CsvDifferential, AgreesWithPythonsCsvModuleOnGeneratedFiles)
{
    // Debian's own interpreter first: a python3 earlier on the PATH may be a slow wrapper.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not on the PATH, so there is no csv module to compare with";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("side.py"));
    {
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(PythonSide);
    }
    constexpr quint32 Files = 60;
    QStringList arguments = {script};
    QVector<Generated> files;
    for (quint32 seed = 1; seed <= Files; ++seed) {
        files << Generate(seed);
        ASSERT_LT(files.last().text.size(), CsvLookAhead::Limit);
        const QString path = dir.filePath(QStringLiteral("file%1.csv").arg(seed));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(files.last().text.toUtf8());
        arguments << path;
    }
    QProcess process;
    process.start(python, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray answers = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    ASSERT_EQ(answers.size(), int(Files));

    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Generated& file = files[i];
        const QJsonObject theirs = answers[i].toObject();
        QString text = file.text;
        QTextStream stream(&text);
        const CsvDialect dialect = CsvSniffer().sniff(stream, {});
        EXPECT_EQ(QString(dialect.delimiter), theirs.value(QStringLiteral("delimiter")).toString());
        // Python reports the double quote where none was found; the reader uses it then too.
        const QChar quote = dialect.quotechar.isNull() ? QLatin1Char('"') : dialect.quotechar;
        EXPECT_EQ(QString(quote), theirs.value(QStringLiteral("quotechar")).toString());
        if (file.quoted)
            EXPECT_EQ(dialect.doublequote, theirs.value(QStringLiteral("doublequote")).toBool());
        EXPECT_EQ(CsvSniffer().hasHeader(stream, dialect), theirs.value(QStringLiteral("header")).toBool());

        CsvReader reader(stream, dialect);
        QJsonArray ours;
        while (reader.readNext())
            ours.append(QJsonArray::fromStringList(reader.row()));
        EXPECT_EQ(ours, theirs.value(QStringLiteral("rows")).toArray());
    }
}

} // namespace
