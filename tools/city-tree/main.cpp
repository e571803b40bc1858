// Writes the weather tile's city tree from the national weather service's place codes.
// Run by hand when the list changes:
//   cmake --build <builddir> --target city-tree &&
//   <builddir>/bin/city-tree ../shared/data/weather-places.tsv res/json/city.json
// The input is tab-separated with a header line: code, province, city, area. Provinces, cities
// and areas keep the order in which the list first names them. A province's id is the two
// digits after the code's "101"; a city's id is its province's id and its place among the
// province's cities, an area's id its city's id and its place among the city's areas.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Area {
    std::string name;
    std::string code;
};
struct City {
    std::string name;
    std::vector<Area> areas;
};
struct Province {
    std::string id;
    std::string name;
    std::vector<City> cities;
};

template <typename T> T &entryNamed(std::vector<T> &list, const std::string &name)
{
    for (T &e : list)
        if (e.name == name)
            return e;
    list.push_back(T{});
    list.back().name = name;
    return list.back();
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string twoDigits(size_t n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02zu", n);
    return buf;
}

bool validCode(const std::string &code)
{
    if (code.size() != 9 || code.compare(0, 3, "101") != 0)
        return false;
    for (const char c : code)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: city-tree PLACES.tsv OUT.json\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Province> provinces;
    std::string line;
    std::getline(in, line); // header
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            f.push_back(part);
        if (f.size() != 4 || !validCode(f[0]) || f[1].empty() || f[2].empty() || f[3].empty()) {
            std::cerr << argv[1] << ":" << lineNo << ": not a place line\n";
            return 1;
        }
        Province &p = entryNamed(provinces, f[1]);
        if (p.id.empty())
            p.id = f[0].substr(3, 2);
        entryNamed(p.cities, f[2]).areas.push_back(Area{f[3], f[0]});
    }

    std::ostringstream out;
    out << "{\n  \"name\": \"china\",\n  \"zone\": [\n";
    for (size_t pi = 0; pi < provinces.size(); ++pi) {
        const Province &p = provinces[pi];
        out << "    {\n      \"id\": " << quoted(p.id) << ",\n      \"name\": " << quoted(p.name)
            << ",\n      \"zone\": [\n";
        for (size_t ci = 0; ci < p.cities.size(); ++ci) {
            const City &c = p.cities[ci];
            const std::string cityId = p.id + twoDigits(ci + 1);
            out << "        {\n          \"id\": " << quoted(cityId) << ",\n          \"name\": " << quoted(c.name)
                << ",\n          \"zone\": [\n";
            for (size_t ai = 0; ai < c.areas.size(); ++ai) {
                const Area &a = c.areas[ai];
                out << "            {\n              \"id\": " << quoted(cityId + twoDigits(ai + 1))
                    << ",\n              \"name\": " << quoted(a.name) << ",\n              \"code\": "
                    << quoted(a.code) << "\n            }" << (ai + 1 < c.areas.size() ? "," : "") << "\n";
            }
            out << "          ]\n        }" << (ci + 1 < p.cities.size() ? "," : "") << "\n";
        }
        out << "      ]\n    }" << (pi + 1 < provinces.size() ? "," : "") << "\n";
    }
    out << "  ]\n}\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
