/*
 * Loads a fixed convolutional network from a JSON manifest with its binary weights, and runs it on
 * one RGB chip to give a descriptor. ReadWeights plans the tensors of a manifest group against the
 * sizes of its files and then decodes them; Load moves the tensors it needs, by name and value
 * count, into the stem, the blocks and the final matrix. Those count checks carry the rest,
 * because Convolve and Compute index the weights without checking bounds. Compute sends a Map
 * through the stem, a max pool and the blocks, each adding its convolutions to a shortcut, then
 * averages over the cells and multiplies by the final matrix.
 */
#include "faces/facedescriptornet.h"

#include "foundation/myexception.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The mean of the training chips' channels, taken off before the first layer.
constexpr float kMeanRed = 122.782f;
constexpr float kMeanGreen = 117.001f;
constexpr float kMeanBlue = 104.298f;
constexpr float kPixelScale = 256.0f;

// The model's manifest is 20 KB and its weights 6 MB; far larger files are no such model.
constexpr qint64 kMaxManifestBytes = qint64(4) << 20;
constexpr qint64 kMaxWeightBytes = qint64(512) << 20;

// The same error code goes with each failure raised through here, so only the text and the path
// tell a missing file from a damaged one.
[[noreturn]] void Fail(const QString& what, const QString& path)
{
    throw CMyException(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), QStringLiteral("%1: %2").arg(what, path));
}

// A feature map: rows of pixels of channels, top row first.
struct Map {
    int h = 0;
    int w = 0;
    int c = 0;
    // Holds h * w * c values with the channels of one pixel side by side, so a whole pixel can be
    // copied in one go.
    std::vector<float> v;

    Map() = default;
    // The product is taken in size_t so that it does not overflow int. The zero fill matters:
    // AveragePool2x2 leaves its extra channels as they are made here.
    Map(int h, int w, int c) : h(h), w(w), c(c), v(std::size_t(h) * w * c, 0.0f) {}
    // Points at the first of the c channels of a pixel. Nothing checks y and x, so callers must
    // stay inside the map.
    float* at(int y, int x) { return v.data() + (std::size_t(y) * w + x) * c; }
    const float* at(int y, int x) const { return v.data() + (std::size_t(y) * w + x) * c; }
};

// Output pixels computed together, so that each filter row is read once for all of them.
constexpr int kPixelBlock = 4;

} // namespace

