// Notifications as a notification server on a private session bus receives them.
#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "platform/desktop/desktop_notifier.h"
#include "support/fake_notifications.h"
#include "support/private_bus.h"

namespace orvanta::test {
namespace {

::testing::Environment* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// Each test gets a notifier with no owner, carrying the name, icon and desktop entry that the
// tests then check on what the server receives.
class NotifierTest : public DesktopComponentTest {
protected:
    void SetUp() override {
        DesktopComponentTest::SetUp();
        notifier.reset(new TDesktopNotifier(nullptr));
        notifier->SetAppName("Orvanta");
        notifier->SetAppIcon("io.github.orvanta.Orvanta");
        notifier->SetDesktopEntry("io.github.orvanta.Orvanta");
    }
    // The notifier is freed before the base class drops the application object, because components
    // must go first.
    void TearDown() override {
        notifier.reset();
        DesktopComponentTest::TearDown();
    }

    OwnedComponent<TDesktopNotifier> notifier;
};

// The first notification goes out with Replaces 0. The id the server returns becomes
// notifier->Id() and is sent as Replaces on the next call, so all three notifications share the
// server's first id. The server is asked for its capabilities only once across the three.
TEST_F(NotifierTest, EachNotificationReplacesThePreviousOne) {
    FakeNotificationServer server;
    const char* titles[] = {"First", "Second", "Third"};
    for (const char* title : titles) {
        const std::size_t before = server.Received.size();
        notifier->Notify("Station", title);
        ASSERT_TRUE(PumpUntil([&] { return server.Received.size() == before + 1; }));
        // Waiting until Id() equals the server's id makes sure the reply has been handled before
        // the next Notify is sent.
        ASSERT_TRUE(PumpUntil([&] { return notifier->Id() == server.Received.back().Id; }));
    }
    ASSERT_EQ(server.Received.size(), 3u);
    EXPECT_EQ(server.Received[0].Replaces, 0u);
    for (const auto& n : server.Received) {
        SCOPED_TRACE(n.Body.toStdString());
        EXPECT_EQ(n.Id, server.Received[0].Id);
        EXPECT_EQ(n.App, "Orvanta");
        EXPECT_EQ(n.Icon, "io.github.orvanta.Orvanta");
        EXPECT_EQ(n.Summary, "Station");
        EXPECT_EQ(n.Hints.value("desktop-entry").toString(), "io.github.orvanta.Orvanta");
        EXPECT_EQ(n.Hints.value("suppress-sound").toBool(), true);
        EXPECT_EQ(n.Timeout, -1);
    }
    EXPECT_EQ(server.Received[1].Replaces, server.Received[0].Id);
    EXPECT_EQ(server.Received[2].Body, "Third");
    EXPECT_EQ(server.CapabilityQuestions, 1);
}

// While a call is still unanswered, later texts wait as one slot that each new text overwrites.
// "One" goes out at once, "Two" is overwritten by "Three", and so exactly three notifications
// arrive in all.
TEST_F(NotifierTest, OnlyTheLatestTextWaitsForTheServer) {
    FakeNotificationServer server;
    notifier->Notify("Station", "Zero");
    ASSERT_TRUE(PumpUntil([&] { return notifier->Id() != 0; }));
    // Three titles before the server had a chance to answer: the first goes out at once, the
    // second is outdated by the third before it could.
    notifier->Notify("Station", "One");
    notifier->Notify("Station", "Two");
    notifier->Notify("Station", "Three");
    ASSERT_TRUE(PumpUntil([&] { return server.Received.size() == 3; }));
    // The condition is never true, so this just pumps for 200 ms, giving a stray fourth
    // notification time to arrive before the count is checked.
    PumpUntil([] { return false; }, 200);
    ASSERT_EQ(server.Received.size(), 3u);
    EXPECT_EQ(server.Received[1].Body, "One");
    EXPECT_EQ(server.Received[2].Body, "Three");
    EXPECT_EQ(server.Received[2].Replaces, server.Received[0].Id);
}

// The characters &, < and > are escaped only when the server lists body-markup. The notifier is
// recreated for each case so that it asks the new server for its capabilities again.
TEST_F(NotifierTest, BodiesAreEscapedOnlyForServersThatReadMarkup) {
    const struct {
        QStringList capabilities;
        QString body;
    } cases[] = {{{"body"}, "Rock & Roll <Live>"},
                 {{"body", "body-markup"}, "Rock &amp; Roll &lt;Live&gt;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(',').toStdString());
        notifier.reset(new TDesktopNotifier(nullptr));
        FakeNotificationServer server(c.capabilities);
        notifier->Notify("Station", "Rock & Roll <Live>");
        ASSERT_TRUE(PumpUntil([&] { return !server.Received.empty(); }));
        EXPECT_EQ(server.Received[0].Body, c.body);
        EXPECT_EQ(server.Received[0].Summary, "Station");
    }
}

// With nobody owning the notification name, Notify returns within 500 ms and Id() stays 0. A
// server that appears afterwards receives the next text as a fresh notification.
TEST_F(NotifierTest, WithoutAServerNothingWaitsAndALaterServerGetsTheNext) {
    const auto start = std::chrono::steady_clock::now();
    notifier->Notify("Station", "Nobody listens");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(notifier->Id(), 0u);

    FakeNotificationServer server;
    notifier->Notify("Station", "Someone listens");
    ASSERT_TRUE(PumpUntil([&] { return !server.Received.empty(); }));
    EXPECT_EQ(server.Received[0].Body, "Someone listens");
    EXPECT_TRUE(PumpUntil([&] { return notifier->Id() == server.Received[0].Id; }));
}

} // namespace
} // namespace orvanta::test
