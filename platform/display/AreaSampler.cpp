#include "AreaSampler.h"
#include "DisplayTypes.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

constexpr int kWhole = 256;  // the weights of one picture pixel add up to this
constexpr int kMaxWideTaps = 4;
constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle control byte that gives 0

#if defined(__x86_64__)
inline __attribute__((target("avx2"))) __m256i loadTwo(const std::uint8_t* low, const std::uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Eight picture pixels a block, four in each 128-bit half: per tap the frame bytes are shuffled
// into 16-bit lanes (red beside green, blue alone), multiplied by their weights and summed.
__attribute__((target("avx2"))) void sumTapsAvx2(const std::uint8_t* const planes[3], const std::int32_t* bases,
                                                 const std::uint8_t* tables, int taps, int blocks, QRgb* out)
{
    const __m256i half = _mm256_set1_epi16(kWhole / 2);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    // Packed bytes: blue 0-3, nothing 4-7, red 8-11, green 12-15; pixel k takes k, 12 + k, 8 + k, 4 + k.
    const __m256i order = _mm256_setr_epi8(0, 12, 8, 4, 1, 13, 9, 5, 2, 14, 10, 6, 3, 15, 11, 7, 0, 12, 8, 4, 1, 13,
                                           9, 5, 2, 14, 10, 6, 3, 15, 11, 7);
    const size_t blockBytes = size_t(taps) * 64;
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t lo = bases[2 * b];
        const std::int32_t hi = bases[2 * b + 1];
        const __m256i r = loadTwo(planes[0] + lo, planes[0] + hi);
        const __m256i g = loadTwo(planes[1] + lo, planes[1] + hi);
        const __m256i bl = loadTwo(planes[2] + lo, planes[2] + hi);
        const std::uint8_t* t = tables + blockBytes * size_t(b);
        __m256i rg = half;
        __m256i bx = half;
        for (int k = 0; k < taps; ++k, t += 64) {
            const __m256i control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
            const __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(r, control),
                                                  _mm256_slli_si256(_mm256_shuffle_epi8(g, control), 8));
            rg = _mm256_add_epi16(rg, _mm256_mullo_epi16(pairs, w));
            bx = _mm256_add_epi16(bx, _mm256_mullo_epi16(_mm256_shuffle_epi8(bl, control), w));
        }
        rg = _mm256_srli_epi16(rg, 8);
        bx = _mm256_srli_epi16(bx, 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b),
                            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_packus_epi16(bx, rg), order), alpha));
    }
}

#endif

// The loops down the rows: sums = in x w (first) or sums + in x w, and the rounded means of
// the sums; built for the baseline and for AVX2, picked at run time.
inline __attribute__((always_inline)) void addWeightedLoop(const std::uint8_t* __restrict in, std::uint16_t w,
                                                           bool first, std::uint16_t* __restrict sums, size_t n)
{
    if (first) {
        for (size_t x = 0; x < n; ++x)
            sums[x] = std::uint16_t(in[x] * w);
    } else {
        for (size_t x = 0; x < n; ++x)
            sums[x] = std::uint16_t(sums[x] + in[x] * w);
    }
}

inline __attribute__((always_inline)) void roundMeansLoop(const std::uint16_t* __restrict sums,
                                                          std::uint8_t* __restrict means, size_t n)
{
    for (size_t x = 0; x < n; ++x)
        means[x] = std::uint8_t((sums[x] + kWhole / 2) >> 8);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void addWeightedAvx2(const std::uint8_t* in, std::uint16_t w, bool first,
                                                     std::uint16_t* sums, size_t n)
{
    addWeightedLoop(in, w, first, sums, n);
}

__attribute__((target("avx2"))) void roundMeansAvx2(const std::uint16_t* sums, std::uint8_t* means, size_t n)
{
    roundMeansLoop(sums, means, n);
}
#endif

void addWeighted(const std::uint8_t* in, std::uint16_t w, bool first, std::uint16_t* sums, size_t n)
{
#if defined(__x86_64__)
    if (ProcessorHasAvx2())
        return addWeightedAvx2(in, w, first, sums, n);
#endif
    addWeightedLoop(in, w, first, sums, n);
}

void roundMeans(const std::uint16_t* sums, std::uint8_t* means, size_t n)
{
#if defined(__x86_64__)
    if (ProcessorHasAvx2())
        return roundMeansAvx2(sums, means, n);
#endif
    roundMeansLoop(sums, means, n);
}

}  // namespace

