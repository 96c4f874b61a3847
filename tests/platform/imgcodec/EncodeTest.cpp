// BMP and JPEG pictures as other programs read them (QImage), JPEG decoding, and the
// software white balance.
#include "CodecFixture.h"
#include "Frames.h"
#include "ImgCodec.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using frames::Bytes;

namespace {

// Pushes small synthetic pictures through the codec's C interface and checks what comes out with
// QImage, an independent reader, or by exact bytes. The tests share one codec handle from the base
// fixture, and save builds the parameter block, so a test names only the pixel type, size, image
// type and limits it cares about. Saved files go through load to be compared pixel by pixel, while
// the JPEG decoding tests feed them back into the codec. White balance works on caller-owned
// buffers in place, first measuring gains and then applying them from the same parameter block.
class Encode : public CodecTest
{
protected:
    // Encodes into a buffer of `bufferSize` bytes (0: the engine's 3 × w × h + 1024).
    Bytes save(uint32_t type, const Bytes& src, int w, int h, uint32_t imageType, int* status = nullptr,
               uint32_t quality = 90, size_t bufferSize = 0)
    {
        // The vector's size doubles as the limit told to the codec, so a test of a small buffer
        // really allocates only that much. For a 3 × 2 picture the default is 1042 bytes.
        Bytes out(bufferSize ? bufferSize : size_t(w) * h * 3 + 1024);
        WOX_IC_SaveImageParam p{};
        p.srcPixelType = type;
        p.srcData = src.data();
        p.srcLength = uint32_t(src.size());
        p.width = uint16_t(w);
        p.height = uint16_t(h);
        p.imageType = imageType;
        p.outData = out.data();
        p.outBufferSize = uint32_t(out.size());
        p.jpegQuality = quality;
        p.bayerMethod = WOX_IC_BAYER_BILINEAR;
        const int st = WOX_IC_SaveImage(handle, &p);
        // A caller that passes `status` takes over the check, as the tests of expected failures
        // must; with a null pointer anything but OK fails the test here.
        if (status) {
            *status = st;
        } else {
            // EXPECT rather than ASSERT, because ASSERT returns without a value and save has to
            // return one. After a failure the test runs on with an empty buffer.
            EXPECT_EQ(st, WOX_IC_OK);
        }
        // Cuts the buffer down to the bytes written, so that callers can compare size() with an
        // exact file size. outLength is read only on success; a failure gives an empty result.
        out.resize(st == WOX_IC_OK ? p.outLength : 0);
        return out;
    }

    static QImage load(const Bytes& data, const char* format)
    {
        // Data that cannot be read as a picture gives a null QImage, which callers detect with
        // isNull or by its size.
        return QImage::fromData(data.data(), int(data.size()), format);
    }
};

void expectNear(QRgb actual, QColor expected, int tolerance, const std::string& where)
{
    // Puts the place into the message of a failing channel, since several calls with the same
    // expected colour share these three lines.
    SCOPED_TRACE(where);
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance);
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance);
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance);
}

TEST_F(Encode, MonoBmpIsEightBitWithGreyPaletteAndReadsBackExactly)
{
    // Odd width: rows are padded to four bytes.
    const Bytes mono = {0, 50, 100, 150, 200, 255};
    for (uint32_t type : {uint32_t(WOX_IC_PIXEL_MONO8), uint32_t(WOX_IC_PIXEL_MONO12_PACKED)}) {
        SCOPED_TRACE(type);
        // The packed source holds the same picture with its low bits set: 50 becomes 50 << 4 | 3 =
        // 803, whose top eight bits are 50 again. Exact equality below therefore fails if the low
        // bits leak into the result.
        const Bytes src = type == WOX_IC_PIXEL_MONO8
                              ? mono
                              : frames::encode(mono, frames::Depth::Twelve, frames::Store::Packed);
        // Tiny pictures need more than 3 × w × h + 1024 bytes: the palette alone is 1024.
        const uint32_t size = WOX_IC_GetSaveBufferSize(type, 3, 2, WOX_IC_IMAGE_BMP);
        // With a width of 3 and a height of 2 the file needs 14 + 40 + 1024 + 2 × 4 = 1086 bytes,
        // 44 more than the default buffer of save, hence the explicit size.
        const Bytes bmp = save(type, src, 3, 2, WOX_IC_IMAGE_BMP, nullptr, 90, size);
        ASSERT_EQ(bmp.size(), 14u + 40 + 1024 + 4 * 2);
        // The bit count sits 14 bytes into the info header, which follows the 14-byte file header.
        // It is a little-endian 16-bit field, so its low byte is enough for 8 or 24.
        EXPECT_EQ(bmp[28], 8);  // bits per pixel
        const QImage img = load(bmp, "BMP");
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(3, 2));
        // For an image with a colour table, isGrayscale wants entry i to be the grey i, so a
        // reversed or merely grey palette would fail.
        EXPECT_TRUE(img.isGrayscale());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(qGray(img.pixel(x, y)), mono[size_t(y) * 3 + x]) << x << "," << y;
    }
}

