// The station list download against a loopback site: both files replaced byte for byte, or on
// any failure both old files kept byte for byte with nothing left beside them; the file-create
// error before any request; the site read from the settings file; progress on a bar that is
// painted while the transfer holds the GUI thread.
#include "settings/download_progress.h"
#include "settings/list_download.h"

#include "platform/vcl/application.h"
#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/strings.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include "support/closed_port.h"
#include "support/paint_counter.h"
#include "support/stream_server.h"
#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

using orvanta::test::AsUnprivilegedUser;
using orvanta::test::BodyRoute;
using orvanta::test::ClosedLoopbackSite;
using orvanta::test::PaintCounter;
using orvanta::test::Route;
using orvanta::test::StatusRoute;
using orvanta::test::StreamServer;
using orvanta::test::TempDir;
using Names = std::vector<std::string>;

// What the publisher serves: Windows-1251 names and their URLs, CR LF line ends.
const std::string kNames = "\xd0\xe0\xe4\xe8\xee \xd0\xee\xf1\xf1\xe8\xe8\r\n"
                           "\xc5\xe2\xf0\xee\xef\xe0 \xcf\xeb\xfe\xf1\r\n"
                           "Jazz\r\n";
// One URL per line, in the same order and count as kNames, so line i of each file describes the
// same station.
const std::string kSait = "http://radio.example/rossii\r\n"
                          "http://radio.example/europa\r\n"
                          "http://radio.example/jazz\r\n";
// Old contents that differ from everything served, so any overwrite, truncation or partial write
// shows up in the byte-for-byte comparisons.
const std::string kOldNames = "\xd1\xf2\xe0\xf0\xee\xe5\r\n";
const std::string kOldSait = "http://old.example/\r\n";

// An error status still carries an HTML body, so these tests also show that a failing response's
// bytes never reach the list files.
Route Status(int status) {
    return StatusRoute(status, "<html>error page</html>");
}

// Each test gets a fresh folder holding the old lists and a setup.ini that points at the test's
// own loopback server. Rewriting setup.ini with PointAt changes the site for the next Download.
class ListDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.Write("names.txt", kOldNames);
        Dir.Write("sait.txt", kOldSait);
        // Writable by the unprivileged user some tests switch to, so only the folder's or a
        // single file's protection is what stops them.
        ::chmod(Dir.File("names.txt").c_str(), 0666);
        ::chmod(Dir.File("sait.txt").c_str(), 0666);
        // An empty path gives the server's base address. The request counts below show the
        // download then asks for /names.txt and /sait.txt under it.
        PointAt(Server.Url(""));
    }
    void PointAt(const std::string& site) {
        // Writes the section and key that ListUpdateBaseUrl reads. Lower case here; the base-URL
        // cases below show case does not matter.
        Dir.Write("setup.ini", "[update]\r\na=" + site + "\r\n");
    }
    // Uses the fixture's shared Http, so the progress handlers that DownloadProgressTest installs
    // on it fire during the transfer.
    void Download() { DownloadStationLists(Http, Settings, Dir.Path()); }
    // Checks both contents byte for byte and the exact directory listing, so a temporary or
    // half-written file left beside the lists also fails the test.
    void ExpectOldFilesOnly() {
        EXPECT_EQ(Dir.Read("names.txt"), kOldNames);
        EXPECT_EQ(Dir.Read("sait.txt"), kOldSait);
        EXPECT_EQ(Dir.Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
    }

    TempDir Dir;
    StreamServer Server;
    // Members are initialised in declaration order, so Dir exists before this initialiser asks it
    // for the path of setup.ini.
    vcl::TIniFile Settings{Dir.File("setup.ini")};
    TIdHTTP Http{nullptr};
};

TEST_F(ListDownloadTest, SuccessReplacesBothFilesWithTheServersBytes) {
    Server.Add("/names.txt", BodyRoute(kNames));
    Server.Add("/sait.txt", BodyRoute(kSait));
    Download();
    EXPECT_EQ(Dir.Read("names.txt"), kNames);
    EXPECT_EQ(Dir.Read("sait.txt"), kSait);
    EXPECT_EQ(Dir.Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
    // One request per file: a successful download neither retries nor fetches a file twice.
    EXPECT_EQ(Server.Requests("/names.txt"), 1);
    EXPECT_EQ(Server.Requests("/sait.txt"), 1);
    // What the next start loads from them.
    vcl::TStrings names;
    names.LoadFromFile(Dir.File("names.txt"));
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names[1], "\xc5\xe2\xf0\xee\xef\xe0 \xcf\xeb\xfe\xf1");
}

