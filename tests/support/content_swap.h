#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo::test {

// What another user who may write a library's Content lays in the writer's way: a folder of Content
// turned into a link to a folder outside, the real folder kept beside it under the link's name.
struct FolderSwap {
    QString folder;   // the folder in Content; missing where the writer is to make it
    QString link;     // beside it: a link to the folder outside, laid at the folder's name by swap()

    // Makes the link to outside. False when it cannot be made.
    bool prepare(const QString& outside) const;
    // Exchanges the folder and the link in one step (the link moved in where the folder is missing).
    // False when neither could be done.
    bool swap() const;
    // Puts the real folder back at its name, the link beside it. False when that failed.
    bool restore() const;
};

// Runs write with the swap made just before the writer's step `at` (counting from 0; every step of a
// write below Content). Gives the number of steps the write took; the swap is made at most once.
int with_swap_at_step(int at, const FolderSwap& swap, const std::function<void()>& write);

// A child process that swaps the folder and the link back and forth for about the given time (it
// decides when to stop, so a slow writer is never hurried), the real folder back at its name at the
// end. A writer loops while running() is true; it may be asked in another process forked meanwhile.
class SwappingChild {
public:
    SwappingChild(const FolderSwap& swap, int milliseconds);
    ~SwappingChild();
    SwappingChild(const SwappingChild&) = delete;
    SwappingChild& operator=(const SwappingChild&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() const;
    // Waits for the child; the number of swaps it made, or -1 when it failed.
    int finish();

private:
    int pid_ = -1;
    int done_fd_ = -1;   // readable once the child has told its count and is ending
};

// A folder held open, to look into it wherever its name leads later.
class HeldLook {
public:
    explicit HeldLook(const QString& folder);
    ~HeldLook();
    HeldLook(const HeldLook&) = delete;
    HeldLook& operator=(const HeldLook&) = delete;

    bool open() const { return fd_ >= 0; }
    // The bytes of the file name in it (no link followed); nothing when none is there.
    std::optional<QByteArray> file(const QString& name) const;

private:
    int fd_ = -1;
};

// What stands at path, seen without following or opening it: a link's own target, a file's bytes,
// a folder, or another kind; with the mode, and the modification time of all but folders (whose
// time a new entry moves on). Linux only.
QString entry_seen(const QString& path);
// The same of every entry below the folder, by relative path, links neither followed nor entered.
QMap<QString, QString> tree_seen(const QString& folder);

// The paths below root, relative to it, of every file of that name; links are not entered.
QStringList files_named(const QString& root, const QString& name);

} // namespace kolmo::test
