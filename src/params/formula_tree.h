#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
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

struct Node {
    NodeKind kind = NodeKind::Constant;
    OpKind op = OpKind::Add;               // UnaryOp, BinOp
    ConstKind constant = ConstKind::None;  // Constant
    bool truth = false;                    // Bool constant
    int radix = 10;                        // Int constant
    double real = 0;                       // Real constant
    QString text;                          // Text constant, Int digits, Name id
    NodeId first = NO_NODE;                // operand, left, func, value of Attribute/Starred/…
    NodeId second = NO_NODE;               // right of BinOp
    std::vector<NodeId> items;             // args, elts, comparators, values
    std::vector<CmpKind> comparisons;      // ops of Compare
    std::vector<Keyword> keywords;         // named arguments of Call
};

struct Tree {
    std::vector<Node> nodes;
    NodeId body = NO_NODE;
    const Node& at(NodeId id) const { return nodes[std::size_t(id)]; }
};

} // namespace kolmo::formula
