#include "FileHeadBatch.h"

#if defined(Q_OS_LINUX) && __has_include(<linux/io_uring.h>)
#define TOOLGROVE_HAVE_RING 1
#endif

#ifdef TOOLGROVE_HAVE_RING

#include "UnixHandles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned entries = 2 * FileHeadBatch::maxFiles; // an open and a read per file
// Folders kept open between batches; more are closed before the next batch begins.
constexpr size_t keptFolders = 16;

unsigned loadAcquire(unsigned* value) {
    return std::atomic_ref<unsigned>(*value).load(std::memory_order_acquire);
}

void storeRelease(unsigned* value, unsigned next) {
    std::atomic_ref<unsigned>(*value).store(next, std::memory_order_release);
}

} // namespace

struct FileHeadBatch::Ring {
    FileDescriptor fd;
    void* rings = MAP_FAILED;
    size_t ringsSize = 0;
    io_uring_sqe* sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
    size_t sqesSize = 0;
    unsigned* sqHead = nullptr;
    unsigned* sqTail = nullptr;
    unsigned sqMask = 0;
    unsigned* sqArray = nullptr;
    unsigned* cqHead = nullptr;
    unsigned* cqTail = nullptr;
    unsigned cqMask = 0;
    io_uring_cqe* cqes = nullptr;
    // False once the kernel failed a call of a batch: its reads may still be under way, so the
    // buffers are then never freed.
    bool usable = false;

    std::unique_ptr<char[]> buffers{new char[FileHeadBatch::maxFiles * FileHeadBatch::headBytes]};
    qsizetype sizes[FileHeadBatch::maxFiles] = {}; // bytes read, or -1
    qsizetype count = 0;                           // files of the last batch
    QByteArray names[FileHeadBatch::maxFiles];
    std::vector<std::pair<QString, FileDescriptor>> folders;

    Ring() {
        // One thread submits and reaps, so the kernel finishes the reads' work only when that thread
        // waits for them, all of a batch at once (Linux 6.1); an older kernel refuses the flags.
        io_uring_params params{};
#ifdef IORING_SETUP_DEFER_TASKRUN
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
#endif
        fd.reset(static_cast<int>(::syscall(__NR_io_uring_setup, entries, &params)));
        if (!fd.isOpen()) {
            params = {};
            fd.reset(static_cast<int>(::syscall(__NR_io_uring_setup, entries, &params)));
        }
        // The read of a file opened earlier in the same chain needs the kernel to look its slot up
        // only when the read starts (Linux 5.18).
        constexpr unsigned needed = IORING_FEAT_SINGLE_MMAP | IORING_FEAT_LINKED_FILE;
        if (!fd.isOpen() || (params.features & needed) != needed)
            return;
        ringsSize = std::max<size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                     params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
        rings =
            ::mmap(nullptr, ringsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd.get(), IORING_OFF_SQ_RING);
        sqesSize = params.sq_entries * sizeof(io_uring_sqe);
        sqes = static_cast<io_uring_sqe*>(
            ::mmap(nullptr, sqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd.get(), IORING_OFF_SQES));
        if (rings == MAP_FAILED || sqes == MAP_FAILED)
            return;
        char* const base = static_cast<char*>(rings);
        sqHead = reinterpret_cast<unsigned*>(base + params.sq_off.head);
        sqTail = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
        sqMask = *reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
        sqArray = reinterpret_cast<unsigned*>(base + params.sq_off.array);
        cqHead = reinterpret_cast<unsigned*>(base + params.cq_off.head);
        cqTail = reinterpret_cast<unsigned*>(base + params.cq_off.tail);
        cqMask = *reinterpret_cast<unsigned*>(base + params.cq_off.ring_mask);
        cqes = reinterpret_cast<io_uring_cqe*>(base + params.cq_off.cqes);
        // Empty slots for the files: each open puts its file into the slot of its place in the batch,
        // closing the one a former batch left there.
        io_uring_rsrc_register files{};
        files.nr = FileHeadBatch::maxFiles;
        files.flags = IORING_RSRC_REGISTER_SPARSE;
        usable = ::syscall(__NR_io_uring_register, fd.get(), IORING_REGISTER_FILES2, &files, sizeof files) == 0;
    }

    ~Ring() {
        if (sqes != MAP_FAILED)
            ::munmap(sqes, sqesSize);
        if (rings != MAP_FAILED)
            ::munmap(rings, ringsSize);
    }