std::map<QString, FaceDescriptorNet::Tensor> FaceDescriptorNet::ReadWeights(const QString& manifestPath)
{
    QFile manifestFile(manifestPath);
    if (!manifestFile.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Face model file not found"), manifestPath);
    // The size is tested before readAll, which would otherwise take the whole file into memory.
    if (manifestFile.size() > kMaxManifestBytes)
        Fail(QStringLiteral("Face model file damaged"), manifestPath);
    // Text that is not valid JSON gives a null document, which the array test below refuses as
    // well.
    const QJsonDocument manifest = QJsonDocument::fromJson(manifestFile.readAll());
    if (!manifest.isArray())
        Fail(QStringLiteral("Face model file damaged"), manifestPath);

    // Every tensor is checked against the sizes of the weight files before any of them is
    // read or anything is allocated: a damaged manifest may name any shape, and a damaged
    // weight file may be of any size.
    struct Planned {
        QString name;
        std::vector<int> shape;
        qsizetype count = 0;
        bool quantized = false;
        float scale = 0;
        float minimum = 0;
    };
    std::map<QString, Tensor> tensors;
    // The paths in the manifest are relative to the manifest's own folder.
    const QString folder = QFileInfo(manifestPath).absolutePath();
    for (const QJsonValue& groupValue : manifest.array()) {
        const QJsonObject group = groupValue.toObject();
        QStringList binPaths;
        qint64 fileBytes = 0;
        for (const QJsonValue& path : group.value(QStringLiteral("paths")).toArray()) {
            const QString binPath = folder + QLatin1Char('/') + path.toString();
            const QFileInfo bin(binPath);
            if (!bin.isFile())
                Fail(QStringLiteral("Face model file not found"), binPath);
            // Comparing with the remaining allowance keeps the sum within the limit without
            // computing it first. fileBytes never passes the limit, so the difference is not
            // negative. The limit holds for each group by itself.
            if (bin.size() > kMaxWeightBytes - fileBytes)
                Fail(QStringLiteral("Face model file damaged"), binPath);
            fileBytes += bin.size();
            binPaths << binPath;
        }
        std::vector<Planned> planned;
        // Offsets count from the start of the group's joined files, so they begin again at 0 with
        // each group.
        qint64 offset = 0;
        for (const QJsonValue& weightValue : group.value(QStringLiteral("weights")).toArray()) {
            const QJsonObject weight = weightValue.toObject();
            Planned tensor;
            tensor.name = weight.value(QStringLiteral("name")).toString();
            const QJsonObject quantization = weight.value(QStringLiteral("quantization")).toObject();
            tensor.quantized = !quantization.isEmpty();
            const qint64 bytesPerValue = tensor.quantized ? 1 : 4;
            // The number of whole values the unplanned bytes can still hold: 10 bytes left are 2
            // floats or 10 quantized values.
            const qint64 available = (fileBytes - offset) / bytesPerValue;
            for (const QJsonValue& dim : weight.value(QStringLiteral("shape")).toArray()) {
                const double value = dim.toDouble(-1);
                // Anything but a number has become -1 and fails here. Only whole numbers from 0 to
                // the largest int pass, so the conversion below is exact.
                if (!(value >= 0 && value <= double(std::numeric_limits<int>::max())) || value != std::floor(value))
                    Fail(QStringLiteral("Face model file damaged"), manifestPath);
                tensor.shape.push_back(int(value));
            }
            // With a zero extent anywhere the count starts and stays at 0, which also keeps the
            // loop below from dividing by that zero.
            qint64 count = std::count(tensor.shape.begin(), tensor.shape.end(), 0) ? 0 : 1;
            for (const int extent : tensor.shape) {
                // Dividing instead of multiplying keeps the count from overflowing. With 1000
                // values available and the shape 20 x 60, the first step gives 20; then 20 > 1000
                // / 60 = 16 refuses the tensor, as 1200 values would not fit.
                if (count != 0 && count > available / extent)
                    Fail(QStringLiteral("Face model file damaged"), manifestPath);
                count *= extent;
            }
            // A shape of no extents is one value, which the data must still hold.
            if (count > available)
                Fail(QStringLiteral("Face model file damaged"), manifestPath);
            // This is the type after decoding, so a quantized tensor must say float32 here too and
            // name its stored type in its quantization entry.
            if (weight.value(QStringLiteral("dtype")).toString() != QLatin1String("float32"))
                Fail(QStringLiteral("Face model tensor of an unknown type"), manifestPath);
            if (tensor.quantized && quantization.value(QStringLiteral("dtype")).toString() != QLatin1String("uint8"))
                Fail(QStringLiteral("Face model file damaged"), manifestPath);
            tensor.scale = float(quantization.value(QStringLiteral("scale")).toDouble());
            tensor.minimum = float(quantization.value(QStringLiteral("min")).toDouble());
            tensor.count = qsizetype(count);
            // Tensors lie back to back in manifest order with no padding, so this is also where
            // the next one starts.
            offset += count * bytesPerValue;
            planned.push_back(std::move(tensor));
        }
        // The weight files hold the tensors and nothing else: more or fewer bytes are a
        // damaged or a foreign file.
        if (offset != fileBytes)
            Fail(QStringLiteral("Face model file damaged"), binPaths.value(0, manifestPath));

        // The files are joined before decoding, so a tensor may begin in one file and end in the
        // next.
        QByteArray data;
        for (const QString& binPath : binPaths) {
            QFile bin(binPath);
            if (!bin.open(QIODevice::ReadOnly))
                Fail(QStringLiteral("Face model file not found"), binPath);
            data += bin.readAll();
        }
        // The plan rests on sizes taken before the files were opened. A file that changed or was
        // read short must stop here, since the copies below do not check the length again.
        if (data.size() != fileBytes)
            Fail(QStringLiteral("Face model file damaged"), binPaths.value(0, manifestPath));
        qsizetype at = 0;
        for (Planned& plan : planned) {
            Tensor tensor;
            tensor.shape = std::move(plan.shape);
            tensor.values.resize(std::size_t(plan.count));
            if (plan.count == 0) {
                // An empty tensor reads nothing.
            } else if (!plan.quantized) {
                // A preceding uint8 tensor may leave this position off a multiple of 4, so the
                // floats are copied out and not read through a float pointer.
                std::memcpy(tensor.values.data(), data.constData() + at, std::size_t(plan.count) * 4);
                at += plan.count * 4;
            } else {
                // Read as unsigned, so that bytes from 128 up do not turn negative. With scale
                // 0.01 and minimum -1, byte 0 decodes to -1 and byte 200 to 1.
                const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData() + at);
                for (qsizetype i = 0; i < plan.count; ++i)
                    tensor.values[std::size_t(i)] = bytes[i] * plan.scale + plan.minimum;
                at += plan.count;
            }
            // A name that occurs again, in this group or a later one, replaces the earlier tensor.
            tensors[plan.name] = std::move(tensor);
        }
    }
    return tensors;
}

