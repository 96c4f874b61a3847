// The device tree's Modify IP Address and Add Remote Camera dialogs and the boxes of its
// operations as they reach a real X server, in English and in Chinese, with the desktop's font
// at its size and half as large again: the dialogs show their labels, fields and values whole and apart; the boxes show
// their English texts whole in the lines the texts break them into, and break the sentences of
// their Chinese translations only where a line is full. The program built with
// ScaleFactorOneAndAHalf.cpp does the same with everything drawn 1.5 times as large.
#include "DeviceTreeFixture.h"
#include "JUXCustomDialog.h"
#include "JUXCustomPushButton.h"
#include "QAddCameraWidget.h"
#include "QForceIPWidget.h"
#include "QPingThread.h"
#include "ScreenTest.h"
#include "TextFit.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The client's, the kit's and Qt's Chinese texts from the program folder, for as long as it lives.
class Chinese
{
public:
    Chinese()
    {
        for (const char* file : {"DORV_zh_CN.qm", "CtlKit_zh_CN.qm", "qt_zh_CN.qm"}) {
            auto translator = std::make_unique<QTranslator>();
            if (!translator->load(QString::fromLatin1(file), QCoreApplication::applicationDirPath())) {
                ADD_FAILURE() << "cannot load " << file;
                continue;
            }
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
    }
    ~Chinese()
    {
        for (const auto& translator : m_translators)
            QCoreApplication::removeTranslator(translator.get());
    }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

// Runs `check` in each language, with the desktop's font as it is and 1.5 times as large;
// `check` is told whether in Chinese.
void inEverySetting(const std::function<void(bool chinese)>& check)
{
    const struct {
        const char* name;
        bool chinese;
        qreal fontScale;
    } settings[] = {
        {"English", false, 1.0},
        {"Chinese", true, 1.0},
        {"English, larger font", false, 1.5},
        {"Chinese, larger font", true, 1.5},
    };
    const QFont desktop = QApplication::font();
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<Chinese> chinese(s.chinese ? new Chinese : nullptr);
        QFont font = desktop;
        if (desktop.pointSizeF() > 0)
            font.setPointSizeF(desktop.pointSizeF() * s.fontScale);
        else
            font.setPixelSize(qRound(desktop.pixelSize() * s.fontScale));
        QApplication::setFont(font);
        check(s.chinese);
        QApplication::setFont(desktop);
    }
}

QRect placeIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What the user cannot read of the shown dialog: a label cut short or running out of the
// dialog's body; in each row a label running up to its field or standing beside its field's
// edge, a field cut off by the body or over the row above, an address not shown whole.
// `rowLabels[i]` is the label of `fields[i]`.
QStringList unreadable(QWidget* dialog, QWidget* body, const QList<QLabel*>& labels,
                       const QList<QLabel*>& rowLabels, const QList<QLineEdit*>& fields)
{
    QStringList faults;
    const QRect bodyPlace = placeIn(body, dialog);
    for (const QLabel* label : labels) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (label->contentsRect().width() < needed)
            faults << QStringLiteral("\"%1\" shown in %2 of %3 pixels")
                          .arg(label->text())
                          .arg(label->contentsRect().width())
                          .arg(needed);
        if (!bodyPlace.contains(placeIn(label, dialog)))
            faults << QStringLiteral("\"%1\" runs out of the dialog's body").arg(label->text());
    }
    QRect above;
    for (int row = 0; row < fields.size(); ++row) {
        const QLabel* label = rowLabels.at(row);
        const QLineEdit* field = fields.at(row);
        const QRect fieldPlace = placeIn(field, dialog);
        const int textEnd = label->mapTo(dialog, label->contentsRect().topLeft()).x() +
                            label->fontMetrics().horizontalAdvance(label->text());
        if (fieldPlace.left() - textEnd < 6)
            faults << QStringLiteral("\"%1\" ends %2 pixels from its field").arg(label->text()).arg(fieldPlace.left() - textEnd);
        if (!bodyPlace.contains(fieldPlace))
            faults << QStringLiteral("the field of \"%1\" at %2 is cut off by the body at %3")
                          .arg(label->text(), dorvtest::placeText(fieldPlace), dorvtest::placeText(bodyPlace));
        if (fieldPlace.intersects(above))
            faults << QStringLiteral("the field of \"%1\" lies over the row above").arg(label->text());
        above = fieldPlace;
        const QRect labelPlace = placeIn(label, dialog);
        if (std::abs(labelPlace.center().y() - fieldPlace.center().y()) > 2)
            faults << QStringLiteral("\"%1\" stands beside its field's %2 edge")
                          .arg(label->text(), labelPlace.center().y() < fieldPlace.center().y() ? "upper" : "lower");
        if (!dorvtest::showsWhole(field, QStringLiteral("255.255.255.255")))
            faults << QStringLiteral("the field of \"%1\" cannot show a whole address").arg(label->text());
    }
    return faults;
}

// The dialog's body holds its labels and fields; `hints` of the labels, first, stand above the
// rows.
QStringList unreadable(JUXCustomDialog* dialog, int hints, int rows)
{
    QWidget* body = dialog->BodyWidget();
    const QList<QLabel*> labels = body->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QLineEdit*> fields = body->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (labels.size() != hints + rows || fields.size() != rows)
        return {QStringLiteral("%1 labels and %2 fields").arg(labels.size()).arg(fields.size())};
    return unreadable(dialog, body, labels, labels.mid(hints), fields);
}

