// The progress bar's busy sweep and its immediate repaint: what a long call on the GUI thread
// (a download) relies on to show progress while no event is handled.
#include "platform/vcl/application.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/core/clock.h"
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/paint_counter.h"

using namespace vcl;
using namespace std::chrono_literals;

namespace {

using orvanta::test::PaintCounter;

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(Form);
        Form->SetClientSize(300, 100);
        Bar = new TProgressBar(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(10, 10, 200, 16);
        Form->Show();
        QApplication::processEvents();
    }
    // Columns of the bar's picture in the highlight colour.
    std::vector<int> HighlightColumns() {
        const QImage image = Bar->Widget()->grab().toImage();
        const TColor rgb = ColorToRGB(clHighlight);
        const QColor highlight(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, image.height() / 2)) == highlight)
                columns.push_back(x);
        return columns;
    }

    TApplication App;
    TForm* Form = nullptr;
    TProgressBar* Bar = nullptr;
};

TEST_F(ProgressBarTest, MarqueeBlockSweepsWithTheClockInsteadOfTheFill) {
    ManualClock clock(LocalTime(12, 0, 0));
    ScopedClock use(clock);
    Bar->SetMax(100);
    Bar->SetPosition(100);
    Bar->SetStyle(pbstMarquee);
    // A block of a fifth of the bar (40 px) enters at the left and leaves at the right in 2 s.
    const struct {
        std::chrono::milliseconds at;
        int start, length;
    } cases[] = {
        {0ms, 0, 0},      {100ms, 0, 12}, {1000ms, 80, 40},
        {1999ms, 199, 1}, {2000ms, 0, 0}, {3000ms, 80, 40}, // the next sweep
    };
    for (const auto& c : cases) {
        clock.Set(LocalTime(12, 0, 0) + c.at);
        const auto block = Bar->MarqueeBlock();
        EXPECT_EQ(block.start, c.start) << c.at.count();
        EXPECT_EQ(block.length, c.length) << c.at.count();
        const std::vector<int> columns = HighlightColumns();
        ASSERT_EQ(static_cast<int>(columns.size()), c.length) << c.at.count();
        if (c.length > 0) {
            EXPECT_EQ(columns.front(), c.start) << c.at.count();
        }
    }
    // Back to normal: the fill shows again.
    Bar->SetStyle(pbstNormal);
    EXPECT_EQ(HighlightColumns().size(), 200u);
}

TEST_F(ProgressBarTest, RepaintPaintsAtOnceWithoutTheEventLoop) {
    PaintCounter counter;
    Bar->Widget()->installEventFilter(&counter);
    Bar->SetMax(1000);
    for (int position : {250, 500, 750}) {
        const int before = counter.Paints;
        Bar->SetPosition(position);
        EXPECT_EQ(counter.Paints, before); // a change alone waits for the event loop...
        Bar->Repaint();
        EXPECT_EQ(counter.Paints, before + 1); // ...Repaint does not
    }
    Bar->Widget()->removeEventFilter(&counter);
}

} // namespace