std::shared_ptr<const FaceDescriptorNet> FaceDescriptorNet::Load(const QString& manifestPath)
{
    std::map<QString, Tensor> tensors = ReadWeights(manifestPath);
    // Moves the values out, so each name can be taken once; a second take would find an empty
    // vector and fail. Only the number of values is compared, not the recorded shape. Tensors
    // nobody takes are dropped when Load returns.
    const auto take = [&](const QString& name, std::size_t expected) {
        auto found = tensors.find(name);
        if (found == tensors.end() || found->second.values.size() != expected)
            Fail(QStringLiteral("Face model tensor missing or of the wrong size (%1)").arg(name), manifestPath);
        return std::move(found->second.values);
    };
    const auto conv = [&](const QString& prefix, int size, int stride, int in, int out) {
        Conv c;
        c.size = size;
        c.stride = stride;
        c.in = in;
        c.out = out;
        // For the stem this asks for 7 * 7 * 3 * 32 = 4704 values. Convolve relies on these four
        // counts when it walks the arrays.
        c.filters = take(prefix + QStringLiteral("/conv/filters"), std::size_t(size) * size * in * out);
        c.bias = take(prefix + QStringLiteral("/conv/bias"), std::size_t(out));
        c.scale = take(prefix + QStringLiteral("/scale/weights"), std::size_t(out));
        c.shift = take(prefix + QStringLiteral("/scale/biases"), std::size_t(out));
        return c;
    };

    // The constructor is private, so make_shared could not call it. The network is filled in here
    // and leaves only as a pointer to const.
    std::shared_ptr<FaceDescriptorNet> net(new FaceDescriptorNet);
    net->m_stem = conv(QStringLiteral("conv32_down"), 7, 2, 3, 32);
    // The rows are in the order Compute runs them, and each row's input channels must equal the
    // output channels of the row before; the first follows the 32 of the stem.
    const struct {
        const char* name;
        int in;
        int out;
        bool down;
    } blocks[] = {
        {"conv32_1", 32, 32, false},    {"conv32_2", 32, 32, false},    {"conv32_3", 32, 32, false},
        {"conv64_down", 32, 64, true},  {"conv64_1", 64, 64, false},    {"conv64_2", 64, 64, false},
        {"conv64_3", 64, 64, false},    {"conv128_down", 64, 128, true}, {"conv128_1", 128, 128, false},
        {"conv128_2", 128, 128, false}, {"conv256_down", 128, 256, true}, {"conv256_1", 256, 256, false},
        {"conv256_2", 256, 256, false}, {"conv256_down_out", 256, 256, true},
    };
    for (const auto& b : blocks) {
        const QString name = QString::fromLatin1(b.name);
        Block block;
        block.down = b.down;
        // Only the first convolution of a block strides and changes the number of channels; the
        // second keeps both.
        block.first = conv(name + QStringLiteral("/conv1"), 3, b.down ? 2 : 1, b.in, b.out);
        block.second = conv(name + QStringLiteral("/conv2"), 3, 1, b.out, b.out);
        net->m_blocks.push_back(std::move(block));
    }
    net->m_fc = take(QStringLiteral("fc"), std::size_t(256) * kDescriptorSize);
    return net;
}

