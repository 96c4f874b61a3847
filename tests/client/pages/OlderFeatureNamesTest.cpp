// The Image Display page with a real camera whose description gives the older feature
// names: Aravis's fake GigE Vision camera has ExposureTimeAbs (a float) and GainRaw (an
// integer) and neither ExposureTime nor Gain. Opened through the camera list, as the client
// opens it, in a network namespace of the test program's own.
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QSliderSpinCtrl.h"

#include "../../platform/camsdk/aravis/AravisFixture.h"
#include "JUXCustomLineEdit.h"
#include "PagesFixture.h"

#include <QTabWidget>

namespace {

class OlderFeatureNamesTest : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startFakeCamera());
        ASSERT_NE(enginetest::connectListed(1, m_fakeInfo), nullptr);
        accessor()->SetCameraIndex(1);
        page = std::make_unique<QImageDisplayWidget>();
    }

    void TearDown() override
    {
        page.reset();
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        CFeatureAccessor::DestroyInstance();
        QCameraTaskList::DestroyInstance();
        QFunction::ReleaseInstance();
        QLocalCfg::ReleaseInstance();
        AravisTest::TearDown();
    }

    static CFeatureAccessor* accessor() { return CFeatureAccessor::GetInstance(); }

    QSliderSpinCtrl* control(const char* name)
    {
        auto* c = page->findChild<QSliderSpinCtrl*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static void type(QSliderSpinCtrl* c, const QString& text)
    {
        c->lineEdit()->setText(text);
        emit c->lineEdit()->editingFinished();
    }

    std::unique_ptr<QImageDisplayWidget> page;
    JUXCustomTestResponder responder;
};

}  // namespace

TEST_F(OlderFeatureNamesTest, TheBasicFeaturesShowAndSetExposureAndGainOfACameraWithTheOlderNames)
{
    // The camera has the older names only.
    EXPECT_FALSE(accessor()->IsNodeAvailable(QStringLiteral("ExposureTime")));
    EXPECT_FALSE(accessor()->IsNodeAvailable(QStringLiteral("Gain")));
    float exposure = 0, exposureMax = 0, exposureMin = 0;
    ASSERT_TRUE(accessor()->GetFloatValue("ExposureTimeAbs", exposure, exposureMax, exposureMin));
    int64_t gain = 0, gainMax = 0, gainMin = 0;
    ASSERT_TRUE(accessor()->GetIntValue("GainRaw", gain, gainMax, gainMin));

    page->Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return page->tabWidget()->isEnabled(); }));

    // Both rows are there, filled from the camera.
    QSliderSpinCtrl* exposureRow = control("ExposureTime");
    QSliderSpinCtrl* gainRow = control("Gain");
    ASSERT_NE(exposureRow, nullptr);
    ASSERT_NE(gainRow, nullptr);
    EXPECT_FALSE(exposureRow->isHidden());
    EXPECT_FALSE(gainRow->isHidden());
    EXPECT_EQ(exposureRow->lineEdit()->text().toStdString(), QString::number(double(exposure), 'f', 2).toStdString());
    // A float row's slider counts hundredths (of a single-precision bound).
    EXPECT_NEAR(exposureRow->GetMaximum(), double(exposureMax) * 100, double(exposureMax) * 100 * 1e-5);
    EXPECT_EQ(gainRow->lineEdit()->text().toStdString(), QString::number(double(gain), 'f', 2).toStdString());
    EXPECT_EQ(gainRow->GetMaximum(), int(gainMax) * 100);

    // What the user types reaches the camera under its own names.
    const float newExposure = exposure == 2500.0f ? 3000.0f : 2500.0f;
    type(exposureRow, QString::number(double(newExposure)));
    float readBack = 0;
    ASSERT_TRUE(accessor()->GetFloatCurValue("ExposureTimeAbs", readBack));
    EXPECT_FLOAT_EQ(readBack, newExposure);

    const int64_t newGain = gain == gainMin ? gainMin + 1 : gainMin;
    type(gainRow, QString::number(newGain));
    int64_t gainBack = -1;
    ASSERT_TRUE(accessor()->GetIntCurValue("GainRaw", gainBack));
    EXPECT_EQ(gainBack, newGain);
    EXPECT_TRUE(page->featureChanged());
}
