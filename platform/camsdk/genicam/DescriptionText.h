// The text of a GenICam description as the GenICam engine and a client take it: UTF-8.
// Cameras ship descriptions in ISO-8859-1 or Windows-1252 ("µs", "°C" in a tool tip or a
// display name), some saying so and some not; the engine stops reading at the first byte
// that is not UTF-8 in a text that does not say what it is, and goes on with half a camera.
#pragma once

#include <string>

namespace wox {
namespace genicam {

// The description as UTF-8, its declaration (if any) saying so: the bytes themselves when
// they are UTF-8 already and say nothing else; decoded as their declaration says when it
// names another encoding; decoded as Windows-1252 when they declare nothing (or UTF-8) and
// are not UTF-8. A declared encoding no codec knows leaves the bytes as they are (the XML
// check then refuses them with the reason). `how` says what was done, "" when nothing.
std::string utf8Description(const std::string& bytes, std::string& how);

}  // namespace genicam
}  // namespace wox
