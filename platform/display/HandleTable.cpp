#include "HandleTable.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace dorvdisplay {
namespace {

struct HandleTable {
    std::mutex lock;  // guards handles and next
    std::map<std::pair<Library, std::uintptr_t>, std::shared_ptr<DisplayContext>> handles;
    std::uintptr_t next = 0x1000;
};

HandleTable& table()
{
    static HandleTable* instance = new HandleTable;  // outlives every static user
    return *instance;
}

}  // namespace

std::uintptr_t createHandle(Library library, const DisplayContext::Features& features)
{
    std::shared_ptr<DisplayContext> context(new (std::nothrow) DisplayContext(features));
    if (!context)
        return 0;
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const std::uintptr_t handle = t.next;
    t.next += 0x10;
    t.handles[{library, handle}] = std::move(context);
    return handle;
}

std::shared_ptr<DisplayContext> findHandle(Library library, std::uintptr_t handle)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.handles.find({library, handle});
    return it == t.handles.end() ? nullptr : it->second;
}

bool destroyHandle(Library library, std::uintptr_t handle)
{
    std::shared_ptr<DisplayContext> doomed;  // freed after the lock, or by the last call in progress
    {
        HandleTable& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        const auto it = t.handles.find({library, handle});
        if (it == t.handles.end())
            return false;
        doomed = std::move(it->second);
        t.handles.erase(it);
    }
    // The caller may free a buffer it lent once this returns, calls in progress or not.
    doomed->releaseLentFrame();
    return true;
}

}  // namespace dorvdisplay
