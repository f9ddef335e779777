// The alarm wakes the user whatever the station does: a dead, refusing, stalled or silent station
// (and a switch-on that raises) brings our chime into the written sound at the wake-up volume,
// rising towards full; a station that is heard brings none, and ends a chime that sounds; the
// user's Off, the tray's Stop and the media controls' Stop silence it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "alarm_fixture.h"
#include "app/desktop_links.h"
#include "app/wake_up_chime.h"
#include "app/wake_up_guard.h"
#include "pcm_analysis.h"
#include "platform/bass/engine_extras.h"
#include "platform/desktop/mpris_player.h"
#include "support/closed_port.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using vcl::LocalTime;

// The chime as written: the sound from its start fitted by least squares to the chime scaled by
// a gain that rises in a straight line, start + slope * frame, and how far it strays from that.
struct ChimeFit {
    double start = 0.0;     // gain at the chime's first frame
    double perMinute = 0.0; // rise of the gain over a minute
    double residual = 1.0;  // error energy relative to the sound's energy
};

class WakeUpTest : public AlarmFixture {
protected:
    void SetUp() override {
        AlarmFixture::SetUp();
        server.Add("/silence.mp3", FixtureStation("silence.mp3"));
        server.Add("/missing.mp3", StatusRoute(404));
        Route stall;
        stall.kind = Route::Kind::Stall;
        server.Add("/stall.mp3", stall);
        // A station that never delivers gives up sooner than a user's would.
        bass::Tuning tuning;
        tuning.createLimit = 1500ms;
        tuning.noDataTimeout = 1500ms;
        bass::SetTuning(tuning);
        chime = WakeUpChime(kOutputRate);
    }
    void TearDown() override {
        AlarmFixture::TearDown();
        bass::SetTuning(bass::Tuning{});
    }

    // The alarm at 7:00:00 on `url` with the given wake-up volume, fired by a tick in its second.
    void FireOn(const std::string& url, int wakeVolume) {
        WriteStations({{"Station", url}, {"Good", server.Url("/wake.mp3")}});
        StartPlayer();
        Form1->SelectStation(0);
        Form1->Knob2->SetPosition(wakeVolume);
        Form1->DateTimePicker1->SetSecondsOfDay(7 * 3600);
        Form1->CheckBox1->SetChecked(true);
        clock.Set(LocalTime(6, 59, 59, 500));
        Tick();
        ASSERT_TRUE(PumpUntil([&] { return WrittenFrames() > 0; }, 3000));
        clock.Set(LocalTime(7, 0, 0, 200));
        firedAt = WrittenFrames();
        Tick();
    }
    static TWakeUpGuard& Guard() { return *Form1->WakeUpGuard1; }
    bool ChimeStarts(int ms = 1500) {
        return PumpUntil([] { return Guard().Chime() != 0; }, ms);
    }

    // The frame where the chime begins in the written sound, at or after `from`; npos if none.
    std::size_t ChimeStart(const std::vector<float>& pcm, std::size_t from) const {
        const auto lead = static_cast<std::size_t>(
            std::find_if(chime.begin(), chime.end(), [](float s) { return s != 0.0f; }) -
            chime.begin());
        for (std::size_t i = from; i < pcm.size(); ++i)
            if (pcm[i] != 0.0f)
                return i >= lead ? i - lead : std::string::npos;
        return std::string::npos;
    }

    ChimeFit Fit(const std::vector<float>& pcm, std::size_t start, std::size_t frames) const {
        // Normal equations of p ~ c * (a + b k).
        double cc = 0, cck = 0, cckk = 0, pc = 0, pck = 0;
        for (std::size_t k = 0; k < frames && start + k < pcm.size(); ++k) {
            const double c = chime[k % chime.size()];
            const double p = pcm[start + k];
            const double x = static_cast<double>(k);
            cc += c * c;
            cck += c * c * x;
            cckk += c * c * x * x;
            pc += p * c;
            pck += p * c * x;
        }
        ChimeFit fit;
        const double det = cc * cckk - cck * cck;
        if (det <= 0.0)
            return fit;
        const double a = (pc * cckk - pck * cck) / det;
        const double b = (cc * pck - cck * pc) / det;
        double error = 0.0, energy = 0.0;
        for (std::size_t k = 0; k < frames && start + k < pcm.size(); ++k) {
            const double p = pcm[start + k];
            const double d = p - chime[k % chime.size()] * (a + b * static_cast<double>(k));
            error += d * d;
            energy += p * p;
        }
        fit.start = a;
        fit.perMinute = b * 60.0 * kOutputRate;
        fit.residual = energy > 0.0 ? error / energy : 1.0;
        return fit;
    }