TEST_F(Encode, ColourBmpIsTwentyFourBitTopRowFirstOnScreen)
{
    // Two rows of three pixels. The first row is pure red, green and blue, so swapped channels or
    // swapped rows both show up as a wrong colour at a known place.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes bmp = save(WOX_IC_PIXEL_RGB8, rgb, 3, 2, WOX_IC_IMAGE_BMP);
    // Three pixels take 9 bytes, padded to 12 for each of the two rows, which makes 78 bytes with
    // the headers and no palette.
    ASSERT_EQ(bmp.size(), 14u + 40 + 12 * 2);
    EXPECT_EQ(bmp[28], 24);
    const QImage img = load(bmp, "BMP");
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(0, 1), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(2, 1), qRgb(70, 80, 90));

    // BGR and Bayer sources land in the same colours.
    const Bytes bgr = {0, 0, 255, 0, 255, 0, 255, 0, 0, 30, 20, 10, 60, 50, 40, 90, 80, 70};
    // The same picture with red and blue swapped in memory must give the identical file, padding
    // bytes included.
    EXPECT_EQ(save(WOX_IC_PIXEL_BGR8, bgr, 3, 2, WOX_IC_IMAGE_BMP), bmp);
    Bytes flat;
    for (int i = 0; i < 15; ++i)
        flat.insert(flat.end(), {200, 100, 50});
    // Red at (1, 1) puts blue at (0, 0), since row 0 is then a blue row and its even columns carry
    // the colour.
    const Bytes bayer = frames::mosaicOf(flat, 5, 3, 1, 1);  // BGGR
    const QImage fromBayer = load(save(WOX_IC_PIXEL_BAYER_BG8, bayer, 5, 3, WOX_IC_IMAGE_BMP), "BMP");
    ASSERT_EQ(fromBayer.size(), QSize(5, 3));
    // The last pixel of an odd-sized mosaic has neighbours on two sides only. In a flat scene
    // interpolation at the edge must still return the exact colour.
    EXPECT_EQ(fromBayer.pixel(4, 2), qRgb(200, 100, 50));
}

TEST_F(Encode, JpegLoadsWithSizeAndColours)
{
    // 4:2:0 colour from a flat Bayer frame and from YUV; grey JPEG from a mono source.
    const int w = 33, h = 17;
    Bytes flat;
    for (int i = 0; i < w * h; ++i)
        flat.insert(flat.end(), {200, 100, 50});
    const QImage colour = load(save(WOX_IC_PIXEL_BAYER_RG8, frames::mosaicOf(flat, w, h, 0, 0), w, h,
                                    WOX_IC_IMAGE_JPEG),
                               "JPEG");
    ASSERT_EQ(colour.size(), QSize(w, h));
    expectNear(colour.pixel(0, 0), QColor(200, 100, 50), 4, "corner");
    // At 33 × 17 the last 16 × 16 block of a 4:2:0 JPEG holds a single picture pixel, this one. It
    // shows whether the block was filled up from the picture's edge instead of with foreign
    // values.
    expectNear(colour.pixel(w - 1, h - 1), QColor(200, 100, 50), 4, "far corner");

    Bytes uyvy;
    // The 561 pixels do not divide into pairs, so the count is rounded up: 281 groups of four
    // bytes are 1124 bytes, which covers the 1122 that the picture needs.
    for (int i = 0; i < w * h / 2 + 1; ++i)
        uyvy.insert(uyvy.end(), {128, 100, 228, 100});
    const QImage yuv = load(save(WOX_IC_PIXEL_YUV422_UYVY, uyvy, w, h, WOX_IC_IMAGE_JPEG), "JPEG");
    ASSERT_EQ(yuv.size(), QSize(w, h));
    // Y 100, U 128 and V 228 in full-range BT.601 give red 100 + 1.402 × 100 = 240, green 100 −
    // 0.714 × 100 = 29 and blue 100.
    expectNear(yuv.pixel(5, 5), QColor(240, 29, 100), 4, "yuv");

    // Each sample is 90 << 2 | 3 = 363, stored low byte first in two bytes. Dropping the two low
    // bits must lead back to 90.
    const Bytes mono10 = frames::encode(Bytes(size_t(w) * h, 90), frames::Depth::Ten, frames::Store::Plain);
    const QImage grey = load(save(WOX_IC_PIXEL_MONO10, mono10, w, h, WOX_IC_IMAGE_JPEG), "JPEG");
    ASSERT_EQ(grey.size(), QSize(w, h));
    // QImage picks this format for a JPEG with one component; a grey picture stored as three
    // components would look the same but fail here.
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_NEAR(qGray(grey.pixel(3, 3)), 90, 2);
}

