// The render thread converts and decodes while the save thread encodes and records, on
// the same handle: run under ThreadSanitizer too.
#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The render thread converts and decodes while the save thread encodes and records, on
// the same handle.
TEST_F(Record, DisplayAndSaveThreadsShareAHandle)
{
    const int w = 64, h = 48;
    const std::string file = path("shared.avi");
    ASSERT_EQ(start(file, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_BAYER_RG8, w, h, 25.0f), WOX_IC_OK);
    const Bytes mosaic = frameOf(WOX_IC_PIXEL_BAYER_RG8, w, h, 1);

    // Room for 64 * 48 * 3 = 9216 bytes of raw RGB plus 1024 spare; the encoder reports the size
    // it used in outLength.
    Bytes jpeg(size_t(w) * h * 3 + 1024);
    WOX_IC_SaveImageParam s{};
    s.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
    s.srcData = mosaic.data();
    s.srcLength = uint32_t(mosaic.size());
    s.width = w;
    s.height = h;
    s.imageType = WOX_IC_IMAGE_JPEG;
    s.outData = jpeg.data();
    s.outBufferSize = uint32_t(jpeg.size());
    s.jpegQuality = 80;
    ASSERT_EQ(WOX_IC_SaveImage(handle, &s), WOX_IC_OK);
    // Trimmed to the encoded length, because the display thread passes jpeg.size() as the length
    // to decode.
    jpeg.resize(s.outLength);

    std::atomic<int> failures{0};
    std::thread display([&] {
        Bytes out(size_t(w) * h * 4);
        for (int i = 0; i < 40; ++i) {
            WOX_IC_PixelConvertParam c{};
            c.width = w;
            c.height = h;
            c.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
            c.srcData = mosaic.data();
            c.srcLength = uint32_t(mosaic.size());
            c.dstPixelType = WOX_IC_PIXEL_DISPLAY32;
            c.dstData = out.data();
            c.dstBufferSize = uint32_t(out.size());
            // Cycles through methods 0, 1 and 2, so 40 rounds run each at least 13 times.
            c.bayerMethod = uint32_t(i % 3);
            WOX_IC_DecodeParam d{};
            d.srcData = jpeg.data();
            d.srcLength = uint32_t(jpeg.size());
            d.compressedFormat = WOX_IC_COMPRESSED_JPEG;
            d.outData = out.data();
            d.outBufferSize = uint32_t(out.size());
            // A failed conversion skips the decode, so a round adds at most one failure. Both
            // calls write to the same buffer, whose contents are not compared.
            if (WOX_IC_ConvertPixelType(handle, &c) != WOX_IC_OK || WOX_IC_Decode(handle, &d) != WOX_IC_OK)
                ++failures;
        }
    });
    std::thread save([&] {
        Bytes out(size_t(w) * h * 3 + 1024);
        for (int i = 0; i < 40; ++i) {
            WOX_IC_SaveImageParam p = s;
            // The copied parameters still point at jpeg, which the display thread is reading, so
            // the output must be redirected to this thread's own buffer.
            p.outData = out.data();
            p.outBufferSize = uint32_t(out.size());
            p.imageType = uint32_t(i % 2);
            if (WOX_IC_SaveImage(handle, &p) != WOX_IC_OK
                || WOX_IC_InputData(handle, mosaic.data(), uint32_t(mosaic.size())) != WOX_IC_OK)
                ++failures;
        }
    });
    // Both threads borrow locals by reference, so they must end before the count is read or the
    // recording stopped.
    display.join();
    save.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    // One packet for each of the save thread's 40 InputData calls.
    EXPECT_EQ(probe(file).packets, 40);
}

}  // namespace