namespace {

// Padding keeps the size at stride 1; a stride of 2 reads only whole windows.
Map Convolve(const Map& in, const std::vector<float>& filters, const std::vector<float>& bias,
             const std::vector<float>& scale, const std::vector<float>& shift, int size, int stride, int outChannels,
             bool relu)
{
    const int pad = stride == 1 ? size / 2 : 0;
    // A 150 pixel side under the 7 wide stem at stride 2 gives (150 - 7) / 2 + 1 = 72; a 35 pixel
    // side under a 3 wide filter at stride 1 has padding 1 and stays 35. The padded input must be
    // at least as large as the filter.
    const int oh = (in.h + 2 * pad - size) / stride + 1;
    const int ow = (in.w + 2 * pad - size) / stride + 1;
    const int patchSize = size * size * in.c;
    Map out(oh, ow, outChannels);
    std::vector<float> patches(std::size_t(kPixelBlock) * patchSize);
    std::vector<float> sums(std::size_t(kPixelBlock) * outChannels);
    const int pixels = oh * ow;
    for (int first = 0; first < pixels; first += kPixelBlock) {
        const int count = std::min(kPixelBlock, pixels - first);
        // Clears what the previous block left. Window cells outside the picture are skipped below
        // and must read as zero, and so must the unused patches when fewer than four pixels
        // remain.
        std::fill(patches.begin(), patches.end(), 0.0f);
        for (int b = 0; b < count; ++b) {
            // Pixels are numbered row by row: in a map 72 wide, pixel 75 is row 1, column 3.
            const int oy = (first + b) / ow;
            const int ox = (first + b) % ow;
            float* patch = patches.data() + std::size_t(b) * patchSize;
            for (int ky = 0; ky < size; ++ky) {
                const int y = oy * stride + ky - pad;
                if (y < 0 || y >= in.h)
                    continue;
                for (int kx = 0; kx < size; ++kx) {
                    const int x = ox * stride + kx - pad;
                    if (x < 0 || x >= in.w)
                        continue;
                    // The patch is laid out by window row, window column and input channel, like
                    // the first three axes of the filters, so that one index k serves both below.
                    std::memcpy(patch + (ky * size + kx) * in.c, in.at(y, x), sizeof(float) * in.c);
                }
            }
        }
        std::fill(sums.begin(), sums.end(), 0.0f);
        float* s0 = sums.data();
        float* s1 = s0 + outChannels;
        float* s2 = s1 + outChannels;
        float* s3 = s2 + outChannels;
        const float* p0 = patches.data();
        const float* p1 = p0 + patchSize;
        const float* p2 = p1 + patchSize;
        const float* p3 = p2 + patchSize;
        for (int k = 0; k < patchSize; ++k) {
            // The weights from one patch value to the output channels lie side by side. With size
            // 3, 32 channels in and 64 out, window row 1, column 2, channel 5 is k = (1 * 3 + 2) *
            // 32 + 5 = 165, and its weights start at 10560.
            const float* w = filters.data() + std::size_t(k) * outChannels;
            const float a0 = p0[k], a1 = p1[k], a2 = p2[k], a3 = p3[k];
            for (int o = 0; o < outChannels; ++o) {
                const float wo = w[o];
                s0[o] += a0 * wo;
                s1[o] += a1 * wo;
                s2[o] += a2 * wo;
                s3[o] += a3 * wo;
            }
        }
        // Stops at count, so the sums of unused patches are never written past the end of the map.
        for (int b = 0; b < count; ++b) {
            const float* s = sums.data() + std::size_t(b) * outChannels;
            float* o = out.v.data() + std::size_t(first + b) * outChannels;
            for (int c = 0; c < outChannels; ++c) {
                // The bias goes in before the scale and the shift after it, and negatives are cut
                // last: a sum of 2 with bias 1, scale 0.5 and shift -2 gives -0.5, which becomes 0
                // with relu.
                const float value = (s[c] + bias[std::size_t(c)]) * scale[std::size_t(c)] + shift[std::size_t(c)];
                o[c] = relu ? std::max(0.0f, value) : value;
            }
        }
    }
    return out;
}

Map MaxPool3x3Stride2(const Map& in)
{
    // No padding, so only whole windows count: a side of 72 gives 35. The input must be at least 3
    // x 3.
    Map out((in.h - 3) / 2 + 1, (in.w - 3) / 2 + 1, in.c);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float* o = out.at(y, x);
            // Starts from the window's first pixel and not from zero, so the maximum is right for
            // negative values too.
            std::copy(in.at(2 * y, 2 * x), in.at(2 * y, 2 * x) + in.c, o);
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx) {
                    const float* i = in.at(2 * y + ky, 2 * x + kx);
                    for (int c = 0; c < in.c; ++c)
                        o[c] = std::max(o[c], i[c]);
                }
        }
    return out;
}

