/*
 * Reads XML export definition files and turns them into export types grouped by category.
 * GetExportCategories reads the definitions folder on its first call and keeps the result for
 * later calls. For each file, ParseExportDefinitions feeds start and end elements to Parser, which
 * fills one definition at a time and keeps it when its element closes complete. Each kept
 * definition becomes a CExportType, whose constructor settles the name, paths, columns, sizes and
 * resolutions from what was given. A file is taken whole or not at all: one refused attribute
 * drops its definitions, while the folder's other files are still read.
 */
#include "export/exporttypes.h"

#include "platform/prompt.h"
#include "platform/shareddata.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Parser states: the stack's top says where the reader is.
enum State : int { Top = 0, InRoot = 1, Ignored = 2, InDefinition = 3, InImages = 4, InTextFile = 5, InColumn = 6,
                   InExtraFields = 7, InExtraField = 8 };

bool Same(const QStringRef& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool Same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A text attribute, found by name without case.
bool Attribute(const QXmlStreamAttributes& attributes, const char* name, QString& value)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        // Attributes with a namespace are passed over, and the first match wins.
        if (attribute.namespaceUri().isEmpty() && Same(attribute.name(), name)) {
            value = attribute.value().toString();
            return true;
        }
    }
    // The value is left as it was, so a caller can pass a definition's field directly and keep its
    // default when the attribute is missing.
    return false;
}

// A numeric attribute, found by its exact name.
bool ExactAttribute(const QXmlStreamAttributes& attributes, const char* name, QString& value)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String(name)) {
            value = attribute.value().toString();
            return true;
        }
    }
    return false;
}

// No lab prints larger than a 30 x 40 inch poster at 300 dpi; a definition asking for more
// would only make the export allocate gigabytes per picture.
constexpr int kMaxExportLongSide = 12000;
constexpr int kMaxExportShortSide = 9000;

// Compares long side with long side, so orientation does not matter: 9000 x 12000 and 12000 x 9000
// both pass, while 10000 x 10000 fails on its short side.
bool WithinLabSizes(const QSize& size)
{
    return std::max(size.width(), size.height()) <= kMaxExportLongSide &&
           std::min(size.width(), size.height()) <= kMaxExportShortSide;
}

// "320x400", "320 X 400": the first two runs of digits.
bool ReadSize(const QString& text, QSize& size)
{
    // Whatever stands around the digits is skipped, so any separator will do; a third number is
    // not looked at.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(text);
    int numbers[2] = {0, 0};
    for (int& number : numbers) {
        if (!it.hasNext())
            return false;
        bool ok = false;
        // On overflow toInt gives 0, which the check below would refuse without a reason. The
        // largest int passes that check and fails WithinLabSizes instead, so the user is told
        // about the size.
        number = it.next().captured(0).toInt(&ok);
        if (!ok)
            number = std::numeric_limits<int>::max(); // more digits than an int holds
    }
    // Both sides must be at least 1; otherwise the size is left untouched and the caller refuses
    // the file.
    if (numbers[0] < 1 || numbers[1] < 1)
        return false;
    size = QSize(numbers[0], numbers[1]);
    return true;
}

// Takes the words "tab" and "comma" or one literal character, such as ";". Empty text and longer
// words fail.
bool ReadDelimiter(const QString& text, QChar& delimiter)
{
    if (Same(text, "tab"))
        delimiter = QLatin1Char('\t');
    else if (Same(text, "comma"))
        delimiter = QLatin1Char(',');
    else if (text.size() == 1)
        delimiter = text[0];
    else
        return false;
    return true;
}

// Keeps one stack entry for each open element. Start reads the attributes and pushes the state the
// element opens, End pops it; once Start has returned false the parser must not be fed further,
// because nothing was pushed for that element.
class Parser {
public:
    std::vector<ExportDefinition> found;
    QSize refusedSize; // a picture size beyond any lab's, when that refused the file

