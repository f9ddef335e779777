// The station catalog with the real window set and a loopback directory: the button that opens
// it, what a search shows, adding a found station to the five lists, duplicates, errors that
// change nothing, closing mid-search, and playlist files in and out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include "platform/vcl/file_dialogs.h"
#include "settings/catalog_form.h"
#include "settings_fixture.h"

namespace orvanta::test {
namespace {

// Path of the directory search. The failing routes below use it under the /e500, /cut and /stall
// prefixes, so pointing the catalog at base plus prefix sends the same query to them.
constexpr char kSearch[] = "/json/stations/search";

// Serves body with a JSON content type.
Route Json(const std::string& body) {
    return BodyRoute(body, "application/json");
}

class CatalogTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The directory's canned answer: Cyrillic names, a broken entry, a refused file: URL.
        server.Add(kSearch, Json(R"([
          {"name": "Радио Тон", "url": "http://old.example/x", "url_resolved": ")" +
                                 server.Url("/s1.mp3") + R"(", "countrycode": "RU",
           "codec": "MP3", "bitrate": 128, "tags": "pop,rock, news"},
          {"name": "Jazz FM", "url": ")" +
                                 server.Url("/s2.mp3") + R"(", "country": "Nowhere",
           "codec": "AAC", "bitrate": 0, "tags": ""},
          {"name": 42, "url": "http://127.0.0.1:9/broken"},
          {"name": "Local file", "url_resolved": "file:///etc/passwd"},
          {"name": "Третье радио", "url_resolved": ")" +
                                 server.Url("/typed.mp3") + R"(", "codec": "", "bitrate": 64}
        ])"));
        Route failing;
        failing.kind = Route::Kind::Status;
        failing.status = 500;
        failing.body = "Internal Server Error";
        // Answers status 500 with a plain-text body.
        server.Add("/e500" + std::string(kSearch), failing);
        // JSON cut off in the middle of a string, for the "unclear answer" case.
        server.Add("/cut" + std::string(kSearch), Json(R"([{"name": "Рад)"));
        Route stall = Json("[]");
        // stallAfterBytes 0 sends no body bytes, so the search waits until it times out.
        stall.stallAfterBytes = 0;
        server.Add("/stall" + std::string(kSearch), stall);
        PointCatalogAt(server.Url(""));
    }

    void PointCatalogAt(const std::string& base) {
        // The catalog base URL is the a= key of the [catalog] section; tests rewrite it after
        // StartPlayer and the next search follows it, so it is read again for each search.
        dir.Write("setup.ini", "[catalog]\r\na=" + base + "\r\n");
    }

    // Types a name and presses "Найти", then waits for the answer.
    void SearchFor(const std::string& name) {
        CatalogForm->Edit1->SetText(name);
        Press(CatalogForm->BitBtn1);
        // Waits up to 8000 ms for the search to end; being an ASSERT in a void helper, a failure
        // returns only from SearchFor and the calling test goes on.
        ASSERT_TRUE(PumpUntil([] { return !CatalogForm->Searching(); }, 8000));
    }