TEST_F(ListDownloadTest, EmptyListsFromTheServerGiveEmptyFiles) {
    Server.Add("/names.txt", BodyRoute(""));
    // The second body carries no Content-Length, so the empty file must come from a response with
    // no announced size. It must still replace the old file rather than keep it.
    Route unsized = BodyRoute("");
    unsized.contentLength = false;
    Server.Add("/sait.txt", unsized);
    Download();
    EXPECT_EQ(Dir.Read("names.txt"), "");
    EXPECT_EQ(Dir.Read("sait.txt"), "");
    EXPECT_EQ(Dir.Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
}

TEST_F(ListDownloadTest, AnyFailureKeepsBothOldFilesAndLeavesNothingBeside) {
    Route stall = BodyRoute(kSait);
    // The server sends 10 bytes and then goes silent, so only the client's read timeout can end
    // the transfer.
    stall.stallAfterBytes = 10;
    Route redirectToFile = Status(302);
    redirectToFile.location = "file:///etc/passwd";
    // One byte more than 4 MiB with no announced size, so the limit has to be enforced on the
    // bytes as they are read, not taken from a header.
    Route oversized = BodyRoute(std::string(4 * 1024 * 1024 + 1, 'x'));
    oversized.contentLength = false;
    const struct {
        const char* name;
        std::string site; // empty: the loopback server
        std::function<void(StreamServer&)> serve;
        int namesRequests, saitRequests;
    } cases[] = {
        {"unreachable site", ClosedLoopbackSite(), [](StreamServer&) {}, 0, 0},
        {"404 on the first file", "",
         [](StreamServer& s) {
             s.Add("/names.txt", Status(404));
             s.Add("/sait.txt", BodyRoute(kSait));
         },
         1, 0},
        {"404 on the second file", "",
         [](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNames));
             s.Add("/sait.txt", Status(404));
         },
         1, 1},
        {"500 on the second file", "",
         [](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNames));
             s.Add("/sait.txt", Status(500));
         },
         1, 1},
        {"stall in the second file", "",
         [&](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNames));
             s.Add("/sait.txt", stall);
         },
         1, 1},
        {"oversized second file", "",
         [&](StreamServer& s) {
             s.Add("/names.txt", BodyRoute(kNames));
             s.Add("/sait.txt", oversized);
         },
         1, 1},
        {"redirect to file:", "",
         [&](StreamServer& s) {
             s.Add("/names.txt", redirectToFile);
             s.Add("/sait.txt", BodyRoute(kSait));
         },
         1, 0},
    };
    // Every case builds its own folder, server, settings and client, so no state from one case
    // carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("names.txt", kOldNames);
        dir.Write("sait.txt", kOldSait);
        StreamServer server;
        c.serve(server);
        dir.Write("setup.ini", "[update]\r\na=" + (c.site.empty() ? server.Url("") : c.site));
        vcl::TIniFile settings(dir.File("setup.ini"));
        TIdHTTP http(nullptr);
        // Keeps the stall case short; a longer timeout would only slow the test.
        http.SetReadTimeout(300); // the 15 s of real use, shortened
        // Every failure kind, including the refused redirect and the size limit, must come out as
        // an EIdException, not as some other error type.
        EXPECT_THROW(DownloadStationLists(http, settings, dir.Path()), EIdException);
        EXPECT_EQ(dir.Read("names.txt"), kOldNames);
        EXPECT_EQ(dir.Read("sait.txt"), kOldSait);
        EXPECT_EQ(dir.Entries(), (Names{"names.txt", "sait.txt", "setup.ini"}));
        EXPECT_EQ(server.Requests("/names.txt"), c.namesRequests);
        EXPECT_EQ(server.Requests("/sait.txt"), c.saitRequests);
    }
}

// With no old files, names.txt arrives but sait.txt fails, and the folder must still hold nothing
// new. So the first file's bytes are not committed before the second succeeds.
TEST_F(ListDownloadTest, FailureOnTheSecondFileOnFirstRunCreatesNoFile) {
    ::unlink(Dir.File("names.txt").c_str());
    ::unlink(Dir.File("sait.txt").c_str());
    Server.Add("/names.txt", BodyRoute(kNames));
    Server.Add("/sait.txt", Status(404));
    // A 404 reaches the caller as the protocol exception specifically.
    EXPECT_THROW(Download(), EIdHTTPProtocolException);
    EXPECT_EQ(Dir.Entries(), Names{"setup.ini"});
}

