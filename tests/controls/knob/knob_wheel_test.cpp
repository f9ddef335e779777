// The mouse wheel over the knob, delivered as the window system does, to the knob's window.
#include "controls/knob/knob.h"

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

using namespace vcl;

namespace {

TEST(KnobWheel, NotchesTurnBySmallStepsAndByPagesWithCtrl) {
    TApplication application;
    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetClientSize(200, 200);
    form->Show();
    auto* knob = new TKnob(form);
    knob->SetParent(form);
    knob->SetBounds(10, 10, 100, 100);
    knob->SetMin(0);
    knob->SetMax(100);
    knob->SetPageSize(10);
    int changes = 0;
    knob->OnChange = [&](TObject*) { ++changes; };

    auto wheel = [&](int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent event(QPointF(50, 50), QPointF(60, 60), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob->Widget(), &event);
        return knob->Position();
    };
    const struct {
        int start, delta;
        Qt::KeyboardModifiers mods;
        int expected;
    } cases[] = {
        {50, 120, Qt::NoModifier, 51},      // away from the user: up by one
        {50, -120, Qt::NoModifier, 49},     // towards: down by one
        {50, 240, Qt::NoModifier, 52},      // two notches at once
        {50, 120, Qt::ControlModifier, 60}, // Ctrl: a page
        {50, -120, Qt::ControlModifier, 40},
        {99, 240, Qt::NoModifier, 100}, // clamped at the ends
        {5, -120, Qt::ControlModifier, 0},
        {50, 60, Qt::NoModifier, 50}, // half a notch waits for the other half
    };
    for (const auto& c : cases) {
        knob->SetPosition(c.start);
        EXPECT_EQ(wheel(c.delta, c.mods), c.expected) << c.start << " " << c.delta;
    }
    EXPECT_EQ(wheel(60), 51); // the other half
    changes = 0;
    wheel(120);
    EXPECT_EQ(changes, 1);
}

} // namespace
