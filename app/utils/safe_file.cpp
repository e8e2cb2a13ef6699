#include "utils/safe_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and answers the close's own error (0 when fine).
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }
    void reset() { (void)close(); }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    Descriptor(Descriptor &&other) noexcept : m_fd(other.release()) {}

private:
    int m_fd;
};

QString systemText(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// The temporary name in the destination's folder: hidden, and recognisably ours.
QByteArray temporaryName()
{
    QByteArray name(".tavik-");
    const quint64 r = QRandomGenerator::system()->generate64();
    name += QByteArray::number(r, 36);
    name += ".tmp";
    return name;
}

bool writeAll(int fd, const char *data, qsizetype size, int &error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The name may take the temporary file's place only when nothing is there.
bool renameNoReplace(int dirfd, const char *from, const char *to, int &error)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirfd, from, dirfd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
#endif
    // A file system without the no-replace rename: a hard link fails when the name is taken
    // (by anything, a dangling link included).
    if (::linkat(dirfd, from, dirfd, to, 0) != 0) {
        error = errno;
        return false;
    }
    ::unlinkat(dirfd, from, 0);
    return true;
}

// The steps of atomicWrite around `fill`, which writes the content into the open temporary file
// and answers 0 or the errno of its failure.
AtomicWriteResult writeAtomically(const QString &path, AtomicWriteMode mode, const std::function<int(int fd)> &fill)
{
    AtomicWriteResult result;
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    const QByteArray name = native.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        result.error = EINVAL;
        return result;
    }
    // Every step works relative to this one folder, so they all act on the same place.
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        result.error = errno;
        return result;
    }

    // An existing plain file keeps its permissions; a link or anything else there does not
    // lend its own.
    mode_t keep = 0;
    bool keepMode = false;
    if (mode == AtomicWriteMode::Replace) {
        struct stat st;
        if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            keep = st.st_mode & 0777;
            keepMode = true;
        }
    }

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName();
        fd = ::openat(dir.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      keepMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            result.error = errno;
            return result;
        }
    }
    if (fd < 0) {
        result.error = EEXIST;
        return result;
    }
    Descriptor file(fd);
    auto failed = [&](int error) {
        file.reset();
        ::unlinkat(dir.get(), temporary.constData(), 0);
        result.status = AtomicWriteResult::Failed;
        result.error = error;
        return result;
    };

    int error = fill(file.get());
    if (error != 0)
        return failed(error);
    if (keepMode && ::fchmod(file.get(), keep) != 0)
        return failed(errno);
    if (::fsync(file.get()) != 0)
        return failed(errno);
    if (const int closeError = file.close(); closeError != 0)
        return failed(closeError);

    if (mode == AtomicWriteMode::Exclusive) {
        if (!renameNoReplace(dir.get(), temporary.constData(), name.constData(), error)) {
            failed(error);
            result.status = error == EEXIST ? AtomicWriteResult::Taken : AtomicWriteResult::Failed;
            result.error = error == EEXIST ? 0 : error;
            return result;
        }
    } else if (::renameat(dir.get(), temporary.constData(), dir.get(), name.constData()) != 0) {
        return failed(errno);
    }
    // The new name is on disk too.
    ::fsync(dir.get());
    result.status = AtomicWriteResult::Written;
    result.error = 0;
    return result;
}

}  // namespace

QString AtomicWriteResult::errorString() const
{
    return status == Failed ? systemText(error) : QString();
}

AtomicWriteResult atomicWrite(const QString &path, const QByteArray &bytes, AtomicWriteMode mode)
{
    return writeAtomically(path, mode, [&bytes](int fd) {
        int error = 0;
        return writeAll(fd, bytes.constData(), bytes.size(), error) ? 0 : error;
    });
}

QString FileReadResult::errorString() const
{
    return systemText(error);
}