    // Checks the written sound from the firing on: silence until the chime, which begins within
    // 10 s of the alarm second and sounds `cycles` cycles at the wake-up volume, rising in a
    // straight line that would reach full in a minute.
    void ExpectChimeHeard(int wake, int cycles, const std::string& what) {
        const std::size_t frames = chime.size() * static_cast<std::size_t>(cycles);
        Play(static_cast<int>(cycles * kWakeUpChimePeriod * 1000) + 300);
        const std::vector<float> pcm = ReadFloats(pcmPath);
        const std::size_t start = ChimeStart(pcm, firedAt);
        ASSERT_NE(start, std::string::npos) << what;
        EXPECT_LE(start - firedAt, static_cast<std::size_t>(10 * kOutputRate)) << what;
        ASSERT_GE(pcm.size(), start + frames) << what;
        const ChimeFit fit = Fit(pcm, start, frames);
        const double w = std::min(wake, 100) / 100.0;
        EXPECT_LT(fit.residual, 1e-6) << what << ": the sound is our chime, scaled";
        EXPECT_NEAR(fit.start, w, 1e-3) << what;
        EXPECT_NEAR(fit.perMinute, 1.0 - w, 0.01) << what;
    }

    std::vector<float> chime;
    std::size_t firedAt = 0;
};

TEST_F(WakeUpTest, StationsThatAreNotHeardBringTheChimeWithinTenSeconds) {
    struct Case {
        const char* what;
        std::string url;
        int wake;
        bool waitsOutTheGrace; // the stream is up but silent: only the grace ends the wait
    } cases[] = {
        {"refused port", ClosedLoopbackSite() + "/wake.mp3", 30, false},
        {"404", server.Url("/missing.mp3"), 55, false},
        {"connects, sends nothing", server.Url("/stall.mp3"), 127, false},
        {"connects, sends silence", server.Url("/silence.mp3"), 80, true},
    };
    for (const Case& c : cases) {
        FireOn(c.url, c.wake);
        // The alarm's own messages, as always.
        EXPECT_EQ(Form1->Label1->Caption(), "Вставай!!!") << c.what;
        EXPECT_FALSE(Form1->CheckBox1->Checked()) << c.what;
        EXPECT_EQ(Form1->Knob1->Position(), std::min(c.wake, 100)) << c.what;
        if (c.waitsOutTheGrace) {
            ASSERT_NE(Form1->CurrentStream, 0u) << c.what;
            Pump(400);
            EXPECT_EQ(Guard().Chime(), 0u) << c.what;
            EXPECT_TRUE(Guard().Watching()) << c.what;
            clock.Set(LocalTime(7, 0, 8, 100));
            Pump(200);
            EXPECT_EQ(Guard().Chime(), 0u) << c.what << ": 7.9 s after the firing";
            clock.Set(LocalTime(7, 0, 8, 200));
        }
        ASSERT_TRUE(ChimeStarts()) << c.what;
        ExpectChimeHeard(c.wake, 1, c.what);
        EXPECT_TRUE(dialogs.Shown.empty()) << c.what;
        ClosePlayer();
    }
}

TEST_F(WakeUpTest, ChimeRisesFromTheWakeUpVolumeTowardsFull) {
    FireOn(ClosedLoopbackSite() + "/wake.mp3", 20);
    ASSERT_TRUE(ChimeStarts());
    ExpectChimeHeard(20, 3, "refused port");
    // Loudest moment of each cycle: louder every time, as 2.5 s of a minute's rise.
    const std::vector<float> pcm = ReadFloats(pcmPath);
    const std::size_t start = ChimeStart(pcm, firedAt);
    std::vector<double> peaks;
    for (std::size_t c = 0; c < 3; ++c)
        peaks.push_back(Peak(ChannelOf(pcm, 1, 0, start + c * chime.size(), chime.size())));
    const double step = kWakeUpChimePeak * 0.8 * kWakeUpChimePeriod / 60.0;
    EXPECT_NEAR(peaks[1] - peaks[0], step, 0.1 * step);
    EXPECT_NEAR(peaks[2] - peaks[1], step, 0.1 * step);
    // The master volume, at the wake-up volume since the alarm, does not hold it back.
    EXPECT_EQ(Form1->Knob1->Position(), 20);
}

