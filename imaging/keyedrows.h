#pragma once

// Rows of a picture keyed where they lie while its reader is still making the rows below them
// (private to the imaging library).

#include <QImage>

#include <memory>

namespace ovuImage {

class ProfileRowKeyer;

// Keys colour pixels (Format_RGB32) in place by the keyer, a band of rows as soon as the
// reader has made it, on the threads of the pictures' pool that are free (the reader's own
// core goes on reading): a reader that makes its rows one after the other on one core (a
// JPEG decoder) has the picture keyed about when it has read it. The rows come out as
// ProfileRowKeyer::KeyRow makes them; their matte goes into `matte` (Format_Grayscale8 of the
// pixels' size, every byte written) or, when it is null, only where the keyer puts it.
class RowsKeyedAsMade {
public:
    RowsKeyedAsMade(const ProfileRowKeyer& keyer, QImage& pixels, QImage* matte);
    // Leaves the rows not keyed yet (the reader failed) and waits for the threads.
    ~RowsKeyedAsMade();
    RowsKeyedAsMade(const RowsKeyedAsMade&) = delete;
    RowsKeyedAsMade& operator=(const RowsKeyedAsMade&) = delete;

    // Rows 0 .. end - 1 are made.
    void Made(int end);
    // Every row is made: keys those left, on this thread too, and waits for the threads.
    void Finish();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace ovuImage
