// The picture of the simulated cameras: a scene in front of the sensor, a simple sensor model
// that turns its light into pixel values, and frames in every pixel format the cameras offer.
//
// The scene, in sensor pixels: a grey wedge of sixteen even steps across the sensor, from black
// to white, and a bright disc that moves over it. An area-scan camera sees the disc cross the
// lower part of the sensor, back and forth; a line-scan camera sees it pass under its line.
//
// The sensor: signal proportional to light and exposure time, times the gain and the white
// balance ratio of its colour, plus a little noise; then the black level, saturation at full
// scale, gamma and the lookup table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace wox {
namespace sim {

// Bytes of a frame of the format, 0 for an unknown format.
uint64_t frameBytes(uint32_t pixelFormat, uint32_t width, uint32_t height);
bool isSupportedPixelFormat(uint32_t pixelFormat);

// Where an image lies on the sensor.
struct SensorGeometry {
    uint32_t sensorWidth = 0, sensorHeight = 0;
    bool lineScan = false;
    bool colour = false;  // a colour filter array over the pixels
    uint32_t offsetX = 0, offsetY = 0;
    uint32_t binX = 1, binY = 1;
    bool operator==(const SensorGeometry& o) const;
};

// How the sensor turns light into pixel values.
struct SensorResponse {
    double exposureUs = 10000;
    double fullScaleExposureUs = 12500;  // exposure at which white reaches full scale at 0 dB
    double gainDb = 0;
    double blackLevel = 0;                // in grey values of an 8-bit pixel
    double sensitivity[3] = {1, 1, 1};    // of the red, green and blue pixels
    double balance[3] = {1, 1, 1};        // white-balance ratios
    int gammaMode = 0;                    // 0 off, 1 the gamma value, 2 sRGB
    double gamma = 1;
    std::vector<uint16_t> lut;            // 1024 entries of 12 bits while the LUT is on, else empty
    double noise = 1;                     // scale of the noise; 0 for none
    bool operator==(const SensorResponse& o) const;

    // Signal of a light level on a channel, as a fraction of full scale, before black level
    // and saturation; `noise` in standard deviations.
    double signal(double light, int channel, double noise = 0) const;
    // Pixel value in [0, 1] of a signal: black level, saturation, gamma and LUT.
    double output(double signal) const;
};

// What moves in the scene: the time of the frame's exposure, its number (which picks the noise)
// and, for a line-scan camera, the number of the frame's first line since the camera started.
struct SceneTime {
    double seconds = 0;
    uint64_t frameNumber = 0;
    uint64_t firstLine = 0;
};

// Light of the scene at a sensor position, per colour (1 is the wedge's white).
void sceneLight(const SensorGeometry& g, const SceneTime& t, double sensorX, double sensorY, double light[3]);

// Averages over a region of the sensor of what the sensor makes of the scene without noise.
struct RegionStats {
    double meanGrey = 0;          // mean pixel value on an 8-bit scale (luma on a colour sensor)
    double meanSignal[3] = {};    // mean linear signal per colour, over the unsaturated samples
    int unsaturated = 0;          // samples that count in meanSignal
};
RegionStats measureRegion(const SensorGeometry& g, const SensorResponse& r, const SceneTime& t, uint32_t x,
                          uint32_t y, uint32_t width, uint32_t height);

// Exposure-gain product, relative to the response's, that brings the region's mean grey value
// to `target` (0 to 255); clamped to [1e-4, 1e4].
double factorForGrey(const SensorGeometry& g, const SensorResponse& r, const SceneTime& t, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height, double target);

// The frames of one setting of the camera. Rows are computed once, in a few noise variants;
// a frame is then a few copies per row, which keeps frames cheap at any rate.
class FramePattern
{
public:
    FramePattern(uint32_t pixelFormat, uint32_t width, uint32_t height, const SensorGeometry& geometry,
                 const SensorResponse& response);
    uint32_t pixelFormat() const { return m_format; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    const SensorGeometry& geometry() const { return m_geometry; }
    const SensorResponse& response() const { return m_response; }
    uint64_t bytes() const { return m_rowBytes * m_height; }
    // Writes bytes() bytes of the frame exposed at `t`.
    void render(const SceneTime& t, unsigned char* dst) const;

private:
    void buildRow(int kind, uint32_t parity, uint32_t variant, unsigned char* out) const;

    uint32_t m_format;
    uint32_t m_width;
    uint32_t m_height;
    SensorGeometry m_geometry;
    SensorResponse m_response;
    uint64_t m_rowBytes = 0;
    uint32_t m_parities = 1;  // row kinds that differ by row parity (Bayer)
    std::vector<float> m_transfer;  // output() over the signal range, for the rows
    // Row images: [kind (wedge, disc)][parity][noise variant].
    std::vector<unsigned char> m_rows;
};

// Compresses an 8-bit grey or RGB pattern's frame as JPEG (quality 90). False when the encoder fails.
bool encodeJpeg(const FramePattern& pattern, const SceneTime& t, bool colour, std::vector<unsigned char>& out);

}  // namespace sim
}  // namespace wox
