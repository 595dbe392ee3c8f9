#include "document/core/document.h"

#include "document/store/chromakey.h"

void CTheDocument::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{
    const ChromaKey before = GetImageChromaKey(image);
    if (before == key)
        return;
    if (!IsChromaKeyUndoInProgress())
        RecordChromaKeyChange(image, before, key);
    Impl().SetImageChromaKey(image, key);
}

// The undo of chroma keys

namespace {

constexpr int kSteps = CTheDocument::ChromaKeyUndoRing::StepCount;

// Replays stay unrecorded however they end.
class ReplayScope {
public:
    explicit ReplayScope(CTheDocument& document) : m_document(document)
    {
        m_document.SetChromaKeyUndoInProgress(true);
    }
    ~ReplayScope() { m_document.SetChromaKeyUndoInProgress(false); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    CTheDocument& m_document;
};

} // namespace

// A change recorded after an undo makes the undone steps unreachable: they are dropped.
void CTheDocument::RecordChromaKeyChange(const CObjectID& image, const ChromaKey& before, const ChromaKey& after)
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (ring.current != ring.end) {
        ring.end = ring.current;
        ring.steps[std::size_t(ring.current)].clear();
    }
    ring.steps[std::size_t(ring.current)].append({image, before, after});
}

// The ring keeps one step free for recording, so a full ring forgets its oldest step.
void CTheDocument::CommitUndoStep()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (ring.steps[std::size_t(ring.current)].isEmpty())
        return;
    ring.current = (ring.current + 1) % kSteps;
    if (ring.current == ring.oldest)
        ring.oldest = (ring.oldest + 1) % kSteps;
    ring.end = ring.current;
    ring.steps[std::size_t(ring.current)].clear();
}

bool CTheDocument::CanUndo() const
{
    return m_chromaKeyUndo.current != m_chromaKeyUndo.oldest;
}

bool CTheDocument::CanRedo() const
{
    return m_chromaKeyUndo.current != m_chromaKeyUndo.end;
}

void CTheDocument::Undo()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (!CanUndo())
        return;
    // A replay that fails leaves the step where it was, to be tried again.
    const int previous = (ring.current + kSteps - 1) % kSteps;
    const QList<ChromaKeyChange> step = ring.steps[std::size_t(previous)];
    {
        ReplayScope replay(*this);
        for (auto change = step.crbegin(); change != step.crend(); ++change)
            SetImageChromaKey(change->image, change->before);
    }
    ring.current = previous;
}

void CTheDocument::Redo()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (!CanRedo())
        return;
    const QList<ChromaKeyChange> step = ring.steps[std::size_t(ring.current)];
    {
        ReplayScope replay(*this);
        for (const ChromaKeyChange& change : step)
            SetImageChromaKey(change.image, change.after);
    }
    ring.current = (ring.current + 1) % kSteps;
}