    bool Start(const QXmlStreamReader& reader)
    {
        const QStringRef name = reader.name();
        // A prefix or a default namespace on any element refuses the file, even inside a part that
        // would be ignored.
        if (!reader.namespaceUri().isEmpty() || reader.qualifiedName() != name)
            return false;
        const QXmlStreamAttributes attributes = reader.attributes();
        const int state = m_stack.empty() ? Top : m_stack.back();
        // An element that matches nothing stays Ignored. No child is looked up under that state,
        // so everything beneath it is skipped too, without refusing the file.
        int next = Ignored;
        switch (state) {
        case Top:
            if (Same(name, "OrvallineExport")) {
                QString version;
                // A missing version or version 1 is read; version 2 refuses the file. With another
                // root element the file still parses, but yields no definitions.
                if (Attribute(attributes, "version", version) && version.toUInt() > 1)
                    return false;
                next = InRoot;
            }
            break;
        case InRoot:
            if (Same(name, "Export") || Same(name, "Export-RURO")) {
                m_definition = ExportDefinition();
                if (Same(name, "Export-RURO")) {
                    m_definition.kind = 2;
                    // These are defaults that the Images element may overwrite. They let a kind 2
                    // definition without a size or dpi still count as complete.
                    m_definition.size = QSize(320, 400);
                    m_definition.dpi = 300;
                } else {
                    m_definition.kind = 1;
                }
                if (!ReadDefinition(attributes))
                    return false;
                next = InDefinition;
            }
            break;
        default: {
            // The elements inside a definition: where each stands, the export kind it
            // belongs to (0 any), what reads its attributes and the state it opens.
            static const struct {
                int state;
                const char* name;
                int kind;
                bool (Parser::*read)(const QXmlStreamAttributes&);
                int opens;
            } children[] = {
                {InDefinition, "Images", 0, &Parser::ReadImages, InImages},
                {InDefinition, "TextFile", 1, &Parser::ReadTextFile, InTextFile},
                {InDefinition, "ExtraFields", 2, &Parser::ReadExtraFields, InExtraFields},
                {InTextFile, "Add", 0, &Parser::AddColumn, InColumn},
                {InExtraFields, "Add", 0, &Parser::AddExtraField, InExtraField},
            };
            for (const auto& child : children) {
                // The kind check keeps a TextFile inside an Export-RURO, or ExtraFields inside an
                // Export, from being read: they end up Ignored.
                if (child.state != state || !Same(name, child.name) || (child.kind && child.kind != m_definition.kind))
                    continue;
                if (!(this->*child.read)(attributes))
                    return false;
                next = child.opens;
                break;
            }
        }
        }
        // Ignored elements are pushed as well, since End pops one entry for every end element.
        m_stack.push_back(next);
        return true;
    }

    void End()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
        // With InRoot on top again, a direct child of the root has just closed, so its images and
        // columns have all been read. An incomplete definition is dropped without refusing the
        // file.
        if (!m_stack.empty() && m_stack.back() == InRoot) {
            if (m_definition.kind != 0 && IsComplete())
                found.push_back(m_definition);
            // Starts afresh, so that a later unknown element closing at this level does not file
            // the same definition again.
            m_definition = ExportDefinition();
        }
    }

