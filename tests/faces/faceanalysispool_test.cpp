// The pool that spreads pictures over a face service's analysers: faces come back in the
// order the pictures went in whatever order the threads finish them, each analyser works
// on one thread only, and a failed analysis is raised at its picture's turn.

#include "faces/faceanalysispool.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A picture's "face" is its width, so that the answers tell the pictures apart.
CImageFace FaceOf(const QImage& picture)
{
    CImageFace face;
    face.CaptureCX = picture.width();
    return face;
}

// Pictures of width 1 hold back their analysis until every other picture handed in is
// done; width 13 fails.
class GatedFaces : public Faces {
public:
    explicit GatedFaces(int threads) : m_threads(threads) {}

    QString name() override { return QStringLiteral("gated"); }
    int templateType() override { return 1; }
    QRect smallestFaceRect(const QImage&, const MinFaceSize&) override { return QRect(); }
    QList<QRect> faceRects(const QImage&, const MinFaceSize&) override { return {}; }
    QList<CImageFace> analyseFaces(const QImage& picture, const MinFaceSize&) override { return {FaceOf(picture)}; }
    double verify(const QByteArray&, const QByteArray&) override { return 0; }
    QSharedPointer<TemplateIndex> createTemplateIndex() override { return {}; }
    SearchResult search(TemplateIndex*, const QByteArray&, unsigned) override { return {}; }
    int analysisThreads() override { return m_threads; }

    std::unique_ptr<Analyser> createAnalyser() override
    {
        ++analysers;
        return std::make_unique<GatedAnalyser>(*this);
    }

    // Pictures other than width 1 that the analysers finished.
    void expectOthers(int count) { m_othersExpected = count; }

    std::atomic<int> analysers{0};
    std::atomic<bool> sharedAnalyser{false};

private:
    class GatedAnalyser : public Analyser {
    public:
        explicit GatedAnalyser(GatedFaces& owner) : m_owner(owner) {}
        QList<CImageFace> analyse(const QImage& picture, const MinFaceSize&) override
        {
            if (m_busy.exchange(true))
                m_owner.sharedAnalyser = true;
            if (picture.width() == 1) {
                std::unique_lock<std::mutex> lock(m_owner.m_lock);
                m_owner.m_othersDone.wait(lock, [this] { return m_owner.m_others >= m_owner.m_othersExpected; });
            }
            QList<CImageFace> found{FaceOf(picture)};
            m_busy = false;
            if (picture.width() != 1) {
                const std::lock_guard<std::mutex> guard(m_owner.m_lock);
                ++m_owner.m_others;
                m_owner.m_othersDone.notify_all();
            }
            if (picture.width() == 13)
                throw std::runtime_error("no faces for thirteen");
            return found;
        }

    private:
        GatedFaces& m_owner;
        std::atomic<bool> m_busy{false};
    };

    const int m_threads;
    std::mutex m_lock;
    std::condition_variable m_othersDone;
    int m_others = 0;
    int m_othersExpected = 0;
};

const Faces::MinFaceSize kMinSize{0, 50.0};

TEST(FaceAnalysisPool, FacesComeBackInTheOrderThePicturesWentIn)
{
    GatedFaces faces(3);
    faces.expectOthers(7);
    QList<double> widths;
    {
        FaceAnalysisPool pool(faces, kMinSize);
        EXPECT_EQ(pool.threads(), 3);
        // The first picture is finished last.
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8})
            pool.add(QImage(width, 1, QImage::Format_RGB32));
        for (int i = 0; i < 8; ++i)
            widths << pool.takeNext().value(0).CaptureCX;
    }
    EXPECT_EQ(widths, (QList<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(faces.analysers, 3);
    EXPECT_FALSE(faces.sharedAnalyser) << "an analyser worked on two pictures at once";
}

TEST(FaceAnalysisPool, NoMoreAnalysersThanPictures)
{
    GatedFaces faces(8);
    FaceAnalysisPool pool(faces, kMinSize, 2);
    EXPECT_EQ(pool.threads(), 2);
    EXPECT_EQ(faces.analysers, 2);
}

TEST(FaceAnalysisPool, AFailedAnalysisIsRaisedAtItsPicturesTurn)
{
    GatedFaces faces(2);
    FaceAnalysisPool pool(faces, kMinSize);
    for (int width : {12, 13, 14})
        pool.add(QImage(width, 1, QImage::Format_RGB32));
    EXPECT_EQ(pool.takeNext().value(0).CaptureCX, 12);
    EXPECT_THROW(pool.takeNext(), std::runtime_error);
    EXPECT_EQ(pool.takeNext().value(0).CaptureCX, 14);
    EXPECT_THROW(pool.takeNext(), std::logic_error) << "nothing left to take";
}

TEST(FaceAnalysisPool, AServiceOfOneThreadAnalysesEachPictureInTurn)
{
    // The service's own analysis, on the pool's one thread.
    class OneThread : public GatedFaces {
    public:
        OneThread() : GatedFaces(1) {}
        int analysisThreads() override { return Faces::analysisThreads(); }
        std::unique_ptr<Analyser> createAnalyser() override { return Faces::createAnalyser(); }
    } faces;
    QList<QImage> pictures;
    for (int width : {5, 3, 9})
        pictures << QImage(width, 1, QImage::Format_RGB32);
    const QList<QList<CImageFace>> each = faces.analyseEach(pictures, kMinSize);
    ASSERT_EQ(each.size(), 3);
    EXPECT_EQ(each[0].value(0).CaptureCX, 5);
    EXPECT_EQ(each[1].value(0).CaptureCX, 3);
    EXPECT_EQ(each[2].value(0).CaptureCX, 9);
    EXPECT_TRUE(faces.analyseEach({}, kMinSize).isEmpty());
}

} // namespace
