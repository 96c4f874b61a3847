// Sets of frame columns a port's picture reads, for the samplers' pixel tests: every column,
// scales from an enlargement to a heavy shrink, scattered and repeated columns, the borders.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace displaytest {

// Columns `count` picture pixels sample when the frame's `width` columns from `start` are shown
// `step` times smaller; `pairs`: each with its right neighbour, as Linear reads them.
inline std::vector<int> scaled(int width, double start, double step, int count, bool pairs = false)
{
    std::vector<int> columns;
    for (int i = 0; i < count; ++i) {
        const int c = std::min(width - 1, std::max(0, int(std::floor(start + (i + 0.5) * step - (pairs ? 0.5 : 0.0)))));
        columns.push_back(c);
        if (pairs)
            columns.push_back(std::min(width - 1, c + 1));
    }
    return columns;
}

struct ColumnSet {
    const char* name;
    std::vector<int> columns;
};

// Sets for frames `w` columns wide (at least 2); none is empty.
inline std::vector<ColumnSet> columnSets(int w)
{
    std::vector<int> all, reversed, scattered;
    for (int x = 0; x < w; ++x) {
        all.push_back(x);
        reversed.push_back(w - 1 - x);
    }
    unsigned int seed = 12345;
    for (int i = 0; i < 101; ++i) {
        seed = seed * 1103515245u + 12345u;
        scattered.push_back(int((seed >> 16) % unsigned(w)));
    }
    const int shrunk = std::max(1, int(w / 2.587));
    return {
        {"every column", all},
        {"right to left", reversed},
        {"three to two", scaled(w, 0, 1.5, std::max(1, w * 2 / 3))},
        {"shrunk 2.59 times", scaled(w, 0, 2.587, shrunk)},
        {"pairs, shrunk 2.59 times", scaled(w, 0, 2.587, shrunk, true)},
        {"shrunk eighteenfold", scaled(w, 0, 18.3, std::max(1, int(w / 18.3)))},
        {"zoomed thrice to the right edge", scaled(w, w * 0.7, 1.0 / 3, std::max(1, int(w * 0.3 * 3)))},
        {"scattered, repeated", scattered},
        {"both borders", {0, w - 1, 1, w - 2, 0, w / 2}},
    };
}

}  // namespace displaytest
