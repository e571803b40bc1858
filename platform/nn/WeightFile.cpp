/*
 * Loads a weight file into memory whole and hands out its blobs as float vectors. Each read moves
 * one shared position forward through take, so the caller must ask for the blobs in the order and
 * with the counts the file holds them.
 */
#include "platform/nn/WeightFile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace nn
{

float halfToFloat(uint16_t h)
{
    const int sign = (h >> 15) & 1;
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    float v;
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return sign ? -v : v;
}

bool WeightFile::open(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    m_bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    m_pos = 0;
    return !f.bad();
}

bool WeightFile::take(size_t n, const unsigned char **p)
{
    // m_pos never passes the size, so this subtraction cannot wrap, while m_pos + n could.
    if (n > m_bytes.size() - m_pos) {
        m_error = "weight file ends early";
        return false;
    }
    *p = m_bytes.data() + m_pos;
    m_pos += n;
    return true;
}

bool WeightFile::read(size_t count, bool tagged, std::vector<float> *out)
{
    const unsigned char *p = nullptr;
    uint32_t tag = TagFloat32;
    if (tagged) {
        if (!take(4, &p))
            return false;
        tag = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // The size is checked against the file before anything is allocated for it.
    if (tag == TagFloat32) {
        if (count > SIZE_MAX / 4 || !take(count * 4, &p))
            return false;
        out->resize(count);
        std::memcpy(out->data(), p, count * 4);
        return true;
    }
    if (tag == TagFloat16) {
        // Rounds up to four bytes: 3 halves take (6 + 3) / 4 * 4 = 8 bytes.
        if (count > SIZE_MAX / 4 || !take((count * 2 + 3) / 4 * 4, &p))
            return false;
        out->resize(count);
        for (size_t i = 0; i < count; ++i)
            (*out)[i] = halfToFloat(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
        return true;
    }
    m_error = "unsupported weight encoding";
    return false;
}

} // namespace nn
