/*
 * Turns the bytes of a CSV file into rows by trying encodings in turn: each text that decodes gets
 * its own delimiter and goes through a character-by-character state machine, and the first result
 * with a row wins. A failed read throws, while a failed decoding only moves on to the next
 * encoding.
 */
#include "tables/import_csv.h"

#include "app/error.h"
#include "files/file_failure_text.h"
#include "library/import_source.h"
#include "library/code_pages.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace kolmo::tables {

std::optional<QString> decode_import_text(ImportTextEncoding encoding, QByteArrayView bytes) {
    switch (encoding) {
    case ImportTextEncoding::Utf8: {
        // Stateless makes a sequence cut off at the end of the bytes an error instead of a wait
        // for more input; ConvertInitialBom keeps the mark in the text, so the removal below is
        // the one place that drops it.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // decode() is lazy: the conversion to QString does the work, so hasError() means something
        // only after it.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    case ImportTextEncoding::Windows1251:
        return decode_code_page(CodePage::Cp1251, bytes);
    case ImportTextEncoding::Cp866:
        return decode_code_page(CodePage::Cp866, bytes);
    }
    return std::nullopt;
}

QChar choose_csv_delimiter(QStringView text) {
    const QStringView sample = text.left(4096);
    if (sample.contains(u';'))
        return u';';
    if (sample.contains(u'\t'))
        return u'\t';
    return u',';
}

SheetTexts parse_csv_records(QStringView text, QChar delimiter) {
    enum class State { StartRecord, StartField, Unquoted, Quoted, QuoteInQuoted };
    SheetTexts rows;
    QString field;
    State state = State::StartRecord;
    auto end_field = [&] {
        rows.add_text(field);
        field.truncate(0);   // keeps its room for the next field
    };
    auto end_record = [&] { rows.end_row(); };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const bool line_break = c == u'\n' || c == u'\r';
        // Inside quotes a line break falls through to the switch and becomes part of the field.
        if (line_break && state != State::Quoted) {
            // In StartRecord no cell has begun, so an empty line adds none; after a delimiter the
            // state is StartField, so "a," ends with a second, empty cell.
            if (state != State::StartRecord)
                end_field();
            end_record();
            // CR LF is taken as one break; otherwise its LF would add an empty row.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            state = State::StartRecord;
            continue;
        }
        switch (state) {
        case State::StartRecord:
        case State::StartField:
            if (c == u'"')
                state = State::Quoted;
            else if (c == delimiter)
                end_field(), state = State::StartField;
            else
                field.append(c), state = State::Unquoted;
            break;
        case State::Unquoted:
            if (c == delimiter)
                end_field(), state = State::StartField;
            else
                field.append(c);
            break;
        case State::Quoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                field.append(c);
            break;
        // Only the character after a quote tells what the quote was: "a""b" gives a"b, a delimiter
        // ends the field, and "a"b goes on unquoted as ab.
        case State::QuoteInQuoted:
            if (c == u'"')
                field.append(c), state = State::Quoted;
            else if (c == delimiter)
                end_field(), state = State::StartField;
            else
                field.append(c), state = State::Unquoted;
            break;
        }
    }
    // A last line without a line break still has an open record; after a final break the state is
    // StartRecord and no extra row appears.
    if (state != State::StartRecord) {
        end_field();
        end_record();
    }
    return rows;
}

SheetTexts read_import_csv(const QString& path) {
    // Walked to by descriptor and read through that file alone; where the walk or the open stops,
    // its reason is the answer.
    std::expected<HeldFile, SourceRefusal> held = _open_import_source(path);
    if (!held)
        throw Error(held.error().reason);
    QFile& file = held->device();
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so only the error state tells a broken read from a short
    // or empty file.
    if (file.error() != QFileDevice::NoError)
        throw Error(_read_failure_text(QDir::toNativeSeparators(path), file));
    // UTF-8 goes first because its strict check rejects most single-byte Cyrillic: the bytes CF F0
    // are no valid sequence, so such a file moves on to the next encoding.
    for (ImportTextEncoding encoding :
         {ImportTextEncoding::Utf8, ImportTextEncoding::Windows1251, ImportTextEncoding::Cp866}) {
        const std::optional<QString> text = decode_import_text(encoding, bytes);
        if (!text)
            continue;
        SheetTexts rows = parse_csv_records(*text, choose_csv_delimiter(*text));
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}

} // namespace kolmo::tables
