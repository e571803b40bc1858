#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nn
{

// Sequential reader of the weight file. Tagged blobs open with a four-byte tag: zero for raw
// float32, 0x01306B47 for half floats padded to four bytes; other encodings are refused.
// Untagged blobs (biases, batch-norm and slope data) are raw float32.
class WeightFile
{
public:
    static constexpr uint32_t TagFloat32 = 0;
    static constexpr uint32_t TagFloat16 = 0x01306B47;

    bool open(const std::string &path);
    explicit WeightFile(std::vector<unsigned char> bytes = {}) : m_bytes(std::move(bytes)) {}

    // Reads count values into out; false when the file ends early or the tag is unknown.
    bool read(size_t count, bool tagged, std::vector<float> *out);
    bool atEnd() const { return m_pos == m_bytes.size(); }
    const std::string &error() const { return m_error; }

private:
    bool take(size_t n, const unsigned char **p);

    std::vector<unsigned char> m_bytes;
    size_t m_pos = 0;
    std::string m_error;
};

// IEEE half to float, subnormals and infinities included.
float halfToFloat(uint16_t h);

} // namespace nn
