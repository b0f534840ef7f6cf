#pragma once
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kolmo::test {

// Ends the test program when the thread that made it has not destroyed it within the limit: a read
// that blocks (a FIFO opened for reading, say) must fail the run, not hang it.
class Watchdog {
public:
    explicit Watchdog(const char* what, int seconds = 5);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable waiting_;
    bool finished_ = false;
    bool started_ = false;
    std::thread thread_;
};

// The rows of a data function over what a library may name instead of a model file, one column
// "kind" of what make_hostile_file makes.
void add_hostile_file_rows();

// Makes the kind at path and gives the path a reference names it by, empty when it could not be
// made: "FIFO", "device" (/dev/zero itself; nothing is made), "folder", "oversized" (a sparse file one
// byte over the model bound), and "link to " each of these (a symbolic link at path).
QString make_hostile_file(const QString& kind, const QString& path);

// Whether the kind is refused for its size rather than for not being a regular file.
inline bool hostile_is_oversized(const QString& kind) { return kind.endsWith(QLatin1String("oversized")); }

// A deflated entry of `inflated` zero bytes whose directory says `declared`, for archives that lie
// about their size; writes the archive with the library XML first. The bytes are made in blocks, so a
// bomb costs only its packed size.
bool write_archive_with_zero_entry(const QString& path, const QByteArray& xml, const QString& entry_name,
                                   quint64 inflated, quint64 declared);

} // namespace kolmo::test