private:
    bool ReadDefinition(const QXmlStreamAttributes& attributes)
    {
        Attribute(attributes, "category", m_definition.category);
        Attribute(attributes, "company", m_definition.company);
        Attribute(attributes, "product", m_definition.product);
        Attribute(attributes, "comment", m_definition.comment);
        Attribute(attributes, "folder", m_definition.folder);
        QString subtype;
        // A missing subtype is fine, but an unknown one refuses the file.
        if (Attribute(attributes, "subtype", subtype)) {
            if (Same(subtype, "simplephoto"))
                m_definition.subtype = 1;
            else if (Same(subtype, "qvt"))
                m_definition.subtype = 2;
            else
                return false;
        }
        return true;
    }

    bool ReadImages(const QXmlStreamAttributes& attributes)
    {
        QString text;
        for (auto [name, size] : {std::pair<const char*, QSize*>{"size", &m_definition.size},
                                  std::pair<const char*, QSize*>{"size-large", &m_definition.largeSize}}) {
            if (!Attribute(attributes, name, text))
                continue;
            // An unreadable size refuses the file without a message; only a size beyond the lab
            // limits is remembered for one.
            if (!ReadSize(text, *size))
                return false;
            if (!WithinLabSizes(*size)) {
                refusedSize = *size;
                return false;
            }
        }
        if (ExactAttribute(attributes, "dpi", text)) {
            // Text that is not a number gives 0, which counts as not given: CExportType then falls
            // back to the other resolution.
            m_definition.dpi = short(text.toInt());
            if (m_definition.dpi < 0)
                return false;
        }
        if (ExactAttribute(attributes, "dpi-large", text)) {
            m_definition.largeDpi = short(text.toInt());
            if (m_definition.largeDpi < 0)
                return false;
        }
        // An unknown format word is passed over and leaves the format as it was, unlike an unknown
        // reference or bit depth, which refuses the file.
        if (Attribute(attributes, "format", text)) {
            static const std::pair<const char*, int> formats[] = {
                {"jpeg", 10}, {"jpg", 10}, {"tiff", 3}, {"tff", 3}, {"png", 75},        {"bmp", 6},
                {"pct", 56},  {"pict", 56}, {"pic", 56}, {"cmyk", 85}, {"tiff/cmyk", 85},
            };
            for (const auto& [word, code] : formats)
                if (Same(text, word))
                    m_definition.format = code;
        }
        if (Attribute(attributes, "bits", text)) {
            if (Same(text, "grayscale") || Same(text, "greyscale")) {
                // Grey is a flag of its own and leaves the bit depth alone; a number must be 24 or
                // 8.
                m_definition.greyscale = true;
            } else {
                const int bits = text.toInt();
                if (bits != 24 && bits != 8)
                    return false;
                m_definition.bits = bits;
            }
        }
        if (Attribute(attributes, "reference", text)) {
            if (Same(text, "number"))
                m_definition.reference = 0;
            else if (Same(text, "id"))
                m_definition.reference = 1;
            else if (Same(text, "key"))
                m_definition.reference = 2;
            else
                return false;
        }
        // The same attribute name on the definition element fills another field. For kind 1,
        // CExportType joins the two: "Lab" there and "Pics" here give "Lab\Pics".
        Attribute(attributes, "folder", m_definition.imagesFolder);
        if (ExactAttribute(attributes, "multiple", text))
            m_definition.multiple = text.toInt() != 0;
        return true;
    }

    bool ReadTextFile(const QXmlStreamAttributes& attributes) { return ReadTextFileAttributes(attributes, true); }
    // The extra fields of a kind 2 export take the text file's delimiter and name, never quotes.
    bool ReadExtraFields(const QXmlStreamAttributes& attributes) { return ReadTextFileAttributes(attributes, false); }

    // Delimiter and quoting must be known before the first column, because AddColumn builds them
    // into the column text. They are, since they stand on the parent element, which is read before
    // its children.
    bool ReadTextFileAttributes(const QXmlStreamAttributes& attributes, bool withQuoted)
    {
        QString text;
        if (Attribute(attributes, "delimiter", text) && !ReadDelimiter(text, m_definition.delimiter))
            return false;
        if (withQuoted && Attribute(attributes, "quoted", text)) {
            if (Same(text, "yes") || text == QLatin1String("1"))
                m_definition.quoted = true;
            else if (Same(text, "no") || text == QLatin1String("0"))
                m_definition.quoted = false;
            else
                return false;
        }
        Attribute(attributes, "filename", m_definition.textFileName);
        return true;
    }

    // Appends one token to the column text, with the delimiter between tokens. Lastname, firstname
    // and @Size with a tab delimiter give "l^f^=Size" and a closing tab; lastname and firstname
    // with a comma and quotes give "'l','f'".
    bool AddColumn(const QXmlStreamAttributes& attributes)
    {
        QString field;
        // An Add without a field adds no column and is no error; an unknown field name refuses the
        // file.
        if (!Attribute(attributes, "field", field))
            return true;
        const QString token = ExportColumnToken(field);
        if (token.isEmpty())
            return false;
        // UsesGroupingPage asks for this later, so that it need not search the column text.
        if (token == QLatin1String("G"))
            m_definition.columnsIncludeGroup = true;
        // A tab delimiter is stored as "^", because a tab already ends the name inside an "="
        // token.
        if (!m_definition.columns.isEmpty())
            m_definition.columns += m_definition.delimiter == QLatin1Char('\t') ? QLatin1Char('^') : m_definition.delimiter;
        m_definition.columns += m_definition.quoted ? QLatin1Char('\'') + token + QLatin1Char('\'') : token;
        return true;
    }

    bool AddExtraField(const QXmlStreamAttributes& attributes)
    {
        QString field;
        QString name;
        const bool hasField = Attribute(attributes, "field", field);
        const bool hasName = Attribute(attributes, "name", name);
        // Stricter than AddColumn: both attributes must be there, and the name must not be empty.
        if (!hasField || !hasName)
            return false;
        const QString token = ExportColumnToken(field);
        if (token.isEmpty() || name.isEmpty())
            return false;
        // Here every token gets a "^" in front, the first one too, because CExportType appends the
        // text to a fixed column list. The names get it only in between, as ExtraFieldNames splits
        // them there: barcode as "Bar" and id as "Nr" give "^b^i" and "Bar^Nr".
        m_definition.extraFieldTokens += QLatin1Char('^') + token;
        if (token == QLatin1String("i"))
            m_definition.extrasIncludeId = true;
        if (!m_definition.extraFieldNames.isEmpty())
            m_definition.extraFieldNames += QLatin1Char('^');
        m_definition.extraFieldNames += name;
        ++m_definition.extraFieldCount;
        return true;
    }

    // Any one size is enough, the large one being looked at first. Kind 1 also needs a text file
    // name and at least one column, but no resolution; the other kind needs a resolution that is
    // not 0.
    bool IsComplete() const
    {
        const QSize size = m_definition.largeSize.width() || m_definition.largeSize.height() ? m_definition.largeSize
                                                                                            : m_definition.size;
        if (size.width() == 0 && size.height() == 0)
            return false;
        if (m_definition.kind == 1)
            return !m_definition.textFileName.isEmpty() && !m_definition.columns.isEmpty();
        return (m_definition.largeDpi ? m_definition.largeDpi : m_definition.dpi) != 0;
    }

    std::vector<int> m_stack;
    ExportDefinition m_definition;
};

