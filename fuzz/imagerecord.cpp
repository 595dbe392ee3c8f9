// The "@List" stream of a job file's image storages: the store's own schema word, then a
// list of image records, read once as the individual list and once as the group list.
// Reading may fail only with the archive failures or a documented CMyException (a repeated
// field name in a record's own field list). What was read must write and read back to the
// same records, and each record's processing blocks must read or fail cleanly.

#include "document/images/imageprocessing.h"
#include "document/images/imagerecordarchive.h"
#include "foundation/archive.h"
#include "foundation/colorcorrect.h"
#include "foundation/myexception.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <vector>

namespace {

const WORD kStoreSchema = 0x0100;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

QByteArray bytesOf(const ArchiveMemory& ar)
{
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

QByteArray listBytes(const CImagesList& list, bool group)
{
    ArchiveMemory ar(4096);
    ar.WriteSchema(kStoreSchema);
    WriteImagesList(ar, list, group, 0);
    return bytesOf(ar);
}

// The records' own forms, in any order: records of one number come back in the reverse
// of the order they were added.
std::vector<QByteArray> recordForms(const CImagesList& list, bool group)
{
    std::vector<QByteArray> forms;
    for (int i = 0; i < list.GetCountOfType(0); ++i) {
        ArchiveMemory ar(256);
        WriteImageRecord(ar, list.GetImageOfType(i, 0), group);
        forms.push_back(bytesOf(ar));
    }
    std::sort(forms.begin(), forms.end());
    return forms;
}

bool readList(QByteArray bytes, CImagesList& list, bool group)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    if (ar.ReadSchema() >> 8 != kStoreSchema >> 8)
        return false; // the store skips such a stream
    ReadImagesList(ar, list, group, 0);
    return true;
}

QByteArray processingForm(const CImageProcessing& processing)
{
    CImageRecord record;
    processing.CopyToImageRecord(record);
    return record.ProcessingLut + record.ProcessingSharpen;
}

void checkProcessing(const CImageRecord& record)
{
    CImageProcessing processing;
    try {
        processing = CImageProcessing::CopyFromImageRecord(record);
    } catch (const std::ios_base::failure&) {
        return; // refused: the archive's own failures
    }
    const QByteArray first = processingForm(processing);
    CImageRecord again;
    processing.CopyToImageRecord(again);
    if (processingForm(CImageProcessing::CopyFromImageRecord(again)) != first)
        fail("processing settings do not read back to the same blocks");
}

void check(const QByteArray& input, bool group)
{
    CImagesList list;
    try {
        if (!readList(input, list, group))
            return;
    } catch (const std::ios_base::failure&) {
        // refused: the archive's own failures; the records read before the failure stay
    } catch (const CMyException&) {
    }

    for (int i = 0; i < list.GetCountOfType(0); ++i) {
        CImageRecord& record = list.GetImageOfType(i, 0);
        checkProcessing(record);
        // The colour correction's own record keeps only values within their bounds exactly
        // (its stored factors are floats); the image record must keep everything else.
        const CColorCorrect& c = record.ColorCorrection;
        record.ColorCorrection = CColorCorrect(c.Red, c.Green, c.Blue, c.Intensity, c.Contrast, c.Saturation);
    }

    const QByteArray written = listBytes(list, group);
    CImagesList again;
    if (!readList(written, again, group))
        fail("a written list has another store schema");
    if (recordForms(again, group) != recordForms(list, group))
        fail("a written list does not read back to the same records");
    if (listBytes(again, group).size() != written.size())
        fail("a rewritten list differs in size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    check(input, false);
    check(input, true);
    return 0;
}