    // One row per list item: caption first, then the sub-items, read from the list model.
    static std::vector<std::vector<std::string>> Rows() {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < CatalogForm->ListView1->Count(); ++i) {
            const vcl::TListItem& item = CatalogForm->ListView1->Item(i);
            std::vector<std::string> row{item.Caption};
            row.insert(row.end(), item.SubItems.begin(), item.SubItems.end());
            rows.push_back(row);
        }
        return rows;
    }
    // What the screen shows in the list, row by row.
    static std::vector<std::string> ShownNames() {
        // Reads the Qt tree widget itself, so the test sees what the screen shows rather than the
        // model.
        auto* view = static_cast<QTreeWidget*>(CatalogForm->ListView1->Widget());
        std::vector<std::string> names;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            names.push_back(view->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    static std::string Status() { return CatalogForm->Label4->Caption(); }
    static void UserPicks(int row) {
        auto* view = static_cast<QTreeWidget*>(CatalogForm->ListView1->Widget());
        // Sets the widget's current item as a click would, instead of going through ItemIndex.
        view->setCurrentItem(view->topLevelItem(row));
    }
};

TEST_F(CatalogTest, TheSettingsWindowOpensTheCatalogFromItsNewButton) {
    StartPlayer();
    // Beside "Обновление", looking like it.
    vcl::TBitBtn* button = Form2->BitBtn5;
    EXPECT_EQ(button->Parent(), Form2);
    EXPECT_EQ(button->Caption(), "Каталог");
    // Left, top, width and height of the new button.
    EXPECT_EQ(std::vector<int>({button->Left(), button->Top(), button->Width(), button->Height()}),
              std::vector<int>({358, 110, 81, 25}));
    EXPECT_EQ(button->Font(), Form2->BitBtn3->Font());
    EXPECT_LE(button->Left() + button->Width(), Form2->ClientWidth());
    // Created after the six windows, whose order stays.
    const auto& forms = application->Forms();
    // Seven forms, with the catalog created after the six windows and last.
    ASSERT_EQ(forms.size(), 7u);
    EXPECT_EQ(forms[5], Form8);
    EXPECT_EQ(forms[6], CatalogForm);

    bool shownModally = false;
    Modal(
        Form2, [] { Form2->ShowModal(); },
        [&] {
            // Nested modals: the inner body runs while the catalog, opened by BitBtn5 from the
            // modal settings window, is itself modal.
            Modal(
                CatalogForm, [] { Press(Form2->BitBtn5); },
                [&] {
                    shownModally = CatalogForm->Visible();
                    Press(CatalogForm->BitBtn5); // "Закрыть"
                });
        });
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(CatalogForm->Visible());
}

TEST_F(CatalogTest, DialogIsBuiltInTheProgramsStyle) {
    StartPlayer();
    EXPECT_EQ(CatalogForm->Caption(), "Каталог станций");
    EXPECT_EQ(CatalogForm->BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(CatalogForm->Position(), vcl::poScreenCenter);
    EXPECT_EQ(CatalogForm->Image1->Align(), vcl::alClient);
    // Our own background, made for the window's size.
    vcl::TPicture background;
    background.LoadFromFile(std::string(ORVANTA_SOURCE_DIR) + "/assets/catalog.jpg");
    // The background image must have exactly the window's client size.
    EXPECT_EQ(background.Width(), CatalogForm->ClientWidth());
    EXPECT_EQ(background.Height(), CatalogForm->ClientHeight());
    for (vcl::TBitBtn* b : {CatalogForm->BitBtn1, CatalogForm->BitBtn2, CatalogForm->BitBtn3,
                            CatalogForm->BitBtn4, CatalogForm->BitBtn5})
        EXPECT_EQ(b->Font(), Form2->BitBtn1->Font()) << b->Caption();
    const std::vector<std::string> captions = {
        CatalogForm->BitBtn1->Caption(), CatalogForm->BitBtn2->Caption(),
        CatalogForm->BitBtn3->Caption(), CatalogForm->BitBtn4->Caption(),
        CatalogForm->BitBtn5->Caption()};
    EXPECT_EQ(captions,
              std::vector<std::string>({"Найти", "Добавить", "Импорт…", "Экспорт…", "Закрыть"}));
    std::vector<std::string> headings;
    for (int i = 0; i < CatalogForm->ListView1->ColumnCount(); ++i)
        headings.push_back(CatalogForm->ListView1->Column(i).Caption);
    EXPECT_EQ(headings, std::vector<std::string>({"Название", "Страна", "Формат", "Теги"}));
    // Every control lies inside the window and no two overlap.
    std::vector<vcl::TControl*> controls;
    for (int i = 0; i < CatalogForm->ControlCount(); ++i)
        if (CatalogForm->Controls(i) != CatalogForm->Image1)
            controls.push_back(CatalogForm->Controls(i));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const vcl::TControl* a = controls[i];
        SCOPED_TRACE(a->Name());
        EXPECT_GE(a->Left(), 0);
        EXPECT_LE(a->Left() + a->Width(), CatalogForm->ClientWidth());
        EXPECT_LE(a->Top() + a->Height(), CatalogForm->ClientHeight());
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const vcl::TControl* b = controls[j];
            // Two rectangles are apart when one ends at or before the other begins on either axis;
            // edges that touch count as apart.
            const bool apart =
                a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
                a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
            EXPECT_TRUE(apart) << b->Name();
        }
    }
}

TEST_F(CatalogTest, ASearchShowsTheUsableStationsAndAsksAsTheDirectoryWants) {
    ThreeStations();
    StartPlayer();
    const auto before = FiveLists();
    // "ru" goes out as countrycode=RU, and " рок " is trimmed before it is sent as tag.
    CatalogForm->Edit2->SetText("ru");
    CatalogForm->Edit3->SetText(" рок ");
    // The trailing space is trimmed, so only "Ради" is sent, percent-encoded as UTF-8.
    SearchFor("Ради ");
    // Format joins codec and bitrate with " кбит/с"; bitrate 0 is left out and an empty codec
    // leaves "64 кбит/с". Tags split on commas are joined again with ", ". Country comes from
    // countrycode for the first entry and from country for the second.
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                          {"Радио Тон", "RU", "MP3 128 кбит/с", "pop, rock, news"},
                          {"Jazz FM", "Nowhere", "AAC", ""},
                          {"Третье радио", "", "64 кбит/с", ""}}));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Радио Тон", "Jazz FM", "Третье радио"}));
    EXPECT_EQ(Status(), "Найдено станций: 3");
    // The first row is selected after a search.
    EXPECT_EQ(CatalogForm->ListView1->ItemIndex(), 0);
    const std::string head = server.LastRequestHead(kSearch);
    EXPECT_EQ(head.substr(0, head.find("\r\n")),
              "GET /json/stations/search?name=%D0%A0%D0%B0%D0%B4%D0%B8&countrycode=RU"
              "&tag=%D1%80%D0%BE%D0%BA&hidebroken=true&order=clickcount&reverse=true&limit=100 "
              "HTTP/1.1");
    EXPECT_NE(head.find("\r\nUser-Agent: Orvanta/"), std::string::npos) << head;
    // A search changes no station list and asks nothing.
    EXPECT_EQ(FiveLists(), before);
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(CatalogTest, EnterInAFieldSearches) {
    StartPlayer();
    CatalogForm->Edit1->SetText("Jazz");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(CatalogForm->Edit1->Widget(), &press);
    // Enter starts the search at once; Searching is already true before any event is pumped.
    EXPECT_TRUE(CatalogForm->Searching());
    ASSERT_TRUE(PumpUntil([] { return !CatalogForm->Searching(); }, 8000));
    EXPECT_EQ(server.Requests(kSearch), 1);
    EXPECT_EQ(CatalogForm->ListView1->Count(), 3);
}

