// What the desktop components' tests share: the application object alive around the component
// (message boxes recorded), the component freed as the component layer frees it, and the event
// loop pumped while the bus answers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/vcl/application.h"
#include "platform/vcl/core/dialogs.h"

namespace orvanta::test {

struct FreeComponent {
    void operator()(vcl::TComponent* c) const { vcl::TComponent::Free(c); }
};

template <class T> using OwnedComponent = std::unique_ptr<T, FreeComponent>;

class DesktopComponentTest : public ::testing::Test {
protected:
    void SetUp() override { application = std::make_unique<vcl::TApplication>(); }
    // Subclasses free their component first.
    void TearDown() override { application.reset(); }

    static void Pump() { QCoreApplication::processEvents(); }
    static void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    vcl::DialogRecorder dialogs;
    std::unique_ptr<vcl::TApplication> application;
};

} // namespace orvanta::test
