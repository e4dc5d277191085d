// The figures of a series of timed runs.
#include "bench/support/Timing.h"

#include <algorithm>
#include <cstdio>

namespace kivo::bench {

// An even count takes the mean of the two middle values: {1, 2, 4, 9} gives 3. An empty series
// gives 0.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Minimum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Reads just the first number of the file, which is the one-minute average; failing to open or to
// parse gives -1.
double LoadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "re");
    double load = -1;
    if (file != nullptr) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = -1;
        }
        std::fclose(file);
    }
    return load;
}

} // namespace kivo::bench
