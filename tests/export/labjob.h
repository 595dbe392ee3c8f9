#pragma once

// A job of either store with the subject fields the export tests use, a folder "Class 1",
// and the export settings reset around it; pictures added and matched as the import does.

#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "export/exportsettings.h"
#include "export/exporttypes.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/imagetools.h"
#include "platform/variant.h"
#include "support/jobofstore.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPixmap>

#include <malloc.h>

#include <memory>

namespace exporttest {

using namespace storetest;

inline QString DataDir()
{
    return QDir(testsupport::sourceDir()).filePath(QStringLiteral("tests/export/data"));
}

// While it lives, memory the allocator takes back is overwritten at once, so a picture read
// after its pixels were freed shows wrong pixels rather than the old ones by luck.
class FreedMemoryScribbled {
public:
    FreedMemoryScribbled() { mallopt(M_PERTURB, 0xA5); }
    ~FreedMemoryScribbled() { mallopt(M_PERTURB, 0); }
    FreedMemoryScribbled(const FreedMemoryScribbled&) = delete;
    FreedMemoryScribbled& operator=(const FreedMemoryScribbled&) = delete;
};

// While it lives colour management is on and the job's individual pictures are Apple RGB
// (gamma 1.8): a grey of 128 shows on an sRGB screen as 255 * (128 / 255)^(1.8 / 2.2), 145.
class ColourManagedJob {
public:
    static constexpr int kGrey = 128;
    static constexpr int kGreyOnScreen = 145;

    static constexpr int kAppleRgb = 3;
    static constexpr int kAdobeRgb = 2;

    explicit ColourManagedJob(CTheDocument& document, int space = kAppleRgb) : m_saved(GetColorManagementSettings())
    {
        GetColorManagementSettings().enabled = true;
        GetColorManagementSettings().intent = CColorManagementSettings::RelativeColorimetric;
        EXPECT_TRUE(document.SetColorProfileID(space, ImageTypeIndividual));
    }
    ~ColourManagedJob() { GetColorManagementSettings() = m_saved; }
    ColourManagedJob(const ColourManagedJob&) = delete;
    ColourManagedJob& operator=(const ColourManagedJob&) = delete;

    // The middle pixel of a preview control's picture.
    static QRgb MiddleOf(const QPixmap& pixmap)
    {
        const QImage image = pixmap.toImage();
        return image.isNull() ? QRgb(0) : image.pixel(image.width() / 2, image.height() / 2);
    }

private:
    CColorManagementSettings m_saved;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LabJob : public JobOfStore {
public:
    explicit LabJob(const StoreKind& store) : JobOfStore(store, QStringLiteral("labexport"))
    {
        SetNameFields({QStringLiteral("ID"), QStringLiteral("Grade")});
        GetExportSettings() = CExportSettings();
        GetExportSettings().Path = m_dir.filePath(QStringLiteral("out"));
        m_class = m_document->AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    }
    ~LabJob() override { GetExportSettings() = CExportSettings(); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    CObjectID AddSubject(const QString& first, const QString& last, const QString& id, const QString& grade = {})
    {
        return AddSubjectIn(m_class, first, last, id, grade);
    }

    // An empty folder: the subject is in none.
    CObjectID AddSubjectIn(const CObjectID& folder, const QString& first, const QString& last, const QString& id,
                           const QString& grade = {})
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        values.SetValue(Field(QStringLiteral("ID")), VariantFromQString(id));
        values.SetValue(Field(QStringLiteral("Grade")), VariantFromQString(grade));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    CObjectID AddImage(const CObjectID& subject)
    {
        QImage pixels(600, 600, QImage::Format_RGB32);
        pixels.fill(qRgb(30, 120, 200));
        return AddImage(subject, pixels);
    }

    CObjectID AddImage(const CObjectID& subject, const QImage& pixels)
    {
        CNewImageInfo info;
        ovuImage::CreateImageFromPixels(pixels, &info.Bitmap);
        const CObjectID image = m_document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        m_document->MatchWithItem(m_document->GetImageMatchEntry(image), subject);
        return image;
    }

    QString Out() const { return GetExportSettings().Path; }

    QStringList Written() const
    {
        QStringList files;
        QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(Out()).relativeFilePath(it.next());
        files.removeAll(QStringLiteral("../profile.ini"));
        files.removeAll(QStringLiteral("../job.wkz"));
        files.sort();
        return files;
    }

    // The type of the sample definitions.
    std::shared_ptr<CExportType> SampleType(int index, const QString& file = QStringLiteral("northlab.xml"))
    {
        std::vector<ExportDefinition> definitions;
        EXPECT_TRUE(ParseExportDefinitions(DataDir() + QStringLiteral("/Exports/") + file, definitions));
        return std::make_shared<CExportType>(definitions.at(size_t(index)));
    }

    CObjectID ClassFolder() const { return m_class; }

private:
    CObjectID m_class;
};

} // namespace exporttest
