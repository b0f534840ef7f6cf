/*
 * Finds which archive entries the library's XML still refers to, and checks the archive paths of
 * pending files. References from the bodies are normalised into a set, and entry paths are then
 * looked up in it by exact match, so both sides must be lower case and relative to Content. The
 * pending path check is separate from that set and keeps the case it was given.
 */
#include "library/content_references.h"

#include "app/text.h"

#include <vector>

namespace kolmo {

namespace {

// The quotes need not be paired, and a string of nothing but quotes becomes empty.
QString strip_quotes(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char('"'))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char('"'))
        --e;
    return s.mid(b, e - b);
}

QString without_extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

void add_reference(QSet<QString>& refs, const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return;
    // A value such as "/" or "content/" normalises to nothing and must not enter the set.
    const QString n = _normalize_content_reference(*value);
    if (!n.isEmpty())
        refs.insert(n);
}

bool is_drive(QStringView segment) {
    return segment.size() == 2 && segment[1] == QLatin1Char(':') && segment[0].isLetter();
}

} // namespace

QString _normalize_content_reference(const QString& value) {
    // The second strip removes white space that stood inside the quotes.
    QString v = strip(strip_quotes(strip(value)));
    v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype slashes = 0;
    while (slashes < v.size() && v[slashes] == QLatin1Char('/'))
        ++slashes;
    v.remove(0, slashes);
    // Separators are unified and leading slashes dropped first, so \Content\Sub\A.3ds also loses
    // its prefix and ends as sub/a.3ds.
    if (v.startsWith(QLatin1String("content/"), Qt::CaseInsensitive))
        v.remove(0, 8);
    return lower(v);
}

QSet<QString> _collect_used_content_files(const QList<xml::ElementPtr>& bodies) {
    QSet<QString> refs;
    // An explicit stack keeps deep nesting off the call stack; its raw pointers stay valid because
    // bodies holds the trees throughout the walk.
    std::vector<const xml::Element*> stack;
    for (const auto& body : bodies) {
        if (!body)
            continue;
        stack.push_back(body.get());
        while (!stack.empty()) {
            const xml::Element* e = stack.back();
            stack.pop_back();
            add_reference(refs, e->attr(u"Content"));
            add_reference(refs, e->attr(u"ModelFileName"));
            if (e->tag() == u"Content")
                add_reference(refs, e->text());
            for (auto it = e->children().crbegin(); it != e->children().crend(); ++it)
                stack.push_back(it->get());
        }
    }
    return refs;
}

bool _content_entry_in_use(const QString& path, const QSet<QString>& references) {
    if (references.contains(path) || references.contains(without_extension(path)))
        return true;
    for (qsizetype i = path.indexOf(QLatin1Char('/')); i >= 0; i = path.indexOf(QLatin1Char('/'), i + 1)) {
        const QString folder = path.left(i);
        if (references.contains(folder) || references.contains(without_extension(folder)))
            return true;
    }
    return false;
}

std::expected<QString, QString> _checked_pending_archive_path(const QString& archive_path) {
    QString p = archive_path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList segments = p.split(QLatin1Char('/'));
    bool ok = segments.size() >= 2 && segments.first().compare(QLatin1String("Content"), Qt::CaseInsensitive) == 0;
    // The split keeps empty parts, so a doubled or trailing slash shows up as an empty segment and
    // is refused.
    for (const QString& s : segments)
        ok = ok && !s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..") && !is_drive(s);
    if (!ok)
        return std::unexpected(QStringLiteral("Недопустимый путь в архиве: ") + archive_path);
    return p;
}

} // namespace kolmo
