// "Обновление" in the settings window with the real window set and a loopback site: the new list
// files on disk while both windows keep their lists, the next start showing the new list, the
// confirmation or the error box, and the download's progress on the window's bar.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/vcl/core/dialogs.h"
#include "settings/list_download.h"
#include "settings_fixture.h"
#include "support/closed_port.h"

namespace orvanta::test {
namespace {

using Names = std::vector<std::string>;

// What the site serves: Windows-1251 names with CR LF, an empty entry among them, and their URLs.
const std::string kNewNames = "\xd0\xe0\xe4\xe8\xee \xd0\xee\xf1\xf1\xe8\xe8\r\n"
                              "\r\n"
                              "\xc5\xe2\xf0\xee\xef\xe0 \xcf\xeb\xfe\xf1\r\n"
                              "Jazz\r\n";
const std::string kNewSait = "http://radio.example/rossii\r\n"
                             "http://radio.example/blank\r\n"
                             "http://radio.example/europa\r\n"
                             "http://radio.example/jazz\r\n";
const Names kNewNameList{"\xd0\xe0\xe4\xe8\xee \xd0\xee\xf1\xf1\xe8\xe8", "",
                         "\xc5\xe2\xf0\xee\xef\xe0 \xcf\xeb\xfe\xf1", "Jazz"};
const Names kNewUrlList{"http://radio.example/rossii", "http://radio.example/blank",
                        "http://radio.example/europa", "http://radio.example/jazz"};

Route Status(int status, std::string location = {}) {
    return StatusRoute(status, "<html>error page</html>", std::move(location));
}

Names Items(const vcl::TListBox* list) {
    return {list->Items().begin(), list->Items().end()};
}

class ListUpdateTest : public SettingsTest {
protected:
    void PointAt(const std::string& site) {
        dir.Write("setup.ini", "[update]\r\na=" + site + "\r\n");
    }

    void ServeNewLists(StreamServer& site) {
        site.Add("/names.txt", BodyRoute(kNewNames));
        site.Add("/sait.txt", BodyRoute(kNewSait));
    }

    // The user opens the settings window from the main window and presses "Обновление" in it.
    static void PressUpdate() {
        Modal(
            Form2, [] { Press(Form1->BitBtn3); }, [] { Press(Form2->BitBtn3); });
    }

    std::string OldNames() const { return "Zero\r\nOne\r\nTwo\r\n"; }
    std::string OldSait() const {
        return server.Url("/s0.mp3") + "\r\n" + server.Url("/s1.mp3") + "\r\n" +
               server.Url("/s2.mp3") + "\r\n";
    }
    std::vector<Names> OldLists() const {
        return FiveLists({{"Zero", server.Url("/s0.mp3")},
                          {"One", server.Url("/s1.mp3")},
                          {"Two", server.Url("/s2.mp3")}});
    }

