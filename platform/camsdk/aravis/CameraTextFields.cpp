/*
 * Copies a camera's text as it was sent when it is valid in its encoding and free of control
 * characters, and otherwise decodes it and encodes it again to fit.
 */
#include "CameraTextFields.h"

#include "CameraCodePage.h"

#include <algorithm>
#include <cstring>

namespace wox {
namespace aravis {

void cameraTextField(char* field, size_t width, const char* sent, size_t sentWidth, bool userName)
{
    const QByteArray bytes(sent, int(strnlen(sent, sentWidth)));
    const bool control = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    QByteArray text = bytes;
    if (control || !(userName ? cameracodepage::isCodePage(bytes) : cameracodepage::isUtf8(bytes))) {
        const QString decoded = cameracodepage::fromCamera(bytes, userName);
        const int room = int(width) - 1;
        text = userName ? cameracodepage::encodeFitted(decoded, room) : cameracodepage::utf8Fitted(decoded, room);
    }
    std::memset(field, 0, width);
    // Text kept as sent may fill all `width` bytes, which leaves no terminating zero.
    std::memcpy(field, text.constData(), std::min(width, size_t(text.size())));
}

}  // namespace aravis
}  // namespace wox
