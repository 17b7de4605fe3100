#include "ProtectedPassword.h"

#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Padding to a whole block hides the password's exact length from the stored text.
constexpr size_t kPadBlock = 16;

void InitSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("The encryption library cannot be started.");
}

// Zeroes a buffer that held a password or a key when it goes out of scope.
class Wiped {
public:
    explicit Wiped(QByteArray& bytes) : m_bytes(bytes) {}
    ~Wiped() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

private:
    QByteArray& m_bytes;
};

// Closes a file descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes it now; false (errno set) when a write that was put off fails at the close.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void KeyFileFailure(const QString& keyFile, const QString& problem)
{
    throw std::runtime_error(
        QStringLiteral("The mail password key file %1 %2.").arg(keyFile, problem).toStdString());
}

// The key of an existing key file; no value when there is none, or when it is refused or damaged, with
// the reason in problem. Only a regular file of this user that no other user can read or change is read.
// It is opened without following a link, which someone could have put at its name to lead to a key of
// their choosing, and without waiting, which a named pipe there would make last for ever.
std::optional<QByteArray> ReadKey(const QString& keyFile, QString& problem)
{
    problem.clear();
    const Descriptor fd(
        ::open(QFile::encodeName(keyFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP)
            problem = QStringLiteral("is a symbolic link");
        else if (errno != ENOENT)
            problem = QStringLiteral("cannot be opened: ") + SystemReason(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = QStringLiteral("cannot be read: ") + SystemReason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("is not a regular file");
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("belongs to another user");
    else if ((st.st_mode & 077) != 0)
        problem = QStringLiteral("can be read or changed by other users (mode %1)")
                      .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    if (!problem.isEmpty())
        return std::nullopt;

    // One byte more than a key is asked for, so a longer file is seen to be damaged.
    QByteArray key(crypto_secretbox_KEYBYTES + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, static_cast<size_t>(key.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = QStringLiteral("cannot be read: ") + SystemReason(errno);
        if (n <= 0)
            break;
        got += n;
    }
    if (problem.isEmpty() && got == crypto_secretbox_KEYBYTES) {
        key.chop(1);
        return key;
    }
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    if (problem.isEmpty())
        problem =
            QStringLiteral("is damaged: it does not hold a key of %1 bytes").arg(crypto_secretbox_KEYBYTES);
    return std::nullopt;
}

// Writes all of data, going on after a write that was cut short; 0, or the error of the write that failed.
int WriteWhole(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    auto left = static_cast<size_t>(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        next += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// 0, or the error of a failed sync of the folder's entries.
int SyncFolder(const QString& folder)
{
    const Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Puts a new key file in place. It appears under its name only whole and on disk: it is written and synced
// under a name of its own, then linked to its name, which never replaces a key file that another run made
// meanwhile (false then). A key that cannot be written whole (a full disk) leaves no file behind.
bool PlaceNewKey(const QString& keyFile, const QByteArray& key)
{
    const QByteArray name = QFile::encodeName(keyFile);
    QByteArray temporary = name + ".XXXXXX";
    // Made with mode 0600 from the start: there is no moment when another account could read it.
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        KeyFileFailure(keyFile, QStringLiteral("cannot be written: ") + SystemReason(errno));
    int error = WriteWhole(fd.get(), key);
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (!fd.close() && error == 0)
        error = errno;
    bool placed = false;
    if (error == 0) {
        placed = ::link(temporary.constData(), name.constData()) == 0;
        if (!placed && errno != EEXIST)
            error = errno;
    }
    ::unlink(temporary.constData());
    if (placed) {
        error = SyncFolder(QFileInfo(keyFile).absolutePath());
        if (error != 0)
            ::unlink(name.constData());
    }
    if (error != 0)
        KeyFileFailure(keyFile, QStringLiteral("cannot be written: ") + SystemReason(error));
    return placed;
}

// The key, made on first use in a folder of this user alone. A key file that is there but refused or
// damaged is reported and left as it is, never replaced.
QByteArray KeyForWriting(const QString& keyFile)
{
    QString problem;
    if (std::optional<QByteArray> key = ReadKey(keyFile, problem))
        return *key;
    if (!problem.isEmpty())
        KeyFileFailure(keyFile, problem);
    MakePrivateFolder(QFileInfo(keyFile).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    if (PlaceNewKey(keyFile, key))
        return key;
    // Another run made the key first; that one is the key of both.
    if (std::optional<QByteArray> theirs = ReadKey(keyFile, problem))
        return *theirs;
    KeyFileFailure(keyFile, problem.isEmpty() ? QStringLiteral("was removed while it was made") : problem);
}

} // namespace

QString MailKeyFilePath()
{
    return QDir(SettingsFolder()).filePath(QStringLiteral("mail.key"));
}

QString ProtectPassword(const QString& plain, const QString& keyFile)
{
    // Empty settings are saved as empty values; there is nothing to hide and no key is made for it.
    if (plain.isEmpty())
        return {};
    InitSodium();
    QByteArray utf8 = plain.toUtf8();
    const Wiped wipeUtf8(utf8);
    if (utf8.size() > kMaxProtectedPasswordBytes)
        throw std::runtime_error(
            QStringLiteral("The mail password is longer than %1 bytes and cannot be stored.")
                .arg(kMaxProtectedPasswordBytes)
                .toStdString());
    QByteArray key = KeyForWriting(keyFile);
    const Wiped wipeKey(key);

    const qsizetype padded = (utf8.size() / kPadBlock + 1) * kPadBlock;
    QByteArray message(padded, '\0');
    const Wiped wipeMessage(message);
    std::copy(utf8.cbegin(), utf8.cend(), message.begin());
    size_t paddedSize = 0;
    sodium_pad(&paddedSize, reinterpret_cast<unsigned char*>(message.data()),
               static_cast<size_t>(utf8.size()), kPadBlock, static_cast<size_t>(message.size()));

    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + paddedSize,
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), paddedSize, nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kProtectedPrefix.toString() + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectPassword(const QString& stored, const QString& keyFile)
{
    const QString prefix = kProtectedPrefix.toString();
    if (!stored.startsWith(prefix))
        return stored;
    InitSodium();
    const auto decoded = QByteArray::fromBase64Encoding(QStringView(stored).mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() <= overhead)
        return {};
    QString problem;
    std::optional<QByteArray> key = ReadKey(keyFile, problem);
    if (!key)
        return {};
    const Wiped wipeKey(*key);
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray message(decoded.decoded.size() - overhead, Qt::Uninitialized);
    const Wiped wipeMessage(message);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(decoded.decoded.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return {};
    size_t plainSize = 0;
    if (sodium_unpad(&plainSize, reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size()), kPadBlock) != 0)
        return {};
    return QString::fromUtf8(message.constData(), static_cast<qsizetype>(plainSize));
}
