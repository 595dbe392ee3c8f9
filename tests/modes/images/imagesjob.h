#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own, and the images view of the Images mode shown on it. The job's
// images carry pictures: a colour per image with its number written on it.

#include "document/core/document.h"
#include "imaging/ovuimage.h"
#include "modes/images/imagesframe.h"
#include "modes/images/thumbnailcache.h"
#include "platform/profile.h"
#include "support/modejob.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace imagestest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

// The colour of image n's picture.
inline QColor ColourOf(int n)
{
    return QColor::fromHsv((n * 47) % 360, 160, 220);
}

inline ovuImage::ImagePtr NumberedPicture(int n, QSize size = QSize(160, 120))
{
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(ColourOf(n));
    {
        QPainter painter(&pixels);
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(size.height() / 3);
        painter.setFont(font);
        painter.drawText(pixels.rect().adjusted(0, 0, 0, -size.height() / 2), Qt::AlignCenter, QString::number(n));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    const QString file = QDir::temp().filePath(QStringLiteral("quillmar-images-%1.png").arg(QCoreApplication::applicationPid()));
    if (!pixels.save(file))
        throw std::runtime_error("no picture file");
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 24) != S_OK)
        throw std::runtime_error("no picture");
    QFile::remove(file);
    return picture;
}

class ImagesJob : public storetest::ModeJob<CImagesFrame> {
public:
    explicit ImagesJob(const StoreKind& store) : ModeJob(store, QStringLiteral("images")) {}

    // Runs a statement in the SQL job's database, as a change made outside the program would.
    void ExecSql(const CStringA& statement)
    {
        m_db->Exec("USE " + m_db->Admin().QuoteIdentifier(m_db->Name().toStdU16String()));
        m_db->Exec(statement);
    }

    CIndividualImagesView& View() { return m_frame->GetView(); }
    COwnerCellCtl& List() { return View().GetList(); }

    QList<CObjectID> AddImages(int count, QSize size = QSize(160, 120))
    {
        QList<CObjectID> ids;
        for (int n = 1; n <= count; ++n) {
            CNewImageInfo info;
            info.Bitmap = NumberedPicture(n, size);
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')).toStdU16String();
            ids << m_document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            m_document->SetImageFileNames(ids.last(), info.Path, nullptr);
        }
        return ids;
    }

    // The Images mode's frame on the open job, shown and active, cells across and down.
    void ShowView(int across, int down, QSize size = QSize(900, 700))
    {
        WriteProfileInt(QStringLiteral("Settings\\ImageList"), QStringLiteral("CellNoAcross"), across);
        WriteProfileInt(QStringLiteral("Settings\\ImageList"), QStringLiteral("CellNoDown"), down);
        m_frame = std::make_unique<CImagesFrame>(ModeContext(*m_document));
        m_frame->resize(size);
        m_frame->show();
        m_frame->Activate();
        View().OpenList();
        QCoreApplication::processEvents();
    }

    // Paints until every visible cell has its picture or the time is up.
    bool DrawAllPictures(int milliseconds = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            List().RedrawNow();
            QCoreApplication::processEvents();
            View().GetThumbnails().WaitForIdle();
            QCoreApplication::processEvents();
            bool all = true;
            for (int i = List().GetFirstVisible();
                 i < List().GetCellCount() && i < List().GetFirstVisible() + List().GetPageSize(); ++i) {
                if (View().GetThumbnails().Find(View().GetCellImage(i)).isNull())
                    all = false;
            }
            if (all)
                return true;
        }
        return false;
    }
};

// A test run on a job file and on an SQL job (skipped without the private server), with the
// Images mode shown on a job of numbered images.
class ImagesOnBothStores : public ::testing::TestWithParam<StoreKind> {
protected:
    // Called from SetUp: `count` images in cells `across` by `down` of a frame of `size`.
    void ShowImages(int count, int across, int down, QSize size = QSize(900, 700))
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        m_ids = m_job->AddImages(count);
        m_job->ShowView(across, down, size);
    }
    void TearDown() override { m_job.reset(); }

    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
};

} // namespace imagestest
