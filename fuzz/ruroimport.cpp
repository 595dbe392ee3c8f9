// A new job from a yearbook CD whose files are arbitrary bytes. The input is "README.TXT", a
// zero byte, "INDEX.TXT", a zero byte and the bytes of the one picture on the CD,
// "01A/0001.jpg". Every question is answered Ignore. Whatever the files hold, the import
// ends, and the job it made holds no more subjects than INDEX.TXT has lines, no folder
// without a line naming it, and no picture but the CD's.

#include "widgetsapp.h"
#include "export/exportsettings.h"
#include "export/ruroimport.h"
#include "fuzzjob.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fuzz::FuzzJob::Fail("a file of the CD does not write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\0');
    fuzz::FuzzJob job(IDIGNORE);
    GetOptions().JobTypes = 3; // a new job is a job file
    const QString cd = job.Path(QStringLiteral("cd/Vol1"));
    if (!QDir().mkpath(cd + QStringLiteral("/01A")))
        fuzz::FuzzJob::Fail("no CD folder");
    WriteFile(cd + QStringLiteral("/README.TXT"), parts.value(0));
    if (parts.size() > 1)
        WriteFile(cd + QStringLiteral("/INDEX.TXT"), parts.value(1));
    if (parts.size() > 2)
        WriteFile(cd + QStringLiteral("/01A/0001.jpg"), parts.value(2));

    CTheDocument& document = job.Document();
    if (!NewFromRuroCd(document, cd))
        return 0;
    const int lines = int(parts.value(1).count('\n')) + 1;
    if (document.GetItems().size() > lines)
        fuzz::FuzzJob::Fail("more subjects than lines");
    if (document.GetFolders().size() > lines)
        fuzz::FuzzJob::Fail("more folders than lines");
    if (document.GetAllImages().size() > document.GetItems().size())
        fuzz::FuzzJob::Fail("more pictures than subjects");
    return 0;
}