// An empty folder stays empty: a separator added to it would turn a relative path into one from
// the drive's root.
QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// Removes every separator at the end, so a definition without an images folder gives "Lab" and not
// "Lab\".
QString WithoutTrailingSeparator(QString folder)
{
    while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// An unset size has to be held as 0 x 0. A default QSize is -1 x -1 and would count as set here.
bool IsSet(const QSize& size)
{
    return size.width() != 0 || size.height() != 0;
}

} // namespace

// Field names match without case, but the tokens differ by it: "t" is teacher and "T" is track,
// "f" is firstname and "F" is folder. An empty result means an unknown field, which makes the
// parser refuse the file.
QString ExportColumnToken(const QString& field)
{
    static const std::pair<const char*, const char*> tokens[] = {
        {"image-filename", "@"}, {"image-folder", "/"}, {"image-path-filename", "\\"}, {"image-volume", ":"},
        {"sequence", "#"},       {"id", "i"},           {"barcode", "b"},              {"firstname", "f"},
        {"lastname", "l"},       {"name", "n"},         {"key", "k"},                  {"order", "o"},
        {"homeroom", "h"},       {"period", "p"},       {"teacher", "t"},              {"track", "T"},
        {"department", "D"},     {"title", "m"},        {"group", "G"},                {"folder", "F"},
        {"family", "g"},         {"schoolname", "s"},   {"password", "?"},
    };
    for (const auto& [name, token] : tokens)
        if (Same(field, name))
            return QString::fromLatin1(token);
    // "@Size" becomes "=Size" and a tab that marks where the name ends. The name keeps its case,
    // and "@" alone is unknown.
    if (field.startsWith(QLatin1Char('@')) && field.size() > 1)
        return QLatin1Char('=') + field.mid(1) + QLatin1Char('\t');
    return QString();
}

// Plain and CMYK TIFF share one extension, so the format cannot be told back from a file name. An
// unknown code gives an empty text.
QString GetImageExtension(int format)
{
    switch (format) {
    case 10:
        return QStringLiteral("jpg");
    case 3:
    case 85:
        return QStringLiteral("tif");
    case 6:
        return QStringLiteral("bmp");
    case 56:
        return QStringLiteral("pct");
    case 75:
        return QStringLiteral("png");
    default:
        return QString();
    }
}