TEST_F(CatalogTest, AddAppendsTheChosenStationToAllFiveListsOnceOnly) {
    ThreeStations();
    StartPlayer();
    Form1->SelectStation(1);
    SearchFor("");
    // Row 2 is "Третье радио", whose URL no list holds yet.
    UserPicks(2);
    Press(CatalogForm->BitBtn2);
    auto expected = FiveLists({{"Zero", server.Url("/s0.mp3")},
                               {"One", server.Url("/s1.mp3")},
                               {"Two", server.Url("/s2.mp3")},
                               {"Третье радио", server.Url("/typed.mp3")}});
    EXPECT_EQ(FiveLists(), expected);
    // Adding leaves the selection in all three lists at 1.
    EXPECT_EQ(Selections(), std::vector<int>(3, 1));
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Добавлено!");
    EXPECT_EQ(dialogs.Shown[0].Icon(), vcl::MB_ICONINFORMATION);

    // Again, and a station whose address the list has already (written with an upper-case
    // host): each says so and adds nothing.
    Press(CatalogForm->BitBtn2);
    // Its resolved URL is /s1.mp3, the URL of "One".
    UserPicks(0); // Радио Тон is "One" of the list
    Press(CatalogForm->BitBtn2);
    EXPECT_EQ(FiveLists(), expected);
    ASSERT_EQ(dialogs.Shown.size(), 3u);
    EXPECT_EQ(dialogs.Shown[1].Text, "Станция «Третье радио» уже есть в списке");
    EXPECT_EQ(dialogs.Shown[2].Text, "Станция «Радио Тон» уже есть в списке");

    // Nothing chosen: one line says what to do.
    CatalogForm->ListView1->SetItemIndex(-1);
    // With nothing selected, only the status line speaks; no message box is shown.
    Press(CatalogForm->BitBtn2);
    EXPECT_EQ(FiveLists(), expected);
    EXPECT_EQ(Status(), "Выберите станцию в списке");
    EXPECT_EQ(dialogs.Shown.size(), 3u);
}

