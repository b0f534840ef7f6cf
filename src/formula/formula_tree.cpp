/*
 * Turns the enumerators that describe a formula tree into fixed names, with one switch for each
 * enum. The functions keep no state and return views of string literals, which live as long as the
 * program, so a caller may hold a result without copying it. A value that matches no case yields
 * "?" instead of an error.
 */
#include "formula/formula_tree.h"

namespace kolmo::formula {

QStringView node_kind_name(NodeKind k) {
    // There is no default label, which lets a compiler warn when a new enumerator has no name
    // here. Keep it that way when adding kinds.
    switch (k) {
    case NodeKind::Constant: return u"Constant";
    case NodeKind::Name: return u"Name";
    case NodeKind::UnaryOp: return u"UnaryOp";
    case NodeKind::BinOp: return u"BinOp";
    case NodeKind::Call: return u"Call";
    case NodeKind::Compare: return u"Compare";
    case NodeKind::Tuple: return u"Tuple";
    case NodeKind::BoolOp: return u"BoolOp";
    case NodeKind::IfExp: return u"IfExp";
    case NodeKind::Lambda: return u"Lambda";
    case NodeKind::List: return u"List";
    case NodeKind::Dict: return u"Dict";
    case NodeKind::Set: return u"Set";
    case NodeKind::ListComp: return u"ListComp";
    case NodeKind::SetComp: return u"SetComp";
    case NodeKind::DictComp: return u"DictComp";
    case NodeKind::GeneratorExp: return u"GeneratorExp";
    case NodeKind::Attribute: return u"Attribute";
    case NodeKind::Subscript: return u"Subscript";
    case NodeKind::Slice: return u"Slice";
    case NodeKind::Starred: return u"Starred";
    case NodeKind::NamedExpr: return u"NamedExpr";
    case NodeKind::JoinedStr: return u"JoinedStr";
    case NodeKind::Await: return u"Await";
    case NodeKind::Yield: return u"Yield";
    case NodeKind::YieldFrom: return u"YieldFrom";
    }
    // Reached only by a value without a case above, such as an integer cast to the enum.
    return u"?";
}

// Unary and binary operators share this enum; USub and Sub have separate names, so the name alone
// tells them apart.
QStringView op_kind_name(OpKind k) {
    switch (k) {
    case OpKind::UAdd: return u"UAdd";
    case OpKind::USub: return u"USub";
    case OpKind::Not: return u"Not";
    case OpKind::Invert: return u"Invert";
    case OpKind::Add: return u"Add";
    case OpKind::Sub: return u"Sub";
    case OpKind::Mult: return u"Mult";
    case OpKind::Div: return u"Div";
    case OpKind::FloorDiv: return u"FloorDiv";
    case OpKind::Mod: return u"Mod";
    case OpKind::Pow: return u"Pow";
    case OpKind::MatMult: return u"MatMult";
    case OpKind::LShift: return u"LShift";
    case OpKind::RShift: return u"RShift";
    case OpKind::BitOr: return u"BitOr";
    case OpKind::BitXor: return u"BitXor";
    case OpKind::BitAnd: return u"BitAnd";
    }
    return u"?";
}

// Negated comparisons have names of their own, so NotIn and IsNot need no separate flag beside the
// name.
QStringView cmp_kind_name(CmpKind k) {
    switch (k) {
    case CmpKind::Eq: return u"Eq";
    case CmpKind::NotEq: return u"NotEq";
    case CmpKind::Lt: return u"Lt";
    case CmpKind::LtE: return u"LtE";
    case CmpKind::Gt: return u"Gt";
    case CmpKind::GtE: return u"GtE";
    case CmpKind::Is: return u"Is";
    case CmpKind::IsNot: return u"IsNot";
    case CmpKind::In: return u"In";
    case CmpKind::NotIn: return u"NotIn";
    }
    return u"?";
}

// Unlike the functions above, this one does not repeat the enumerator's spelling: the names are
// those of Python's types, so Real gives "float" and Text gives "str". Text built from these names
// changes if they are aligned with the enum.
QStringView const_kind_name(ConstKind k) {
    switch (k) {
    case ConstKind::Bool: return u"bool";
    case ConstKind::Int: return u"int";
    case ConstKind::Real: return u"float";
    case ConstKind::Text: return u"str";
    case ConstKind::None: return u"NoneType";
    case ConstKind::Complex: return u"complex";
    case ConstKind::Bytes: return u"bytes";
    case ConstKind::Ellipsis: return u"ellipsis";
    }
    return u"?";
}

} // namespace kolmo::formula