    Names Entries() const {
        Names names;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Both files take the site's bytes and "Закачено" confirms it once they are in place; the
// lists on screen stay those of the start until the next start reads the new files.
TEST_F(ListUpdateTest, SuccessReplacesTheFilesKeepsTheListsAndTheNextStartShowsTheNewList) {
    ThreeStations();
    StreamServer site;
    ServeNewLists(site);
    PointAt(site.Url(""));
    StartPlayer();

    // What lay on disk while the confirmation was up.
    std::string namesAtBox, saitAtBox;
    vcl::DialogPresenter recorder = vcl::SetDialogPresenter([&](const vcl::MessageBoxRequest& r) {
        namesAtBox = dir.Read("names.txt");
        saitAtBox = dir.Read("sait.txt");
        dialogs.Shown.push_back(r);
        return vcl::IDOK;
    });
    PressUpdate();
    vcl::SetDialogPresenter(std::move(recorder));

    ASSERT_EQ(BoxTexts(), Names{"Закачено"});
    EXPECT_EQ(dialogs.Shown[0].Caption, "Информация");
    EXPECT_EQ(dialogs.Shown[0].Buttons(), vcl::MB_OK);
    EXPECT_EQ(dialogs.Shown[0].Icon(), 0u);
    EXPECT_EQ(dialogs.Shown[0].Owner, Form2->Handle());
    EXPECT_EQ(namesAtBox, kNewNames);
    EXPECT_EQ(saitAtBox, kNewSait);
    EXPECT_EQ(dir.Read("names.txt"), kNewNames);
    EXPECT_EQ(dir.Read("sait.txt"), kNewSait);
    EXPECT_EQ(Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
    EXPECT_EQ(FiveLists(), OldLists());

    ClosePlayer();
    StartPlayer();
    EXPECT_EQ(Items(Form1->ListBox1), kNewNameList);
    EXPECT_EQ(Items(Form1->ListBox2), kNewNameList);
    EXPECT_EQ(Items(Form1->ListBox3), kNewUrlList);
    EXPECT_EQ(Items(Form2->ListBox1), kNewNameList);
    EXPECT_EQ(Items(Form2->ListBox2), kNewUrlList);
}

// The lists in memory, with the user's edits since the start, go back over the downloaded files.
TEST_F(ListUpdateTest, SaveAfterADownloadWritesTheListsInMemoryBack) {
    ThreeStations();
    StreamServer site;
    ServeNewLists(site);
    PointAt(site.Url(""));
    StartPlayer();
    UserSelects(Form2->ListBox1, 1);
    Press(Form2->BitBtn2);
    PressUpdate();
    ASSERT_EQ(dir.Read("names.txt"), kNewNames);
    Press(Form2->BitBtn1);
    EXPECT_EQ(BoxTexts(), (Names{"Закачено", "Сохранено"}));
    EXPECT_EQ(dir.Read("names.txt"), "Zero\r\nTwo\r\n");
    EXPECT_EQ(dir.Read("sait.txt"),
              server.Url("/s0.mp3") + "\r\n" + server.Url("/s2.mp3") + "\r\n");
}

// Whatever goes wrong, the user sees one error box with what happened, no confirmation, and
// the old files and lists as they were.
TEST_F(ListUpdateTest, FailureShowsOneErrorBoxAndKeepsFilesAndLists) {
    Route stall = BodyRoute(kNewSait);
    stall.stallAfterBytes = 10;
    const struct {
        const char* name;
        std::function<void(StreamServer&)> serve;
        bool unreachable;
        bool noSite;
        Names textParts;
        int requests;
    } cases[] = {
        {"unreachable site", [](StreamServer&) {}, true, false, {"/names.txt)"}, 0},
        {"404 on the first file",
         [](StreamServer& s) {
             s.Add("/names.txt", Status(404));
             s.Add("/sait.txt", BodyRoute(kNewSait));
         },
         false,
         false,
         {"HTTP/1.0 404", "/names.txt)"},
         1},
        {"404 on the second file",
         [](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNewNames));
             s.Add("/sait.txt", Status(404));
         },
         false,
         false,
         {"HTTP/1.0 404", "/sait.txt)"},
         2},
        {"stall in the second file",
         [&](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNewNames));
             s.Add("/sait.txt", stall);
         },
         false,
         false,
         {"timed out", "0.3 s", "/sait.txt)"},
         2},
        {"oversized second file",
         [](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNewNames));
             s.Add("/sait.txt", BodyRoute(std::string(4 * 1024 * 1024 + 1, 'x')));
         },
         false,
         false,
         {"larger than 4 MiB", "/sait.txt)"},
         2},
        {"redirect to file:",
         [](StreamServer& s) {
             s.Add("/names.txt", Status(302, "file:///etc/passwd"));
             s.Add("/sait.txt", BodyRoute(kNewSait));
         },
         false,
         false,
         {"file:///etc/passwd", "refused"},
         1},
        {"no site configured",
         [](StreamServer&) {},
         false,
         true,
         {"[update]", dir.Full("setup.ini")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A build given a site of its own would take that one: never reach beyond loopback.
        if (c.noSite && !BuiltInListUpdateUrl().empty())
            continue;
        ThreeStations();
        StreamServer site;
        c.serve(site);
        if (c.noSite)
            dir.Write("setup.ini", "[visible]\r\na=0\r\n");
        else
            PointAt(c.unreachable ? ClosedLoopbackSite() : site.Url(""));
        dialogs.Shown.clear();
        StartPlayer();
        Form2->IdHTTP1->SetReadTimeout(300); // the 15 s of real use, shortened
        PressUpdate();

        ASSERT_EQ(dialogs.Shown.size(), 1u);
        const vcl::MessageBoxRequest& box = dialogs.Shown[0];
        for (const std::string& part : c.textParts)
            EXPECT_NE(box.Text.find(part), std::string::npos) << box.Text;
        EXPECT_EQ(box.Caption, "Orvanta");
        EXPECT_EQ(box.Icon(), vcl::MB_ICONERROR);
        EXPECT_EQ(dir.Read("names.txt"), OldNames());
        EXPECT_EQ(dir.Read("sait.txt"), OldSait());
        EXPECT_EQ(Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
        EXPECT_EQ(FiveLists(), OldLists());
        EXPECT_EQ(site.TotalRequests(), c.requests);
        ClosePlayer();
    }
}

TEST_F(ListUpdateTest, ReadOnlyStartDirGivesTheFileCreateErrorBeforeAnyRequest) {
    ThreeStations();
    StreamServer site;
    ServeNewLists(site);
    PointAt(site.Url(""));
    StartPlayer();
    // Only the folder's protection stops the user the download runs as.
    ::chmod(dir.Full("names.txt").c_str(), 0666);
    ::chmod(dir.Full("sait.txt").c_str(), 0666);
    ::chmod(dir.Path().c_str(), 0555);
    {
        AsUnprivilegedUser user;
        PressUpdate();
    }
    ::chmod(dir.Path().c_str(), 0700);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(
        dialogs.Shown[0].Text.rfind("Cannot create file \"" + dir.Full("names.txt") + "\".", 0), 0u)
        << dialogs.Shown[0].Text;
    EXPECT_EQ(dialogs.Shown[0].Caption, "Orvanta");
    EXPECT_EQ(dialogs.Shown[0].Icon(), vcl::MB_ICONERROR);
    EXPECT_EQ(site.TotalRequests(), 0);
    EXPECT_EQ(dir.Read("names.txt"), OldNames());
    EXPECT_EQ(dir.Read("sait.txt"), OldSait());
    EXPECT_EQ(Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
}

// The bar as it was painted at each repaint of its screen peer.
struct PaintedBar {
    vcl::TProgressBarStyle style;
    int max;
    int position;
};

class BarPaints : public QObject {
public:
    explicit BarPaints(vcl::TProgressBar* bar) : FBar(bar) {
        bar->Widget()->installEventFilter(this);
    }
    ~BarPaints() override { FBar->Widget()->removeEventFilter(this); }
    std::vector<PaintedBar> Seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Seen.push_back({FBar->Style(), FBar->Max(), FBar->Position()});
        return false;
    }

private:
    vcl::TProgressBar* FBar;
};

// The bar follows each file with the size the server announced as its end, or sweeps while the
// size is unknown; it is painted as the bytes arrive, since nothing else is handled meanwhile.
TEST_F(ListUpdateTest, BarShowsEachTransferWithTheAnnouncedSizeOrBusy) {
    // Larger than one read of the client (16 KiB), so each file shows a part of itself.
    const std::string names(20000, 'n');
    const std::string sait = std::string(40000, 'u') + "\r\n";
    const int namesSize = static_cast<int>(names.size());
    const int saitSize = static_cast<int>(sait.size());
    const struct {
        const char* name;
        bool namesAnnounced, saitAnnounced;
    } cases[] = {
        {"both sizes announced", true, true},
        {"no size announced", false, false},
        {"only the second size announced", false, true},
        {"only the first size announced", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamServer site;
        for (const auto& [path, bytes, announced] :
             {std::tuple{"/names.txt", names, c.namesAnnounced},
              std::tuple{"/sait.txt", sait, c.saitAnnounced}}) {
            Route route = BodyRoute(bytes);
            route.contentLength = announced;
            route.chunkBytes = 4096;
            route.chunkIntervalMs = 2;
            site.Add(path, route);
        }
        PointAt(site.Url(""));
        StartPlayer();
        std::vector<PaintedBar> seen;
        bool shown = false;
        Modal(
            Form2, [] { Press(Form1->BitBtn3); },
            [&] {
                BarPaints paints(Form2->ProgressBar1);
                // On screen first, as when the user presses the button.
                shown = PumpUntil([&] { return !paints.Seen.empty(); }, 2000);
                paints.Seen.clear();
                Press(Form2->BitBtn3);
                seen = paints.Seen;
            });
        ASSERT_TRUE(shown);
        ASSERT_EQ(BoxTexts(), Names{"Закачено"});
        dialogs.Shown.clear();

        ASSERT_FALSE(seen.empty());
        // Painted mid-way through each file: sized, at the announced end and a part of it; of
        // unknown size, sweeping.
        const auto paintedMidway = [&](bool announced, int size) {
            return std::any_of(seen.begin(), seen.end(), [&](const PaintedBar& p) {
                return announced ? p.style == vcl::pbstNormal && p.max == size && p.position > 0 &&
                                       p.position < size
                                 : p.style == vcl::pbstMarquee;
            });
        };
        EXPECT_TRUE(paintedMidway(c.namesAnnounced, namesSize));
        EXPECT_TRUE(paintedMidway(c.saitAnnounced, saitSize));
        // A sized transfer never sweeps.
        if (c.namesAnnounced && c.saitAnnounced) {
            for (const PaintedBar& p : seen)
                EXPECT_EQ(p.style, vcl::pbstNormal);
        }
        // Nor does one after a sweep: the busy state of the first file does not linger.
        if (c.saitAnnounced) {
            const PaintedBar& last = seen.back();
            EXPECT_EQ(last.style, vcl::pbstNormal);
            EXPECT_EQ(last.max, saitSize);
        }
        // At the end the bar stands still and full where the second file left it.
        EXPECT_EQ(Form2->ProgressBar1->Style(), vcl::pbstNormal);
        EXPECT_EQ(Form2->ProgressBar1->Position(), saitSize);
        EXPECT_EQ(Form2->ProgressBar1->FilledPixels(), Form2->ProgressBar1->Width());
        EXPECT_EQ(dir.Read("sait.txt"), sait);
        ClosePlayer();
    }
}

} // namespace
} // namespace orvanta::test
