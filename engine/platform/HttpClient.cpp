/*
 * Runs HTTP transfers without blocking, on one libcurl multi handle driven by Poll. Send builds an
 * HttpCall with its easy handle and either starts it or queues it as background work; during Poll,
 * libcurl's callbacks fill the call's response, and Finish settles the error, status and cache
 * before marking the call done. The client owns the Impl, and calls and engine pollers refer to it
 * weakly, so either side may go first. Nothing here locks the Impl's lists, so Send, Poll, Cancel
 * and the destruction of calls belong on one thread.
 */
#include "engine/platform/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/platform/HttpCache.h"

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

void GlobalInit() {
    // curl_global_init must run before other libcurl use, and call_once keeps several clients from
    // repeating it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- per-call state that libcurl's callbacks write into --------------------------------

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    // The call pointers do not own: HttpCall's destructor takes its handle out through Remove, so
    // an entry never outlives its call.
    std::unordered_map<CURL*, HttpCall*> running;     // added to the multi handle
    std::unordered_set<CURL*> background;             // the running ones that are background
    std::deque<std::pair<CURL*, HttpCall*>> waiting;  // background ones not yet started

    void Finish(CURL* easy, CURLcode result);
    void Remove(CURL* easy);
    bool Start(CURL* easy, HttpCall* call, bool isBackground);
    void StartWaiting();
    void Poll();
    ~Impl();
};

// What one transfer needs for as long as libcurl may use it. The easy handle holds raw pointers to
// this object, its error buffer and its header list, so it must stay at one address until the
// handle is cleaned up.
struct HttpCall::Private {
    // Weak, so a call kept by its caller after the client is gone does not hold the multi handle
    // open.
    std::weak_ptr<HttpClient::Impl> owner;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string caFile;
    std::size_t maxBytes = 0;
    HttpCall* call = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    // A request that uses the disk cache: the cache and the copy asked about.
    std::shared_ptr<HttpCache> cache;
    std::optional<HttpCache::Entry> cached;

    ~Private() {
        // The handle goes first because it still refers to the header list, which libcurl does not
        // copy.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Private*>(user);
        const std::size_t n = size * count;
        HttpResponse& r = self->call->response_;
        // Checked before appending, so the body never exceeds the limit: with a limit of 100 and
        // 90 bytes held, a chunk of 20 is dropped whole. Zero means no limit.
        if (self->maxBytes != 0 && r.body.size() + n > self->maxBytes) {
            r.tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        r.body.append(data, n);
        return n;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Private*>(user);
        const std::size_t n = size * count;
        const std::string_view line = Trim(std::string_view(data, n));
        HttpResponse& r = self->call->response_;
        if (line.substr(0, 5) == "HTTP/") {
            // A new response begins (after a redirect or an interim answer): keep only the last.
            r.statusLine = std::string(line);
            r.headers.clear();
            r.status = 0;
            const auto space = line.find(' ');
            if (space != std::string_view::npos) {
                long code = 0;
                // Reads the digits after the first space: "HTTP/1.1 404 Not Found" goes 4, 40, 404
                // and stops at the next space.
                for (std::size_t i = space + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
                     ++i)
                    code = code * 10 + (line[i] - '0');
                r.status = code;
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos && !r.statusLine.empty()) {
            r.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
        }
        // libcurl takes any count other than the one it passed in as an error, so ignored lines,
        // such as the blank one ending the headers, also return n.
        return n;
    }

    // Adds the extra CA file to the store libcurl has already filled with the system's
    // authorities, so a private server's certificate is trusted besides them, not instead.
    static CURLcode OnSslContext(CURL*, void* sslctx, void* user) {
        auto* self = static_cast<Private*>(user);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
        if (!store || X509_STORE_load_file(store, self->caFile.c_str()) != 1) {
            spdlog::error("HTTP: could not read the CA file '{}' (setting server.ca_file); refusing the connection",
                          self->caFile);
            // Failing here ends the connection attempt, instead of going on with the system's
            // authorities alone.
            return CURLE_SSL_CACERT_BADFILE;
        }
        return CURLE_OK;
    }
};

const std::string* HttpResponse::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (EqualsIgnoreCase(k, name)) return &v;
    return nullptr;
}

// Takes the handle off the multi handle before p_ is released, since Private's destructor then
// cleans the handle up. If the client is already gone, there is nothing left to remove it from.
HttpCall::~HttpCall() {
    if (p_ && p_->easy)
        if (auto owner = p_->owner.lock()) owner->Remove(p_->easy);
}

void HttpCall::Cancel() {
    // A finished call keeps its result; cancelling it changes nothing. An unfinished one becomes
    // done with an error, and whatever part of the response had arrived stays in it.
    if (done_) return;
    if (p_ && p_->easy)
        if (auto owner = p_->owner.lock()) owner->Remove(p_->easy);
    response_.error = "request cancelled";
    done_ = true;
}

// ---- the multi handle --------------------------------------------------------------------

HttpClient::Impl::~Impl() {
    // Handles must leave the multi handle before it is cleaned up. The calls live on with their
    // callers, so each is marked done here, or a caller waiting for it would wait forever.
    for (auto& [easy, call] : running) {
        curl_multi_remove_handle(multi, easy);
        call->response_.error = "HTTP client shut down";
        call->done_ = true;
    }
    for (auto& [easy, call] : waiting) {
        call->response_.error = "HTTP client shut down";
        call->done_ = true;
    }
    running.clear();
    waiting.clear();
    if (multi) curl_multi_cleanup(multi);
}

// A waiting handle was never added to the multi handle, so dropping it from the queue is enough. A
// handle found in neither place is ignored, which covers calls that have finished.
void HttpClient::Impl::Remove(CURL* easy) {
    auto w = std::find_if(waiting.begin(), waiting.end(), [easy](const auto& q) { return q.first == easy; });
    if (w != waiting.end()) {
        waiting.erase(w);
        return;
    }
    auto it = running.find(easy);
    if (it == running.end()) return;
    curl_multi_remove_handle(multi, easy);
    running.erase(it);
    background.erase(easy);
}

// On failure the call is marked done with an error and enters neither `running` nor `background`,
// so it takes up no background slot.
bool HttpClient::Impl::Start(CURL* easy, HttpCall* call, bool isBackground) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        call->response_.error = "could not start the transfer";
        call->done_ = true;
        return false;
    }
    running.emplace(easy, call);
    if (isBackground) background.insert(easy);
    return true;
}

