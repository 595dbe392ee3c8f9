#pragma once

// The face-recognition network: a ResNet that turns an aligned 150 x 150 face chip into
// 128 numbers, close for the same person. Its weights are the TF.js model files
// "face_recognition_model-weights_manifest.json" and the binary files the manifest names
// (tensors of float32, some stored as uint8 with a scale and a minimum). The network is
// read once and is then used from any number of threads: a forward pass keeps its state
// on its own stack.

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class FaceDescriptorNet {
public:
    static constexpr int kChipSize = 150;
    static constexpr int kDescriptorSize = 128;
    using Descriptor = std::array<float, kDescriptorSize>;

    // Reads the manifest and its weight files; raises CMyException naming the file that is
    // missing or damaged.
    static std::shared_ptr<const FaceDescriptorNet> Load(const QString& manifestPath);

    // The descriptor of a chip given as kChipSize rows of kChipSize RGB pixels, top row first.
    Descriptor Compute(const unsigned char* rgb) const;

    // The named tensors, as read (quantised tensors already scaled).
    struct Tensor {
        std::vector<int> shape;
        std::vector<float> values;
    };
    static std::map<QString, Tensor> ReadWeights(const QString& manifestPath);

private:
    // A convolution with its bias and the per-channel scale and shift that follow it.
    struct Conv {
        int size = 3;
        int stride = 1;
        int in = 0;
        int out = 0;
        std::vector<float> filters; // [size][size][in][out]
        std::vector<float> bias, scale, shift;
    };
    // Two convolutions and the shortcut around them; a down block halves the size.
    struct Block {
        Conv first;
        Conv second;
        bool down = false;
    };
    FaceDescriptorNet() = default;

    Conv m_stem;
    std::vector<Block> m_blocks;
    std::vector<float> m_fc; // 256 x 128, row-major
};