bool AreaSampler::buildAxis(double start, double length, int count, int lo, int hi, Axis* axis)
{
    if (count <= 0 || hi < lo)
        return false;
    const double step = length / count;
    std::vector<std::int32_t> firsts(static_cast<size_t>(count), 0);
    std::vector<std::vector<int>> weights(static_cast<size_t>(count));
    int taps = 1;
    for (int i = 0; i < count; ++i) {
        const double a = start + i * step;
        const double b = a + step;
        const int first = std::min(hi, std::max(lo, int(std::floor(a))));
        const int last = std::min(hi, std::max(first, int(std::ceil(b)) - 1));
        std::vector<int>& w = weights[size_t(i)];
        int sum = 0;
        for (int c = first; c <= last; ++c) {
            const double covered = std::max(0.0, std::min(b, c + 1.0) - std::max(a, double(c)));
            w.push_back(int(std::lround(covered * kWhole / step)));
            sum += w.back();
        }
        // Rounding (or a rectangle reaching past the frame) leaves the sum off 256: the largest
        // share takes the difference.
        *std::max_element(w.begin(), w.end()) += kWhole - sum;
        firsts[size_t(i)] = first;
        taps = std::max(taps, last - first + 1);
    }
    axis->first = firsts;
    axis->taps = taps;
    axis->weights.assign(size_t(count) * size_t(taps), 0);
    for (int i = 0; i < count; ++i)
        for (size_t t = 0; t < weights[size_t(i)].size(); ++t)
            axis->weights[size_t(i) * size_t(taps) + t] = std::uint16_t(weights[size_t(i)][t]);
    return true;
}

bool AreaSampler::build(const QRectF& source, int width, int height, int frameWidth, int frameHeight)
{
    m_n = 0;
    m_blocks = 0;
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0 || source.width() <= 0 ||
        source.height() <= 0)
        return false;
    const double stepX = source.width() / width;
    const double stepY = source.height() / height;
    if (stepX < 1.0 || stepY < 1.0 || (stepX == 1.0 && stepY == 1.0))
        return false;
    const int left = std::max(0, int(std::floor(source.left())));
    const int right = std::min(frameWidth - 1, std::max(left, int(std::ceil(source.right())) - 1));
    const int top = std::max(0, int(std::floor(source.top())));
    const int bottom = std::min(frameHeight - 1, std::max(top, int(std::ceil(source.bottom())) - 1));
    if (!buildAxis(source.left(), source.width(), width, left, right, &m_cols) ||
        !buildAxis(source.top(), source.height(), height, top, bottom, &m_rows))
        return false;
    m_x0 = *std::min_element(m_cols.first.begin(), m_cols.first.end());
    int end = m_x0;
    for (size_t i = 0; i < m_cols.first.size(); ++i) {
        for (int t = 0; t < m_cols.taps; ++t)
            if (m_cols.weights[i * size_t(m_cols.taps) + size_t(t)] != 0)
                end = std::max(end, m_cols.first[i] + t + 1);
        m_cols.first[i] -= m_x0;
    }
    m_n = end - m_x0;
    m_sums.assign(3 * size_t(m_n), 0);
    m_means.assign(3 * size_t(m_n), 0);
    buildBlocks();
    return true;
}

