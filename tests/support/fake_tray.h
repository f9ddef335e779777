// A notification area for tests: records what the tray icon component asks of the desktop and
// lets the test play the desktop's part (mouse messages, the posted message, a second copy).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/tray/tray_platform.h"
#include "platform/vcl/icon.h"

namespace orvanta::test {

// Thrown where the platform would end the process.
struct ProcessEnded : std::runtime_error {
    ProcessEnded() : std::runtime_error("process ended") {}
};

struct FakeTrayState {
    struct Call {
        std::string Op; // "add", "modify", "delete", "show-app", "hide-app", "broadcast"
        std::string Tip;
        int IconWidth = 0;
        std::uint32_t FirstPixel = 0;
    };
    std::vector<Call> Calls;
    bool AreaPresent = true;
    std::vector<std::function<void()>> Posted;
    tray::NotifyIconData Last;
    // Names claimed by the "running copies" of this process, with their message handlers.
    std::map<std::string, std::function<void()>> Claimed;

    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const Call& c : Calls)
            ops.push_back(c.Op);
        return ops;
    }
    // The message loop runs: posted messages arrive.
    void RunPosted() {
        auto posted = std::move(Posted);
        Posted.clear();
        for (auto& m : posted)
            m();
    }
    // The notification area reports a mouse message on the icon.
    void Mouse(tray::TrayMouse m, int x = 0, int y = 0) {
        if (Last.Callback)
            Last.Callback(m, x, y);
    }
};

class FakeTrayPlatform : public tray::TrayPlatform {
public:
    explicit FakeTrayPlatform(std::shared_ptr<FakeTrayState> state) : FState(std::move(state)) {}
    ~FakeTrayPlatform() override { ReleaseName(); }

    bool Add(const tray::NotifyIconData& d) override { return Record("add", d); }
    bool Modify(const tray::NotifyIconData& d) override { return Record("modify", d); }
    bool Delete(const tray::NotifyIconData& d) override {
        Record("delete", d);
        FState->Last.Callback = nullptr;
        return true;
    }
    bool AreaPresent() const override { return FState->AreaPresent; }
    void ShowApp(bool show) override { Push(show ? "show-app" : "hide-app", ""); }
    void Post(std::function<void()> message) override {
        FState->Posted.push_back(std::move(message));
    }
    bool ClaimName(const std::string& id, std::function<void()> onMessage) override {
        if (FState->Claimed.count(id))
            return false;
        FState->Claimed[id] = std::move(onMessage);
        FClaimed = id;
        return true;
    }
    void Broadcast(const std::string& id) override {
        Push("broadcast", id);
        if (auto it = FState->Claimed.find(id); it != FState->Claimed.end() && it->second)
            it->second();
    }
    void ReleaseName() override {
        if (!FClaimed.empty())
            FState->Claimed.erase(FClaimed);
        FClaimed.clear();
    }
    [[noreturn]] void EndProcess() override { throw ProcessEnded(); }

private:
    void Push(const char* op, const std::string& text) {
        FakeTrayState::Call c;
        c.Op = op;
        c.Tip = text;
        FState->Calls.push_back(c);
    }
    bool Record(const char* op, const tray::NotifyIconData& d) {
        FakeTrayState::Call c;
        c.Op = op;
        c.Tip = d.Tip;
        if (d.Icon && !d.Icon->Empty()) {
            c.IconWidth = d.Icon->Width();
            c.FirstPixel = d.Icon->Pixels()[0];
        }
        FState->Calls.push_back(c);
        FState->Last = d;
        return true;
    }
    std::shared_ptr<FakeTrayState> FState;
    std::string FClaimed;
};

} // namespace orvanta::test
