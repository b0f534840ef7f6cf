#pragma once
#include <QByteArray>
#include <QString>

namespace kolmo::test {

// A deterministic library for tests and benchmarks: the same options give the same bytes.
struct SyntheticLibraryOptions {
    int elements = 100;
    int parameters = 10;       // per element, spread over a few groups, most with a tag
    int folders = 4;           // top-level folders; each holds one sub-folder too
    int krvt_types = 6;        // catalogue entries; every fifth one is untitled
    int model_bytes = 64;      // size of each element's Content model file (0: no files)
    // The first 25 parameters share their tag with others of the same element, in groups of 4-5
    // (the rest keep a tag of their own); in every other group the members hold one value.
    bool shared_tags = false;
    quint32 seed = 1;
};

// The library document: Stg > Body (folders > elements with Properties) + StgContext/types,
// UTF-8 with a declaration, two-space indentation and CR LF line ends.
QByteArray synthetic_library_xml(const SyntheticLibraryOptions& options);

// A .libx with "[Content_Types].xml", the library XML "Library.xml" and Content/ model files.
bool write_synthetic_libx(const QString& path, const SyntheticLibraryOptions& options);

// A folder library: the XML at xml_path and its model files in a Content folder beside it.
bool write_synthetic_folder_library(const QString& xml_path, const SyntheticLibraryOptions& options);

// Writes the .libx into a folder that lives as long as the process and returns its path; a write
// that fails ends the process (for benchmarks, which have no test to fail).
QString synthetic_libx_for_process(const QString& file_name, const SyntheticLibraryOptions& options);

// The Content file name of element i, as its `Content` attribute names it.
QString synthetic_model_name(int i);

} // namespace kolmo::test
