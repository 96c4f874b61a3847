#include "COMMONINTERFACE.h"
#include "TestEnvironment.h"
#include "WindowRemoval.h"
#include "ZELPlaceholderWidget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <set>
#include <vector>

using namespace COMMONINTERFACE;

namespace {

// Records what it receives; may run an action inside OnNotify.
class Recorder : public IZELListen
{
public:
    Recorder(std::vector<QString>* journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    void OnNotify(int event, void* data) override
    {
        QString entry = m_name + ":" + QString::number(event);
        if (data && (event == 1 || event == 2 || event == 4))
            entry += "=" + QString::number(*static_cast<int*>(data));
        m_journal->push_back(entry);
        if (onNotify)
            onNotify();
    }
    std::function<void()> onNotify;

private:
    std::vector<QString>* m_journal;
    QString m_name;
};

class SharedState : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        setCameraLookup([this](int id) { return registry.count(id) > 0; });
    }
    void TearDown() override
    {
        deleteAllRenderWidgets();
        deleteAllFeatureTreeWidgets();
        releaseListenerList();
        setCameraLookup({});
        setRenderWidgetFactory({});
        setFeatureTreeWidgetFactory({});
        clearCollectionWidget();
        dorvtest::IsolatedTest::TearDown();
    }

    std::set<int> registry;
    std::vector<QString> journal;
};

}  // namespace

TEST_F(SharedState, postsGoInRegistrationOrderAndEachListenerOnce)
{
    Recorder a(&journal, "a"), b(&journal, "b"), c(&journal, "c");
    QVector<IZELListen*>* list = getListenerList();
    EXPECT_EQ(list, getListenerList());
    addListener(list, &b);
    addListener(list, &a);
    addListener(list, &b);  // already registered
    addListener(list, &c);
    int kind = 5;
    notifyListeners(list, 1, &kind);
    notifyListeners(list, 0, nullptr);
    EXPECT_EQ(journal, (std::vector<QString>{"b:1=5", "a:1=5", "c:1=5", "b:0", "a:0", "c:0"}));
}

TEST_F(SharedState, removalRules)
{
    Recorder a(&journal, "a"), b(&journal, "b"), never(&journal, "never");
    QVector<IZELListen*>* list = getListenerList();
    addListener(list, &a);
    addListener(list, &b);
    removeListener(list, &never);  // not registered: nothing changes
    EXPECT_EQ(list->size(), 2);
    removeListener(list, &a);
    notifyListeners(list, 0, nullptr);
    EXPECT_EQ(journal, std::vector<QString>{"b:0"});

    // After the list is released, leaving is harmless and a new list starts empty.
    releaseListenerList();
    removeListener(getListenerList(), &b);
    EXPECT_TRUE(getListenerList()->isEmpty());
    journal.clear();
    notifyListeners(getListenerList(), 0, nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SharedState, changesDuringAPost)
{
    Recorder a(&journal, "a"), b(&journal, "b"), c(&journal, "c"), late(&journal, "late");
    QVector<IZELListen*>* list = getListenerList();
    addListener(list, &a);
    addListener(list, &b);
    addListener(list, &c);
    // a leaves inside its own call and registers a newcomer: b is still called, the newcomer
    // only from the next post on.
    a.onNotify = [&] {
        removeListener(getListenerList(), &a);
        addListener(getListenerList(), &late);
    };
    notifyListeners(list, 0, nullptr);
    EXPECT_EQ(journal, (std::vector<QString>{"a:0", "b:0", "c:0"}));

    // A listener that another removes during the post (as its destructor would) is not
    // called after it left.
    journal.clear();
    a.onNotify = nullptr;
    b.onNotify = [&] { removeListener(getListenerList(), &c); };
    notifyListeners(list, 0, nullptr);
    EXPECT_EQ(journal, (std::vector<QString>{"b:0", "late:0"}));

    // Releasing the list inside a post ends that post.
    journal.clear();
    b.onNotify = [&] { releaseListenerList(); };
    notifyListeners(list, 0, nullptr);
    EXPECT_EQ(journal, std::vector<QString>{"b:0"});
}

TEST_F(SharedState, renderCellsByCameraId)
{
    registry = {3};
    QWidget* none = getRenderWidget(7);  // unknown to the registry: the shared cell
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->objectName(), "ZELRenderWidget");
    EXPECT_EQ(qobject_cast<ZELPlaceholderWidget*>(none)->CameraId(), -1);
    EXPECT_EQ(getRenderWidget(7), none);
    EXPECT_EQ(getRenderWidget(-1), none);
    QWidget* three = getRenderWidget(3);
    EXPECT_NE(three, none);
    EXPECT_EQ(qobject_cast<ZELPlaceholderWidget*>(three)->CameraId(), 3);

    // Once in the map, a cell is found even after the registry forgot its camera.
    registry.clear();
    EXPECT_EQ(getRenderWidget(3), three);

    // Removal posts event 2 while the cell still exists, then deletes it.
    Recorder listener(&journal, "l");
    QPointer<QWidget> watched(three);
    bool aliveDuringPost = false;
    listener.onNotify = [&] { aliveDuringPost = !watched.isNull(); };
    addListener(getListenerList(), &listener);
    removeRenderWidget(3);
    EXPECT_EQ(journal, std::vector<QString>{"l:2=3"});
    EXPECT_TRUE(aliveDuringPost);
    EXPECT_TRUE(watched.isNull());

    journal.clear();
    removeRenderWidget(3);  // no cell: no post
    removeRenderWidget(42);
    EXPECT_TRUE(journal.empty());

    // A listener removing the same cell during the post does not delete it twice.
    registry = {4};
    getRenderWidget(4);
    listener.onNotify = [] { removeRenderWidget(4); };
    removeRenderWidget(4);
    EXPECT_EQ(journal, std::vector<QString>{"l:2=4"});

    journal.clear();
    QPointer<QWidget> shared(none);
    deleteAllRenderWidgets();  // without posting
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(shared.isNull());
}

