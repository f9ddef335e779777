#include "platform/vcl/timer.h"

#include "platform/vcl/peers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vcl {

struct TTimer::Peer {
    explicit Peer(TTimer* owner) : Owner(owner) {}
    TTimer* Owner;
    // A timer of its own, for intervals off the shared step.
    QTimer Timer;
    // On the shared step: when the next tick is due, on the hub's clock.
    bool OnHub = false;
    qint64 Due = 0;

    void Fire() {
        TTimer* owner = Owner;
        Guarded([owner] { owner->Timer(); });
    }
};

namespace {

// Timers whose interval is a whole number of steps tick together in one wake-up of the GUI
// thread: the player's 10 ms and 20 ms timers then wake it 100 times a second, not once for each
// of them. Qt keeps timers this short precise and apart; sharing one keeps each on its own
// period, give or take half a step.
constexpr unsigned kStepMs = 10;

class TimerHub {
public:
    TimerHub() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(static_cast<int>(kStepMs));
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FClock.start();
    }

    static bool Takes(unsigned interval) { return interval > 0 && interval % kStepMs == 0; }

    void Add(TTimer::Peer* peer, unsigned interval) {
        peer->OnHub = true;
        peer->Due = FClock.elapsed() + interval;
        FMembers.push_back(peer);
        if (!FTimer.isActive())
            FTimer.start();
    }

    void Remove(TTimer::Peer* peer) {
        if (!peer->OnHub)
            return;
        peer->OnHub = false;
        // Only marked while a tick walks the list; the walk tidies up after itself.
        std::replace(FMembers.begin(), FMembers.end(), peer, static_cast<TTimer::Peer*>(nullptr));
        if (!FTicking)
            Compact();
    }

private:
    void Tick() {
        const qint64 now = FClock.elapsed();
        FTicking = true;
        // By index: a tick may stop, start or destroy timers, which adds to the end or marks.
        for (std::size_t i = 0; i < FMembers.size(); ++i) {
            TTimer::Peer* peer = FMembers[i];
            if (!peer || now + kStepMs / 2 < peer->Due)
                continue;
            const qint64 interval = peer->Owner->Interval();
            peer->Due += interval;
            // After a long block (a modal loop of another toolkit) no burst of missed ticks.
            if (peer->Due <= now)
                peer->Due = now + interval;
            peer->Fire();
        }
        FTicking = false;
        Compact();
    }

    void Compact() {
        FMembers.erase(std::remove(FMembers.begin(), FMembers.end(), nullptr), FMembers.end());
        if (FMembers.empty())
            FTimer.stop();
    }

    QTimer FTimer;
    QElapsedTimer FClock;
    std::vector<TTimer::Peer*> FMembers;
    bool FTicking = false;
};

TimerHub& Hub() {
    // Never destroyed: timers owned by forms may outlive static destruction order.
    static TimerHub* hub = new TimerHub;
    return *hub;
}

} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    detail::EnsureQtApplication();
    FPeer = std::make_unique<Peer>(this);
    FPeer->Timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FPeer->Timer, &QTimer::timeout, [this] { FPeer->Fire(); });
    Update();
}

TTimer::~TTimer() {
    FPeer->Timer.stop();
    Hub().Remove(FPeer.get());
}

void TTimer::SetEnabled(bool value) {
    if (FEnabled == value)
        return;
    FEnabled = value;
    Update();
}

void TTimer::SetInterval(unsigned value) {
    if (FInterval == value)
        return;
    FInterval = value;
    Update();
}

void TTimer::Update() {
    // Changing the interval or re-enabling restarts the period, as the platform's timers do.
    FPeer->Timer.stop();
    Hub().Remove(FPeer.get());
    if (!FEnabled || FInterval == 0)
        return;
    if (TimerHub::Takes(FInterval))
        Hub().Add(FPeer.get(), FInterval);
    else
        FPeer->Timer.start(static_cast<int>(FInterval));
}

void TTimer::Timer() {
    if (OnTimer)
        OnTimer(this);
}

} // namespace vcl
