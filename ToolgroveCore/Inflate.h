#pragma once

#include <QByteArrayView>

#include <functional>
#include <optional>

// The first bytes of the text of a gzip file, inflated in-process. Two engines give the same bytes:
// zlib, always there, and ISA-L's faster streaming inflate where the build found it.
namespace Inflate {

enum class Engine { zlib, isal };

// ISA-L when the build has it, else zlib.
Engine preferredEngine();
bool isAvailable(Engine engine);

// Fills `buffer` with up to `size` compressed bytes; the count, 0 at the end of the file, -1 on a
// read error.
using Source = std::function<qsizetype(char* buffer, qsizetype size)>;

// Length of the gzip member header at the start of `data`; -1 when the bytes do not begin with a
// complete, valid header.
qsizetype gzipHeaderLength(QByteArrayView data);

// The first `capacity` bytes (or all, when less) of the text of the gzip member `source` delivers,
// written to `text`; their count, or nothing. A member that ends before its stream does
// (truncated), whose data is damaged within the bytes needed, or whose stream ends before `capacity`
// bytes with a wrong check sum or length, gives nothing; so does an empty text. The check sum is
// verified only for a text shorter than `capacity`: for a longer one it could never be compared.
std::optional<qsizetype> gzipHead(const Source& source, char* text, qsizetype capacity,
                                  Engine engine = preferredEngine());

// What the first bytes of a gzip file, held in memory, give of its text.
struct HeadOfStart {
    std::optional<qsizetype> size; // as gzipHead() gives it
    bool needsMore = false;        // nothing, because the text needed bytes past those held
};

// gzipHead() over the first bytes of a file, inflated where they lie.
HeadOfStart gzipHeadOfStart(QByteArrayView start, char* text, qsizetype capacity, Engine engine = preferredEngine());

// gzipHead() over a whole file in memory, handed to the engine `chunk` bytes at a time (inflated
// where it lies when `chunk` is not positive).
std::optional<qsizetype> gzipHead(QByteArrayView compressed, char* text, qsizetype capacity,
                                  Engine engine = preferredEngine(), qsizetype chunk = 0);

} // namespace Inflate
