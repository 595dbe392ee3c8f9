// An export definition file whose bytes are arbitrary, read as the "Exports" folder's files
// are. Whatever it holds, every type it gives asks for pictures no larger than a lab prints,
// so no export allocates gigabytes for a picture; a file refused for its picture size says
// which file and size in its reason.

#include "fuzzsupport.h"
#include "export/exporttypes.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::Require;
using fuzz::Folder;

// A 30 x 40 inch print at 300 dpi, either way round.
bool LabSized(const QSize& size)
{
    return std::max(size.width(), size.height()) <= 12000 && std::min(size.width(), size.height()) <= 9000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Folder().filePath(QStringLiteral("definition.xml"));
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the definition file does not write");
    Require(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size), "short write");
    file.close();

    std::vector<ExportDefinition> definitions;
    QString refusal;
    const bool read = ParseExportDefinitions(path, definitions, &refusal);
    if (!read) {
        Require(definitions.empty(), "a refused file gives types");
        Require(refusal.isEmpty() || refusal.contains(QStringLiteral("definition.xml")),
                "a refusal does not name the file");
        return 0;
    }
    Require(refusal.isEmpty(), "a file that reads has a refusal");
    for (const ExportDefinition& definition : definitions) {
        Require(LabSized(definition.size) && LabSized(definition.largeSize), "a definition's size is beyond any lab");
        const CExportType type(definition);
        Require(LabSized(type.Size()) && LabSized(type.LargeSize()), "a type's size is beyond any lab");
    }
    return 0;
}
