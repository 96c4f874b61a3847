// For a test child that ends itself with exit() while its threads still run. A sanitizer's
// report from one thread while another runs exit() can stop both for good; the guard then ends
// the child with a code of its own, so the test fails and names it instead of hanging.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

namespace dorvtest {

constexpr int kExitHung = 12;

inline void endIfExitHangs(std::chrono::seconds after = std::chrono::seconds(120))
{
    std::thread([after] {
        std::this_thread::sleep_for(after);
        std::_Exit(kExitHung);
    }).detach();
}

}  // namespace dorvtest
