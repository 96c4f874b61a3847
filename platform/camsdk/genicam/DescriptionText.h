// The text of a GenICam description as the GenICam engine and a client take it: UTF-8.
// Cameras ship descriptions in ISO-8859-1 or Windows-1252 ("µs", "°C" in a tool tip or a
// display name), some saying so and some not; the engine stops reading at the first byte
// that is not UTF-8 in a text that does not say what it is, and goes on with half a camera.
#pragma once

#include <cstddef>
#include <string>

namespace wox {
namespace genicam {

// The description as UTF-8, its declaration (if any) saying so: the bytes themselves when
// they are UTF-8 already and say nothing else; decoded as their declaration says when it
// names another encoding; decoded as Windows-1252 when they declare nothing (or UTF-8) and
// are not UTF-8; a text of 16 bits a character (UTF-16, its first character "<" or a byte
// order mark) as its byte order mark says, or without one as its declaration says it is
// UTF-16; a text of 32 bits a character (UTF-32) as its byte order mark says. A declared
// encoding no codec knows leaves the bytes as they are (the XML check then refuses them
// with the reason). `how` says what was done, "" when nothing. `refusal` says
// why a text of 16 bits a character with neither a byte order mark nor a declaration saying
// so, one of 32 bits a character without a byte order mark (or either declaring another
// encoding) is not read; "" otherwise.
std::string utf8Description(const std::string& bytes, std::string& how, std::string* refusal = nullptr);

// The bytes of a description in a buffer that a zero byte ends (as Aravis hands one over):
// the whole buffer for a text of 16 or 32 bits a character, whose ASCII characters have zero
// bytes; up to the first zero byte otherwise.
size_t descriptionLength(const char* bytes, size_t size);

// "UTF-32LE" or "UTF-32BE" for a text of 32 bits a character (by its byte order mark or its
// first character), else "".
std::string utf32Order(const std::string& bytes);

}  // namespace genicam
}  // namespace wox