TEST_F(Encode, JpegQualityChangesTheSize)
{
    // Noise hardly compresses, so the file size follows the quality setting closely. A flat
    // picture would be mostly headers at either quality, and the factor of two below would not
    // hold.
    const int w = 64, h = 48;
    Bytes noise(size_t(w) * h * 3);
    srand(7);
    for (uint8_t& v : noise)
        v = uint8_t(rand());
    const size_t low = save(WOX_IC_PIXEL_RGB8, noise, w, h, WOX_IC_IMAGE_JPEG, nullptr, 50).size();
    const size_t high = save(WOX_IC_PIXEL_RGB8, noise, w, h, WOX_IC_IMAGE_JPEG, nullptr, 99).size();
    // Should both saves fail, both sizes are 0 and this comparison fails as well.
    EXPECT_GT(high, low * 2);
}

TEST_F(Encode, OutputBufferLimitsAreReportedNotOverrun)
{
    const int w = 16, h = 16;
    // A flat grey picture of 768 bytes compresses to very little, which is what lets it fit into
    // the 2000 bytes below.
    const Bytes rgb(size_t(w) * h * 3, 128);
    int st = 0;
    // A buffer below the JPEG worst case but above the picture: the result still fits.
    const Bytes fits = save(WOX_IC_PIXEL_RGB8, rgb, w, h, WOX_IC_IMAGE_JPEG, &st, 90, 2000);
    EXPECT_EQ(st, WOX_IC_OK);
    EXPECT_FALSE(load(fits, "JPEG").isNull());
    // Confirms the premise of the case above: 2000 bytes is really less than the size the codec
    // recommends. Without this the test could pass without covering the tight buffer.
    EXPECT_LT(2000u, WOX_IC_GetSaveBufferSize(WOX_IC_PIXEL_RGB8, w, h, WOX_IC_IMAGE_JPEG));

    save(WOX_IC_PIXEL_RGB8, rgb, w, h, WOX_IC_IMAGE_JPEG, &st, 90, 100);
    EXPECT_EQ(st, WOX_IC_E_BUFFER_SMALL);
    // A row of 16 pixels is 48 bytes and needs no padding, so the whole file is 822 bytes and this
    // buffer is exactly one byte short.
    save(WOX_IC_PIXEL_RGB8, rgb, w, h, WOX_IC_IMAGE_BMP, &st, 90, 14 + 40 + 48 * 16 - 1);
    EXPECT_EQ(st, WOX_IC_E_BUFFER_SMALL);
    EXPECT_EQ(WOX_IC_GetSaveBufferSize(WOX_IC_PIXEL_RGB8, w, h, WOX_IC_IMAGE_BMP), 14u + 40 + 48 * 16);

    // The engine's 3 × w × h + 1024 is too small for a 24-bit BMP whose rows need padding.
    const int tw = 1921, th = 1080;
    // A row of 5763 bytes is padded to 5764. Over 1080 rows that adds 1080 bytes, and with 54
    // bytes of headers the file is 110 bytes larger than the engine's formula allows.
    EXPECT_GT(WOX_IC_GetSaveBufferSize(WOX_IC_PIXEL_BAYER_RG8, tw, th, WOX_IC_IMAGE_BMP),
              uint32_t(3 * tw * th + 1024));

    // From here on one argument at a time is wrong: the image type, then a quality of 0, then a
    // source of 10 bytes where 768 are needed.
    save(WOX_IC_PIXEL_RGB8, rgb, w, h, 2, &st);
    EXPECT_EQ(st, WOX_IC_E_NOT_SUPPORTED);
    save(WOX_IC_PIXEL_RGB8, rgb, w, h, WOX_IC_IMAGE_JPEG, &st, 0);
    EXPECT_EQ(st, WOX_IC_E_PARAM);
    save(WOX_IC_PIXEL_RGB8, Bytes(10), w, h, WOX_IC_IMAGE_JPEG, &st);
    EXPECT_EQ(st, WOX_IC_E_PARAM);
    // With both arguments null the status must name the handle, so the handle is checked before
    // the parameter block.
    EXPECT_EQ(WOX_IC_SaveImage(nullptr, nullptr), WOX_IC_E_HANDLE);
}

