#pragma once

// Pairs the files of an import that come as a colour picture and its mask shot together:
// files are fed in list order, and the queue decides from the first two or three waiting,
// by shooting time and colourfulness, which two belong together and which is the mask.

#include "platform/variant.h"

#include <QDateTime>
#include <QString>

#include <list>

// What one file tells the queue: its EXIF DateTimeOriginal (null when missing or
// unreadable) and its mean chroma (-1 when the picture cannot be read or is empty).
struct MaskPairingReading {
    QDateTime taken;
    double colourfulness = -1.0;
};
MaskPairingReading ReadMaskPairingValues(const QString& path);

class CMaskPairingQueue {
public:
    // Bits of Next's answer.
    enum : WORD { Decided = 0x0001, MoreWanted = 0x0100 };

    CMaskPairingQueue() = default;
    CMaskPairingQueue(const CMaskPairingQueue&) = delete;
    CMaskPairingQueue& operator=(const CMaskPairingQueue&) = delete;

    // Reads the file and queues it under a copy of the key.
    void Add(const QString& path, const VARIANT& key);
    // Queues values read before (the reading step of Add).
    void Add(const MaskPairingReading& reading, const VARIANT& key);

    // Takes zero, one or two entries from the front: a colour key with its mask key, or a
    // single key (the outputs not set stay empty). With fewer than three waiting and more
    // files to follow it waits (answer MoreWanted); an empty queue answers 0.
    void Next(WORD& answer, VARIANT& colour, VARIANT& mask, VARIANT& single, bool moreFollow);

    int Count() const { return int(m_entries.size()); }

private:
    struct Entry {
        VARIANT key;
        MaskPairingReading reading;
    };
    std::list<Entry> m_entries;
};
