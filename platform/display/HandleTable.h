// Live display handles of both libraries. A handle is a number that is never reused, so a
// destroyed or made-up handle is found missing instead of being dereferenced; a call in
// progress keeps its context alive even while another thread destroys the handle.
#pragma once

#include "DisplayContext.h"

#include <cstdint>
#include <memory>

namespace dorvdisplay {

// Library tags keep a HyperBlit handle from being accepted by WoxRender and the other way.
enum class Library { HyperBlit, WoxRender };

std::uintptr_t createHandle(Library library, const DisplayContext::Features& features);
std::shared_ptr<DisplayContext> findHandle(Library library, std::uintptr_t handle);
bool destroyHandle(Library library, std::uintptr_t handle);

}  // namespace dorvdisplay