TEST_F(Encode, JpegDecodesToRgbAndTheDisplayFormat)
{
    const int w = 24, h = 10;
    Bytes flat;
    for (int i = 0; i < w * h; ++i)
        flat.insert(flat.end(), {30, 160, 220});
    const Bytes jpeg = save(WOX_IC_PIXEL_RGB8, flat, w, h, WOX_IC_IMAGE_JPEG);

    // bpp is the number of bytes per pixel, and r, g, b are the offsets of the channels within one
    // pixel.
    struct Case {
        uint32_t outType;
        int bpp;
        int r, g, b;
    };
    // An output type of 0 must behave like RGB8. The display format is four bytes with blue first,
    // so red is at offset 2.
    for (const Case& c : {Case{0, 3, 0, 1, 2}, Case{WOX_IC_PIXEL_RGB8, 3, 0, 1, 2},
                          Case{WOX_IC_PIXEL_DISPLAY32, 4, 2, 1, 0}}) {
        SCOPED_TRACE(c.outType);
        // Sized for the larger layout, 960 bytes, so outLength has to report the real use: 720
        // bytes for RGB and 960 for the display format.
        Bytes out(size_t(w) * h * 4, 0);
        WOX_IC_DecodeParam p{};
        p.srcData = jpeg.data();
        p.srcLength = uint32_t(jpeg.size());
        p.compressedFormat = WOX_IC_COMPRESSED_JPEG;
        p.outData = out.data();
        p.outBufferSize = uint32_t(out.size());
        p.outPixelType = c.outType;
        ASSERT_EQ(WOX_IC_Decode(handle, &p), WOX_IC_OK);
        EXPECT_EQ(p.width, uint32_t(w));
        EXPECT_EQ(p.height, uint32_t(h));
        EXPECT_EQ(p.outLength, uint32_t(w * h * c.bpp));
        // The last pixel starts at 239 × bpp. A wrong row length, such as one rounded up to whole
        // JPEG blocks, would move it, as neither 24 nor 10 is a multiple of 16.
        const uint8_t* last = out.data() + size_t(w * h - 1) * c.bpp;
        EXPECT_NEAR(last[c.r], 30, 4);
        EXPECT_NEAR(last[c.g], 160, 4);
        EXPECT_NEAR(last[c.b], 220, 4);
        if (c.bpp == 4) {
            EXPECT_EQ(last[3], 255);
        }
    }
}

TEST_F(Encode, BrokenJpegGivesAStatusNotACrash)
{
    const int w = 64, h = 64;
    // Noise makes the compressed scan long compared with the headers, so that the cut at two
    // thirds further down falls into picture data.
    Bytes noise(size_t(w) * h * 3);
    srand(3);
    for (uint8_t& v : noise)
        v = uint8_t(rand());
    const Bytes jpeg = save(WOX_IC_PIXEL_RGB8, noise, w, h, WOX_IC_IMAGE_JPEG);
    Bytes out(size_t(w) * h * 3);
    // outSize is only the limit told to the decoder; the buffer itself keeps its 12288 bytes
    // whatever a case claims.
    auto decode = [&](const Bytes& data, size_t outSize, uint32_t format = WOX_IC_COMPRESSED_JPEG) {
        WOX_IC_DecodeParam p{};
        p.srcData = data.data();
        p.srcLength = uint32_t(data.size());
        p.compressedFormat = format;
        p.outData = out.data();
        p.outBufferSize = uint32_t(outSize);
        p.outPixelType = WOX_IC_PIXEL_RGB8;
        return WOX_IC_Decode(handle, &p);
    };
    // The bytes lack the FF D8 marker that starts a JPEG. In the next case the marker is there,
    // but 20 bytes end before any picture data.
    EXPECT_EQ(decode(Bytes(200, 0x5A), out.size()), WOX_IC_E_BAD_DATA);
    EXPECT_EQ(decode(Bytes(jpeg.begin(), jpeg.begin() + 20), out.size()), WOX_IC_E_BAD_DATA);
    // Cut after the header: what arrived is decoded, the rest is grey.
    EXPECT_EQ(decode(Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size()) * 2 / 3), out.size()), WOX_IC_OK);
    EXPECT_EQ(decode(jpeg, out.size() - 1), WOX_IC_E_BUFFER_SMALL);
    EXPECT_EQ(decode(jpeg, out.size(), 2), WOX_IC_E_NOT_SUPPORTED);
    // No input at all counts as a wrong parameter, unlike input that is present but unreadable.
    EXPECT_EQ(decode(Bytes(), out.size()), WOX_IC_E_PARAM);
    // A failure leaves the decoder usable for the next frame.
    EXPECT_EQ(decode(Bytes(jpeg.begin(), jpeg.begin() + 300), out.size()), WOX_IC_E_BAD_DATA);
    EXPECT_EQ(decode(jpeg, out.size()), WOX_IC_OK);
}

