// The text fields of a camera's device information as the SDK hands them on: converted once,
// here, from whatever the camera sent (its discovery answer, its USB descriptors), so that
// every program shows them and writes them to its logs as valid text. The user-defined name
// is in the camera code page, as the suite reads and writes it; every other text in UTF-8.
// Bytes that are such text already stay as they are; a control character never passes.
#pragma once

#include <cstddef>

namespace wox {
namespace aravis {

// Fills `field` (`width` bytes, zero-filled) from the text the camera sent, `sent` up to its
// first zero or `sentWidth` bytes. Converted text takes at most `width` - 1 bytes, cut between
// characters.
void cameraTextField(char* field, size_t width, const char* sent, size_t sentWidth, bool userName);

}  // namespace aravis
}  // namespace wox
