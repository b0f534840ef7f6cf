// A library's walk in tree order, its subtrees walked on a few threads when it is large.
#include "workspace/element_index.h"

#include "app/parallel_ranges.h"
#include "workspace/element_walk.h"

#include <algorithm>
#include <vector>

namespace kolmo {

namespace {

// Pieces for the threads to share, enough that ranges of them come out about even; a library with
// fewer is walked on the calling thread.
constexpr qsizetype kParallelPieces = 64;
constexpr size_t kLeastPiecesPerThread = 16;
// How deep below the <Body> a library with few top folders is opened up into pieces.
constexpr int kMostOpenedLevels = 3;

// A piece of the walk: one element alone (its subtree given over to later pieces), or it with
// everything below it. Pieces stand in tree order; an element's parent is the <Body> or a piece alone.
struct WalkPiece {
    xml::ElementPtr elem;
    qsizetype parent_piece = -1;       // -1: the library's <Body>
    bool alone = false;
    QList<xml::ElementPtr> children;   // of an element alone
};

ShownElement shown(const xml::ElementPtr& elem, qsizetype parent, const QList<xml::ElementPtr>& children) {
    return {elem, parent, !children.isEmpty(), is_folder_elem(*elem)};
}

// The pieces below `body` in tree order, the levels with few elements opened up into their children
// until there are enough pieces or nothing more to open.
QList<WalkPiece> walk_pieces(const xml::ElementPtr& body) {
    QList<WalkPiece> pieces;
    for (const xml::ElementPtr& top : _iter_item_children(body))
        pieces.append({top, -1, false, {}});
    for (int level = 0; level < kMostOpenedLevels && pieces.size() < kParallelPieces; ++level) {
        QList<WalkPiece> opened;
        std::vector<qsizetype> moved_to(size_t(pieces.size()));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            WalkPiece piece = std::move(pieces[i]);
            if (piece.parent_piece >= 0)
                piece.parent_piece = moved_to[size_t(piece.parent_piece)];
            moved_to[size_t(i)] = opened.size();
            QList<xml::ElementPtr> children;
            if (!piece.alone && is_walked_element(*piece.elem))
                children = _iter_item_children(piece.elem);
            if (children.isEmpty()) {
                opened.append(std::move(piece));
                continue;
            }
            const qsizetype alone_at = opened.size();
            opened.append({std::move(piece.elem), piece.parent_piece, true, children});
            for (const xml::ElementPtr& child : children)
                opened.append({child, alone_at, false, {}});
        }
        const bool none_opened = opened.size() == pieces.size();
        pieces = std::move(opened);
        if (none_opened)
            break;
    }
    return pieces;
}

} // namespace

void append_library_walk(const xml::ElementPtr& body, QList<ShownElement>& walk) {
    const qsizetype body_at = walk.size();
    walk.append({body, -1, false, false});
    const QList<WalkPiece> pieces = walk_pieces(body);
    // Each piece walked on its own, parents by place in the piece; -1: the piece's outer parent.
    std::vector<QList<ShownElement>> walked(size_t(pieces.size()));
    const auto walk_piece = [&](size_t p) {
        const WalkPiece& piece = pieces[qsizetype(p)];
        QList<ShownElement>& out = walked[p];
        if (piece.alone)
            return out.append(shown(piece.elem, -1, piece.children));
        walk_item_subtrees({piece.elem}, nullptr, qsizetype(-1),
                           [&out](const xml::ElementPtr& elem, const xml::ElementPtr&, qsizetype parent,
                                  const QList<xml::ElementPtr>& children) {
                               out.append(shown(elem, parent, children));
                               return out.size() - 1;
                           });
    };
    if (pieces.size() < unless_forced_parallel(kParallelPieces, qsizetype(1)))
        for (size_t p = 0; p < walked.size(); ++p)
            walk_piece(p);
    else
        for_each_range(walked.size(), kLeastPiecesPerThread, [&](size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p)
                walk_piece(p);
        });

    // The pieces joined in order, every parent then a place in `walk`.
    qsizetype total = 0;
    for (const QList<ShownElement>& part : walked)
        total += part.size();
    if (walk.capacity() < walk.size() + total)
        walk.reserve(std::max(walk.size() + total, 2 * walk.capacity()));
    std::vector<qsizetype> piece_at(walked.size());
    for (size_t p = 0; p < walked.size(); ++p) {
        const qsizetype at = walk.size();
        piece_at[p] = at;
        const qsizetype outer = pieces[qsizetype(p)].parent_piece;
        const qsizetype outer_at = outer < 0 ? body_at : piece_at[size_t(outer)];
        for (ShownElement& e : walked[p]) {
            e.parent = e.parent < 0 ? outer_at : e.parent + at;
            walk.append(std::move(e));
        }
    }
}

} // namespace kolmo