namespace {

// Opens `native` for reading when it is a plain file (a FIFO would block the open, a device may
// act on it). Answers the open file, or an invalid one with `status` and `error` set.
Descriptor openRegular(const QByteArray &native, bool followLinks, FileReadResult::Status &status, int &error,
                       struct stat &st)
{
    auto missingOr = [&](int e) {
        error = e;
        status = (e == ENOENT || e == ENOTDIR) ? FileReadResult::Missing : FileReadResult::Failed;
        return Descriptor();
    };
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return missingOr(errno);
    if (!S_ISREG(st.st_mode)) {
        status = FileReadResult::NotRegular;
        return Descriptor();
    }
    Descriptor file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));
    if (!file.valid()) {
        if (errno == ELOOP) {
            status = FileReadResult::NotRegular;
            return Descriptor();
        }
        return missingOr(errno);
    }
    // What was opened is what counts (the name may have changed since the check).
    if (::fstat(file.get(), &st) != 0)
        return missingOr(errno);
    if (!S_ISREG(st.st_mode)) {
        status = FileReadResult::NotRegular;
        return Descriptor();
    }
    return Descriptor(file.release());
}

// One read, retried when a signal interrupts it: the bytes read (0 at the end), or -1.
ssize_t readSome(int fd, char *data, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

}  // namespace

FileReadResult readRegularFile(const QString &path, qint64 limit, bool followLinks)
{
    FileReadResult result;
    struct stat st;
    Descriptor file = openRegular(QFile::encodeName(path), followLinks, result.status, result.error, st);
    if (!file.valid())
        return result;
    limit = std::max<qint64>(limit, 0);
    if (st.st_size > limit) {
        result.status = FileReadResult::TooLarge;
        return result;
    }
    // The status only hints at the length: a file still being written, or one the system makes
    // up as it is read (/proc), gives more. It is read to its end, and up to one byte past the
    // limit, so a file that grew past the limit is still caught.
    const qint64 most = std::min<qint64>(limit, std::numeric_limits<qsizetype>::max() - 1) + 1;
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size + 1, 4096), most)));
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have >= most) {
                result.status = FileReadResult::TooLarge;
                return result;
            }
            const qint64 grown = std::min<qint64>(qint64(have) * 2, most);
            bytes.resize(qsizetype(grown));
        }
        const ssize_t n = readSome(file.get(), bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            result.error = errno;
            result.status = FileReadResult::Failed;
            return result;
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > limit) {
        result.status = FileReadResult::TooLarge;
        return result;
    }
    bytes.truncate(have);
    result.bytes = std::move(bytes);
    result.status = FileReadResult::Read;
    return result;
}

QString FileCopyResult::errorString() const
{
    return systemText(error);
}

FileCopyResult copyRegularFile(const QString &source, const QString &path, AtomicWriteMode mode)
{
    FileCopyResult result;
    FileReadResult::Status opened = FileReadResult::Failed;
    struct stat st;
    Descriptor from = openRegular(QFile::encodeName(source), true, opened, result.error, st);
    if (!from.valid()) {
        result.status = opened == FileReadResult::Missing      ? FileCopyResult::Missing
                      : opened == FileReadResult::NotRegular ? FileCopyResult::NotRegular
                                                              : FileCopyResult::ReadFailed;
        return result;
    }
    // One piece at a time, to the source's end (whatever its status said): memory stays at one
    // piece whatever the file's size.
    int readError = 0;
    const AtomicWriteResult written = writeAtomically(path, mode, [&](int fd) {
        QByteArray piece(kCopyPiece, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = readSome(from.get(), piece.data(), size_t(piece.size()));
            if (n < 0) {
                readError = errno;
                return readError;
            }
            if (n == 0)
                return 0;
            int error = 0;
            if (!writeAll(fd, piece.constData(), n, error))
                return error;
        }
    });
    switch (written.status) {
    case AtomicWriteResult::Written:
        result.status = FileCopyResult::Copied;
        result.error = 0;
        break;
    case AtomicWriteResult::Taken:
        result.status = FileCopyResult::Taken;
        result.error = 0;
        break;
    case AtomicWriteResult::Failed:
        result.status = readError != 0 ? FileCopyResult::ReadFailed : FileCopyResult::WriteFailed;
        result.error = written.error;
        break;
    }
    return result;
}

}  // namespace tavik
