// What the tests against a real tray host share: the application object the icon lives under,
// and its event loop pumped while the host answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/vcl/application.h"
#include "support/desktop_session.h"

namespace orvanta::test {

class TrayHostTest : public ::testing::Test {
protected:
    bool PumpUntil(const std::function<bool()>& done) {
        return Eventually(
            [&] {
                application.ProcessMessages();
                return done();
            },
            std::chrono::seconds(10));
    }

    vcl::TApplication application;
};

} // namespace orvanta::test