// The shortcut of a down block: 2 x 2 averages, channels widened with zeros.
Map AveragePool2x2(const Map& in, int channels)
{
    // Halving rounds down, so an odd last row or column is not read: a side of 35 gives 17. The
    // channels asked for must be no fewer than the input has.
    Map out(in.h / 2, in.w / 2, channels);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float* o = out.at(y, x);
            for (int c = 0; c < in.c; ++c)
                o[c] = 0.25f * (in.at(2 * y, 2 * x)[c] + in.at(2 * y, 2 * x + 1)[c] + in.at(2 * y + 1, 2 * x)[c] +
                                in.at(2 * y + 1, 2 * x + 1)[c]);
        }
    return out;
}

} // namespace

// Reads 150 * 150 * 3 = 67500 bytes with no padding between rows. The side of the map goes from
// 150 to 72 in the stem, 35 after the pool, then 17, 8, 4 and 2 through the four down blocks.
FaceDescriptorNet::Descriptor FaceDescriptorNet::Compute(const unsigned char* rgb) const
{
    Map x(kChipSize, kChipSize, 3);
    for (int i = 0; i < kChipSize * kChipSize; ++i) {
        // Brings bytes to roughly -0.5 to 0.6; a red of 255 becomes (255 - 122.782) / 256, about
        // 0.516. The weights expect this scaling and the order red, green, blue.
        x.v[std::size_t(i) * 3 + 0] = (rgb[i * 3 + 0] - kMeanRed) / kPixelScale;
        x.v[std::size_t(i) * 3 + 1] = (rgb[i * 3 + 1] - kMeanGreen) / kPixelScale;
        x.v[std::size_t(i) * 3 + 2] = (rgb[i * 3 + 2] - kMeanBlue) / kPixelScale;
    }
    const auto run = [](const Map& in, const Conv& c, bool relu) {
        return Convolve(in, c.filters, c.bias, c.scale, c.shift, c.size, c.stride, c.out, relu);
    };
    x = MaxPool3x3Stride2(run(x, m_stem, true));
    for (const Block& block : m_blocks) {
        // Without a down step this is a full copy, because x is still the input of the first
        // convolution while the sum is later written into the shortcut.
        Map shortcut = block.down ? AveragePool2x2(x, block.first.out) : x;
        // The second convolution keeps its negative values: they must be able to lower the
        // shortcut before the sum is cut at zero.
        Map y = run(run(x, block.first, true), block.second, false);
        // Odd sizes leave the strided path one row and column short of the shortcut; the
        // missing cells count as zero.
        for (int r = 0; r < shortcut.h; ++r)
            for (int col = 0; col < shortcut.w; ++col) {
                float* s = shortcut.at(r, col);
                // Both paths go from 35 to 17 and from 17 to 8, but from 8 the strided path gives
                // 3 against 4, and from 4 it gives 1 against 2. The result keeps the shortcut's
                // size.
                if (r < y.h && col < y.w) {
                    const float* v = y.at(r, col);
                    for (int c = 0; c < shortcut.c; ++c)
                        s[c] = std::max(0.0f, s[c] + v[c]);
                } else {
                    for (int c = 0; c < shortcut.c; ++c)
                        s[c] = std::max(0.0f, s[c]);
                }
            }
        x = std::move(shortcut);
    }
    // The last block leaves 256 channels on 2 x 2 cells, so each mean is taken over 4 values. The
    // 256 here must match that block and the rows of m_fc.
    std::array<float, 256> mean{};
    for (int r = 0; r < x.h; ++r)
        for (int col = 0; col < x.w; ++col)
            for (int c = 0; c < 256; ++c)
                mean[std::size_t(c)] += x.at(r, col)[c];
    for (float& m : mean)
        m /= float(x.h * x.w);
    Descriptor descriptor{};
    for (int c = 0; c < 256; ++c)
        for (int d = 0; d < kDescriptorSize; ++d)
            descriptor[std::size_t(d)] += mean[std::size_t(c)] * m_fc[std::size_t(c) * kDescriptorSize + d];
    // The sums are returned as they are, with no bias added and no scaling to unit length, so
    // distances between descriptors depend on their raw size.
    return descriptor;
}
