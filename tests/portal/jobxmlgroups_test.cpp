/*
 * Checks how WriteJobXml writes group pages and the layouts they name, and how a layout size
 * becomes text. A page refers to its layout by id, and a design file saved under that name
 * supplies the size, title and cut pieces. The fixture holds the job and a temporary design
 * folder; saving a design points the global template search paths at that folder, so they are put
 * back when a test ends. The tests add pages, write the job and cut the section they need out of
 * the text to compare it with literal lines.
 */
#include "portal/jobxml.h"
#include "portaljob.h"

#include "designer/designfile.h"
#include "designer/designs.h"
#include "document/core/jobpaths.h"
#include "document/groups/group.h"
#include "document/groups/groupcopies.h"
#include "document/groups/groupcopycounts.h"
#include "document/groups/groupnames.h"
#include "imaging/objects/frames.h"
#include "imaging/objects/imageobject.h"
#include "imaging/objects/kinds.h"

#include <QDir>
#include <QTemporaryDir>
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

// Millimetres are rounded to whole numbers, so 89.5 gives 90 and 126.49 gives 126, while inches
// keep their fraction. The sides stay in the order given. Absolute and relative units have no
// physical size and give "?".
TEST(LayoutSizeTest, FormatsMillimetresWholeAndInchesAsTheyAre)
{
    const struct {
        int units;
        double a, b;
        const char* text;
    } cases[] = {
        {CCutMarks::Millimetres, 203.2, 254, "203x254mm"},
        {CCutMarks::Millimetres, 89.5, 126.49, "90x126mm"},
        {CCutMarks::Inches, 8, 10, "8x10inch"},
        {CCutMarks::Inches, 3.5, 5, "3.5x5inch"},
        {ovuImage::UNITS_ABSTRACT, 1, 1, "?"},
        {ovuImage::UNITS_RELATIVE, 1, 1, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portal::FormatLayoutSize(c.units, c.a, c.b), QString::fromLatin1(c.text)) << c.text;
}

// A library reads its folders only while the program watches them, as from start-up.
struct Watching {
    Watching() { CDesigns::StartWatching(); }
    ~Watching() { CDesigns::StopWatching(); }
};

// A job with group pages and a library of traditional group designs beside it.
class JobXmlGroupsTest : public testing::TestWithParam<StoreKind> {
protected:
    JobXmlGroupsTest()
        : m_job(GetParam(), QStringLiteral("portal_groups")), m_content(m_job), m_searchPaths(TemplateSearchPaths())
    {
    }
    // The search paths are shared by the whole program, so the next test would otherwise look for
    // designs in a folder that is gone. This body runs before the members, and with them the
    // temporary folder, are destroyed.
    ~JobXmlGroupsTest() override { TemplateSearchPaths() = m_searchPaths; }

    CTheDocument& Document() { return m_job.Document(); }

    // A group design of the page size, cut at the positions (in its page units) along the
    // width, saved as "<name>.pit" and read by the job's library.
    void SaveGroupDesign(const QString& name, const QString& title, const ovuImage::TOvuSize& page,
                         const QList<double>& cuts)
    {
        std::unique_ptr<CDesignTemplate> design = NewDesign(DESIGN_GROUP);
        design->m_description = title.toStdU16String();
        std::shared_ptr<ovuImage::IImageObject> root;
        // A failed ASSERT leaves only this helper, which must return void for that; the calling
        // test goes on to its next line.
        ASSERT_EQ(ovuImage::QueryInterface(design->GetObject(false), &root), S_OK);
        ASSERT_EQ(root->SetFrame(page), S_OK);
        CCutMarks marks;
        // The unit number is passed on unchanged, so the cut positions are read in the same unit
        // as the page size.
        marks.units = page.units;
        for (const double cut : cuts)
            marks.positions.append(CCutMarks::Position{cut, true, false});
        design->SetCutMarks(marks);
        ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(QDir(m_templates.path()).filePath(name + ".pit"))));
        TemplateSearchPaths() = {QStringList{m_templates.path()}, QStringList{m_templates.path()}};
        // The order matters: the file is saved and the search paths are set before the library
        // takes its folders and scans them. Each call scans again, so a second design joins the
        // first in the same folder.
        Document().GetDesigns()->SetDefaultFolders();
        Document().GetDesigns()->Rescan(true);
    }

    CObjectID AddPage(const CObjectID& folder, const QString& name, const QString& layout,
                      const QList<CGroupImage>& images = {})
    {
        // Only the base version gets a layout. The id is plain text and need not belong to a
        // design in the library, which lets a test name a layout that has no file.
        CGroupVersions versions;
        versions.BaseVersion.PageLayout = CObjectID(layout.toStdU16String());
        return Document().AddGroup(folder, CGroupDescription{name.toStdU16String(), u""}, versions, CGroupCopies(),
                                   images);
    }

    // The lines of the document from the first line holding `from` to the next holding `to`.
    static QByteArray Between(const QByteArray& text, const QByteArray& from, const QByteArray& to)
    {
        // A missing start gives an empty result, so later checks for content fail. The range is
        // widened to whole lines, with indentation and the last line break: in
        // "a\n\t<L>\nx\n\t</L>\nb" the match for "<L>" is at 3, its line starts at 2, the closing
        // line ends at 14, and the 13 bytes from 2 are returned. On the first line lastIndexOf
        // gives -1, which makes the line start 0.
        const int start = text.indexOf(from);
        if (start < 0)
            return QByteArray();
        const int lineStart = text.lastIndexOf('\n', start) + 1;
        const int end = text.indexOf('\n', text.indexOf(to, start));
        return text.mid(lineStart, end + 1 - lineStart);
    }

    // Declared first, so that watching starts before the job is opened and stops only after the
    // job is destroyed. m_job likewise has to stand before m_content, which is built from it.
    Watching m_watching;
    JobOfStore m_job;
    PortalJob m_content;
    QTemporaryDir m_templates;
    SearchPathPair m_searchPaths;
};

