#include "platform/shell/single_instance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace shell {

namespace {

constexpr QByteArrayView kHello = "another copy\n";
constexpr QByteArrayView kAnswer = "ok\n";

// The name in a form fit for a file name, with the start directory folded in: copies started
// on other directories use other files and do not stop each other.
std::string Key(const std::string& name) {
    std::string safe;
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    std::error_code ec;
    const std::string dir =
        std::filesystem::weakly_canonical(std::filesystem::current_path(ec), ec).string();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(dir), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return safe.substr(0, 40) + "-" + hash.toStdString();
}

std::string RuntimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime))
        return runtime;
    return {};
}

} // namespace

struct SingleInstance::Impl {
    int LockFd = -1;
    std::unique_ptr<QLocalServer> Server;
    std::function<void()> OnSignal;

    ~Impl() {
        Server.reset();
        if (LockFd >= 0)
            ::close(LockFd); // releases the lock
    }
};

std::string SingleInstance::LockPath(const std::string& name) {
    const std::string runtime = RuntimeDir();
    const std::filesystem::path dir =
        runtime.empty() ? std::filesystem::current_path() : std::filesystem::path(runtime);
    // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + s.
    std::string file = ".";
    file += Key(name);
    file += ".lock";
    return (dir / file).string();
}

std::string SingleInstance::SocketName(const std::string& name) {
    const std::string runtime = RuntimeDir();
    if (runtime.empty())
        return Key(name); // the toolkit puts it in the temporary directory
    return (std::filesystem::path(runtime) / (Key(name) + ".socket")).string();
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name,
                                                      std::function<void()> onSignal) {
    std::unique_ptr<SingleInstance> self(new SingleInstance);
    self->FImpl = std::make_unique<Impl>();
    Impl& d = *self->FImpl;
    d.OnSignal = std::move(onSignal);
    const std::string lock = LockPath(name);
    d.LockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (d.LockFd >= 0 && ::flock(d.LockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return nullptr; // a running copy holds it
    }
    // A lock file that cannot be made (read-only directory) must not stop the program.

    const QString socket = QString::fromStdString(SocketName(name));
    // A socket left by a copy that died is in the way; the lock says nobody uses it.
    QLocalServer::removeServer(socket);
    d.Server = std::make_unique<QLocalServer>();
    d.Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (d.Server->listen(socket)) {
        Impl* impl = &d;
        QObject::connect(d.Server.get(), &QLocalServer::newConnection, d.Server.get(), [impl] {
            while (QLocalSocket* client = impl->Server->nextPendingConnection()) {
                QObject::connect(client, &QLocalSocket::disconnected, client,
                                 &QObject::deleteLater);
                QObject::connect(client, &QLocalSocket::readyRead, client, [impl, client] {
                    if (!client->canReadLine())
                        return;
                    const QByteArray line = client->readLine();
                    client->write(kAnswer.data(), kAnswer.size());
                    client->flush();
                    if (line == kHello && impl->OnSignal)
                        impl->OnSignal();
                });
            }
        });
    }
    return self;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Signal(const std::string& name) {
    const QString socket = QString::fromStdString(SocketName(name));
    // The first copy may hold the lock but not listen yet: it is still starting.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket client;
        client.connectToServer(socket);
        if (client.waitForConnected(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            client.write(kHello.data(), kHello.size());
            client.flush();
            while (!client.canReadLine() && !deadline.hasExpired())
                if (!client.waitForReadyRead(
                        static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                    break;
            return client.canReadLine() && client.readLine() == kAnswer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace shell
