#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

// The parse tree of a formula expression. Nodes live in one flat vector and refer to each other
// by index, so a long chain ("1+1+…+1", "a.b.c…") is freed without recursion.
namespace kolmo::formula {

enum class NodeKind : std::uint8_t {
    Constant, Name, UnaryOp, BinOp, Call, Compare, Tuple,
    BoolOp, IfExp, Lambda, List, Dict, Set, ListComp, SetComp, DictComp, GeneratorExp,
    Attribute, Subscript, Slice, Starred, NamedExpr, JoinedStr, Await, Yield, YieldFrom,
};

enum class OpKind : std::uint8_t {
    UAdd, USub, Not, Invert,
    Add, Sub, Mult, Div, FloorDiv, Mod, Pow, MatMult, LShift, RShift, BitOr, BitXor, BitAnd,
};

enum class CmpKind : std::uint8_t { Eq, NotEq, Lt, LtE, Gt, GtE, Is, IsNot, In, NotIn };

// What a literal holds. Integer literals keep their digits exactly; the walker makes them reals.
enum class ConstKind : std::uint8_t { Bool, Int, Real, Text, None, Complex, Bytes, Ellipsis };

// The kind names users meet in the walker's messages.
QStringView node_kind_name(NodeKind k);
QStringView op_kind_name(OpKind k);
QStringView cmp_kind_name(CmpKind k);
QStringView const_kind_name(ConstKind k);   // NoneType, complex, bytes, ellipsis, …

using NodeId = std::int32_t;
inline constexpr NodeId NO_NODE = -1;

struct Keyword {
    QString arg;        // empty for "**value"
    NodeId value = NO_NODE;
};

// A run of entries in one of the tree's flat lists.
struct Span {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

struct Node {
    NodeKind kind = NodeKind::Constant;
    OpKind op = OpKind::Add;               // UnaryOp, BinOp
    ConstKind constant = ConstKind::None;  // Constant
    bool truth = false;                    // Bool constant
    int radix = 10;                        // Int constant
    double real = 0;                       // Real constant
    QString text;                          // Text constant, Name id
    NodeId first = NO_NODE;                // operand, left, func, value of Attribute/Starred/…
    NodeId second = NO_NODE;               // right of BinOp
    Span digits;                           // Int constant: its digits in the source, underscores included
    Span items;                            // args, elts, comparators, values
    Span extra;                            // Compare: its operators; Call: its named arguments
};

struct Tree {
    QString source;                        // the text parsed, line breaks made LF
    std::vector<Node> nodes;
    std::vector<NodeId> lists;
    std::vector<CmpKind> comparisons;
    std::vector<Keyword> keywords;
    NodeId body = NO_NODE;

    const Node& at(NodeId id) const { return nodes[std::size_t(id)]; }
    std::span<const NodeId> items(const Node& n) const { return {lists.data() + n.items.begin, n.items.size}; }
    std::span<const CmpKind> comparisons_of(const Node& n) const { return {comparisons.data() + n.extra.begin, n.extra.size}; }
    std::span<const Keyword> keywords_of(const Node& n) const { return {keywords.data() + n.extra.begin, n.extra.size}; }
    QStringView digits(const Node& n) const { return QStringView(source).mid(n.digits.begin, n.digits.size); }
};

} // namespace kolmo::formula
