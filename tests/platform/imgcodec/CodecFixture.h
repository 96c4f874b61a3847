// Fixture of the codec tests: an isolated home and a fresh codec handle per test.
#pragma once

#include "ImgCodec.h"
#include "TestEnvironment.h"

class CodecTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        handle = WOX_IC_CreateHandle();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        WOX_IC_DestroyHandle(handle);
        IsolatedTest::TearDown();
    }

    WOX_IC_HANDLE handle = nullptr;
};