// The first simulated camera answers from another subnet than the simulated adapter's, where
// the device tree offers to give it an address; nothing answers a ping.
class DeviceDialogsScreenTest : public devtest::DeviceTreeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        const QString ini = m_folder.filePath(QStringLiteral("SimCameras.ini"));
        {
            QSettings cameras(ini, QSettings::IniFormat);
            cameras.setValue(QStringLiteral("Cameras/Count"), 3);
            cameras.setValue(QStringLiteral("Camera1/Ip"), QStringLiteral("10.254.0.5"));
            cameras.setValue(QStringLiteral("Camera1/Mask"), QStringLiteral("255.255.0.0"));
        }
        qputenv("DORV_SIM_CAMERAS", ini.toLocal8Bit());
        QPingThread::SetRunner([](const QString&, const QStringList&, int, int) { return 1; });
        devtest::DeviceTreeTest::SetUp();
        if (HasFatalFailure())
            return;
        DORV_REQUIRE_SCREEN();
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            if (record.kind == JUXCustomBoxRecord::Dialog) {
                if (user)
                    user(box);
                return box->result();
            }
            ++boxes;
            const dorvtest::ShownBox seen = dorvtest::shownBox(box);
            parts << seen.parts;
            clipped << seen.clipped;
            early << seen.early;
            return record.defaultAnswer;
        });
        for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
            if (r.deviceState == quint32(DeviceState::CameraNoReachable))
                unreachable = r;
        }
        ASSERT_GE(unreachable.deviceId, 0) << "no camera in another subnet";
    }
    void TearDown() override
    {
        devtest::DeviceTreeTest::TearDown();
        QPingThread::SetRunner(QPingThread::Runner());
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
    }

    // Opens the tree's dialog with `open` in every setting: it reaches the screen, and the user
    // can read all of it (`hints` labels above `rows` rows of a label and a field).
    template <typename Dialog>
    void expectReadable(const std::function<void()>& open, int hints, int rows)
    {
        inEverySetting([&](bool) {
            QStringList faults;
            bool shown = false;
            user = [&](QDialog* box) {
                auto* dialog = qobject_cast<Dialog*>(box);
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(dorvtest::showOnScreen(dialog));
                shown = true;
                faults = unreadable(dialog, hints, rows);
            };
            open();
            EXPECT_TRUE(shown);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        });
    }

    std::function<void(QDialog*)> user;  // plays the user in the tree's dialogs
    int boxes = 0;
    QList<QStringList> parts;  // the lines of the boxes' texts and details, as shown
    QStringList clipped;       // their lines not shown whole
    QStringList early;         // their lines that a break in their text ended early
    StructDeviceInfo unreachable;

private:
    QTemporaryDir m_folder;
};

TEST_F(DeviceDialogsScreenTest, ModifyIpDialogShowsItsRowsWholeAndApart)
{
    expectReadable<QForceIPWidget>([&] { tree->ModifyIp(unreachable.deviceId); }, 1, 3);
}

// The tree's Add Remote Camera dialog: its label whole and clear of its field, the field wide
// enough for an address.
TEST_F(DeviceDialogsScreenTest, AddCameraDialogShowsItsLabelWholeAndApart)
{
    expectReadable<QAddCameraWidget>([&] { tree->OnActionAdd(); }, 0, 1);
}

// A camera the user adds by an address where none answers, and a camera that refuses the
// address the user gives it: each box says so whole, in English in the lines of its text, in
// Chinese in lines its width ends.
TEST_F(DeviceDialogsScreenTest, FailureBoxesShowTheirEnglishLinesWholeAndBreakTheirChineseSentencesWhereALineIsFull)
{
    const QString failedAdd =
        QStringLiteral("Failed to add the camera. Make sure the\n camera has been connected to the network..");
    const QString refused = QStringLiteral("Failed to edit IP address. The device may be \nin use.");
    QTreeWidgetItem* adapterNode = tree->FindCameraItem(unreachable.deviceId)->parent();
    ASSERT_NE(adapterNode, nullptr);
    inEverySetting([&](bool chinese) {
        boxes = 0;
        parts.clear();
        clipped.clear();
        early.clear();
        select(adapterNode);
        user = [](QDialog* box) {
            box->findChild<QLineEdit*>()->setText(QStringLiteral("192.168.10.199"));
            static_cast<JUXCustomDialog*>(box)->GetOKBtn()->click();
        };
        tree->OnActionAdd();
        EXPECT_EQ(boxes, 1) << "adding a camera that does not answer";

        user = [](QDialog* box) {
            auto* dialog = static_cast<JUXCustomDialog*>(box);
            box->findChild<QLineEdit*>()->setText(QStringLiteral("192.168.10.78"));
            dialog->GetOKBtn()->click();
            dorvtest::waitUntil([&] { return dialog->GetOKBtn()->isEnabled(); }, 30000);
        };
        WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_ACCESS_DENIED);
        tree->ModifyIp(unreachable.deviceId);
        EXPECT_EQ(boxes, 2) << "an address the camera refuses";

        if (chinese) {
            EXPECT_TRUE(early.isEmpty()) << early.join(QLatin1Char('\n')).toStdString();
            for (const QString& text : {failedAdd, refused})
                EXPECT_NE(QCoreApplication::translate("QDevListWidget", text.toUtf8().constData()), text)
                    << "untranslated: " << text.toStdString();
        } else {
            for (const QString& text : {failedAdd, refused})
                EXPECT_TRUE(parts.contains(text.split(QLatin1Char('\n'))))
                    << "\"" << text.toStdString() << "\" is shown as\n" << dorvtest::describeLines(parts);
        }
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    });
}

}  // namespace
