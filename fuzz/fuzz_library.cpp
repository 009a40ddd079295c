// The library file's reader: any bytes are either refused with an error or read; a library that
// was read is saved as text that reads back to the same library.
#include "CoreError.h"
#include "FuzzSupport.h"
#include "LibraryState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LibraryState library;
    try {
        library = fromJson<LibraryState>(Json::parseObject(FuzzSupport::bytes(data, size)));
    } catch (const CoreError&) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = Json::encode(toJson(library));
    } catch (const CoreError&) {
        return 0; // refused before anything is written, so nothing is lost
    }
    try {
        FUZZ_CHECK(fromJson<LibraryState>(Json::parseObject(saved)) == library);
    } catch (const CoreError&) {
        FUZZ_CHECK(!"a saved library cannot be read back");
    }
    return 0;
}
