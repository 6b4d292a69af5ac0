/*
 * Stores downloaded answers as single files and gives them back once they pass their checks. Store
 * writes a header block, a blank line and the raw body; Load parses the same layout and removes a
 * file that breaks it, so the two must change together, along with the magic line. HttpClient
 * calls Load before a request and Store after a 200 answer. The object holds nothing but its
 * folder, while the process-wide pointer is guarded by a mutex.
 */
#include "engine/platform/HttpCache.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include <spdlog/spdlog.h>

#include "engine/platform/HttpClient.h"
#include "engine/platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "camelrace-http-cache 1";
// A header block longer than this is not one of ours.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

// Gives an empty string if the digest fails; Load refuses an entry whose recorded checksum is
// empty.
std::string Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 15]);
    }
    return out;
}

// A value that fits on one line of the entry's header block.
bool Storable(std::string_view v) {
    // A line break inside a value would end its line early and could pass for a further header
    // line or the end of the block, so control characters are refused.
    if (v.size() > 1024) return false;
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

bool NoStore(const HttpResponse& r) {
    const std::string* cc = r.Header("Cache-Control");
    return cc && cc->find("no-store") != std::string::npos;
}

std::mutex gSharedMutex;
std::shared_ptr<HttpCache> gShared;

}  // namespace

HttpCache::HttpCache(fs::path dir) : dir_(std::move(dir)) {}

fs::path HttpCache::FileFor(std::string_view url) const { return dir_ / (Sha256Hex(url) + ".entry"); }

std::optional<HttpCache::Entry> HttpCache::Load(std::string_view url) const {
    const fs::path file = FileFor(url);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string data = buf.str();
    in.close();

    // Shared way out for a damaged entry: removing the file makes the next Load a plain miss, and
    // a failed removal is ignored through `ec`.
    auto reject = [&](const char* why) -> std::optional<Entry> {
        spdlog::warn("Picture cache: ignoring {} ({}); it will be fetched again", file.string(), why);
        std::error_code ec;
        fs::remove(file, ec);
        return std::nullopt;
    };
    // The first blank line ends the block. Header values cannot hold one, and the body may contain
    // as many as it likes, because the search stops at the first.
    const std::size_t end = data.find("\n\n");
    if (end == std::string::npos || end > kMaxHeaderBytes) return reject("no header block");
    Entry e;
    std::size_t length = 0;
    bool haveLength = false;
    std::string sha;
    std::istringstream lines(data.substr(0, end));
    std::string line;
    if (!std::getline(lines, line) || line != kMagic) return reject("not a cache entry of this version");
    while (std::getline(lines, line)) {
        // Splits at the first ": ", so a value may itself contain that pair. Unknown keys are
        // skipped further down.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) return reject("a malformed header line");
        const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
        if (key == "etag") {
            e.etag = value;
        } else if (key == "last-modified") {
            e.lastModified = value;
        } else if (key == "content-type") {
            e.contentType = value;
        } else if (key == "length") {
            try {
                std::size_t used = 0;
                length = std::stoull(value, &used);
                // stoull stops quietly at the first character that is no digit: "12x" gives 12
                // with `used` 2 against a size of 3, and is rejected.
                haveLength = used == value.size();
            } catch (const std::exception&) {
                haveLength = false;
            }
            if (!haveLength) return reject("a malformed length");
        } else if (key == "sha256") {
            sha = value;
        }
    }
    e.body = data.substr(end + 2);
    if (!haveLength || e.body.size() != length) return reject("cut short or too long");
    if (sha.empty() || Sha256Hex(e.body) != sha) return reject("its bytes do not match their checksum");
    // Without a validator there is nothing to ask the server with, so the entry could never be
    // confirmed by a 304.
    if (e.etag.empty() && e.lastModified.empty()) return reject("no validator");
    return e;
}

// Checks everything about the answer before touching the disk, so a refused answer leaves an
// existing entry as it was.
bool HttpCache::Store(std::string_view url, const HttpResponse& r) const {
    if (r.status != 200 || !r.error.empty() || r.tooLarge || NoStore(r)) return false;
    const std::string* etag = r.Header("ETag");
    const std::string* lastModified = r.Header("Last-Modified");
    const std::string* contentType = r.Header("Content-Type");
    if (!etag && !lastModified) return false;
    std::string header(kMagic);
    header += '\n';
    for (auto [key, value] :
         {std::pair{"etag", etag}, {"last-modified", lastModified}, {"content-type", contentType}}) {
        if (!value) continue;
        if (!Storable(*value)) return false;
        header += std::string(key) + ": " + *value + '\n';
    }
    header += "length: " + std::to_string(r.body.size()) + '\n';
    header += "sha256: " + Sha256Hex(r.body) + "\n\n";

    std::error_code ec;
    fs::create_directories(dir_, ec);
    const fs::path file = FileFor(url);
    // Process id plus counter keep two writers, in this process or another, off the same temporary
    // file. It sits beside its target so the rename stays within one file system.
    static std::atomic<unsigned> counter{0};
    const fs::path temp =
        file.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << header;
        out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
        // Closing flushes the buffer, so a full disk may show up only here; the stream is
        // therefore tested after the close.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            spdlog::warn("Picture cache: could not write in {}; pictures are fetched each start", dir_.string());
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Hands out a shared pointer, so a request keeps its cache alive even if SetShared replaces it
// meanwhile.
std::shared_ptr<HttpCache> HttpCache::Shared() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    return gShared;
}

void HttpCache::SetShared(std::shared_ptr<HttpCache> cache) {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    gShared = std::move(cache);
}

fs::path HttpCache::DefaultDir() { return Paths::AppCacheDir() / "pictures"; }
