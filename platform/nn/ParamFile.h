#pragma once

#include <map>
#include <string>
#include <vector>

namespace nn
{

// The id=value pairs of one layer line. Values keep their text; the layer decides whether it
// reads a number as int or float, as the format does.
class ParamDict
{
public:
    bool has(int id) const { return m_values.count(id) || m_arrays.count(id); }
    int getInt(int id, int fallback) const;
    float getFloat(int id, float fallback) const;
    std::vector<float> getFloatArray(int id) const;

    void set(int id, const std::string &value) { m_values[id] = value; }
    void setArray(int id, std::vector<std::string> values) { m_arrays[id] = std::move(values); }

private:
    std::map<int, std::string> m_values;
    std::map<int, std::vector<std::string>> m_arrays;
};

struct LayerDesc {
    std::string type;
    std::string name;
    std::vector<std::string> bottoms;
    std::vector<std::string> tops;
    ParamDict params;
};

// The text structure file: magic 7767517, "layer_count blob_count", then one layer a line.
struct ParamFile {
    std::vector<LayerDesc> layers;
    int blobCount = 0;

    // False, with a reason, when the text is not a structure file or breaks its own counts.
    bool parse(const std::string &text, std::string *error = nullptr);
};

} // namespace nn