// The folder denies creating files while each list file stays writable. The error must name
// names.txt, the first file, and no request may have been made, so file creation is checked before
// any network traffic.
TEST_F(ListDownloadTest, ReadOnlyStartDirGivesTheFileCreateErrorBeforeAnyRequest) {
    Server.Add("/names.txt", BodyRoute(kNames));
    Server.Add("/sait.txt", BodyRoute(kSait));
    ::chmod(Dir.Path().c_str(), 0555);
    {
        // Runs as an unprivileged user because mode bits do not stop root. The scope ends before
        // the folder's mode is restored.
        AsUnprivilegedUser user;
        try {
            Download();
            ADD_FAILURE() << "downloaded into a read-only folder";
        } catch (const vcl::EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + Dir.File("names.txt") +
                                                 "\". " + std::strerror(EACCES));
        }
    }
    ::chmod(Dir.Path().c_str(), 0777);
    // The folder is writable again here, so the reads and the TempDir cleanup work.
    EXPECT_EQ(Server.TotalRequests(), 0);
    ExpectOldFilesOnly();
}

// Only sait.txt is read-only. names.txt is requested but sait.txt is not, so each file's create
// check comes before its own request. The old names file is still kept even though its download
// succeeded.
TEST_F(ListDownloadTest, ReadOnlySecondFileStopsBeforeItsRequest) {
    Server.Add("/names.txt", BodyRoute(kNames));
    Server.Add("/sait.txt", BodyRoute(kSait));
    ::chmod(Dir.File("sait.txt").c_str(), 0444);
    {
        AsUnprivilegedUser user;
        EXPECT_THROW(Download(), vcl::EFCreateError);
    }
    EXPECT_EQ(Server.Requests("/names.txt"), 1);
    EXPECT_EQ(Server.Requests("/sait.txt"), 0);
    ExpectOldFilesOnly();
}

TEST_F(ListDownloadTest, NoSiteConfiguredIsAClearErrorNamingTheKey) {
    // Rewritten after Settings was constructed; the test relies on the file being read when the
    // download runs.
    Dir.Write("setup.ini", "[visible]\r\na=1\r\n");
    try {
        DownloadStationLists(Http, Settings, Dir.Path());
        ADD_FAILURE() << "no error";
    } catch (const EIdException&) {
        ADD_FAILURE() << "a network error instead of the missing setting";
    } catch (const vcl::Exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("[update]"), std::string::npos) << text;
        // The message must show the section, the key with an example value, and the file to edit.
        EXPECT_NE(text.find("a=http://"), std::string::npos) << text;
        EXPECT_NE(text.find(Dir.File("setup.ini")), std::string::npos) << text;
    }
    EXPECT_EQ(Server.TotalRequests(), 0);
    ExpectOldFilesOnly();
}

TEST_F(ListDownloadTest, SiteIsReadFromTheSettingsOnEveryDownload) {
    StreamServer other;
    Server.Add("/names.txt", BodyRoute("first\r\n"));
    Server.Add("/sait.txt", BodyRoute("http://first/\r\n"));
    other.Add("/names.txt", BodyRoute(kNames));
    other.Add("/sait.txt", BodyRoute(kSait));
    Download();
    EXPECT_EQ(Dir.Read("names.txt"), "first\r\n");
    // The request line checked below shows the trailing slash yields "/sait.txt", with no doubled
    // slash.
    PointAt(other.Url("/")); // a trailing slash is fine
    Download();
    EXPECT_EQ(Dir.Read("names.txt"), kNames);
    EXPECT_EQ(Dir.Read("sait.txt"), kSait);
    // Two requests on the first server means the second download did not go back to the old site.
    EXPECT_EQ(Server.TotalRequests(), 2);
    EXPECT_EQ(other.TotalRequests(), 2);
    EXPECT_EQ(other.LastRequestHead("/sait.txt").rfind("GET /sait.txt ", 0), 0u);
}

TEST(ListUpdateBaseUrl, SettingFirstThenTheBuiltInAddress) {
    TempDir dir;
    const struct {
        std::string ini;
        std::string builtIn;
        std::string expected; // empty: an error
    } cases[] = {
        {"[update]\r\na=http://lists.example\r\n", "", "http://lists.example"},
        {"[Update]\r\nA=https://lists.example/radio/\r\n", "", "https://lists.example/radio"},
        {"[update]\r\na=http://mine.example\r\n", "http://built.in", "http://mine.example"},
        {"", "http://built.in/", "http://built.in"},
        {"[update]\r\na=\r\n", "http://built.in", "http://built.in"},
        {"", "", ""},
        {"[update]\r\na=\r\n", "", ""},
        {"[update]\r\nb=http://lists.example\r\n", "", ""},
    };
    for (const auto& c : cases) {
        dir.Write("setup.ini", c.ini);
        vcl::TIniFile settings(dir.File("setup.ini"));
        if (c.expected.empty()) {
            EXPECT_THROW(ListUpdateBaseUrl(settings, c.builtIn), vcl::Exception) << c.ini;
        } else {
            EXPECT_EQ(ListUpdateBaseUrl(settings, c.builtIn), c.expected) << c.ini;
        }
    }
}

