#pragma once

// Pictures analysed by a face service's analysers, each on a thread of its own, in the order
// they are handed in: the caller hands in one picture after another and takes their faces
// back in the same order, while the threads go on with the pictures after. As many pictures
// wait to be begun as there are threads, so that a caller reading pictures faster than they
// are analysed waits rather than fills the memory.

#include "faces/faces.h"

#include <QImage>
#include <QList>

#include <atomic>

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FaceAnalysisPool {
public:
    // Takes the service's analysers, at most one per picture expected.
    FaceAnalysisPool(Faces& faces, const Faces::MinFaceSize& minSize,
                     int pictures = std::numeric_limits<int>::max());
    // Pictures not begun are dropped; those under way are finished first.
    ~FaceAnalysisPool();
    FaceAnalysisPool(const FaceAnalysisPool&) = delete;
    FaceAnalysisPool& operator=(const FaceAnalysisPool&) = delete;

    int threads() const { return int(m_workers.size()); }
    // Waits while the threads have enough pictures waiting.
    void add(QImage picture);
    // Whether the faces of the earliest picture not taken are there.
    bool nextReady();
    // The faces of the earliest picture not taken, waiting for them; raises what its
    // analysis raised.
    QList<CImageFace> takeNext();
    // Wait at most the milliseconds for the earliest picture's faces, or for room to add a
    // picture without waiting; they answer whether it is there. A caller that must keep its
    // window drawing waits in these steps.
    bool waitNext(int milliseconds);
    bool waitRoom(int milliseconds);

    // Whether a pool works anywhere in the program: its threads hold the face engine's
    // analysis until it ends.
    static bool anyWorking();

private:
    struct Slot {
        bool done = false;
        QList<CImageFace> faces;
        std::exception_ptr failure;
    };
    struct Waiting {
        qint64 number = 0;
        QImage picture;
    };
    void work(Faces::Analyser& analyser);
    void stop();

    const Faces::MinFaceSize m_minSize;
    std::vector<std::unique_ptr<Faces::Analyser>> m_analysers;
    std::vector<std::thread> m_workers;
    std::mutex m_lock;
    std::condition_variable m_picturesWaiting;
    std::condition_variable m_roomToWait;
    std::condition_variable m_pictureDone;
    std::deque<Waiting> m_waiting;
    // The pictures handed in and not taken; the first is number m_taken.
    std::deque<Slot> m_slots;
    qint64 m_added = 0;
    qint64 m_taken = 0;
    bool m_stopping = false;
    static std::atomic<int> s_working;
};