void AreaSampler::buildBlocks()
{
    const int count = width();
    const int taps = m_cols.taps;
    m_bases.clear();
    m_tables.clear();
    if (!m_wide || !ProcessorHasAvx2() || taps > kMaxWideTaps || m_n < 16 || count < 8)
        return;
    const int blocks = count / 8;
    const size_t blockBytes = size_t(taps) * 64;
    m_bases.assign(size_t(blocks) * 2, 0);
    m_tables.assign(size_t(blocks) * blockBytes, 0);
    for (int g = 0; g < 2 * blocks; ++g) {
        int lo = m_n, hi = -1;
        for (int j = 0; j < 4; ++j) {
            const size_t i = size_t(4 * g + j);
            for (int t = 0; t < taps; ++t)
                if (m_cols.weights[i * size_t(taps) + size_t(t)] != 0) {
                    lo = std::min(lo, m_cols.first[i] + t);
                    hi = std::max(hi, m_cols.first[i] + t);
                }
        }
        const int base = std::min(lo, m_n - 16);  // the 16 bytes stay inside the row
        if (hi - base > 15) {
            m_bases.clear();
            m_tables.clear();
            return;  // four pixels reach over more than 16 columns: the scalar loop
        }
        m_bases[size_t(g)] = base;
        std::uint8_t* block = m_tables.data() + size_t(g / 2) * blockBytes + 16 * (g % 2);
        for (int t = 0; t < taps; ++t) {
            std::uint8_t* control = block + 64 * t;
            std::uint8_t* weight = control + 32;
            std::fill(control, control + 16, kZeroByte);
            for (int j = 0; j < 4; ++j) {
                const size_t i = size_t(4 * g + j);
                const std::uint16_t w = m_cols.weights[i * size_t(taps) + size_t(t)];
                if (w == 0)
                    continue;
                control[2 * j] = std::uint8_t(m_cols.first[i] + t - base);
                // The weight beside the red and blue lanes (0-3) and the green ones (4-7).
                for (int lane : {j, j + 4}) {
                    weight[2 * lane] = std::uint8_t(w & 0xFF);
                    weight[2 * lane + 1] = std::uint8_t(w >> 8);
                }
            }
        }
    }
    m_blocks = blocks;
}

bool AreaSampler::row(int row, const RowPlanes& planesOf, QRgb* out) const
{
    if (row < 0 || size_t(row) >= m_rows.first.size() || m_n <= 0)
        return false;
    const size_t n = size_t(m_n);
    // Down the rows: weighted sums per plane (255 x 256 at most: 16 bits hold them).
    bool grey = true;
    bool started = false;
    const std::uint16_t* weights = m_rows.weights.data() + size_t(row) * size_t(m_rows.taps);
    for (int t = 0; t < m_rows.taps; ++t) {
        const std::uint16_t w = weights[t];
        if (w == 0)
            continue;
        const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        if (!planesOf(m_rows.first[size_t(row)] + t, planes))
            return false;
        grey = planes[0] == planes[1] && planes[1] == planes[2];
        for (int c = 0; c < (grey ? 1 : 3); ++c)
            addWeighted(planes[c], w, !started, m_sums.data() + size_t(c) * n, n);
        started = true;
    }
    const std::uint8_t* means[3];
    for (int c = 0; c < 3; ++c) {
        const int plane = grey ? 0 : c;
        means[c] = m_means.data() + size_t(plane) * n;
        if (plane != c)
            continue;
        roundMeans(m_sums.data() + size_t(c) * n, m_means.data() + size_t(c) * n, n);
    }

    // Along the row.
    int done = 0;
#if defined(__x86_64__)
    if (m_blocks > 0) {
        sumTapsAvx2(means, m_bases.data(), m_tables.data(), m_cols.taps, m_blocks, out);
        done = 8 * m_blocks;
    }
#endif
    const int count = width();
    const int taps = m_cols.taps;
    for (int i = done; i < count; ++i) {
        const std::uint16_t* w = m_cols.weights.data() + size_t(i) * size_t(taps);
        const int first = m_cols.first[size_t(i)];
        QRgb pixel = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            unsigned sum = kWhole / 2;
            for (int t = 0; t < taps; ++t)
                if (w[t] != 0)
                    sum += unsigned(means[c][first + t]) * w[t];
            pixel |= QRgb(sum >> 8) << (16 - 8 * c);
        }
        out[i] = pixel;
    }
    return true;
}

}  // namespace dorvdisplay
