#include "utils/safe_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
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

}  // namespace

QString AtomicWriteResult::errorString() const
{
    return status == Failed ? systemText(error) : QString();
}

AtomicWriteResult atomicWrite(const QString &path, const QByteArray &bytes, AtomicWriteMode mode)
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

    int error = 0;
    if (!writeAll(file.get(), bytes.constData(), bytes.size(), error))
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

QString FileReadResult::errorString() const
{
    return systemText(error);
}

FileReadResult readRegularFile(const QString &path, qint64 limit, bool followLinks)
{
    FileReadResult result;
    const QByteArray native = QFile::encodeName(path);
    auto missingOr = [&result](int error) {
        result.error = error;
        result.status = (error == ENOENT || error == ENOTDIR) ? FileReadResult::Missing : FileReadResult::Failed;
        return result;
    };
    // Nothing but a plain file is opened: opening a FIFO blocks, opening a device may act.
    struct stat st;
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return missingOr(errno);
    if (!S_ISREG(st.st_mode)) {
        result.status = FileReadResult::NotRegular;
        return result;
    }
    Descriptor file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));
    if (!file.valid()) {
        if (errno == ELOOP) {
            result.status = FileReadResult::NotRegular;
            return result;
        }
        return missingOr(errno);
    }
    // What was opened is what counts (the name may have changed since the check).
    if (::fstat(file.get(), &st) != 0)
        return missingOr(errno);
    if (!S_ISREG(st.st_mode)) {
        result.status = FileReadResult::NotRegular;
        return result;
    }
    if (st.st_size > limit) {
        result.status = FileReadResult::TooLarge;
        return result;
    }
    // Read up to one byte past the limit: a file that grew since is still caught.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit) {
                result.status = FileReadResult::TooLarge;
                return result;
            }
            bytes.resize(std::min<qsizetype>(qsizetype(limit) + 1, std::max<qsizetype>(have * 2, 4096)));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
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

}  // namespace tavik
