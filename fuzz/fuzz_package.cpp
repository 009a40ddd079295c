// The import of a description package: any bytes are either refused with an error or merged. A
// package that was read writes itself back to text that reads as the same package.
#include "DescriptionPackage.h"
#include "FuzzSupport.h"
#include "LibraryState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = FuzzSupport::bytes(data, size);
    LibraryState library;
    try {
        library.importDescriptions(input);
    } catch (const CoreError&) {
        FUZZ_CHECK(library == LibraryState()); // a refused package changes nothing
    }

    DescriptionPackage package;
    try {
        package = fromJson<DescriptionPackage>(Json::parseObject(input));
    } catch (const CoreError&) {
        return 0;
    }
    DescriptionPackage again;
    try {
        again = fromJson<DescriptionPackage>(Json::parseObject(Json::encodeIndented(toJson(package))));
    } catch (const CoreError&) {
        FUZZ_CHECK(!"a package written back cannot be read");
    }
    FUZZ_CHECK(again.version == package.version && again.commands == package.commands);
    return 0;
}