class DownloadProgressTest : public ListDownloadTest {
protected:
    void SetUp() override {
        ListDownloadTest::SetUp();
        // A real form with a 200-pixel bar, so the paints and filled pixels below come from an
        // actual widget.
        vcl::Application->CreateForm(Form);
        Form->SetClientSize(300, 100);
        Bar = new vcl::TProgressBar(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(10, 10, 200, 16);
        Form->Show();
        // Paints from the first show are handled before the counter is installed, so Counter sees
        // only paints caused during the download.
        QApplication::processEvents(); // on screen, as when the user presses the button
        Bar->Widget()->installEventFilter(&Counter);
        // As the settings window binds its component to its bar.
        Http.OnWorkBegin = [this](vcl::TObject*, TWorkMode, std::int64_t total) {
            ShowWorkBegin(*Bar, total);
        };
        Http.OnWork = [this](vcl::TObject*, TWorkMode, std::int64_t count) {
            // Counts before ShowWork, so the check below tells whether that call alone caused a
            // repaint. Once it is false, it stays false.
            const int before = Counter.Paints;
            ShowWork(*Bar, count);
            // Painted now, while the transfer holds the thread: no event is handled meanwhile.
            PaintedAtOnce = PaintedAtOnce && Counter.Paints > before;
            StylesSeen.push_back(Bar->Style());
            ++Works;
        };
        Http.OnWorkEnd = [this](vcl::TObject*, TWorkMode) { ShowWorkEnd(*Bar); };
    }
    void TearDown() override { Bar->Widget()->removeEventFilter(&Counter); }
    void Serve(bool announced) {
        // Both files arrive in 4096-byte chunks every 2 ms, giving several progress steps.
        // announced decides whether a Content-Length is sent.
        for (const auto& [path, bytes] : {std::pair{"/names.txt", kNames}, {"/sait.txt", Sait}}) {
            Route route = BodyRoute(bytes);
            route.contentLength = announced;
            route.chunkBytes = 4096;
            route.chunkIntervalMs = 2;
            Server.Add(path, route);
        }
    }

    vcl::TApplication App;
    vcl::TForm* Form = nullptr;
    vcl::TProgressBar* Bar = nullptr;
    PaintCounter Counter;
    bool PaintedAtOnce = true;
    int Works = 0;
    std::vector<vcl::TProgressBarStyle> StylesSeen;
    // 40002 bytes, about ten 4096-byte chunks. When the size is announced, the bar's Max becomes
    // this value.
    std::string Sait = std::string(40000, 'u') + "\r\n";
};

TEST_F(DownloadProgressTest, AnnouncedSizeFillsTheBarStepByStep) {
    Serve(true);
    Download();
    // At least ten progress calls, which a single read of the whole body could not give.
    EXPECT_GE(Works, 10); // 40 kB in 4 kB pieces, plus the names
    EXPECT_TRUE(PaintedAtOnce);
    for (auto style : StylesSeen)
        EXPECT_EQ(style, vcl::pbstNormal);
    // Where the second file's transfer left it: complete.
    EXPECT_EQ(Bar->Max(), static_cast<int>(Sait.size()));
    EXPECT_EQ(Bar->Position(), static_cast<int>(Sait.size()));
    EXPECT_EQ(Bar->FilledPixels(), 200);
}

TEST_F(DownloadProgressTest, UnknownSizeShowsTheBusySweepThenAFullBar) {
    Serve(false);
    Download();
    EXPECT_GE(Works, 10);
    EXPECT_TRUE(PaintedAtOnce);
    for (auto style : StylesSeen)
        EXPECT_EQ(style, vcl::pbstMarquee);
    // After the transfer ends, the bar is back in the normal style and full, not left sweeping.
    EXPECT_EQ(Bar->Style(), vcl::pbstNormal);
    EXPECT_EQ(Bar->FilledPixels(), 200);
    // The chunked body with no announced size still arrives intact.
    EXPECT_EQ(Dir.Read("sait.txt"), Sait);
}

} // namespace
