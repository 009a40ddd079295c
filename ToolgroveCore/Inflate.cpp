#include "Inflate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>
#ifdef TOOLGROVE_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

namespace Inflate {

namespace {

// Eight kilobytes of page text rarely take more than this compressed: one read in most cases.
constexpr qsizetype inputSize = 16384;
constexpr qsizetype trailerSize = 8;
#ifdef TOOLGROVE_HAVE_ISAL
// The fewest compressed bytes ISA-L is handed at a time.
constexpr qsizetype minimumPiece = 256;
#endif

// A raw deflate decompressor of zlib that lives as long as its thread.
struct ZlibInflater {
    z_stream stream{};
    bool ready = false;

    ZlibInflater() = default;
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;
    ~ZlibInflater() {
        if (ready)
            inflateEnd(&stream);
    }

    // Ready for a new deflate stream; false when zlib cannot set it up.
    bool reset() {
        if (!ready) {
            stream = z_stream{};
            ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
            return ready;
        }
        return inflateReset(&stream) == Z_OK;
    }
};

// The compressed bytes of one member: read from a source through a buffer the engines inflate
// from, or the first bytes of the file held in memory, inflated in place. With a history, the bytes a
// refill replaces are kept there, so that another engine can read the member again: the history,
// then the buffer, then what the source still gives.
class Input {
public:
    explicit Input(const Source& source, std::vector<char>* history = nullptr)
        : m_source(&source), m_history(history), m_data(m_buffer) {}

    // Bytes in memory are the whole buffer, and nothing follows them.
    explicit Input(QByteArrayView start) : m_data(const_cast<char*>(start.data())), m_size(start.size()) {}

    // Replaces the buffer's contents with the next bytes; false at the end of the file or on an error.
    bool refill() {
        if (m_history)
            m_history->insert(m_history->end(), m_data, m_data + m_size);
        m_size = read(m_buffer, inputSize);
        m_data = m_buffer;
        return m_size > 0;
    }

    // Reads until the gzip header is complete; the position after it, or -1 when the bytes do not
    // begin with a valid header or the file ends inside it. A header must lie within the first
    // inputSize bytes, read or held.
    qsizetype skipHeader() {
        if (!m_source) {
            const qsizetype header = gzipHeaderLength(QByteArrayView(m_data, std::min(m_size, inputSize)));
            if (header < 0 && m_size < inputSize && couldBeHeaderStart())
                m_ranOut = true;
            return header;
        }
        m_size = 0;
        for (;;) {
            const qsizetype got = read(m_buffer + m_size, inputSize - m_size);
            if (got <= 0)
                return -1;
            m_size += got;
            const qsizetype header = gzipHeaderLength(QByteArrayView(m_buffer, m_size));
            if (header >= 0 || m_size == inputSize || !couldBeHeaderStart())
                return header;
        }
    }

    // Fills `out` with `count` bytes: those at `from` in the buffer, then more from the source. It
    // reads only the trailer, after which the member is never read again: what it reads past the
    // buffer stays out of the history.
    bool take(qsizetype from, unsigned char* out, qsizetype count) {
        const qsizetype have = std::min(count, m_size - from);
        if (have > 0)
            std::memcpy(out, m_data + from, static_cast<size_t>(have));
        for (qsizetype filled = have; filled < count;) {
            const qsizetype got = read(reinterpret_cast<char*>(out) + filled, count - filled);
            if (got <= 0)
                return false;
            filled += got;
        }
        return true;
    }

    char* data() { return m_data; }
    qsizetype size() const { return m_size; }
    // Whether a read found no more bytes: the end of the file, or of the bytes held in memory.
    bool ranOut() const { return m_ranOut; }

private:
    qsizetype read(char* buffer, qsizetype size) {
        const qsizetype got = m_source ? (*m_source)(buffer, size) : 0;
        m_ranOut = m_ranOut || got == 0;
        return got;
    }

    // Whether the bytes so far may still grow into a valid header: a shorter file cannot.
    bool couldBeHeaderStart() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_data);
        return !(m_size >= 1 && bytes[0] != 0x1F) && !(m_size >= 2 && bytes[1] != 0x8B) &&
               !(m_size >= 3 && bytes[2] != 8) && !(m_size >= 4 && (bytes[3] & 0xE0) != 0);
    }

    const Source* m_source = nullptr;
    std::vector<char>* m_history = nullptr;
    char* m_data;
    qsizetype m_size = 0;
    bool m_ranOut = false;
    char m_buffer[inputSize];
};

quint32 littleEndian(const unsigned char* bytes) {
    return static_cast<quint32>(bytes[0]) | static_cast<quint32>(bytes[1]) << 8 | static_cast<quint32>(bytes[2]) << 16 |
           static_cast<quint32>(bytes[3]) << 24;
}

quint32 zlibChecksum(const char* text, qsizetype size) {
    return static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(size)));
}