// Appends the file's definitions only after the whole file was read without error; on false the
// list is as it was. The refusal text is set only for an oversized picture, so a caller must not
// expect a reason with every false.
bool ParseExportDefinitions(const QString& path, std::vector<ExportDefinition>& definitions, QString* refusal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    Parser parser;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!parser.Start(reader)) {
                // The size starts out as an invalid QSize and becomes valid only when ReadImages
                // refuses one, which tells this refusal from the others.
                if (refusal && parser.refusedSize.isValid())
                    *refusal = QStringLiteral("The export definition file %1 asks for pictures of %2 x %3 pixels, more "
                                              "than any lab prints (at most %4 x %5). Its export types are not offered.")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(parser.refusedSize.width())
                                   .arg(parser.refusedSize.height())
                                   .arg(kMaxExportShortSide)
                                   .arg(kMaxExportLongSide);
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            parser.End();
            break;
        default:
            break;
        }
    }
    // Broken XML also ends the loop, so definitions that were complete before the break are given
    // up here.
    if (reader.hasError())
        return false;
    definitions.insert(definitions.end(), parser.found.begin(), parser.found.end());
    return true;
}

CExportType::CExportType(const ExportDefinition& definition) : m_definition(definition)
{
    // Puts together only the parts that are there: product "Album", company "Studio" and comment
    // "matt" give "Album (Studio) - matt", while a comment alone stands without the dash.
    m_name = definition.product;
    if (!definition.company.isEmpty())
        m_name = m_name.isEmpty() ? definition.company : m_name + QStringLiteral(" (") + definition.company + QLatin1Char(')');
    if (!definition.comment.isEmpty())
        m_name += (m_name.isEmpty() ? QString() : QStringLiteral(" - ")) + definition.comment;

    if (definition.kind == 1) {
        m_kind = definition.subtype == 2 ? Qvt : Standard;
        // The base is empty or ends in a separator, so both paths can be joined directly: folder
        // "Lab" and file name "data.txt" give "Lab\data.txt".
        const QString base = WithTrailingSeparator(definition.folder);
        m_imagesFolder = WithoutTrailingSeparator(base + definition.imagesFolder);
        m_textFilePath = base + definition.textFileName;
        // This kind has one size only, and the large one wins when both are given.
        m_size = IsSet(definition.largeSize) ? definition.largeSize : definition.size;
        m_dpi = definition.dpi ? definition.dpi : definition.largeDpi;
        m_columns = definition.columns;
        return;
    }
    // For this kind the folder of the Images element takes no part in the path.
    m_imagesFolder = WithoutTrailingSeparator(definition.folder);
    // The extra tokens bring their own leading "^", so they join on without one here; with none,
    // the list ends at "%".
    m_columns = QStringLiteral(":^/^@^G^l^f^h^p^t^T^D^m^%") + definition.extraFieldTokens;
    if (definition.subtype == 1) {
        m_kind = SimplePhoto;
        // Both sizes and both resolutions are made equal, and grey is switched off whatever the
        // definition says.
        m_size = m_largeSize = IsSet(definition.size) ? definition.size : definition.largeSize;
        m_dpi = m_largeDpi = definition.dpi ? definition.dpi : definition.largeDpi;
        m_definition.greyscale = false;
    } else {
        m_kind = Yearbook;
        // Each value falls back to its counterpart. With 320 x 400 at 300 dpi and only a large
        // size of 640 x 800 added, the large picture gets 300 dpi as well; with nothing large
        // given, the two come out the same and HasLargerSize is false.
        m_size = IsSet(definition.size) ? definition.size : definition.largeSize;
        m_dpi = definition.dpi ? definition.dpi : definition.largeDpi;
        m_largeSize = IsSet(definition.largeSize) ? definition.largeSize : definition.size;
        m_largeDpi = definition.largeDpi ? definition.largeDpi : definition.dpi;
    }
}

CExportType::~CExportType() = default;

bool CExportType::NeedsSubjectId() const
{
    // A yearbook needs the id only when one of its extra fields asks for it.
    return m_kind == Yearbook ? m_definition.extrasIncludeId : true;
}

