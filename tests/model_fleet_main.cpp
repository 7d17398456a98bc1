// Writes a model fleet's runs as result files, one per machine:
//   model_fleet FOLDER SIZE [SEED [NOISE [SLOW [QUARTER]]]]
// writes FOLDER/node01.csv ... (as many digits as SIZE has), machine SLOW with memory
// 40% slower and machine QUARTER with a quarter of the L3 (numbered from 1;
// 0 for none). The defaults: seed 1, noise 0.05, none planted.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "model_fleet.h"

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: model_fleet FOLDER SIZE [SEED [NOISE [SLOW [QUARTER]]]]\n");
        return 64;
    }
    const std::string folder = argv[1];
    const size_t size = std::strtoul(argv[2], nullptr, 10);
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const double noise = argc > 4 ? std::strtod(argv[4], nullptr) : 0.05;
    std::vector<std::pair<size_t, Planted>> planted;
    if (argc > 5 && std::atoi(argv[5]) > 0)
        planted.emplace_back(std::atoi(argv[5]) - 1, Planted::kSlowMemory);
    if (argc > 6 && std::atoi(argv[6]) > 0)
        planted.emplace_back(std::atoi(argv[6]) - 1, Planted::kQuarterL3);
    std::vector<std::string> runs = model_fleet(size, noise, seed, planted);
    for (size_t i = 0; i < runs.size(); ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/node%0*zu.csv", static_cast<int>(std::to_string(size).size()),
                      i + 1);
        std::ofstream out(folder + name, std::ios::binary);
        out << runs[i];
        if (!out) {
            std::fprintf(stderr, "model_fleet: cannot write %s%s\n", folder.c_str(), name);
            return 2;
        }
    }
    return 0;
}