TEST_F(CatalogTest, ADuplicateIsFoundWhateverTheAddressSpelling) {
    // Leading and trailing spaces and an upper-case scheme around Jazz FM's /s2.mp3 must still be
    // taken as the same address.
    WriteStations({{"Upper", "  HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/s2.mp3 "}});
    StartPlayer();
    SearchFor("Jazz");
    UserPicks(1);
    Press(CatalogForm->BitBtn2);
    // Still only the one station.
    EXPECT_EQ(Form1->ListBox1->Count(), 1);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Станция «Jazz FM» уже есть в списке");
}

TEST_F(CatalogTest, FailedSearchesSayWhyInOneLineAndChangeNothing) {
    ThreeStations();
    StartPlayer();
    SearchFor("");
    const auto rowsBefore = Rows();
    const auto listsBefore = FiveLists();
    // Shortens the wait so the /stall case gives up after 800 ms.
    CatalogForm->SearchTotalTimeoutMs = 800;
    struct Case {
        std::string base;
        const char* status;
    };
    const Case cases[] = {
        {server.Url("/e500"), "Каталог станций ответил ошибкой 500"},
        {server.Url("/cut"), "Каталог станций прислал непонятный ответ"},
        {server.Url("/stall"), "Каталог станций не ответил вовремя"},
        {"http://127.0.0.1:1", "Нет связи с каталогом станций"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        PointCatalogAt(c.base);
        SearchFor("x");
        EXPECT_EQ(Status(), c.status);
        // A failure turns the status red and stops the marquee; the rows and lists from the
        // earlier good search stay.
        EXPECT_EQ(CatalogForm->Label4->Font().Color(), vcl::clRed);
        EXPECT_EQ(CatalogForm->ProgressBar1->Style(), vcl::pbstNormal);
        EXPECT_EQ(Rows(), rowsBefore);
        EXPECT_EQ(FiveLists(), listsBefore);
    }
    EXPECT_TRUE(dialogs.Shown.empty());
    // The next good answer is shown as usual.
    PointCatalogAt(server.Url(""));
    SearchFor("");
    EXPECT_EQ(Status(), "Найдено станций: 3");
    // The next good search turns the status colour back to clWindowText.
    EXPECT_EQ(CatalogForm->Label4->Font().Color(), vcl::clWindowText);
}

TEST_F(CatalogTest, TheDialogStaysUsableDuringASearchAndClosingDropsIt) {
    StartPlayer();
    PointCatalogAt(server.Url("/stall"));
    Modal(
        CatalogForm, [] { CatalogForm->ShowModal(); },
        [&] {
            Press(CatalogForm->BitBtn1);
            EXPECT_TRUE(CatalogForm->Searching());
            // While waiting, the progress bar runs as a marquee.
            EXPECT_EQ(CatalogForm->ProgressBar1->Style(), vcl::pbstMarquee);
            EXPECT_EQ(Status(), "Поиск…");
            // Events go on: a timer fires and the fields take text while the request hangs.
            bool ticked = false;
            QTimer::singleShot(50, [&ticked] { ticked = true; });
            EXPECT_TRUE(PumpUntil([&ticked] { return ticked; }, 2000));
            CatalogForm->Edit1->SetText("still typing");
            EXPECT_TRUE(CatalogForm->Searching());
            Press(CatalogForm->BitBtn5);
        });
    EXPECT_FALSE(CatalogForm->Visible());
    // Closing the dialog drops the search: Searching goes false, the bar stops and the status is
    // emptied.
    EXPECT_FALSE(CatalogForm->Searching());
    EXPECT_EQ(CatalogForm->ProgressBar1->Style(), vcl::pbstNormal);
    EXPECT_EQ(Status(), "");
    // After 200 ms no late answer has filled the list.
    Pump(200);
    EXPECT_EQ(CatalogForm->ListView1->Count(), 0);

    // Ending the program in the middle of a search is quick and leaves nothing behind.
    Press(CatalogForm->BitBtn1);
    // Waits until the server has seen the second request, so it is really in flight when the
    // player closes.
    ASSERT_TRUE(
        PumpUntil([this] { return server.Requests("/stall" + std::string(kSearch)) == 2; }, 5000));
    const auto start = std::chrono::steady_clock::now();
    ClosePlayer();
    // Closing with that request still hanging must take under two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(CatalogTest, ImportOffersAFilesStationsToAdd) {
    ThreeStations();
    StartPlayer();
    const struct {
        const char* file;
        std::string text;
    } files[] = {
        {"a.m3u", "#EXTM3U\n#EXTINF:-1,Станция Эм\n" + server.Url("/typed.mp3") +
                      "\n#EXTINF:-1,Disk\n/music/x.mp3\n"},
        {"b.pls", "[playlist]\nFile1=" + server.Url("/typed.mp3") +
                      "\nTitle1=Станция Эм\nFile2=file:///music/x.mp3\nNumberOfEntries=2\n"},
        {"c.xspf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><playlist version=\"1\" "
                   "xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>" +
                       server.Url("/typed.mp3") +
                       "</location><title>Станция Эм</title></track><track><location>"
                       "file:///music/x.mp3</location></track></trackList></playlist>"},
    };
    // Each format holds the same http station and one entry that is not http or https (a bare path
    // or file:), which is skipped and counted in the status.
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        dir.Write(f.file, f.text);
        // The recorder answers the file dialog with this path and records the request.
        vcl::FileDialogRecorder chooser(dir.Full(f.file));
        // Cleared first so that the shown name can only come from this import.
        CatalogForm->ListView1->Clear();
        Press(CatalogForm->BitBtn3);
        ASSERT_EQ(chooser.Shown.size(), 1u);
        EXPECT_EQ(chooser.Shown[0].Kind, vcl::FileDialogRequest::Open);
        EXPECT_EQ(chooser.Shown[0].Owner, CatalogForm->Handle());
        EXPECT_EQ(ShownNames(), std::vector<std::string>{"Станция Эм"});
        EXPECT_EQ(Status(), "Станций в файле: 1, пропущено не http/https: 1");
    }
    // The imported station is added at index 3 in both the name and URL lists.
    Press(CatalogForm->BitBtn2);
    EXPECT_EQ(Form1->ListBox1->Items()[3], "Станция Эм");
    EXPECT_EQ(Form2->ListBox2->Items()[3], server.Url("/typed.mp3"));

    // A cancelled dialog changes nothing; a file that cannot be read says so.
    const auto rows = Rows();
    {
        // A recorder given no path cancels the dialog; it is scoped so that the next recorder
        // takes over.
        vcl::FileDialogRecorder cancelled;
        Press(CatalogForm->BitBtn3);
    }
    EXPECT_EQ(Rows(), rows);
    vcl::FileDialogRecorder missing(dir.Full("gone.m3u"));
    Press(CatalogForm->BitBtn3);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Status().rfind("Не удалось прочитать файл gone.m3u: ", 0), 0u) << Status();
    // XML cut off after an open track element, so it cannot be parsed.
    dir.Write("bad.xspf", "<playlist><trackList><track>");
    missing.Answer = dir.Full("bad.xspf");
    Press(CatalogForm->BitBtn3);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Status(), "Файл bad.xspf повреждён и не читается");
}

