#pragma once

#include <cstddef>
#include <string_view>

// UTF-8 checks without Qt, shared by the core and the terminal's quick path, which links no Qt.
namespace Utf8 {

// The length of the well-formed UTF-8 character at the start of `bytes`, or 0: no overlong forms,
// no surrogates, nothing above U+10FFFF.
inline size_t characterLength(std::string_view bytes) {
    const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned c = byte(0);
    if (c < 0x80)
        return bytes.empty() ? 0 : 1;
    size_t length;
    unsigned low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace Utf8
