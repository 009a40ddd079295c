// The summary of a gzip-compressed manual page, and the inflaters behind it: any bytes give a
// summary or nothing, and ISA-L and zlib give the same page text however the bytes arrive.
#include "FuzzSupport.h"
#include "Inflate.h"
#include "ManualReader.h"
#include "PageFile.h"

#include <cstring>

namespace {

constexpr qsizetype headSize = 8192;

void checkSameText(const QByteArray& input, Inflate::Engine first, Inflate::Engine second, qsizetype chunk) {
    static char a[headSize], b[headSize];
    const std::optional<qsizetype> one = Inflate::gzipHead(input, a, headSize, first);
    const std::optional<qsizetype> two = Inflate::gzipHead(input, b, headSize, second, chunk);
    FUZZ_CHECK(one == two);
    FUZZ_CHECK(!one || std::memcmp(a, b, static_cast<size_t>(*one)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PageFile page("tool.1.gz");
    const QByteArray input = FuzzSupport::bytes(data, size);
    ManualReader::summary(page.write(input), QStringLiteral("tool"));

    // Small, uneven pieces reach the paths that ask the source for more.
    const qsizetype chunk = 1 + static_cast<qsizetype>(size % 61);
    checkSameText(input, Inflate::Engine::zlib, Inflate::Engine::zlib, chunk);
    if (Inflate::isAvailable(Inflate::Engine::isal)) {
        checkSameText(input, Inflate::Engine::zlib, Inflate::Engine::isal, chunk);
        checkSameText(input, Inflate::Engine::isal, Inflate::Engine::zlib, chunk);
    }
    return 0;
}