TEST_F(Encode, WhiteBalanceEqualisesTheChannelMeans)
{
    // RGB: means 100, 200, 50 give gains 2, 1, 4.
    Bytes rgb;
    for (int i = 0; i < 12; ++i)
        rgb.insert(rgb.end(), {100, 200, 50});
    WOX_IC_WhiteBalanceParam p{};
    p.pixelType = WOX_IC_PIXEL_RGB8;
    p.width = 4;
    p.height = 3;
    p.data = rgb.data();
    p.length = uint32_t(rgb.size());
    // Writes the gains into p, where WhiteBalanceProcess picks them up, so the two calls must
    // share the block and come in this order.
    ASSERT_EQ(WOX_IC_GetWhiteBalance(handle, &p), WOX_IC_OK);
    EXPECT_FLOAT_EQ(p.gains.red, 2.0f);
    EXPECT_FLOAT_EQ(p.gains.green, 1.0f);
    EXPECT_FLOAT_EQ(p.gains.blue, 4.0f);
    ASSERT_EQ(WOX_IC_WhiteBalanceProcess(handle, &p), WOX_IC_OK);
    // 100 × 2, 200 × 1 and 50 × 4 all come to 200, written over the source bytes.
    EXPECT_EQ(rgb, Bytes(36, 200));

    // A Bayer mosaic is balanced site by site before interpolation.
    Bytes flat;
    for (int i = 0; i < 12; ++i)
        flat.insert(flat.end(), {100, 200, 50});
    // Rows alternate between 200 100 200 100 and 50 200 50 200. With three rows there are four red
    // sites but only two blue ones, so each mean has to be divided by its own count of sites to
    // yield gains of 2 and 4.
    Bytes mosaic = frames::mosaicOf(flat, 4, 3, 1, 0);  // GRBG
    WOX_IC_WhiteBalanceParam m{};
    m.pixelType = WOX_IC_PIXEL_BAYER_GR8;
    m.width = 4;
    m.height = 3;
    m.data = mosaic.data();
    m.length = uint32_t(mosaic.size());
    ASSERT_EQ(WOX_IC_GetWhiteBalance(handle, &m), WOX_IC_OK);
    EXPECT_FLOAT_EQ(m.gains.red, 2.0f);
    EXPECT_FLOAT_EQ(m.gains.blue, 4.0f);
    ASSERT_EQ(WOX_IC_WhiteBalanceProcess(handle, &m), WOX_IC_OK);
    EXPECT_EQ(mosaic, Bytes(12, 200));

    // Gains saturate at white; the display format's alpha byte stays.
    Bytes display = {100, 100, 100, 255};
    WOX_IC_WhiteBalanceParam d{};
    d.pixelType = WOX_IC_PIXEL_DISPLAY32;
    d.width = 1;
    d.height = 1;
    d.data = display.data();
    d.length = 4;
    // The gains are set by hand here, without a measuring call, because one grey pixel would not
    // produce any that saturate.
    d.gains = {0.5f, 1.0f, 3.0f, {}};
    ASSERT_EQ(WOX_IC_WhiteBalanceProcess(handle, &d), WOX_IC_OK);
    // Bytes lie blue, green, red, alpha: 100 × 3 is clipped to 255, 100 stays, and 100 × 0.5 is
    // 50. The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(display, (Bytes{255, 100, 50, 255}));

    d.gains.red = -1.0f;
    EXPECT_EQ(WOX_IC_WhiteBalanceProcess(handle, &d), WOX_IC_E_PARAM);
    // Mono has no channels to balance. The negative gain is still in the block, yet the status
    // must name the pixel type.
    d.pixelType = WOX_IC_PIXEL_MONO8;
    EXPECT_EQ(WOX_IC_GetWhiteBalance(handle, &d), WOX_IC_E_NOT_SUPPORTED);
}

}  // namespace
