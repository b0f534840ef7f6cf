#pragma once
#include <QString>

namespace kolmo {

// The most bytes the extracted-model copies of one run hold together on disk: a selection walk over
// large archived models would otherwise fill the temporary folder.
inline constexpr qint64 MODEL_CACHE_SIZE_LIMIT = qint64(1) << 30;

// The copies in the model temporary folder in the order they were extracted, with their sizes. GUI
// thread only. The record follows one folder: given another (the old one vanished), it starts afresh.

// Deletes the oldest copies until one of `size` bytes more fits within `bound`, never the copy shown.
// A copy larger than the bound alone leaves only the shown one beside it, and is written all the same.
void _make_room_for_model_copy(const QString& folder, qint64 size, qint64 bound);

// Records a copy just written into folder.
void _note_model_copy(const QString& folder, const QString& path, qint64 size);

// A copy deleted elsewhere no longer counts.
void _forget_model_copy(const QString& path);

// The copy the preview shows (any other path, or the empty text, when it shows none of them): no room
// is made at its cost.
void _set_shown_model_copy(const QString& path);

} // namespace kolmo