bool CExportType::UsesGroupingPage() const
{
    if (m_kind == Yearbook)
        return true;
    if (m_kind == SimplePhoto)
        return false;
    return m_definition.columnsIncludeGroup;
}

bool CExportType::HasLargerSize() const
{
    // Compares the settled values, not what the definition gave, so a large size equal to the
    // normal one does not count; a different resolution alone does.
    return m_kind == Yearbook && (m_size != m_largeSize || m_dpi != m_largeDpi);
}

bool CExportType::ExportsSeveralImages() const
{
    return m_kind == Yearbook || m_kind == SimplePhoto ? true : m_definition.multiple;
}

QStringList CExportType::ExtraFieldNames() const
{
    // Splitting an empty text would give a list with one empty name, hence the check.
    return m_definition.extraFieldNames.isEmpty() ? QStringList() : m_definition.extraFieldNames.split(QLatin1Char('^'));
}

// Gathers the types of all files in the folder into categories, whatever the files' extensions;
// subfolders are not entered. Categories come out ordered by their lower-case name, and the types
// inside one by file name and then by their order in the file.
std::vector<CExportCategory> ReadExportCategories(const QString& folder, QStringList* refusals)
{
    std::map<QString, CExportCategory> byName; // keyed by the name in lower case
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        std::vector<ExportDefinition> definitions;
        QString refusal;
        // A file that fails is skipped and the rest go on. Its reason is kept only if there is one
        // and the caller wants it.
        if (!ParseExportDefinitions(QDir(folder).filePath(name), definitions, &refusal)) {
            if (refusals && !refusal.isEmpty())
                *refusals << refusal;
            continue;
        }
        for (const ExportDefinition& definition : definitions) {
            // Spellings that differ only in case share a category, and the first one met gives the
            // name shown: "Yearbook" before "YEARBOOK" stays "Yearbook".
            CExportCategory& category = byName[definition.category.toLower()];
            if (category.types.empty())
                category.name = definition.category;
            category.types.push_back(std::make_shared<CExportType>(definition));
        }
    }
    std::vector<CExportCategory> categories;
    for (auto& [key, category] : byName)
        categories.push_back(std::move(category));
    return categories;
}

namespace {

QString CurrentDefinitionsFolder()
{
    const QString shared = SharedDataFolder();
    // Without a shared folder the result must stay empty, as QDir would take an empty path for the
    // current directory.
    return shared.isEmpty() ? QString() : QDir(shared).filePath(QStringLiteral("Exports"));
}

// The folder read and what it gave, from the first call on.
struct ReadDefinitions {
    QString folder;
    std::vector<CExportCategory> categories;
};

// A null pointer means not read yet. A folder that gave nothing is still a result, so it is not
// read again.
std::unique_ptr<ReadDefinitions>& DefinitionsOfThisRun()
{
    static std::unique_ptr<ReadDefinitions> read;
    return read;
}

} // namespace

QString ExportDefinitionsFolder()
{
    const std::unique_ptr<ReadDefinitions>& read = DefinitionsOfThisRun();
    // Once the definitions are read, this keeps naming the folder they came from, even if the
    // shared data folder has changed since.
    return read ? read->folder : CurrentDefinitionsFolder();
}

// The reference stays good until ForgetExportCategoriesForTests. New or changed definition files
// are not noticed before then.
const std::vector<CExportCategory>& GetExportCategories()
{
    std::unique_ptr<ReadDefinitions>& read = DefinitionsOfThisRun();
    if (!read) {
        read = std::make_unique<ReadDefinitions>();
        read->folder = CurrentDefinitionsFolder();
        QStringList refusals;
        if (!read->folder.isEmpty())
            read->categories = ReadExportCategories(read->folder, &refusals);
        // All refusals go into one box, shown only by the call that reads. The list is already
        // stored by then, so a call made while the box is open finds it filled.
        if (!refusals.isEmpty())
            AfxMessageBox(refusals.join(QLatin1Char('\n')), MB_OK | MB_ICONWARNING);
    }
    return read->categories;
}

void ForgetExportCategoriesForTests()
{
    // Ends the life of the list behind references handed out earlier; a type survives only where
    // its shared pointer was copied. The next GetExportCategories reads the folder anew.
    DefinitionsOfThisRun().reset();
}
