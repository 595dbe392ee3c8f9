#include "document/core/documentwkz.h"

// The job's notes in the job file: the root stream "@Notes", written only after a change,
// so that a job whose notes were not edited keeps the stream byte for byte.

#include "foundation/archive.h"

CStringW CTheDocumentWKZ::GetJobNotes()
{
    return m_notes;
}

void CTheDocumentWKZ::SetJobNotes(const CStringW& notes)
{
    m_notes = notes;
    m_notesChanged = true;
    m_context.SetDirty();
}

// "@Notes": u16 schema 0x0100 | the text
void CTheDocumentWKZ::LoadNotes()
{
    m_notes.clear();
    m_notesChanged = false;
    if (!StorageHasStream(GetRootStorage().get(), JobFileStream::Notes()))
        return;
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Notes(), false));
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    ar >> m_notes;
}

void CTheDocumentWKZ::SaveNotes()
{
    if (!m_notesChanged)
        return;
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::Notes(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(0x0100);
    ar << m_notes;
    ar.Truncate();
    m_notesChanged = false;
}

void CTheDocumentWKZ::ResetNotes()
{
    m_notes.clear();
    m_notesChanged = false;
}
