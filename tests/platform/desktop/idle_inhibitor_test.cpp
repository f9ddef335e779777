// The idle inhibitor against a stand-in logind on a private system bus: the lock is asked for with
// the program's names, held as a descriptor, closed on release and on destruction, dropped when
// it comes after the release, and missing quietly when logind refuses or is not there.
#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "platform/desktop/idle_inhibitor.h"
#include "support/fake_logind.h"
#include "support/private_bus.h"

namespace orvanta::test {
namespace {

::testing::Environment* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSystemBus);

class IdleInhibitorTest : public DesktopComponentTest {
protected:
    void SetUp() override {
        DesktopComponentTest::SetUp();
        inhibitor.reset(new TIdleInhibitor(nullptr));
        inhibitor->SetWhy("Будильник");
    }
    void TearDown() override {
        inhibitor.reset();
        DesktopComponentTest::TearDown();
    }

    OwnedComponent<TIdleInhibitor> inhibitor;
};

TEST_F(IdleInhibitorTest, HoldsTheLockWhileActiveAndClosesItOnReleaseAndDestruction) {
    FakeLogind logind;
    EXPECT_FALSE(inhibitor->Held());
    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return inhibitor->Held(); }));
    ASSERT_EQ(logind.Locks.size(), 1u);
    EXPECT_EQ(logind.Locks[0].What, "idle");
    EXPECT_EQ(logind.Locks[0].Who, "Orvanta");
    EXPECT_EQ(logind.Locks[0].Why, "Будильник");
    EXPECT_EQ(logind.Locks[0].Mode, "block");
    // Only our copy keeps it: the reply's own copy is gone once the answer has been handled.
    EXPECT_TRUE(PumpUntil([&] { return logind.Held() == 1; }));
    PumpFor(50);
    EXPECT_EQ(logind.Held(), 1);

    // Setting the same state again asks for nothing more.
    inhibitor->SetActive(true);
    PumpFor(50);
    EXPECT_EQ(logind.Requests, 1);

    inhibitor->SetActive(false);
    EXPECT_FALSE(inhibitor->Held());
    EXPECT_TRUE(PumpUntil([&] { return logind.Held() == 0; }));

    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return inhibitor->Held(); }));
    EXPECT_EQ(logind.Requests, 2);
    EXPECT_TRUE(PumpUntil([&] { return logind.Held() == 1; }));
    inhibitor.reset();
    EXPECT_TRUE(PumpUntil([&] { return logind.Held() == 0; }));
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(IdleInhibitorTest, AnAnswerThatComesAfterTheReleaseIsClosedAtOnce) {
    FakeLogind logind;
    logind.HoldAnswers = true;
    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return logind.Requests == 1; }));
    inhibitor->SetActive(false);
    logind.Answer();
    ASSERT_TRUE(PumpUntil([&] { return logind.Locks.size() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return logind.Held() == 0; }));
    EXPECT_FALSE(inhibitor->Held());

    // Off and on again before the first answer: only the later request's lock is kept.
    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return logind.Requests == 2; }));
    inhibitor->SetActive(false);
    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return logind.Requests == 3; }));
    logind.Answer();
    ASSERT_TRUE(PumpUntil([&] { return inhibitor->Held(); }));
    PumpFor(100);
    EXPECT_EQ(logind.Locks.size(), 3u);
    EXPECT_EQ(logind.Held(), 1);
}

TEST_F(IdleInhibitorTest, WithoutLogindOrRefusedNothingIsHeldAndNothingShown) {
    // Nobody owns the name on the bus.
    inhibitor->SetActive(true);
    PumpFor(300);
    EXPECT_FALSE(inhibitor->Held());
    inhibitor->SetActive(false);

    FakeLogind logind;
    logind.Refuse = true;
    inhibitor->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return logind.Requests == 1; }));
    PumpFor(100);
    EXPECT_FALSE(inhibitor->Held());
    EXPECT_TRUE(logind.Locks.empty());
    EXPECT_TRUE(dialogs.Shown.empty());
}

} // namespace
} // namespace orvanta::test