    // The open folder that holds `path` and the name inside it; AT_FDCWD and the whole path when the
    // folder cannot be opened by itself.
    int folderOf(const QString& path, QByteArray& name) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash >= 0) {
            const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(path).first(slash);
            auto kept = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
            if (kept == folders.end()) {
                const QString text = folder.toString();
                const int folderFd = ::open(QFile::encodeName(text).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                folders.emplace_back(text, FileDescriptor(folderFd));
                kept = std::prev(folders.end());
            }
            if (kept->second.isOpen()) {
                name = QFile::encodeName(path.sliced(slash + 1));
                return kept->second.get();
            }
        }
        name = QFile::encodeName(path);
        return AT_FDCWD;
    }

    void queue(unsigned& tail, const io_uring_sqe& entry) {
        const unsigned slot = tail & sqMask;
        sqes[slot] = entry;
        sqArray[slot] = slot;
        ++tail;
    }

    void read(std::span<const QString> paths) {
        count = static_cast<qsizetype>(std::min<size_t>(paths.size(), FileHeadBatch::maxFiles));
        if (folders.size() > keptFolders)
            folders.clear();
        unsigned tail = *sqTail;
        for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
            sizes[i] = -1;
            io_uring_sqe open{};
            open.opcode = IORING_OP_OPENAT;
            open.fd = folderOf(paths[i], names[i]);
            open.addr = reinterpret_cast<quintptr>(names[i].constData());
            // No O_CLOEXEC: a file in a slot has no descriptor a child process could inherit.
            open.open_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
            open.file_index = i + 1;
            open.flags = IOSQE_IO_LINK; // the read runs only after the open succeeded
            open.user_data = 2 * i;
            queue(tail, open);
            io_uring_sqe read{};
            read.opcode = IORING_OP_READ;
            read.fd = static_cast<int>(i);
            read.flags = IOSQE_FIXED_FILE;
            read.addr = reinterpret_cast<quintptr>(buffers.get() + i * FileHeadBatch::headBytes);
            read.len = FileHeadBatch::headBytes;
            read.off = 0;
            read.rw_flags = RWF_NOWAIT; // never waits for the disk or for a pipe's writer
            read.user_data = 2 * i + 1;
            queue(tail, read);
        }
        storeRelease(sqTail, tail);

        // Every entry the kernel takes is answered once, also one it rejects; after a rejected one it
        // stops taking entries and does not wait, and the rest goes in on the next turn.
        const auto total = static_cast<unsigned>(2 * count);
        for (unsigned completed = 0; completed < total;) {
            const unsigned toSubmit = tail - loadAcquire(sqHead);
            const long result = ::syscall(__NR_io_uring_enter, fd.get(), toSubmit, total - completed,
                                          IORING_ENTER_GETEVENTS, nullptr, 0);
            if (result < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY) {
                usable = false;
                buffers.release(); // reads may still be under way into them
                return;
            }
            unsigned head = *cqHead;
            for (const unsigned end = loadAcquire(cqTail); head != end; ++head, ++completed) {
                const io_uring_cqe& done = cqes[head & cqMask];
                if (done.user_data % 2 == 1)
                    sizes[done.user_data / 2] = done.res;
            }
            storeRelease(cqHead, head);
        }
    }
};

FileHeadBatch::FileHeadBatch() : m_ring(std::make_unique<Ring>()) {
    if (!m_ring->usable)
        m_ring.reset();
}

FileHeadBatch::~FileHeadBatch() = default;

bool FileHeadBatch::isAvailable() const {
    return m_ring && m_ring->usable;
}

void FileHeadBatch::read(std::span<const QString> paths) {
    if (isAvailable())
        m_ring->read(paths);
}

std::optional<QByteArrayView> FileHeadBatch::head(qsizetype i) const {
    if (!isAvailable() || i < 0 || i >= m_ring->count || m_ring->sizes[i] < 0)
        return std::nullopt;
    return QByteArrayView(m_ring->buffers.get() + i * headBytes, m_ring->sizes[i]);
}

#else

struct FileHeadBatch::Ring {};

FileHeadBatch::FileHeadBatch() = default;
FileHeadBatch::~FileHeadBatch() = default;

bool FileHeadBatch::isAvailable() const {
    return false;
}

void FileHeadBatch::read(std::span<const QString>) {}

std::optional<QByteArrayView> FileHeadBatch::head(qsizetype) const {
    return std::nullopt;
}

#endif
