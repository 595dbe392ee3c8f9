/*
 * Builds jobs with known content, writes them with the portal's XML functions and checks the bytes
 * that come out. Two kinds of test judge the result: some look for exact fragments, others pass
 * the output to QXmlStreamReader so that a second parser reads it. The golden test uses the job
 * file store only; it replaces identities and the date by fixed names, puts the folders in a fixed
 * order and compares the whole document with a stored file.
 */
#include "portal/jobxml.h"
#include "portal/xmlwriter.h"
#include "portal/upload.h"
#include "portaljob.h"

#include "document/orders/packages.h"

#include <QDate>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using portaltest::PortalJob;
using storetest::JobOfStore;
using storetest::StoreKind;

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

QString Q(const CStringA& text)
{
    return QString::fromLatin1(text.c_str());
}

// The random identities of the job as names, so that the document can be compared.
QByteArray Normalized(CTheDocument& d, const PortalJob& job, QByteArray text)
{
    const QList<QPair<QString, const char*>> names = {
        {Q(d.GetJobGID()), "JOB-GID"},
        {Q(d.GetJobKey()), "JOB-KEY"},
        {Q(d.GetFolderGID(job.schoolFolder)), "SCHOOL-GID"},
        {Q(d.GetFolderKey(job.schoolFolder)), "SCHOOL-KEY"},
        {Q(d.GetFolderGID(job.classFolder)), "CLASS-GID"},
        {Q(d.GetFolderKey(job.classFolder)), "CLASS-KEY"},
        {Q(d.GetItemGID(job.ann)), "ANN-GID"},
        {Q(d.GetItemKey(job.ann)), "ANN-KEY"},
        {Q(d.GetItemGID(job.bob)), "BOB-GID"},
        {Q(d.GetItemKey(job.bob)), "BOB-KEY"},
        {Q(d.GetFamilyGID(job.family)), "FAMILY-GID"},
        {Q(d.GetFamilyKey(job.family)), "FAMILY-KEY"},
        {Q(d.GetImageGID(job.image)), "IMAGE-GID"},
        {Q(d.GetImageKey(job.image)), "IMAGE-KEY"},
        {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), "TODAY"},
    };
    // An identity can be empty, such as a key nobody asked for. It is skipped because an empty
    // search text would match between the characters and fill the document with the name.
    for (const auto& name : names) {
        if (!name.first.isEmpty())
            text.replace(name.first.toUtf8(), name.second);
    }
    return text;
}

QByteArray Golden(const char* name)
{
    QFile file(qEnvironmentVariable("QUILLMAR_SOURCE_DIR") + QStringLiteral("/tests/portal/golden/") +
               QLatin1String(name));
    // A golden file that cannot be opened reads as empty, so the comparison with a written
    // document fails instead of being skipped.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Another reader's verdict: the text is well-formed XML; the texts of the elements and
// attributes of the name are collected.
struct ReadBack {
    QString error;
    QStringList values;
    QString notes;
};

// Without an attribute the element must hold text only, because readElementText reports child
// elements as an error. With one, an element that lacks it adds an empty string.
ReadBack ReadWithQt(const QByteArray& text, const QString& element, const QString& attribute = QString())
{
    ReadBack result;
    QXmlStreamReader reader(text);
    bool inNotes = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Notes"))
            inNotes = true;
        if (reader.isEndElement() && reader.name() == QLatin1String("Notes"))
            inNotes = false;
        // Only CDATA counts as notes, which leaves out the indentation around it. Appending joins
        // a text that was split over several sections.
        if (inNotes && reader.isCDATA())
            result.notes += reader.text().toString();
        if (reader.isStartElement() && reader.name() == element) {
            if (attribute.isEmpty())
                result.values << reader.readElementText();
            else
                result.values << reader.attributes().value(attribute).toString();
        }
    }
    if (reader.hasError())
        result.error = reader.errorString() + QStringLiteral(" at line %1").arg(reader.lineNumber());
    return result;
}

