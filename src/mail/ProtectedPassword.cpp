#include "ProtectedPassword.h"

#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <unistd.h>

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

std::optional<QByteArray> ReadKey(const QString& keyFile)
{
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        return std::nullopt;
    }
    return key;
}

// The key, made on first use. The file is created exclusively with mode 0600 from the start, so there is
// no moment when another account could read it, and a key that exists is never replaced.
QByteArray KeyForWriting(const QString& keyFile)
{
    if (std::optional<QByteArray> key = ReadKey(keyFile))
        return *key;
    if (QFileInfo::exists(keyFile))
        throw std::runtime_error(QStringLiteral("The mail password key file %1 is damaged or unreadable.")
                                     .arg(keyFile)
                                     .toStdString());
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    const QByteArray path = QFile::encodeName(keyFile);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && ::write(fd, key.constData(), static_cast<size_t>(key.size())) == key.size();
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        throw std::runtime_error(QStringLiteral("The mail password key file %1 cannot be written: %2")
                                     .arg(keyFile, reason)
                                     .toStdString());
    }
    return key;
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
    std::optional<QByteArray> key = ReadKey(keyFile);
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