void HttpClient::Impl::StartWaiting() {
    // Oldest first. A transfer that fails to start leaves `background` unchanged, so the loop goes
    // on to the next one.
    while (!waiting.empty() && background.size() < MaxBackgroundTransfers) {
        auto [easy, call] = waiting.front();
        waiting.pop_front();
        Start(easy, call, true);
    }
}

// Settles the response first and sets done_ last. No user code is called from here; the caller
// sees the result by looking at the call.
void HttpClient::Impl::Finish(CURL* easy, CURLcode result) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    HttpCall* call = it->second;
    HttpResponse& r = call->response_;
    if (result != CURLE_OK) {
        // A body cut off by OnBody reaches this point as a general write error, so the size limit
        // is named first, then libcurl's detailed text, then its generic one.
        if (r.tooLarge)
            r.error = "response larger than the allowed " + std::to_string(call->p_->maxBytes) + " bytes";
        else if (call->p_->errorText[0] != '\0')
            r.error = call->p_->errorText;
        else
            r.error = curl_easy_strerror(result);
        if (result == CURLE_FILESIZE_EXCEEDED) r.tooLarge = true;
    }
    long code = 0;
    // A code of 0 means no response was received, and leaves what OnHeader read.
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0) r.status = code;
    if (HttpCall::Private& p = *call->p_; p.cache && result == CURLE_OK) {
        // The 304 has no body, so the copy loaded in Send is moved in and the caller sees an
        // ordinary 200. That copy is in memory, so it serves even if the file has vanished since.
        // A 200 goes to the cache instead, and other statuses leave the stored file alone.
        if (r.status == 304 && p.cached) {
            r.status = 200;
            r.body = std::move(p.cached->body);
            r.fromCache = true;
        } else if (r.status == 200) {
            p.cache->Store(call->url_, r);
        }
        p.cached.reset();
    }
    curl_multi_remove_handle(multi, easy);
    running.erase(it);
    background.erase(easy);
    call->done_ = true;
}