TEST_F(CatalogTest, ExportWritesTheListInMemoryAndImportReadsItBack) {
    // An older list keeps "Радио" in Windows-1251; newer names are UTF-8.
    WriteStations({{"\xD0\xE0\xE4\xE8\xEE", "http://127.0.0.1:9/a?x=1&y=2"},
                   {"Пробел", "http://127.0.0.1:9/my stream.mp3"},
                   {"IPv6", "http://[::1]:9/live"}});
    StartPlayer();
    Form3->Edit1->SetText("Не сохранён");
    Form3->Edit2->SetText("http://127.0.0.1:9/new");
    // Added through the add-station dialog and never saved, so the export must come from the lists
    // in memory.
    Press(Form3->BitBtn1);

    // With no extension typed, .m3u is appended.
    vcl::FileDialogRecorder chooser(dir.Full("mine")); // no extension typed
    Press(CatalogForm->BitBtn4);
    ASSERT_EQ(chooser.Shown.size(), 1u);
    EXPECT_EQ(chooser.Shown[0].Kind, vcl::FileDialogRequest::Save);
    EXPECT_EQ(dir.Read("mine.m3u"), "#EXTM3U\n"
                                    "#EXTINF:-1,Радио\nhttp://127.0.0.1:9/a?x=1&y=2\n"
                                    "#EXTINF:-1,Пробел\nhttp://127.0.0.1:9/my stream.mp3\n"
                                    "#EXTINF:-1,IPv6\nhttp://[::1]:9/live\n"
                                    "#EXTINF:-1,Не сохранён\nhttp://127.0.0.1:9/new\n");
    EXPECT_EQ(Status(), "Станций записано в mine.m3u: 4");

    chooser.Answer = dir.Full("mine.m3u");
    Press(CatalogForm->BitBtn3);
    // A playlist import has only names and URLs, so country, format and tags stay empty.
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Радио", "", "", ""},
                                                             {"Пробел", "", "", ""},
                                                             {"IPv6", "", "", ""},
                                                             {"Не сохранён", "", "", ""}}));
    std::vector<std::string> urls;
    for (const auto& s : CatalogForm->Results())
        urls.push_back(s.Url);
    // URLs come back exactly as written, with spaces, query strings and bracketed IPv6 hosts.
    EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:9/a?x=1&y=2",
                                              "http://127.0.0.1:9/my stream.mp3",
                                              "http://[::1]:9/live", "http://127.0.0.1:9/new"}));

    // A folder that cannot take the file: one line, and the list files are untouched.
    const std::string names = dir.Read("names.txt");
    chooser.Answer = dir.Full("no/such/folder/x.m3u");
    Press(CatalogForm->BitBtn4);
    EXPECT_EQ(Status().rfind("Не удалось записать файл x.m3u: ", 0), 0u) << Status();
    // A failed export does not touch the station list file.
    EXPECT_EQ(dir.Read("names.txt"), names);
}

