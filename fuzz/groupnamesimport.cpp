// The group-names text import over a file of arbitrary bytes, into a job with a folder of
// two subjects. The first byte picks the import settings: delimited by commas with row and
// position in two fields (and the folder and row name), fixed columns with row and
// position in one field, or TAB-delimited with the subject found by its last name. The
// import must take any file, and the job it changed must save and open again.

#include "widgetsapp.h"
#include "fuzzjob.h"
#include "modes/groupnames/groupnamesimport.h"
#include "modes/groupnames/groupnamessettings.h"

#include <QApplication>
#include <QFile>

#include <cstdint>

namespace {

CGroupNamesImportSettings SettingsOf(int choice)
{
    CGroupNamesImportSettings s;
    switch (choice) {
    case 0:
        s.FileType = 1;
        s.FieldDelimiter = u',';
        s.FormGroup = 2;
        s.HaveNamed = true;
        s.HaveRowNames = true;
        s.FieldItem = {0, 0, 1};
        s.FieldRow = {0, 0, 2};
        s.FieldRowPosition = {0, 0, 3};
        s.FieldNamed = {0, 0, 4};
        s.FieldRowName = {0, 0, 5};
        break;
    case 1:
        s.FileType = 0;
        s.FormGroup = 1;
        s.FieldItem = {1, 8, 0};
        s.FieldRowAndPosition = {9, 16, 0};
        s.UniqueField = QStringLiteral("Last");
        break;
    default:
        s.FileType = 1;
        s.FieldDelimitedTab = true;
        s.SkipFirstLine = true;
        s.FormGroup = 2;
        s.HaveRowNames = true;
        s.FieldItem = {0, 0, 1};
        s.FieldRow = {0, 0, 2};
        s.FieldRowPosition = {0, 0, 3};
        s.FieldRowName = {0, 0, 4};
        s.UniqueField = QStringLiteral("Last");
        break;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::FuzzJob job;
    CTheDocument& document = job.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    for (const auto& [first, last] : {std::pair{"Ann", "Archer"}, std::pair{"Ben", "Baker"}}) {
        CDetailsValues values;
        values.SetValue(job.Field(QStringLiteral("First")), VariantFromQString(QString::fromLatin1(first)));
        values.SetValue(job.Field(QStringLiteral("Last")), VariantFromQString(QString::fromLatin1(last)));
        document.AddItemWithValues(folder, CStringW(), values);
    }
    GetGroupNamesImportSettings() = SettingsOf(data[0] % 3);
    const QString path = job.Path(QStringLiteral("names.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) != qint64(size - 1))
            fuzz::FuzzJob::Fail("the names file does not write");
    }
    if (!ImportGroupNames(document, path).opened)
        fuzz::FuzzJob::Fail("an existing names file is not imported");
    job.Reopen();
    return 0;
}