// The check of a stream that ended within the text read: the trailer holds the check sum and the
// length of the whole text.
template <quint32 (*checksumOf)(const char*, qsizetype)>
std::optional<qsizetype> verified(const unsigned char* trailer, const char* text, qsizetype produced) {
    const quint32 checksum = checksumOf(text, produced);
    if (littleEndian(trailer) != checksum || littleEndian(trailer + 4) != static_cast<quint32>(produced))
        return std::nullopt;
    return produced > 0 ? std::optional<qsizetype>(produced) : std::nullopt;
}

std::optional<qsizetype> zlibHead(Input& input, qsizetype header, char* text, qsizetype capacity) {
    // One decompressor per thread, reset for every member: a scan reads up to 2,048 pages.
    thread_local ZlibInflater inflater;
    if (!inflater.reset())
        return std::nullopt;
    z_stream& stream = inflater.stream;
    stream.next_in = reinterpret_cast<Bytef*>(input.data() + header);
    stream.avail_in = static_cast<uInt>(input.size() - header);
    stream.next_out = reinterpret_cast<Bytef*>(text);
    stream.avail_out = static_cast<uInt>(capacity);
    for (;;) {
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (stream.avail_out == 0)
            return capacity; // enough text; the rest of the member is never needed
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR)
            return std::nullopt; // corrupt data
        if (stream.avail_in == 0) {
            // Single reads: a short one costs nothing, since inflating asks for more only when it
            // needs it. The end of the file inside the stream means a truncated member.
            if (!input.refill())
                return std::nullopt;
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(input.size());
        } else if (status == Z_BUF_ERROR) {
            return std::nullopt; // no progress with input and room left: damaged
        }
    }
    // zlib stops exactly after the deflate data: the trailer begins at the next input byte.
    unsigned char trailer[trailerSize];
    const qsizetype at = reinterpret_cast<const char*>(stream.next_in) - input.data();
    if (!input.take(at, trailer, trailerSize))
        return std::nullopt;
    return verified<zlibChecksum>(trailer, text, capacity - static_cast<qsizetype>(stream.avail_out));
}

#ifdef TOOLGROVE_HAVE_ISAL
// ISA-L's state holds its decoding tables and history buffer (about 20 KB): one per thread.
struct IsalInflater {
    inflate_state state;
    IsalInflater() { isal_inflate_init(&state); }
};

// The same check sum as zlib's, with the processor's carry-less multiplication.
quint32 isalChecksum(const char* text, qsizetype size) {
    return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(text), static_cast<uint64_t>(size));
}

// What ISA-L made of a member. It decodes ahead of the output it hands out and checks the data
// differently from zlib, so on damaged data it may stop earlier or later than zlib does.
struct IsalOutcome {
    std::optional<qsizetype> size;
    bool damaged = false;
};

IsalOutcome isalHead(Input& input, qsizetype header, char* text, qsizetype capacity) {
    thread_local IsalInflater inflater;
    inflate_state& state = inflater.state;
    isal_inflate_reset(&state);
    state.crc_flag = ISAL_DEFLATE;
    state.hist_bits = 0; // the full window of 32 KB
    state.next_out = reinterpret_cast<uint8_t*>(text);
    state.avail_out = static_cast<uint32_t>(capacity);
    // ISA-L decodes as far ahead as its input reaches, and the text past `capacity` is wasted work:
    // it gets the buffered bytes in pieces of about a third of the text still wanted, what page text
    // takes compressed.
    qsizetype position = header;
    const auto handOn = [&] {
        const qsizetype piece = std::max<qsizetype>(minimumPiece, state.avail_out / 3);
        const qsizetype count = std::min(piece, input.size() - position);
        state.next_in = reinterpret_cast<uint8_t*>(input.data() + position);
        state.avail_in = static_cast<uint32_t>(count);
        position += count;
    };
    handOn();
    while (state.block_state != ISAL_BLOCK_FINISH) {
        const uint32_t inBefore = state.avail_in;
        const uint32_t outBefore = state.avail_out;
        if (isal_inflate(&state) < 0)
            return {std::nullopt, true};
        if (state.avail_out == 0)
            return {capacity}; // enough text; the rest of the member is never needed
        if (state.block_state == ISAL_BLOCK_FINISH)
            break;
        if (state.avail_in == 0) {
            if (position == input.size()) {
                if (!input.refill())
                    return {}; // the end of the file inside the stream: truncated
                position = 0;
            }
            handOn();
        } else if (state.avail_in == inBefore && state.avail_out == outBefore) {
            return {std::nullopt, true}; // no progress with input and room left
        }
    }
    // ISA-L reads ahead into its bit buffer: the whole bytes left there are the trailer's first.
    unsigned char trailer[trailerSize];
    const qsizetype buffered = std::min<qsizetype>(state.read_in_length / 8, trailerSize);
    const quint64 bits = state.read_in >> (state.read_in_length % 8);
    for (qsizetype i = 0; i < buffered; ++i)
        trailer[i] = static_cast<unsigned char>(bits >> (8 * i));
    const qsizetype at = reinterpret_cast<const char*>(state.next_in) - input.data();
    if (!input.take(at, trailer + buffered, trailerSize - buffered))
        return {};
    return {verified<isalChecksum>(trailer, text, capacity - static_cast<qsizetype>(state.avail_out))};
}
#endif

} // namespace

