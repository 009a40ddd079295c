// The summary of a plain manual page: any bytes give a single line or nothing, never a crash.
#include "FuzzSupport.h"
#include "ManualReader.h"
#include "PageFile.h"

namespace {

bool hasLineBreak(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PageFile page("tool.1");
    const std::optional<QString> summary =
        ManualReader::summary(page.write(FuzzSupport::bytes(data, size)), QStringLiteral("tool"));
    FUZZ_CHECK(!summary || !hasLineBreak(*summary));
    return 0;
}
