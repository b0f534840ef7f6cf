#pragma once
#include "library/xml_element.h"

#include <QList>

#include <utility>

namespace kolmo {

// What a change of the documents did to the parameters the parameter index files, so that the
// rebuild after it can keep the index instead of filing every element again. Whoever is not sure
// asks for the full build.
struct ParamIndexUpdate {
    enum class Kind {
        Rebuild,   // file everything again
        Keep,      // elements only moved (and folders came or went): no parameter changed
        Add,       // as Keep, and the elements inside `added` (subtrees) are new in the documents
        Remove,    // as Keep, and the elements inside `removed` (subtrees) left the documents
    };
    Kind kind = Kind::Rebuild;
    QList<xml::ElementPtr> added;
    QList<xml::ElementPtr> removed;

    static ParamIndexUpdate rebuild() { return {}; }
    static ParamIndexUpdate keep() { return {Kind::Keep, {}, {}}; }
    static ParamIndexUpdate add(QList<xml::ElementPtr> subtrees) { return {Kind::Add, std::move(subtrees), {}}; }
    static ParamIndexUpdate remove(QList<xml::ElementPtr> subtrees) { return {Kind::Remove, {}, std::move(subtrees)}; }
};

} // namespace kolmo
