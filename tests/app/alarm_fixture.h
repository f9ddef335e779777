// The alarm's tests: the player with a loopback station whose /wake.mp3 plays the test tone, and
// the alarm timer's tick delivered as the timer does it.
#pragma once

#include "player_fixture.h"

namespace orvanta::test {

class AlarmFixture : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        server.Add("/wake.mp3", FixtureStation("tone_1k_stereo.mp3"));
    }
    // An error in the tick goes to the general handler, as from the timer.
    static void Tick() {
        vcl::Guarded([] { Form1->Timer2Timer(Form1->Timer2); });
    }

    StreamServer server;
};

} // namespace orvanta::test
