/*
 * Runs the program's forms on Qt. The constructor publishes itself through the global Application.
 * AdoptForm records each form and makes the first one the main form, and Notification forgets a
 * form again when it is removed. Run shows the main form and then spins an event loop until
 * Terminate quits every loop recorded with EnterLoop. Guarded sends any exception to
 * HandleException, which shows it in a message box built by ShowQtMessageBox.
 */
#include "platform/vcl/application.h"

#include "platform/vcl/core/dialogs.h"
#include "platform/vcl/file_dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/peers.h"
#include "platform/vcl/termination.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vcl {

// Set by the constructor; the destructor clears it only while it still points to that instance.
TApplication* Application = nullptr;

namespace {

// Maps the request's icon and button flags onto a QMessageBox and the pressed button back to an
// ID. Any button set other than OK/Cancel or Yes/No gets a single OK. An answer that maps to none
// of these becomes IDCANCEL.
int ShowQtMessageBox(const MessageBoxRequest& request) {
    QMessageBox box(detail::WidgetOfHandle(request.Owner));
    box.setText(detail::ToQString(request.Text));
    box.setWindowTitle(detail::ToQString(request.Caption));
    switch (request.Icon()) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (request.Buttons()) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    // A short text makes a narrow box whose title the window frame then cuts ("И..." for
    // "Информация"): keep the box wide enough for its title and the frame's buttons. Done last,
    // as setting the icon or the buttons lays the box out anew.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The extra 120 px leaves room for the frame's buttons; a title 80 px wide gives a spacer
        // 200 px wide.
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
        // Placed in a new row below everything else, spanning every column, so it widens the box
        // without moving its contents.
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

} // namespace

// When no Application exists, the error goes to stderr instead. Exceptions not derived from
// std::exception are reported as "Unknown error".
void Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        if (Application)
            Application->HandleException(error);
        else
            std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        const std::runtime_error unknown("Unknown error");
        if (Application)
            Application->HandleException(unknown);
        else
            std::fprintf(stderr, "%s\n", unknown.what());
    }
}

TApplication::TApplication() : TComponent(nullptr) {
    detail::EnsureQtApplication();
    Application = this;
}

TApplication::~TApplication() {
    FTerminationWatch.reset(); // no signal may reach forms that are going
    // Forms go last created first, each with its OnDestroy, while the others still exist.
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    // A presenter that was already installed is put back, so ShowQtMessageBox only fills an empty
    // slot.
    DialogPresenter previous = SetDialogPresenter(ShowQtMessageBox);
    if (previous)
        SetDialogPresenter(std::move(previous)); // a recorder (or our own presenter) stays
    InstallScreenFileDialogs();
    // Only one watch is ever made, here or in Run, so calling Initialize again is harmless.
    if (!FTerminationWatch)
        FTerminationWatch = std::make_unique<TerminationWatch>([this] { TerminationRequested(); });
}

// A request that arrives before Run has shown the main form is kept in FTerminationPending and
// acted on by Run.
void TApplication::TerminationRequested() {
    if (FRunning && FMainForm)
        FMainForm->Close();
    else
        FTerminationPending = true;
}

void TApplication::SetTitle(const std::string& value) {
    FTitle = value;
    QCoreApplication::setApplicationName(detail::ToQString(value));
}

std::string TApplication::ExeName() const {
    std::error_code ec;
    // The link gives the path of the running binary; Qt's answer is used only when the link cannot
    // be read.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return path.string();
    return QCoreApplication::applicationFilePath().toStdString();
}

// clearRef is stored so that Notification can reset the caller's reference when the form goes.
void TApplication::AdoptForm(TForm* form, std::function<void()> clearRef) {
    FForms.push_back(form);
    FRefClearers.emplace_back(form, std::move(clearRef));
    if (!FMainForm)
        FMainForm = form;
    // An error in the creation handler ends that handler only; the form exists all the same.
    Guarded([form] { form->DoCreate(); });
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    FForms.erase(std::remove(FForms.begin(), FForms.end(), AComponent), FForms.end());
    if (FMainForm == AComponent)
        FMainForm = nullptr;
    // Each clearer runs at most once; only the first entry for the component is run and erased.
    for (auto it = FRefClearers.begin(); it != FRefClearers.end(); ++it) {
        if (it->first == AComponent) {
            it->second();
            FRefClearers.erase(it);
            break;
        }
    }
}

void TApplication::ReleaseForm(TForm* form) {
    QPointer<QWidget> alive(form->Widget());
    // The zero timer frees the form after the current handler has returned. If the widget is gone,
    // the application has changed or the form is no longer listed, the callback does nothing.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, form, alive] {
        if (alive && Application == this &&
            std::find(FForms.begin(), FForms.end(), form) != FForms.end())
            Free(form);
    });
}

void TApplication::EnterLoop(void* loop) {
    FLoops.push_back(loop);
}

void TApplication::LeaveLoop(void* loop) {
    // Removes every occurrence of the loop, not only the last one.
    FLoops.erase(std::remove(FLoops.begin(), FLoops.end(), loop), FLoops.end());
}

void TApplication::Run() {
    // A termination request closes the main form as its close box would: settings are saved,
    // and a refused save keeps the program running like any other failed close.
    if (!FTerminationWatch)
        FTerminationWatch = std::make_unique<TerminationWatch>([this] { TerminationRequested(); });
    // A failure while showing is reported, and the program still goes on into the loop.
    if (FMainForm)
        Guarded([this] { FMainForm->Show(); });
    FRunning = true;
    if (FTerminationPending && FMainForm) {
        FTerminationPending = false;
        Guarded([this] { FMainForm->Close(); });
    }
    // Terminate called during Show or Close, for example from a close handler, returns before any
    // loop starts.
    if (FTerminated)
        return;
    QEventLoop loop;
    EnterLoop(&loop);
    loop.exec();
    LeaveLoop(&loop);
}

void TApplication::Terminate() {
    // The flag stays set, so a later Run returns at once; nested loops are all quit, not only the
    // innermost.
    FTerminated = true;
    for (void* loop : FLoops)
        static_cast<QEventLoop*>(loop)->quit();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Objects marked with deleteLater are destroyed now; processEvents alone would leave them for
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::HandleException(const std::exception& error) {
    // The box has no owner window and uses the application title as its caption.
    MessageBox(nullptr, error.what(), FTitle, MB_OK | MB_ICONERROR);
}

} // namespace vcl
