/*
 * Keeps one static record of the copies on disk, numbered in the order they were noted, and
 * deletes the lowest-numbered ones when a new copy would pass the bound. A map gives the age order
 * and a hash finds a copy by its path; both change together with the running total. Callers make
 * room, write the file and then note it, since the total covers noted copies only.
 */
#include "models3d/model_copy_cache.h"

#include <QFile>
#include <QHash>

#include <map>

namespace kolmo {

namespace {

struct Copy {
    QString path;
    qint64 size = 0;
};

struct Copies {
    QString folder;
    std::map<quint64, Copy> by_age;   // extraction number -> copy, oldest first
    QHash<QString, quint64> age_of;
    quint64 next = 0;
    qint64 total = 0;
    QString shown;
};

Copies& copies() {
    static Copies record;
    return record;
}

Copies& copies_of(const QString& folder) {
    Copies& record = copies();
    if (record.folder != folder) {
        QString shown = std::move(record.shown);
        record = Copies{};
        record.folder = folder;
        record.shown = std::move(shown);
    }
    return record;
}

void drop(Copies& record, std::map<quint64, Copy>::iterator at) {
    record.total -= at->second.size;
    record.age_of.remove(at->second.path);
    record.by_age.erase(at);
}

} // namespace

void _make_room_for_model_copy(const QString& folder, qint64 size, qint64 bound) {
    Copies& record = copies_of(folder);
    // With 90 bytes held, 30 coming and a bound of 100, copies go until at most 70 remain or just
    // the shown one is left.
    for (auto it = record.by_age.begin(); it != record.by_age.end() && record.total + size > bound;) {
        if (it->second.path == record.shown) {
            ++it;
            continue;
        }
        QFile::remove(it->second.path);
        // The iterator steps on before its element is erased, as erasing invalidates it.
        drop(record, it++);
    }
}

void _note_model_copy(const QString& folder, const QString& path, qint64 size) {
    Copies& record = copies_of(folder);
    // A path noted twice would otherwise count its size twice and leave its old number behind.
    _forget_model_copy(path);
    const quint64 age = record.next++;
    record.by_age.emplace(age, Copy{path, size});
    record.age_of.insert(path, age);
    record.total += size;
}

void _forget_model_copy(const QString& path) {
    Copies& record = copies();
    const auto age = record.age_of.constFind(path);
    if (age != record.age_of.cend())
        drop(record, record.by_age.find(*age));
}

void _set_shown_model_copy(const QString& path) { copies().shown = path; }

} // namespace kolmo
