#pragma once
// The push-message service: checks its dependencies, registers the device when token
// registration is turned on, and delivers the registration token (and incoming messages)
// to the handlers the game sets, on the main thread.
//
// The local service issues a token once (32 random bytes as hex) and keeps it in its file
// (mode 0600, written atomically), so the device keeps one address across runs; no
// messages arrive on a desktop. The token is never logged.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class PushService {
public:
    virtual ~PushService() = default;
    // `done(available, problem)`.
    virtual void CheckDependencies(std::function<void(bool, const std::string&)> done) = 0;
    // With registration on, the token is delivered to the token handler.
    virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
    virtual void SetTokenReceivedHandler(std::function<void(const std::string& token)> handler) = 0;
    virtual void SetMessageReceivedHandler(std::function<void(const std::string& message)> handler) = 0;

    // The service in use; a service without push (never a token) until the game installs one.
    static PushService& Current();
    static void SetCurrent(std::unique_ptr<PushService> service);
};

class LocalPushService : public PushService {
public:
    explicit LocalPushService(std::filesystem::path tokenFile);
    void CheckDependencies(std::function<void(bool, const std::string&)> done) override;
    void SetTokenRegistrationOnInitEnabled(bool enabled) override;
    void SetTokenReceivedHandler(std::function<void(const std::string&)> handler) override;
    void SetMessageReceivedHandler(std::function<void(const std::string&)> handler) override {
        message_ = std::move(handler);
    }

    // The kept token, issued and written on the first call; empty when the file can be
    // neither read nor written (logged).
    std::string Token();

private:
    void Deliver();
    std::filesystem::path file_;
    std::string token_;
    bool registration_ = false;
    std::function<void(const std::string&)> token_handler_, message_;
};