TEST_F(SharedState, featurePanelsByCameraId)
{
    registry = {2};
    QWidget* none = getFeatureTreeWidget(9);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->objectName(), "ZELFeatureTreeWidget");
    EXPECT_FALSE(hasFeatureTreeWidget(9));
    EXPECT_TRUE(hasFeatureTreeWidget(-1));
    EXPECT_EQ(getFeatureTreeWidget(-1), none);
    QWidget* two = getFeatureTreeWidget(2);
    EXPECT_NE(two, none);
    EXPECT_TRUE(hasFeatureTreeWidget(2));

    QPointer<QWidget> watched(two);
    removeFeatureTreeWidget(2);
    EXPECT_FALSE(hasFeatureTreeWidget(2));
    // Deleted on return to the event loop, or once a modal loop run for it has ended.
    EXPECT_FALSE(watched.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    QWidget* three = getFeatureTreeWidget(2);
    QPointer<QWidget> busy(three);
    {
        const WindowRemoval::ModalScope box(three);
        removeFeatureTreeWidget(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(busy.isNull());
        EXPECT_TRUE(busy->isHidden());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(busy.isNull());
    removeFeatureTreeWidget(2);  // absent: nothing

    // The client's own widgets come from the factory it registers.
    std::vector<int> built;
    setFeatureTreeWidgetFactory([&](int id) {
        built.push_back(id);
        return new QWidget;
    });
    QWidget* made = getFeatureTreeWidget(2);
    EXPECT_EQ(built, std::vector<int>{2});
    EXPECT_EQ(made->objectName(), "ZELFeatureTreeWidget");
    EXPECT_EQ(getFeatureTreeWidget(2), made);
    deleteAllFeatureTreeWidgets();
    EXPECT_FALSE(hasFeatureTreeWidget(-1));
}

TEST_F(SharedState, scalarsAndTheStatusTableHook)
{
    EXPECT_EQ(getCurrentCameraID(), -1);
    EXPECT_EQ(getRenderLayout(), 0);
    EXPECT_TRUE(getProjectFilePath().isEmpty());

    Recorder listener(&journal, "l");
    addListener(getListenerList(), &listener);
    setCurrentCameraID(4);
    setRenderLayout(2);
    setProjectFilePath("/tmp/a.yvcfg");
    EXPECT_TRUE(journal.empty());  // setters post nothing
    EXPECT_EQ(getCurrentCameraID(), 4);
    EXPECT_EQ(getRenderLayout(), 2);
    EXPECT_EQ(getProjectFilePath(), "/tmp/a.yvcfg");
    setCurrentCameraID(-1);
    setRenderLayout(0);
    setProjectFilePath(QString());

    struct Table : IZELCollectionTable {
        std::vector<QString> calls;
        void AddCamera(int id) override { calls.push_back("add" + QString::number(id)); }
        void RemoveCamera(int id) override { calls.push_back("remove" + QString::number(id)); }
        void SetCellText(int id, int column, const QString& text) override
        {
            calls.push_back(QString("cell%1/%2=%3").arg(id).arg(column).arg(text));
        }
    } table;
    addCollectionCamera(1);  // no table yet: nothing
    setCollectionWidget(&table);
    addCollectionCamera(1);
    setCollectionCell(1, 3, "12.5");
    removeCollectionCamera(1);
    clearCollectionWidget();
    setCollectionCell(1, 0, "x");
    EXPECT_EQ(table.calls, (std::vector<QString>{"add1", "cell1/3=12.5", "remove1"}));
}