TEST_P(JobXmlGroupsTest, PagesCarryTheirKeyImagesAndRowsOfNames)
{
    CTheDocument& d = Document();
    const CObjectID second = d.ImportImage(0, portaltest::JpegPicture(80, 60, Qt::blue), u"/p/b.jpg", 0, nullptr);
    // The three images cover the optional parts: one with description and layout, one with
    // neither, and one without a picture. Empty descriptions and layouts are left out of the XML,
    // but the image attribute is written even when empty.
    const CObjectID page = AddPage(m_content.classFolder, QStringLiteral("Class 1 photo"), QStringLiteral("Class"),
                                   {{m_content.image, u"main", CObjectID(u"Wide")},
                                    {second, u"", CObjectID()},
                                    {CObjectID(), u"none", CObjectID()}});
    CGroupNames names;
    names.AppendRow(u"Front", 3);
    // A position left at its defaults is written as a blank name, so no type is set here.
    CGroupNamePosition blank;
    names.AppendName(0, blank);
    CGroupNamePosition text;
    text.type = CGroupNamePosition::Text;
    text.text = u"Mr \"T\"";
    text.prefix = u"(";
    names.AppendName(0, text);
    CGroupNamePosition subject;
    subject.type = CGroupNamePosition::Subject;
    subject.subjectId = m_content.bob;
    subject.suffix = u")";
    names.AppendName(0, subject);
    d.SetGroupNames(page, names);
    // This layout id differs from the first page's in case only, which the check of the layouts
    // below depends on.
    const CObjectID keyed = AddPage(m_content.schoolFolder, QStringLiteral("School"), QStringLiteral("CLASS"));
    const QString key = Q(d.GetOrCreateGroupKey(keyed));

    QByteArray upload;
    portal::WriteJobXml(d, upload, QString::fromLatin1(portal::kUploadPurpose), 0);
    QByteArray general;
    portal::WriteJobXml(d, general, QStringLiteral("lab"), 0);

    const QByteArray classPage = Between(upload, "<!-- Class 1 photo -->", "</Page>");
    const QByteArray classGid = Q(d.GetFolderGID(m_content.classFolder)).toUtf8();
    // Taken from the document rather than written as a number, so the expected text follows
    // whatever copies the job gives the page.
    const QByteArray copies = QByteArray::number(d.GetGroupCopyCounts(page, -1).Total());
    // The SQL store keys every page; a job file only those asked for one.
    const QByteArray pageKey = d.GetGroupKey(page).empty() ? QByteArray() : " key=\"" + Q(d.GetGroupKey(page)).toUtf8() + '"';
    // The page id and the default image are the object ids themselves, while folder, image and
    // subject references use GIDs. pageKey brings its own leading space, so a page without a key
    // leaves no gap before the folder.
    const QByteArray expected =
        "\t\t<!-- Class 1 photo -->\n"
        "\t\t<Page id=\"" + page.toQString().toUtf8() + "\"" + pageKey + " folder=\"" + classGid +
        "\" name=\"Class 1 photo\" layout=\"Class\" copies=\"" + copies + "\">\n"
        "\t\t\t<Images default=\"" + m_content.image.toQString().toUtf8() + "\">\n"
        "\t\t\t\t<Image image=\"" + Q(d.GetImageGID(m_content.image)).toUtf8() + "\" description=\"main\" layout=\"Wide\"/>\n"
        "\t\t\t\t<Image image=\"" + Q(d.GetImageGID(second)).toUtf8() + "\"/>\n"
        "\t\t\t\t<Image image=\"\" description=\"none\"/>\n"
        "\t\t\t</Images>\n"
        "\t\t\t<RowNames>\n"
        "\t\t\t\t<Row description=\"Front\">\n"
        "\t\t\t\t\t<Name type=\"blank\"/>\n"
        "\t\t\t\t\t<Name type=\"text\" text=\"Mr &quot;T&quot;\" prefix=\"(\"/>\n"
        "\t\t\t\t\t<Name type=\"subject\" subject=\"" + Q(d.GetItemGID(m_content.bob)).toUtf8() + "\" suffix=\")\"/>\n"
        "\t\t\t\t</Row>\n"
        "\t\t\t</RowNames>\n"
        "\t\t</Page>\n";
    EXPECT_EQ(classPage.toStdString(), expected.toStdString());

    // Only the upload form names a page's key, and only a page that has one.
    EXPECT_TRUE(upload.contains("key=\"" + key.toUtf8() + "\"")) << upload.constData();
    EXPECT_FALSE(general.contains("key=\"" + key.toUtf8() + "\""));
    if (GetParam().kind == CTheDocument::StoreJobFile)
        EXPECT_TRUE(pageKey.isEmpty());

    // "Class" and "CLASS" are one layout, named as the first page in page order wrote it; the
    // job's library has neither.
    const QByteArray layouts = Between(upload, "<Layouts>", "</Layouts>");
    // The space after the name keeps the enclosing Layouts tag out of the count.
    EXPECT_EQ(layouts.count("<Layout "), 1) << layouts.constData();
    EXPECT_TRUE(layouts.contains("\t\t\t<Layout id=\"Class\">\n\t\t\t\t<!-- template file not found -->\n\t\t\t</Layout>\n"))
        << layouts.constData();

    QXmlStreamReader reader("<Job>\n" + upload + "</Job>\n");
    // The loop ends at the end of the text or at the first parse error, so the error is asked for
    // afterwards.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

TEST_P(JobXmlGroupsTest, LayoutsGiveTheirPageSizeAndTheSizesOfTheirCutPieces)
{
    SaveGroupDesign(QStringLiteral("Metric"), QStringLiteral("Metric & co"),
                    ovuImage::TOvuSize{ovuImage::UNITS_MM, 203.2, 254, 0}, {});
    // 5 x 3.5 inch pieces: the smaller side comes first. A design without a description
    // is titled by its name.
    SaveGroupDesign(QStringLiteral("Strips"), QString(), ovuImage::TOvuSize{ovuImage::UNITS_INCH, 10, 3.5, 0}, {5});
    // The layout ids equal the names the designs were saved under, without the ".pit".
    AddPage(m_content.classFolder, QStringLiteral("A"), QStringLiteral("Metric"));
    AddPage(m_content.schoolFolder, QStringLiteral("B"), QStringLiteral("Strips"));

    QByteArray text;
    portal::WriteJobXml(Document(), text, QStringLiteral("lab"), 0);
    const QByteArray layouts = Between(text, "<Layouts>", "</Layouts>");
    EXPECT_TRUE(layouts.contains("\t\t\t<Layout id=\"Metric\" size=\"203x254mm\" description=\"Metric &amp; co\">\n"
                                 "\t\t\t</Layout>\n"))
        << layouts.constData();
    // One cut at 5 on a width of 10 leaves pieces of 5 and 10 - 5 = 5, each 3.5 high. Equal pieces
    // are listed one by one, not merged, and only they put the smaller side first; the page itself
    // stays 10x3.5.
    EXPECT_TRUE(layouts.contains("\t\t\t<Layout id=\"Strips\" size=\"10x3.5inch\" description=\"Strips\">\n"
                                 "\t\t\t\t<Units>\n"
                                 "\t\t\t\t\t<Unit size=\"3.5x5inch\"/>\n"
                                 "\t\t\t\t\t<Unit size=\"3.5x5inch\"/>\n"
                                 "\t\t\t\t</Units>\n"
                                 "\t\t\t</Layout>\n"))
        << layouts.constData();
    EXPECT_FALSE(layouts.contains("<Parts>"));
}

// GoogleTest puts the returned name into the test name, so it has to be unique for each store and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, JobXmlGroupsTest, testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
