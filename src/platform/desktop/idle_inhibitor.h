// Keeps the machine from suspending on idle while active: a logind inhibitor lock
// (org.freedesktop.login1.Manager.Inhibit on the system bus), held as the descriptor logind hands
// out and released by closing it. Nothing waits for logind: its answer arrives later through the
// event loop. Without a system bus or without logind the component simply holds nothing and says
// nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/controls.h"

class TIdleInhibitor : public vcl::TComponent {
public:
    explicit TIdleInhibitor(vcl::TComponent* AOwner);
    // Releases a held lock.
    ~TIdleInhibitor() override;

    // Who asks and why, as the session's tools list the lock (loginctl, the desktop's
    // "what keeps the machine awake"). Set before activating.
    const std::string& Who() const { return FWho; }
    void SetWho(const std::string& value) { FWho = value; }
    const std::string& Why() const { return FWhy; }
    void SetWhy(const std::string& value) { FWhy = value; }

    bool Active() const { return FActive; }
    // True asks logind for the lock (once per activation); false releases it, also one that is
    // granted only afterwards.
    void SetActive(bool value);
    // A lock is held now: logind has granted the request of the current activation.
    bool Held() const { return FDescriptor >= 0; }

private:
    struct Peer;
    void Request();
    void Granted(unsigned request, int descriptor);
    void Release();

    std::unique_ptr<Peer> FPeer;
    std::string FWho = "Orvanta";
    std::string FWhy;
    bool FActive = false;
    int FDescriptor = -1;
    // Each activation and release starts a new request; an answer to an older one is dropped.
    unsigned FRequest = 0;
};