Engine preferredEngine() {
    return isAvailable(Engine::isal) ? Engine::isal : Engine::zlib;
}

bool isAvailable(Engine engine) {
#ifdef TOOLGROVE_HAVE_ISAL
    return engine == Engine::isal || engine == Engine::zlib;
#else
    return engine == Engine::zlib;
#endif
}

qsizetype gzipHeaderLength(QByteArrayView data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype size = data.size();
    if (size < 10 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 8 || (bytes[3] & 0xE0) != 0)
        return -1;
    const unsigned char flags = bytes[3];
    qsizetype at = 10;
    if (flags & 0x04) { // extra field
        if (at + 2 > size)
            return -1;
        at += 2 + (bytes[at] | (bytes[at + 1] << 8));
    }
    for (const unsigned char text : {0x08, 0x10}) { // file name, comment: zero-terminated
        if (!(flags & text))
            continue;
        while (at < size && bytes[at] != 0)
            ++at;
        ++at;
    }
    if (flags & 0x02) // header check sum
        at += 2;
    return at <= size ? at : -1;
}

std::optional<qsizetype> gzipHead(const Source& source, char* text, qsizetype capacity, Engine engine) {
    if (capacity <= 0 || capacity > 0x7FFFFFFF || !isAvailable(engine))
        return std::nullopt;
#ifdef TOOLGROVE_HAVE_ISAL
    if (engine == Engine::isal) {
        thread_local std::vector<char> history;
        history.clear();
        Input input(source, &history);
        const qsizetype header = input.skipHeader();
        if (header < 0)
            return std::nullopt;
        const IsalOutcome outcome = isalHead(input, header, text, capacity);
        if (!outcome.damaged)
            return outcome.size;
        history.insert(history.end(), input.data(), input.data() + input.size());
        // Damaged data: zlib reads the member again, from the bytes already read on, and decides
        // as it always has, so both engines give the same answer.
        size_t replayed = 0;
        const Source replay = [&](char* buffer, qsizetype size) {
            if (replayed == history.size())
                return source(buffer, size);
            const size_t count = std::min(history.size() - replayed, static_cast<size_t>(size));
            std::memcpy(buffer, history.data() + replayed, count);
            replayed += count;
            return static_cast<qsizetype>(count);
        };
        return gzipHead(replay, text, capacity, Engine::zlib);
    }
#endif
    Input input(source);
    const qsizetype header = input.skipHeader();
    if (header < 0)
        return std::nullopt;
    return zlibHead(input, header, text, capacity);
}

HeadOfStart gzipHeadOfStart(QByteArrayView start, char* text, qsizetype capacity, Engine engine) {
    if (capacity <= 0 || capacity > 0x7FFFFFFF || start.size() > 0x7FFFFFFF || !isAvailable(engine))
        return {};
    const auto withZlib = [&]() -> HeadOfStart {
        Input input(start);
        const qsizetype header = input.skipHeader();
        const std::optional<qsizetype> size = header < 0 ? std::nullopt : zlibHead(input, header, text, capacity);
        return {size, !size && input.ranOut()};
    };
#ifdef TOOLGROVE_HAVE_ISAL
    if (engine == Engine::isal) {
        Input input(start);
        const qsizetype header = input.skipHeader();
        if (header < 0)
            return {std::nullopt, input.ranOut()};
        const IsalOutcome outcome = isalHead(input, header, text, capacity);
        // Damaged data: zlib decides over the same bytes, so both engines give the same answer.
        if (outcome.damaged)
            return withZlib();
        return {outcome.size, !outcome.size && input.ranOut()};
    }
#endif
    return withZlib();
}

std::optional<qsizetype> gzipHead(QByteArrayView compressed, char* text, qsizetype capacity, Engine engine,
                                  qsizetype chunk) {
    if (chunk <= 0 && compressed.size() <= 0x7FFFFFFF)
        return gzipHeadOfStart(compressed, text, capacity, engine).size;
    qsizetype position = 0;
    const Source source = [&](char* buffer, qsizetype size) {
        const qsizetype count = std::min({size, compressed.size() - position, chunk > 0 ? chunk : compressed.size()});
        if (count > 0)
            std::memcpy(buffer, compressed.data() + position, static_cast<size_t>(count));
        position += count;
        return count;
    };
    return gzipHead(source, text, capacity, engine);
}

} // namespace Inflate
