#pragma once
// Decodes downloaded pictures on a worker thread, so a large picture never costs a frame.
//
//   std::shared_ptr<ImageDecodeJob> job = ImageDecodeWorker::Shared().Submit(std::move(bytes));
//   co_await WaitUntil([job] { return job->done(); });   // checked on the main thread
//   std::shared_ptr<Texture2D> tex = job->result();      // null when the bytes were refused
//
// The worker only writes into the job; the picture is handed over by whoever waits on the
// main thread, between frames. A job nobody holds any more is skipped.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct Texture2D;

class ImageDecodeJob {
public:
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Valid once done().
    const std::shared_ptr<Texture2D>& result() const { return result_; }
    const std::string& error() const { return error_; }

private:
    friend class ImageDecodeWorker;
    std::string bytes_;
    std::shared_ptr<Texture2D> result_;
    std::string error_;
    std::atomic<bool> done_{false};
};

class ImageDecodeWorker {
public:
    ImageDecodeWorker();
    ~ImageDecodeWorker();  // finishes the job in hand, drops the rest
    ImageDecodeWorker(const ImageDecodeWorker&) = delete;
    ImageDecodeWorker& operator=(const ImageDecodeWorker&) = delete;

    std::shared_ptr<ImageDecodeJob> Submit(std::string bytes);

    static ImageDecodeWorker& Shared();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<ImageDecodeJob>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
