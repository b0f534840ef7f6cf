#include "support/hostile_files.h"

#include "files/model_file_read.h"
#include "library/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <zlib.h>

namespace kolmo::test {

Watchdog::Watchdog(const char* what, int seconds)
    : thread_([this, what, seconds] {
          std::unique_lock lock(mutex_);
          started_ = true;
          waiting_.notify_one();
          if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
              std::fprintf(stderr, "FAIL! watchdog: %s still running after %d s\n", what, seconds);
              std::fflush(stderr);
              std::_Exit(3);
          }
      }) {
    // Returns once the thread waits: a test that forks next must not fork while the new thread still
    // allocates its start (a child of a process forked then may find the allocator's lock held).
    std::unique_lock lock(mutex_);
    waiting_.wait(lock, [this] { return started_; });
}

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_one();
    thread_.join();
}

void add_hostile_file_rows() {
    const QStringList plain{QStringLiteral("FIFO"), QStringLiteral("device"), QStringLiteral("folder"),
                            QStringLiteral("oversized")};
    QStringList kinds = plain;
    for (const QString& kind : plain)
        kinds.append(QStringLiteral("link to ") + kind);
    QTest::addColumn<QString>("kind");
    for (const QString& kind : std::as_const(kinds))
        QTest::newRow(qPrintable(kind)) << kind;
}

namespace {

bool make_plain(const QString& kind, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (kind == QLatin1String("FIFO"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("oversized")) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(MODEL_FILE_SIZE_LIMIT + 1);   // sparse: no blocks written
    }
    return false;
}

const QString DEVICE = QStringLiteral("/dev/zero");

} // namespace

QString make_hostile_file(const QString& kind, const QString& path) {
    if (kind == QLatin1String("device"))
        return DEVICE;
    if (!kind.startsWith(QLatin1String("link to ")))
        return make_plain(kind, path) ? path : QString();
    const QString plain = kind.mid(8);
    QString target = DEVICE;
    if (plain != QLatin1String("device")) {
        target = QFileInfo(path).absolutePath() + QStringLiteral("/.target-") + QFileInfo(path).fileName();
        if (!make_plain(plain, target))
            return QString();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::link(target, path) ? path : QString();
}

bool write_archive_with_zero_entry(const QString& path, const QByteArray& xml, const QString& entry_name,
                                   quint64 inflated, quint64 declared) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    char out[1 << 16];
    quint64 left = inflated;
    uLong crc = crc32(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    do {
        const uInt take = uInt(std::min<quint64>(left, quint64(zeros.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = take;
        crc = crc32(crc, z.next_in, take);
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ZipWriter writer(f);
    ZipWriteRecord doc;
    doc.name = QStringLiteral("library.xml");
    writer.add(doc, xml);
    ZipWriteRecord entry;
    entry.name = entry_name;
    writer.add_raw(entry, packed, quint32(crc), declared);
    writer.close(QByteArray());
    return true;
}

} // namespace kolmo::test
