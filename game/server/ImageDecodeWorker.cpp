/*
 * Decodes pictures one after another on a single background thread. Submit queues a weak reference
 * to a filled job and wakes the thread; Run takes the oldest, decodes it outside the lock, so
 * submitting never waits for a decode, and marks it done.
 */
#include "game/server/ImageDecodeWorker.h"

#include <span>

#include "engine/core/Texture2D.h"
#include "engine/platform/ImageDecoder.h"

// thread_ is declared last, so the mutex, queue and flag exist before Run uses them.
ImageDecodeWorker::ImageDecodeWorker() : thread_([this] { Run(); }) {}

ImageDecodeWorker::~ImageDecodeWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

ImageDecodeWorker& ImageDecodeWorker::Shared() {
    static ImageDecodeWorker worker;
    return worker;
}

std::shared_ptr<ImageDecodeJob> ImageDecodeWorker::Submit(std::string bytes) {
    auto job = std::make_shared<ImageDecodeJob>();
    job->bytes_ = std::move(bytes);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
}

void ImageDecodeWorker::Run() {
    for (;;) {
        std::shared_ptr<ImageDecodeJob> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = queue_.front().lock();
            queue_.pop_front();
        }
        if (!job) continue;  // its waiter has gone
        const auto* data = reinterpret_cast<const std::uint8_t*>(job->bytes_.data());
        job->result_ = ImageDecoder::Decode(std::span<const std::uint8_t>(data, job->bytes_.size()), {}, &job->error_);
        job->bytes_.clear();
        job->bytes_.shrink_to_fit();
        // Must stay the last write: it pairs with the acquire in done() and makes the result
        // visible to the waiter.
        job->done_.store(true, std::memory_order_release);
    }
}
