// The catalog file's reader: any bytes are either refused with an error or read; a catalog that
// was read is saved as text that reads back to the same catalog.
#include "CoreError.h"
#include "FuzzSupport.h"
#include "ScanResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScanResult catalog;
    try {
        catalog = fromJson<ScanResult>(Json::parseObject(FuzzSupport::bytes(data, size)));
    } catch (const CoreError&) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = Json::encode(toJson(catalog));
    } catch (const CoreError&) {
        return 0; // refused before anything is written, so nothing is lost
    }
    try {
        const ScanResult loaded = fromJson<ScanResult>(Json::parseObject(saved));
        FUZZ_CHECK(Json::encode(toJson(loaded)) == saved);
    } catch (const CoreError&) {
        FUZZ_CHECK(!"a saved catalog cannot be read back");
    }
    return 0;
}
