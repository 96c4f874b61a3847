// Timing helpers shared by the codec benchmarks: each path is measured in the same
// process as its reference, median of several rounds after a warm-up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kPixels = double(kWidth) * kHeight;

// Median seconds per call of fn over `rounds` rounds of `perRound` calls.
template <class Fn>
double secondsPerCall(Fn fn, int rounds = 15, int perRound = 4)
{
    for (int i = 0; i < 3; ++i)
        fn();
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < perRound; ++i)
            fn();
        const auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double>(t1 - t0).count() / perRound);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A camera-like test picture: smooth gradients with fine texture.
inline std::vector<uint8_t> testPlane(int w, int h, int bytesPerPixel, unsigned seed = 1)
{
    std::vector<uint8_t> out(size_t(w) * h * bytesPerPixel);
    uint32_t s = seed * 2654435761u;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * bytesPerPixel; ++x) {
            s = s * 1664525u + 1013904223u;
            const int v = (x * 255 / (w * bytesPerPixel)) / 2 + (y * 255 / h) / 3 + int((s >> 28) & 15);
            out[size_t(y) * w * bytesPerPixel + x] = uint8_t(v);
        }
    }
    return out;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline void line(const char* what, double seconds, double pixels = kPixels)
{
    std::printf("  %-44s %9.3f ms  %9.1f MPixel/s\n", what, seconds * 1e3, pixels / seconds / 1e6);
}

}  // namespace bench