// What a user does: Настройки → Каталог, part of a name, add, close, save; after a restart the
// station is in the list and plays.
TEST_F(CatalogTest, AStationFoundAndSavedPlaysAfterARestart) {
    ThreeStations();
    StartPlayer();
    Modal(
        Form2, [] { Form2->ShowModal(); },
        [&] {
            Modal(
                CatalogForm, [] { Press(Form2->BitBtn5); },
                [&] {
                    SearchFor("Трет");
                    const auto names = ShownNames();
                    // The search route answers every query with the same list, so all three rows
                    // appear.
                    ASSERT_EQ(names.size(), 3u);
                    UserPicks(2);
                    Press(CatalogForm->BitBtn2);
                    Press(CatalogForm->BitBtn5);
                });
            // Only this save writes the added station to disk, so it is still there after the
            // restart.
            Press(Form2->BitBtn1); // "Сохранить"
        });
    ClosePlayer();
    StartPlayer();
    ASSERT_EQ(Form1->ListBox1->Count(), 4);
    EXPECT_EQ(Form1->ListBox1->Items()[3], "Третье радио");
    UserSelects(3);
    Press(Form1->BitBtn1);
    EXPECT_EQ(server.Requests("/typed.mp3"), 1);
    EXPECT_NE(Form1->CurrentStream, 0u);
}

} // namespace
} // namespace orvanta::test