TEST(JobXmlTextTest, DropsWhatXmlCannotCarryAndEscapesTheRest)
{
    // A carriage return becomes a character reference because a parser would turn a bare one into
    // a line feed. Lone surrogates vanish, while a proper pair such as U+1F600 becomes four UTF-8
    // bytes. The NUL is added as a QChar because fromUtf16 would stop at it.
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("a<b>&'\""), "a&lt;b&gt;&amp;&apos;&quot;"},
        {QString::fromUtf16(u"t\tl\nc\r"), "t\tl&#xA;c&#xD;"},
        {QString::fromUtf16(u"x\x01y\x1f"), "xy"},
        {QString(QChar(0)) + QStringLiteral("nul"), "nul"},
        {QString(QChar(0xD800)) + QStringLiteral("lone") + QChar(0xDC00), "lone"},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF) + QStringLiteral("z"), "z"},
        {QString::fromUtf16(u"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portal::XmlText(c.in), c.out) << c.in.toStdString();
    // The section closes after the two brackets and a new one opens before the ">", so "a]]" and
    // ">b" stand apart and neither section holds the full end mark.
    EXPECT_EQ(portal::CDataText(QStringLiteral("a]]>b")), QByteArray("a]]]]><![CDATA[>b"));
    // 1234567.5 must keep all its digits; six significant digits would give 1.23457e+06.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{1234567.5, "1234567.5"}, {0.1, "0.1"}, {12.5, "12.5"}, {-3, "-3"}, {1e21, "1e+21"}};
    for (const auto& n : numbers)
        EXPECT_EQ(portal::FormatXmlNumber(n.value), QByteArray(n.text));
}

class JobXmlTest : public testing::TestWithParam<StoreKind> {
protected:
    JobXmlTest() : m_job(GetParam(), QStringLiteral("portal_jobxml")), m_content(m_job) {}

    CTheDocument& Document() { return m_job.Document(); }

    JobOfStore m_job;
    PortalJob m_content;
};

TEST_P(JobXmlTest, UploadDocumentIsWellFormedAndCarriesAwkwardTextsWhole)
{
    portal::CPortalUploadSettings settings;
    settings.seasonKey = QStringLiteral("s\"1");
    const QByteArray document = portal::WriteJobDocument(Document(), settings);

    const ReadBack values = ReadWithQt(document, QStringLiteral("Value"));
    ASSERT_TRUE(values.error.isEmpty()) << values.error.toStdString();
    // The control characters go; quotes, markup, "]]>", tabs and line breaks come back.
    EXPECT_TRUE(values.values.contains(QStringLiteral("O'Neil \"Ann\" <&> ]]> tab\tnew\nline")))
        << values.values.join(QLatin1Char('|')).toStdString();
    // Two hyphens in a row are forbidden in an XML comment but not in element text, so the value
    // must keep both.
    EXPECT_TRUE(values.values.contains(QStringLiteral("R--1")));
    EXPECT_EQ(values.notes, QStringLiteral("\nFirst line\nclosing ]]> inside\nbell\n"));

    const ReadBack job = ReadWithQt(document, QStringLiteral("Job"), QStringLiteral("season"));
    EXPECT_EQ(job.values, QStringList{QStringLiteral("s\"1")});
    // No orders in the upload form, and the picture's section is there.
    EXPECT_FALSE(document.contains("<Customers>"));
    EXPECT_TRUE(document.contains("<Images set=\"individual\">"));
    EXPECT_TRUE(document.endsWith("</Job>\n"));
    // Looked for in the raw bytes, because a parser turns carriage returns into line feeds and
    // would hide them.
    EXPECT_FALSE(document.contains('\r'));
}

TEST_P(JobXmlTest, GeneralAndInPlaceFormsNameElementsAfterFieldsAndPlaceImages)
{
    QByteArray general;
    portal::WriteJobXml(Document(), general, QStringLiteral("lab"), 0);
    // An XML name cannot start with a digit or hold a space, hence the underscores.
    EXPECT_TRUE(general.contains("<_2nd_room>R--1</_2nd_room>")) << general.constData();
    EXPECT_TRUE(general.contains("<Field name=\"Last_Name\" type=\"text\" special=\"last name\"/>"));
    EXPECT_TRUE(general.contains("<Images set=\"individual\">"));
    EXPECT_TRUE(general.contains("\t<Customers>\n\t</Customers>\n\t<Orders>\n\t</Orders>\n"));

    QByteArray inPlace;
    portal::WriteJobXml(Document(), inPlace, QString(), portal::kJobXmlNoOrders);
    EXPECT_FALSE(inPlace.contains("<Images set="));
    // The picture stands inside its subject, its match without a type.
    const int subject = inPlace.indexOf("<Subject id=\"" + Q(Document().GetItemGID(m_content.ann)).toUtf8());
    const int image = inPlace.indexOf("<Image no=", subject);
    ASSERT_GT(subject, 0);
    EXPECT_LT(image, inPlace.indexOf("</Subject>", subject));
    EXPECT_TRUE(inPlace.contains("<Match pose=\"2\"/>"));
    for (const QByteArray& text : {general, inPlace}) {
        // WriteJobXml gives several top-level elements without a root, so they are wrapped in one
        // to make a document a parser accepts.
        const ReadBack check = ReadWithQt("<Job>\n" + text + "</Job>\n", QStringLiteral("Folder"), QStringLiteral("id"));
        EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, JobXmlTest, testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         testing::PrintToStringParamName());

TEST(JobXmlGoldenTest, JobFileUploadDocumentEqualsTheGoldenFile)
{
    JobOfStore job(storetest::kJobFile, QStringLiteral("portal_golden"));
    const PortalJob content(job);
    CTheDocument& d = job.Document();
    // The keys are created before the document is written, so that the document and Normalized
    // meet the same ones.
    d.GetOrCreateJobKey();
    d.GetOrCreateFolderKey(content.schoolFolder);
    d.GetOrCreateFolderKey(content.classFolder);
    d.GetOrCreateImageKey(content.image);
    COleCurrency price;
    // The currency integer counts ten-thousandths: 12345675000 / 10000 = 1234567.5.
    price.m_cur.int64 = 12345675000;
    d.GetPackages().AddPackage(u"P1", u"Pack \"one\" & more", price);
    COrderObject bob;
    bob.kind = COrderObject::Subject;
    bob.key = content.bob;
    d.AddPreOrderFromCode(bob, u"P1", u"", CObjectID());

    portal::CPortalUploadSettings settings;
    settings.seasonKey = QStringLiteral("SEASON");
    settings.workspaceKey = QStringLiteral("WS");
    settings.jobOfferKey = QStringLiteral("OFFER");
    QByteArray document = Normalized(d, content, portal::WriteJobDocument(d, settings));
    // Folders stand in the order of their random GIDs: the golden file has the class first.
    const int school = document.indexOf("\t\t<!-- School");
    const int classFolder = document.indexOf("\t\t<!-- Class 1");
    // Swaps only if both folders are found and the school comes first. The two blocks must be
    // adjacent and the last before the end tag: with the school at 100, the class at 160 and the
    // end at 200, the 100 bytes from 100 become 40 of class and 60 of school.
    if (school >= 0 && classFolder > school) {
        const int end = document.indexOf("\t</Folders>");
        const QByteArray schoolBlock = document.mid(school, classFolder - school);
        const QByteArray classBlock = document.mid(classFolder, end - classFolder);
        document.replace(school, end - school, classBlock + schoolBlock);
    }
    // The variable holds the path to write to. The text is already normalized and reordered here,
    // and the comparison still runs afterwards.
    if (qEnvironmentVariableIsSet("QUILLMAR_WRITE_GOLDEN")) {
        QFile out(qEnvironmentVariable("QUILLMAR_WRITE_GOLDEN"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document);
    }
    EXPECT_EQ(document.toStdString(), Golden("jobupload.xml").toStdString());
}

} // namespace