TEST_F(WakeUpTest, AStationThatIsHeardBringsNoChime) {
    FireOn(server.Url("/wake.mp3"), 60);
    ASSERT_NE(Form1->CurrentStream, 0u);
    ASSERT_TRUE(PumpUntil([] { return !Guard().Watching(); }, 3000));
    clock.Set(LocalTime(7, 0, 12));
    Play(600);
    EXPECT_EQ(Guard().Chime(), 0u);
    const std::vector<float> tail = Tail(500);
    EXPECT_NEAR(ToneAmplitude(tail, kOutputRate, 1000.0), 0.375 * 0.6, 0.03);
    EXPECT_LT(ToneAmplitude(tail, kOutputRate, 880.0), 0.01);
    EXPECT_LT(ToneAmplitude(tail, kOutputRate, 659.255), 0.01);
}

TEST_F(WakeUpTest, OffTrayStopAndMediaStopSilenceTheChime) {
    const struct {
        const char* what;
        std::function<void()> act;
    } ways[] = {
        {"Выкл", [] { Press(Form1->BitBtn2); }},
        {"tray Stop", [] { Choose(Form1->Stop1); }},
        {"media Stop", [] { Form1->DesktopLinks1->MprisPlayer1->Dispatch(&TMprisPlayer::OnStop); }},
    };
    for (const auto& way : ways) {
        FireOn(server.Url("/missing.mp3"), 50);
        ASSERT_TRUE(ChimeStarts()) << way.what;
        Play(300);
        ASSERT_GT(Peak(Tail(250)), 0.1) << way.what;
        const HSTREAM sound = Guard().Chime();
        way.act();
        ASSERT_TRUE(PumpUntil([] { return Guard().Chime() == 0; }, 1000)) << way.what;
        EXPECT_EQ(BASS_ChannelGetLevel(sound), 0xFFFFFFFFu) << way.what; // freed
        Play(300);
        EXPECT_EQ(Peak(Tail(150)), 0.0) << way.what;
        // It stays silent: the watch is over too.
        clock.Set(LocalTime(7, 0, 30));
        Pump(200);
        EXPECT_EQ(Guard().Chime(), 0u) << way.what;
        ClosePlayer();
    }
}

TEST_F(WakeUpTest, AStationSwitchedOnLaterEndsTheChimeOnceHeard) {
    FireOn(server.Url("/missing.mp3"), 40);
    ASSERT_TRUE(ChimeStarts());
    Form1->SelectStation(1);
    Press(Form1->BitBtn1);
    ASSERT_TRUE(PumpUntil([] { return Guard().Chime() == 0; }, 3000));
    Play(500);
    const std::vector<float> tail = Tail(400);
    EXPECT_GT(ToneAmplitude(tail, kOutputRate, 1000.0), 0.05);
    EXPECT_LT(ToneAmplitude(tail, kOutputRate, 880.0), 0.01);
}

TEST_F(WakeUpTest, AFailingSwitchOnReportsAsBeforeAndChimesAtTheWakeUpVolume) {
    StartPlayer(); // no stations: the switch-on raises the index error
    Form1->Knob1->SetPosition(25);
    Form1->Knob2->SetPosition(45);
    Form1->DateTimePicker1->SetSecondsOfDay(7 * 3600);
    Form1->CheckBox1->SetChecked(true);
    clock.Set(LocalTime(6, 59, 59, 500));
    Tick();
    ASSERT_TRUE(PumpUntil([&] { return WrittenFrames() > 0; }, 3000));
    clock.Set(LocalTime(7, 0, 0, 100));
    firedAt = WrittenFrames();
    Tick();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_EQ(Form1->Knob1->Position(), 25);
    EXPECT_TRUE(Form1->CheckBox1->Checked());
    EXPECT_NE(Guard().Chime(), 0u);
    ExpectChimeHeard(45, 1, "no station");
}

TEST_F(WakeUpTest, AWakeUpVolumeOfZeroStaysSilent) {
    FireOn(ClosedLoopbackSite() + "/wake.mp3", 0);
    Pump(300);
    clock.Set(LocalTime(7, 0, 20));
    Play(500);
    EXPECT_EQ(Guard().Chime(), 0u);
    EXPECT_FALSE(Guard().Watching());
    const std::vector<float> pcm = ReadFloats(pcmPath);
    EXPECT_EQ(Peak(ChannelOf(pcm, 1, 0, firedAt, pcm.size() - firedAt)), 0.0);
}

} // namespace
} // namespace orvanta::test