void HttpClient::Impl::Poll() {
    if (running.empty() && waiting.empty()) return;
    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        // The handle and result are passed as values because Finish removes the handle, after
        // which libcurl no longer guarantees `msg`.
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
    }
    // Those that just finished make room for waiting pictures, which start at once.
    if (!waiting.empty() && background.size() < MaxBackgroundTransfers) {
        StartWaiting();
        // A second pass gets the newly added transfers going now instead of at the next Poll.
        curl_multi_perform(multi, &stillRunning);
    }
}

HttpClient::HttpClient() : impl_(std::make_shared<Impl>()) {
    GlobalInit();
    impl_->multi = curl_multi_init();
    // Beyond the bound, transfers wait inside libcurl and then reuse a connection that has
    // just finished, instead of each opening its own.
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(MaxConnectionsPerHost));
}

// Drops the client's hold on the Impl, whose destructor ends the transfers still open.
HttpClient::~HttpClient() = default;

bool HttpClient::IsHttpUrl(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, colon);
    return (EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https")) && url.size() > colon + 3;
}

// Always returns a call, never null: one that could not start is already done and carries its
// error. The request itself need not outlive this function, since libcurl copies the link and the
// body, and the rest is kept in Private.
std::shared_ptr<HttpCall> HttpClient::Send(HttpRequest request) {
    std::shared_ptr<HttpCall> call(new HttpCall());
    // The link as requested, before redirects. Finish stores under it, and Load below looks up the
    // same one.
    call->url_ = request.url;
    if (!IsHttpUrl(request.url)) {
        call->response_.error = "not an http or https link";
        call->done_ = true;
        return call;
    }
    auto p = std::make_shared<HttpCall::Private>();
    p->owner = impl_;
    p->call = call.get();
    p->maxBytes = request.maxResponseBytes;
    p->caFile = request.extraCaFile;
    p->easy = curl_easy_init();
    call->p_ = p;
    CURL* e = p->easy;
    if (!e) {
        call->response_.error = "could not create a transfer";
        call->done_ = true;
        return call;
    }

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Set for redirects as well, so a server cannot send the transfer on to another kind of link,
    // such as a local file.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Loopback never goes through a proxy from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate match the host name, besides being signed by a known
    // authority.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!p->caFile.empty()) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &HttpCall::Private::OnSslContext);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, p.get());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.requestTimeout.count()));
    // Refuses a body whose announced length is too large before it is read; OnBody counts the
    // bytes that really arrive, for answers that announce none.
    if (request.maxResponseBytes != 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, p->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpCall::Private::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, p.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpCall::Private::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, p.get());

    if (request.useDiskCache && request.method == HttpRequest::Method::Get) {
        p->cache = HttpCache::Shared();
        if (p->cache) p->cached = p->cache->Load(request.url);
        // With validators sent, the server may answer 304, which Finish turns back into the stored
        // body. With no entry, the request goes out as a plain one.
        if (p->cached) {
            if (!p->cached->etag.empty()) request.headers.emplace_back("If-None-Match", p->cached->etag);
            if (!p->cached->lastModified.empty())
                request.headers.emplace_back("If-Modified-Since", p->cached->lastModified);
        }
    }
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        p->headers = curl_slist_append(p->headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip before larger bodies (photos).
    p->headers = curl_slist_append(p->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, p->headers);

    if (request.method == HttpRequest::Method::Post) {
        // The size must be set before the copy is made, or libcurl would measure the body as a C
        // string and cut it at its first zero byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    const bool isBackground = request.priority == HttpRequest::Priority::Background;
    // A slot can be free while others still wait, for example after a Cancel and before the next
    // Poll. Testing the queue too keeps a newcomer from overtaking them. Requests of other
    // priorities start at once, whatever the queue holds.
    if (isBackground && (impl_->background.size() >= MaxBackgroundTransfers || !impl_->waiting.empty()))
        impl_->waiting.emplace_back(e, call.get());
    else
        impl_->Start(e, call.get(), isBackground);
    return call;
}

void HttpClient::Poll() { impl_->Poll(); }

std::size_t HttpClient::pending() const { return impl_->running.size() + impl_->waiting.size(); }

Subscription HttpClient::AttachTo(Engine& engine) {
    // Captures the Impl weakly, so a poller that outlives the client does nothing and does not
    // keep it alive.
    std::weak_ptr<Impl> weak = impl_;
    return engine.AddPoller([weak] {
        if (auto impl = weak.lock()) impl->Poll();
    });
}
