/*
 * Answers `what NAME...` straight from library.json and catalog.json in the data folder. Arguments
 * and environment are checked first. The library is then parsed whole, while the catalog is only
 * searched as bytes and just the record around a hit is parsed. Doubt at any step ends in an empty
 * result from answer(), which hands the question to the module. The table is written in one piece
 * after the last name is resolved, so a refusal at any name leaves no partial answer behind.
 */
#include "cli/QuickWhat.h"

#if defined(__linux__)

#include "cli/PlainJson.h"
#include "cli/PlainTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuickWhat {

namespace {

using PlainJson::Value;

// Keep in step with the core: the files' size limits and temporary names (CatalogPersistence), the categories
// (CommandCategory.cpp), the note's label (ConsoleCommands.cpp) and the source labels of Linux
// (CommandRecord::source). The tests compare this answer with the console module's.
constexpr long long maxLibraryBytes = 20'000'000;
constexpr long long maxCatalogBytes = 100'000'000;

// The key as catalog and library store it, and the title shown in the table.
struct Category {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<Category, 10> categories{{
    {"files", "文件与目录"},
    {"network", "网络与连接"},
    {"development", "开发与构建"},
    {"system", "系统与进程"},
    {"text", "文本与数据"},
    {"packages", "软件包管理"},
    {"security", "安全与权限"},
    {"media", "图像与媒体"},
    {"shell", "Shell 与环境"},
    {"other", "其他工具"},
}};

constexpr std::string_view noteSource = "我的中文说明";

// Null for an absent value, for one that is no string and for an unknown key alike, so this serves
// both as validity test and as lookup. The result points into the constant table above and stays
// valid for the whole run.
const Category* categoryOf(const Value* value) {
    if (!value || !value->isString())
        return nullptr;
    const auto it = std::find_if(categories.cbegin(), categories.cend(),
                                 [&](const Category& category) { return category.raw == value->string; });
    return it == categories.cend() ? nullptr : &*it;
}

// A path that Qt would give unchanged from QDir::cleanPath: absolute, no empty, "." or ".." part,
// no slash at the end.
bool isClean(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return false;
    // Takes one part between slashes per round. "/home/ann" gives "home" (1 to 5) and "ann" (6 to
    // 9), then start is 10 and the loop ends. "/a//b" gives an empty part at 3 and is refused.
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of a shorter text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Unset gives nothing, while set but empty gives an empty string. Callers that treat both alike
// add value_or.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

struct Places {
    std::string dataFolder; // as GroveStore::defaultRoot()
    // The slash keeps a neighbour out: with "/home/ann/" a path under /home/annex does not count
    // as being in this home.
    std::string homePrefix; // QDir::homePath() with a slash at the end
};

// With HOME=/home/ann and no XDG_DATA_HOME the data folder is /home/ann/.local/share/Toolgrove. An
// XDG_DATA_HOME set to the empty text counts as unset.
std::optional<Places> places() {
    const std::optional<std::string> home = variable("HOME");
    if (!home || !isClean(*home) || !PlainJson::isValidUtf8(*home))
        return std::nullopt;
    std::string data = variable("XDG_DATA_HOME").value_or(std::string());
    if (!PlainJson::isValidUtf8(data))
        return std::nullopt;
    if (data.empty())
        data = *home + "/.local/share";
    else if (data.front() != '/')
        return std::nullopt; // Qt versions differ on a relative one
    return Places{data + "/Toolgrove", *home + '/'};
}

// Whether the data folder holds what looks like a temporary file of an interrupted save: the module
// removes those before it answers (CatalogPersistence's temporary names).
bool mayHoldLeftovers(const std::string& folder) {
    // A folder that cannot be opened counts as holding no leftovers; reading the catalog in it
    // then decides whether there is an answer.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (startsWith(name, ".toolgrove-library.json-") || startsWith(name, ".toolgrove-catalog.json-") ||
            startsWith(name, ".toolgrove-catalog.cache-")) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// `missing` is kept apart from `refused` because a library that does not exist is an ordinary
// state, while one that cannot be read must go to the module.
enum class FileState { read, missing, refused };

// The whole regular file (links followed), at most `limit` bytes when that is not negative.
FileState readRegular(const std::string& path, long long limit, std::unique_ptr<char[]>& buffer, size_t& size) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? FileState::missing : FileState::refused;
    // Checked before opening, so that a device or pipe is not opened at all and an oversized file
    // is not read.
    if (!S_ISREG(status.st_mode) || (limit >= 0 && status.st_size > limit))
        return FileState::refused;
    // The path may have come to name something else since stat: O_NONBLOCK keeps the open from
    // waiting on a pipe without a writer, and the fstat below repeats the type check on what was
    // really opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileState::refused;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // One byte more than the file holds tells a file that grew meanwhile.
    size_t capacity = static_cast<size_t>(status.st_size) + 1;
    buffer.reset(new char[capacity]);
    size = 0;
    // Reads until read() returns 0. For a file of 10 bytes the buffer has 11: the first read
    // normally brings 10, the next finds the end. If the eleventh byte fills too, the buffer
    // doubles to 22 and reading goes on.
    while (ok) {
        if (size == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), size);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, buffer.get() + size, capacity - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        size += static_cast<size_t>(got);
    }
    ::close(fd);
    // The limit is checked again on the bytes really read, since the file may have grown past the
    // size that stat reported.
    if (!ok || (limit >= 0 && static_cast<long long>(size) > limit))
        return FileState::refused;
    return FileState::read;
}

bool isStringList(const Value* value) {
    // An empty list passes; an absent value does not.
    return value && value->isArray() &&
           std::all_of(value->array.cbegin(), value->array.cend(), [](const Value& item) { return item.isString(); });
}

// Absent or null: an optional key of the library that is not there.
bool isAbsent(const Value* value) {
    return !value || value->isNull();
}

// Only the bare form of 8-4-4-4-12 hex digits passes, in either case; a text with braces around it
// is too long.
bool isUuidText(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Whether the library holds everything the full reader demands of it (LibraryState's fromJson).
bool isValidLibrary(const Value& library) {
    // Groups, favorites and directories play no part in the answer, yet a fault in them still
    // refuses the library, because the full reader would not accept it either. What passes here is
    // relied on later: answer() uses notes and categories without testing their types again.
    if (!library.isObject())
        return false;
    if (const Value* groups = library.find("groups"); !isAbsent(groups)) {
        if (!groups->isArray())
            return false;
        for (const Value& group : groups->array) {
            const Value* id = group.find("id");
            if (!group.isObject() || !id || !id->isString() || !isUuidText(id->string) ||
                !isStringList(group.find("members")) || !group.find("name") || !group.find("name")->isString())
                return false;
        }
    }
    for (const char* key : {"favorites", "additionalDirectories"}) {
        if (const Value* list = library.find(key); !isAbsent(list) && !isStringList(list))
            return false;
    }
    if (const Value* notes = library.find("notes"); !isAbsent(notes)) {
        if (!notes->isObject() || !std::all_of(notes->object.cbegin(), notes->object.cend(),
                                               [](const Value::Member& note) { return note.second.isString(); }))
            return false;
    }
    if (const Value* overrides = library.find("categories"); !isAbsent(overrides)) {
        // One unknown category key refuses the whole library, so a category looked up from it
        // later is not null.
        if (!overrides->isObject() ||
            !std::all_of(overrides->object.cbegin(), overrides->object.cend(),
                         [](const Value::Member& entry) { return categoryOf(&entry.second) != nullptr; }))
            return false;
    }
    return true;
}

// The bytes `"name":"NAME"` exactly as the catalog's writer puts them, or nothing for a name with
// control characters (which it escapes in ways not worth repeating here).
std::optional<std::string> namePair(std::string_view name) {
    // The search for these bytes is exact, without a space after the colon; a catalog laid out
    // differently gives no hit and goes to the module. The name a"b becomes "name":"a\"b", and a
    // slash is written as \/.
    std::string pair = "\"name\":\"";
    for (const char c : name) {
        // The cast matters where char is signed: the bytes of a Chinese character would otherwise
        // be negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
        if (c == '"' || c == '\\' || c == '/')
            pair += '\\';
        pair += c;
    }
    return pair + '"';
}


struct Record {
    std::string name;
    std::vector<std::string> paths;
    std::string summary;
    // Not null in a record that recordOf returned.
    const Category* category = nullptr;
    std::string summarySource;
    bool isBuiltin = false;
};

// The record object as CommandRecord's fromJson reads it, or nothing when it would refuse it.
std::optional<Record> recordOf(const Value& object) {
    const Value* name = object.find("name");
    const Value* paths = object.find("paths");
    const Value* summary = object.find("summary");
    const Value* summarySource = object.find("summarySource");
    const Value* manualPath = object.find("manualPath");
    const Value* isBuiltin = object.find("isBuiltin");
    const Value* manualSummary = object.find("manualSummary");
    Record record;
    record.category = categoryOf(object.find("category"));
    // The two manual fields are optional and not kept, but one of the wrong type refuses the
    // record all the same.
    if (!name || !name->isString() || !isStringList(paths) || !summary || !summary->isString() || !record.category ||
        !summarySource || !summarySource->isString() || !isBuiltin || !isBuiltin->isBool() ||
        (!isAbsent(manualPath) && !manualPath->isString()) || (!isAbsent(manualSummary) && !manualSummary->isString()))
        return std::nullopt;
    record.name = name->string;
    for (const Value& path : paths->array)
        record.paths.push_back(path.string);
    record.summary = summary->string;
    record.summarySource = summarySource->string;
    record.isBuiltin = isBuiltin->boolean;
    return record;
}

std::string_view sourceOf(const Record& record, const std::string& homePrefix) {
    // Only the first path decides. The views returned are literals, so they outlive the record.
    if (record.paths.empty())
        return record.isBuiltin ? "Shell 内建" : "其他";
    const std::string_view first = record.paths.front();
    // The order of the tests matters. /home/linuxbrew/.linuxbrew/bin/jq must be caught here,
    // before the test for /home/ would call it a user tool; the same goes for .nix-profile and
    // flatpak folders inside a home.
    if (contains(first, "homebrew") || contains(first, "linuxbrew"))
        return "Homebrew / 本地";
    if (startsWith(first, "/usr/local/"))
        return "本地安装";
    if (startsWith(first, "/snap/"))
        return "Snap";
    if (contains(first, "/flatpak/exports/"))
        return "Flatpak";
    if (startsWith(first, "/nix/") || contains(first, "/.nix-profile/"))
        return "Nix";
    if (startsWith(first, "/opt/"))
        return "第三方软件";
    // homePrefix covers homes outside /home, such as /root/.
    if (contains(first, "/Users/") || startsWith(first, "/home/") || startsWith(first, homePrefix))
        return "用户工具";
    if (contains(first, "Developer") || contains(first, "Xcode"))
        return "开发工具";
    return "系统命令";
}

// As Terminal::outputWidth(), for the values of COLUMNS read the same way by every Qt version.
std::optional<int> outputWidth() {
    // Nothing means the module must decide, while 0 means no limit. "80" is taken as 80, but
    // "080", "+80" and "12345" are left to the module.
    const std::string columns = variable("COLUMNS").value_or(std::string());
    if (!columns.empty()) {
        if (columns.size() > 4 || columns.front() < '1' || columns.front() > '9' ||
            !std::all_of(columns.cbegin(), columns.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::atoi(columns.c_str());
    }
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

bool colour() {
    const std::string noColor = variable("NO_COLOR").value_or(std::string());
    // An unset TERM compares unequal to "dumb" and does not switch colour off.
    if (!noColor.empty() || variable("TERM") == "dumb")
        return false;
    return ::isatty(STDOUT_FILENO) == 1;
}

// Null when the map is absent or null, or when it has no entry for the name.
const Value* memberOf(const Value& library, const char* key, const std::string& name) {
    const Value* map = library.find(key);
    return isAbsent(map) ? nullptr : map->find(name);
}

} // namespace

// Strings are skipped a quote at a time: most of a catalog is inside them.
std::optional<std::pair<size_t, size_t>> enclosingRecord(std::string_view json, size_t offset) {
    // The positions of the brackets still open, innermost last. In {"commands":[{"name":"ls"}]}
    // the offset 14, the quote before name, meets the stack 0, 12, 13; start becomes 13, and the
    // brace at 25 closes it, giving (13, 26).
    std::vector<size_t> open;
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < json.size(); ++i) {
        if (i == offset) {
            // Tested before the switch, so an offset on the opening quote of a key still counts as
            // outside the string. Any other depth, such as an object nested in a record, is
            // refused.
            if (open.size() != 3 || json[open.back()] != '{')
                return std::nullopt;
            start = open.back();
        }
        switch (json[i]) {
        case '"': {
            // The closing quote: the first one after an even number of backslashes.
            size_t close = i;
            // A quote after one backslash is escaped and the search goes on; after two, the
            // backslashes escape each other and the quote closes the string.
            for (;;) {
                const void* quote = std::memchr(json.data() + close + 1, '"', json.size() - close - 1);
                if (!quote)
                    return std::nullopt;
                close = static_cast<size_t>(static_cast<const char*>(quote) - json.data());
                size_t backslashes = 0;
                while (close - backslashes - 1 > i && json[close - backslashes - 1] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0)
                    break;
            }
            if (offset > i && offset <= close)
                return std::nullopt; // inside a string
            i = close;
            break;
        }
        case '{':
        case '[':
            open.push_back(i);
            break;
        case '}':
        case ']':
            if (open.empty())
                return std::nullopt;
            // start holds npos until the offset has been passed, and no position equals that, so
            // earlier records are just popped.
            if (open.back() == start)
                return std::pair(start, i + 1);
            open.pop_back();
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<int> answer(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "what") != 0)
        return std::nullopt;
    std::vector<std::string> names;
    // One option, empty name or invalid UTF-8 among the names sends the whole command to the
    // module.
    for (int i = 2; i < argc; ++i) {
        const std::string_view name(argv[i]);
        if (name.empty() || name.front() == '-' || !PlainJson::isValidUtf8(name))
            return std::nullopt;
        names.emplace_back(name);
    }
    const std::optional<Places> where = places();
    if (!where || mayHoldLeftovers(where->dataFolder))
        return std::nullopt;

    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    Value library;
    // An empty object stands in for a missing library: each lookup in it finds no note and no
    // category, and the catalog alone answers.
    library.type = Value::Type::object;
    switch (readRegular(where->dataFolder + "/library.json", maxLibraryBytes, bytes, size)) {
    case FileState::missing:
        break;
    case FileState::refused:
        return std::nullopt;
    case FileState::read: {
        std::optional<Value> parsed = PlainJson::parse(std::string_view(bytes.get(), size));
        if (!parsed || !isValidLibrary(*parsed))
            return std::nullopt;
        library = std::move(*parsed);
        break;
    }
    }

    // Here a missing file is refused too, unlike the library. The buffer is reused, and `catalog`
    // views it, so it must stay untouched until the loop ends.
    if (readRegular(where->dataFolder + "/catalog.json", maxCatalogBytes, bytes, size) != FileState::read)
        return std::nullopt;
    const std::string_view catalog(bytes.get(), size);
    PlainTable table({"1", "36", "2", "2", ""});
    for (const std::string& name : names) {
        const std::optional<std::string> pair = namePair(name);
        // Only the first hit is looked at. If it lies in another place than directly in a record,
        // enclosingRecord refuses it and the module answers.
        const void* hit = pair ? ::memmem(catalog.data(), catalog.size(), pair->data(), pair->size()) : nullptr;
        if (!hit)
            return std::nullopt;
        const size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - catalog.data());
        const auto span = enclosingRecord(catalog, offset);
        if (!span)
            return std::nullopt;
        const std::optional<Value> object = PlainJson::parse(catalog.substr(span->first, span->second - span->first));
        const std::optional<Record> record = object ? recordOf(*object) : std::nullopt;
        // The parsed name must match as well, since the bytes found prove only that such a pair
        // stands somewhere in the record.
        if (!record || record->name != name)
            return std::nullopt;

        const Value* note = memberOf(library, "notes", name);
        // The user's own category goes before the record's. isValidLibrary has accepted every
        // override, so the pointer is not null when the title is read.
        const Value* override = memberOf(library, "categories", name);
        const Category* category = override ? categoryOf(override) : record->category;
        // An empty note leaves the catalog's summary in place.
        const std::string& purpose = note && !note->string.empty() ? note->string : record->summary;
        const std::string source(sourceOf(*record, where->homePrefix));
        const std::string described = note ? std::string(noteSource) : record->summarySource;
        if (!table.addRow({name, std::string(category->title), source, described, purpose}))
            return std::nullopt;
    }

    // render may decline a table as well; that and an undecided width both end in the refusal
    // below.
    const std::optional<int> width = outputWidth();
    const std::optional<std::string> out = width ? table.render(*width, colour()) : std::nullopt;
    // One write of at most this much to a pipe is whole or nothing; should it fail, the module
    // writes again and reports the failure as it does.
    if (!out || out->size() > PIPE_BUF)
        return std::nullopt;
    // A reader that has gone makes the write fail, as in the module, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    ssize_t written;
    do {
        written = ::write(STDOUT_FILENO, out->data(), out->size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(out->size()))
        return std::nullopt;
    return 0;
}

} // namespace QuickWhat

#else

// Always nothing, so a caller needs no platform test of its own.
std::optional<int> QuickWhat::answer(int, char**) {
    return std::nullopt;
}

#endif
