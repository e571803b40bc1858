/*
 * Turns the text of a network structure file into layer descriptions and later hands out their
 * parameters as numbers. ParamFile::parse walks the text once, line by line, and checks each count
 * before it sizes anything by it. Parameter values stay text in the layer's ParamDict until a
 * getter converts them, so one entry can be read as int or as float. A parse that fails partway
 * leaves the layers read so far in place, so the result counts only when it returns true.
 */
#include "platform/nn/ParamFile.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace nn
{

namespace
{

constexpr int Magic = 7767517;
// Array values are written under -(23300 + id).
constexpr int ArrayKeyBase = -23300;
// Bounds that keep a damaged file from asking for absurd allocations.
constexpr int MaxLayers = 100000;
constexpr int MaxBlobsPerLayer = 1024;

// A count written as "3.0" or "3e0" also converts to 3, so the array check uses this to insist on
// a plain integer.
bool isFloatText(const std::string &s)
{
    return s.find_first_of(".eE") != std::string::npos;
}

// The whole string has to be a number: strtod stops at the first character it cannot use, so "12x"
// leaves end on the x and fails.
bool toNumber(const std::string &s, double *out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

// An absent id and text that is no number both give the fallback. The text goes through double, so
// "2.7" comes back as 2.
int ParamDict::getInt(int id, int fallback) const
{
    auto it = m_values.find(id);
    double v = 0;
    if (it == m_values.end() || !toNumber(it->second, &v))
        return fallback;
    return int(v);
}

float ParamDict::getFloat(int id, float fallback) const
{
    auto it = m_values.find(id);
    double v = 0;
    if (it == m_values.end() || !toNumber(it->second, &v))
        return fallback;
    return float(v);
}

std::vector<float> ParamDict::getFloatArray(int id) const
{
    std::vector<float> out;
    auto it = m_arrays.find(id);
    if (it == m_arrays.end())
        return out;
    // An element that does not convert still gets a slot, so the later ones keep their positions;
    // an empty one becomes 0.
    for (const std::string &s : it->second) {
        double v = 0;
        toNumber(s, &v);
        out.push_back(float(v));
    }
    return out;
}

bool ParamFile::parse(const std::string &text, std::string *error)
{
    layers.clear();
    blobCount = 0;
    std::istringstream in(text);
    int magic = 0;
    if (!(in >> magic) || magic != Magic)
        return fail(error, "not a structure file");
    int layerCount = 0;
    if (!(in >> layerCount >> blobCount) || layerCount <= 0 || layerCount > MaxLayers || blobCount <= 0 ||
        blobCount > MaxLayers * 4)
        return fail(error, "bad layer or blob count");

    std::string line;
    // Extraction stopped right behind the blob count, so this drops the rest of that line before
    // the layer lines begin.
    std::getline(in, line);
    while (int(layers.size()) < layerCount && std::getline(in, line)) {
        std::istringstream ls(line);
        LayerDesc layer;
        if (!(ls >> layer.type))
            continue; // blank line
        int bottomCount = -1;
        int topCount = -1;
        if (!(ls >> layer.name >> bottomCount >> topCount) || bottomCount < 0 || topCount < 0 ||
            bottomCount > MaxBlobsPerLayer || topCount > MaxBlobsPerLayer)
            return fail(error, "bad layer line: " + line);
        layer.bottoms.resize(size_t(bottomCount));
        layer.tops.resize(size_t(topCount));
        for (std::string &b : layer.bottoms)
            if (!(ls >> b))
                return fail(error, "missing bottom in layer " + layer.name);
        for (std::string &t : layer.tops)
            if (!(ls >> t))
                return fail(error, "missing top in layer " + layer.name);
        std::string pair;
        while (ls >> pair) {
            const size_t eq = pair.find('=');
            double key = 0;
            if (eq == std::string::npos || !toNumber(pair.substr(0, eq), &key))
                return fail(error, "bad parameter '" + pair + "' in layer " + layer.name);
            const int id = int(key);
            const std::string value = pair.substr(eq + 1);
            // Key -23303 selects array id 3, from -23300 + 23303. Its value "2,0.5,1" must open
            // with the number of elements that follow; that count is checked and then removed, so
            // only 0.5 and 1 are stored.
            if (id <= ArrayKeyBase) {
                std::vector<std::string> items;
                std::stringstream vs(value);
                std::string item;
                while (std::getline(vs, item, ','))
                    items.push_back(item);
                double n = 0;
                if (items.empty() || !toNumber(items.front(), &n) || isFloatText(items.front()) ||
                    int(n) != int(items.size()) - 1)
                    return fail(error, "bad array parameter in layer " + layer.name);
                items.erase(items.begin());
                layer.params.setArray(ArrayKeyBase - id, std::move(items));
            } else {
                double v = 0;
                if (!toNumber(value, &v))
                    return fail(error, "bad value '" + pair + "' in layer " + layer.name);
                layer.params.set(id, value);
            }
        }
        layers.push_back(std::move(layer));
    }
    if (int(layers.size()) != layerCount)
        return fail(error, "fewer layers than announced");
    return true;
}

} // namespace nn
