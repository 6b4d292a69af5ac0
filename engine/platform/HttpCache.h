#pragma once
// A disk cache of downloaded pictures with their validators. A later request for a cached
// link asks the server whether it changed (If-None-Match, If-Modified-Since); a "304 Not
// Modified" answer is then served from the stored bytes, so a second start downloads no
// picture it already has, and a changed picture is fetched again and replaces its entry.
//
// One file an entry, named by the SHA-256 of the link (never by anything of the link
// itself, which comes from outside), written to a temporary file and renamed into place, so
// an interrupted write leaves the old entry or none. A file records the validators, the
// body's length and its SHA-256; a file that does not match (cut short, edited, written by
// another version) is ignored and removed, and the next answer replaces it. Only what the
// server sent back is stored, never a request's headers (the access token travels in
// them). Answers marked "no-store", and answers with no validator to ask with, are not kept.
//
// Implemented: the above; one process-wide cache, installed by the game at start (tests and
// tools run without one unless they install their own).
// Missing: a size bound with eviction (one catalogue's pictures are few and small),
// freshness by max-age without asking the server.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct HttpResponse;

class HttpCache {
public:
    explicit HttpCache(std::filesystem::path dir);

    struct Entry {
        std::string etag;          // empty when the server sent none
        std::string lastModified;  // likewise
        std::string contentType;
        std::string body;
    };

    // The stored answer for `url`; none when there is none or its file does not check out
    // (such a file is removed).
    std::optional<Entry> Load(std::string_view url) const;
    // Keeps a successful answer with its validators; false when it is not kept (no
    // validator, "no-store", a header that cannot be stored, or the disk refused).
    bool Store(std::string_view url, const HttpResponse& response) const;
    // The file an entry of `url` lives in.
    std::filesystem::path FileFor(std::string_view url) const;
    const std::filesystem::path& dir() const { return dir_; }

    // The cache that requests asking for one use; null when none is installed.
    static std::shared_ptr<HttpCache> Shared();
    static void SetShared(std::shared_ptr<HttpCache> cache);
    // Paths::AppCacheDir() / "pictures".
    static std::filesystem::path DefaultDir();

private:
    std::filesystem::path dir_;
};
