/*
 * Unpacks one archive entry under the size limit for model files and, on failure, marks the
 * too-large case apart from the reader's other errors.
 */
#include "library/model_entry_read.h"

namespace kolmo {

std::expected<QByteArray, ModelReadFailure> read_model_entry(zip::ZipReader& reader, qsizetype index) {
    auto data = reader.read(index, quint64(MODEL_FILE_SIZE_LIMIT));
    if (data)
        return std::move(*data);
    // A failed read may mean a bad index, so the range is checked before entries() is used.
    if (index >= 0 && index < reader.entries().size() &&
        data.error() == zip::too_large_entry_text(reader.entries()[index]))
        return std::unexpected(
            ModelReadFailure{model_too_large_text(reader.path() + QLatin1Char('/') + reader.entries()[index].name), true});
    return std::unexpected(ModelReadFailure{data.error()});
}

} // namespace kolmo
