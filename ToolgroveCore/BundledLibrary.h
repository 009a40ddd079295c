#pragma once

#include <cstddef>
#include <cstdint>

// The bundled description library as the build writes it out of commands.zh-CN.json: every text
// once, in UTF-16, in one block, and the entries as offsets into it. The program takes its strings
// straight from this block, without parsing or copying, so a terminal answer does not pay for the
// whole library.
namespace BundledLibrary {

struct Text {
    std::uint32_t offset; // in `texts`, in UTF-16 code units
    std::uint32_t length;
};

struct Entry {
    Text name;
    Text summary;
    Text summaryPinyin; // what ChineseText::searchPinyin gives for the summary
    std::uint8_t category; // the CommandCategory's value
    std::uint16_t keywordCount;
    std::uint16_t exampleCount;
    std::uint32_t firstKeyword; // in `keywords`
    std::uint32_t firstExample; // in `examples`, which holds each example's line, then its summary
};

extern const char16_t texts[];
extern const Entry entries[];
extern const std::size_t entryCount;
extern const Text keywords[];
extern const Text examples[];

} // namespace BundledLibrary
