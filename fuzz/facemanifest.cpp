// The face-recognition model's weights manifest and its weight file, as the engine reads
// them (FaceDescriptorNet::ReadWeights). The input is the manifest text, a zero byte and
// the bytes of "weights.bin", the file a manifest names by that path. A read may only fail
// with the program's exception; every tensor read holds exactly as many values as its
// shape gives, all of them taken from the weight data.

#include "fuzzsupport.h"
#include "faces/facedescriptornet.h"
#include "foundation/myexception.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::Require;

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "a model file does not write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    Require(folder.isValid(), "no temporary folder");
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int split = input.indexOf('\0');
    const QByteArray manifest = split < 0 ? input : input.left(split);
    const QByteArray weights = split < 0 ? QByteArray() : input.mid(split + 1);
    const QString manifestPath = folder.filePath(QStringLiteral("manifest.json"));
    WriteFile(manifestPath, manifest);
    WriteFile(folder.filePath(QStringLiteral("weights.bin")), weights);

    std::map<QString, FaceDescriptorNet::Tensor> tensors;
    try {
        tensors = FaceDescriptorNet::ReadWeights(manifestPath);
    } catch (const CMyException&) {
        return 0;
    }
    for (const auto& entry : tensors) {
        std::size_t count = 1;
        for (const int extent : entry.second.shape) {
            Require(extent >= 0, "a tensor of a negative extent");
            count *= std::size_t(extent);
        }
        Require(entry.second.values.size() == count, "a tensor holds other than its shape's values");
        // Each value takes at least one byte of weight data (four unless quantised).
        Require(count <= std::size_t(weights.size()), "a tensor holds more values than the weights have bytes");
    }
    return 0;
}
