/*
 * Turns the text of a formula into a Tree by recursive descent over a token vector.
 * parse_formula() normalises line ends, has the text tokenised and runs one Parser, whose grammar
 * methods each read one level and call the next tighter one. Nodes go into one flat array and
 * refer to each other by index, children before parents; item lists, comparison kinds and keywords
 * sit in side arrays addressed by spans. Constructs such as lambda and dict displays are checked
 * for syntax but leave little more than their kind. The token position only moves forward, with at
 * most one token of lookahead.
 */
#include "formula/formula_parser.h"

#include "formula/formula_error.h"
#include "formula/formula_lexer.h"
#include "formula/formula_limits.h"

namespace kolmo::formula {

namespace {

// One object serves one parse, since run() moves the finished tree out. The at_ methods only look,
// the accept_ methods step past a match and report whether they did, and expect_op() and
// take_name() throw when there is none.
class Parser {
public:
    Parser(const QString& text, std::vector<Token> tokens) : text_(text), t_(std::move(tokens)) {
        // The same text the tokens were cut from, with line ends already normalised, so the tree
        // does not depend on the caller's string.
        tree_.source = text;
        tree_.nodes.reserve(t_.size() + 1);
    }

    Tree run() {
        // Tested up front so that an empty formula gets its own message instead of the one atom()
        // would give for an unexpected end.
        if (peek().kind == TokenKind::End || peek().kind == TokenKind::Newline)
            fail(QStringLiteral("формула не содержит выражения"));
        tree_.body = expressions();
        // Trailing line breaks are allowed. Anything else left over is an error, which is what
        // refuses "2 3" or a starred item after a top-level comma.
        while (peek().kind == TokenKind::Newline)
            ++i_;
        if (peek().kind != TokenKind::End)
            unexpected();
        return std::move(tree_);
    }

private:
    // Every way the grammar nests passes one of these, so the parse and the walk stay shallow.
    struct Nested {
        explicit Nested(Parser& p) : p_(p) {
            if (++p_.depth_ > MAX_NESTING)
                throw FormulaSyntaxError(too_deep_message());
        }
        ~Nested() { --p_.depth_; }
        Parser& p_;
    };

    [[noreturn]] void fail(const QString& what) const {
        throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: %1%2").arg(what, where_in(text_, peek().pos)));
    }
    [[noreturn]] void unexpected() const {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            fail(QStringLiteral("неожиданный конец формулы"));
        if (t.kind == TokenKind::Newline)
            fail(QStringLiteral("неожиданный перевод строки"));
        // Shows the source from this token up to the start of the next, at most 40 characters,
        // without the blanks between: in "2 3 + 1" the token 3 covers two characters and is shown
        // as "3".
        const qsizetype next = std::size_t(i_ + 1) < t_.size() ? t_[std::size_t(i_ + 1)].pos : text_.size();
        fail(QStringLiteral("неожиданное «%1»").arg(text_.mid(t.pos, std::min<qsizetype>(next - t.pos, 40)).trimmed()));
    }

    const Token& peek(qsizetype ahead = 0) const {
        // Looking past the end gives the last token again, so lookahead there needs no test of its
        // own. The vector must hold at least one token.
        return t_[std::min<std::size_t>(std::size_t(i_ + ahead), t_.size() - 1)];
    }
    bool at_op(int s) const { return peek().is_op(s); }
    bool at_keyword(int s) const { return peek().is_keyword(s); }
    bool accept_op(int s) {
        if (!at_op(s))
            return false;
        ++i_;
        return true;
    }
    bool accept_keyword(int s) {
        if (!at_keyword(s))
            return false;
        ++i_;
        return true;
    }
    void expect_op(int s) {
        if (!accept_op(s))
            unexpected();
    }

    // Returns an index and not a reference, because a later push_back may move the array; ids
    // already handed out stay valid.
    NodeId add(Node n) {
        tree_.nodes.push_back(std::move(n));
        return NodeId(tree_.nodes.size() - 1);
    }
    NodeId add(NodeKind kind, NodeId first = NO_NODE, const std::vector<NodeId>& items = {}) {
        Node n;
        n.kind = kind;
        n.first = first;
        n.items = store(tree_.lists, items);
        return add(std::move(n));
    }
    template <typename T>
    static Span store(std::vector<T>& list, const std::vector<T>& entries) {
        // The span is taken before the append, while size() is still the start of the new run.
        // Callers gather their entries in a local vector and store them in one go; lists nested
        // inside are stored by then, so each run stays contiguous.
        const Span span{std::uint32_t(list.size()), std::uint32_t(entries.size())};
        list.insert(list.end(), entries.begin(), entries.end());
        return span;
    }
    const Node& node(NodeId id) const { return tree_.at(id); }

    // Whether the next token can open an expression (for trailing commas).
    bool starts_expression() const {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Name:
        case TokenKind::Number:
        case TokenKind::String: return true;
        case TokenKind::Keyword:
            return t.code == kw_code(u"not") || t.code == kw_code(u"lambda") || t.code == kw_code(u"await")
                   || t.code == kw_code(u"True") || t.code == kw_code(u"False") || t.code == kw_code(u"None");
        case TokenKind::Op:
            return t.code == op_code(u"(") || t.code == op_code(u"[") || t.code == op_code(u"{") || t.code == op_code(u"-")
                   || t.code == op_code(u"+") || t.code == op_code(u"~") || t.code == op_code(u"...");
        default: return false;
        }
    }

    // The top: one expression or a comma list of them, starred items refused.
    NodeId expressions() {
        const NodeId first = expression();
        if (!at_op(op_code(u",")))
            return first;
        std::vector<NodeId> elts{first};
        // After a comma, a token that cannot open an expression ends the list: "1, 2," is a pair
        // and "1," a tuple of one.
        while (accept_op(op_code(u",")) && starts_expression())
            elts.push_back(expression());
        return add(NodeKind::Tuple, NO_NODE, std::move(elts));
    }

    // Reads "body if condition else other". Only the body is linked into the IfExp node; the
    // condition and the alternative are read for their syntax, and their nodes remain in the array
    // without a parent.
    NodeId expression() {
        if (at_keyword(kw_code(u"lambda")))
            return lambda();
        const NodeId body = disjunction();
        if (!accept_keyword(kw_code(u"if")))
            return body;
        disjunction();
        if (!accept_keyword(kw_code(u"else")))
            unexpected();
        Nested nested(*this);
        expression();
        return add(NodeKind::IfExp, body);
    }

    // Leaves a Lambda node without children: parameters, defaults and body are only checked.
    NodeId lambda() {
        Nested nested(*this);
        ++i_;
        lambda_parameters();
        expect_op(op_code(u":"));
        expression();
        return add(NodeKind::Lambda);
    }

    // name[=default], "/", "*"[name], "**"name, in the order the grammar allows.
    void lambda_parameters() {
        // The flags carry the order rules from one parameter to the next. For "a=1, b"
        // seen_default makes b fail; for "a=1, *, b" seen_star lifts that rule, and b also
        // supplies the name the bare star was waiting for.
        bool seen_default = false, seen_star = false, seen_slash = false, any = false, star_needs_name = false;
        while (!at_op(op_code(u":"))) {
            if (at_op(op_code(u"**"))) {
                ++i_;
                take_name();
                accept_op(op_code(u","));
                if (!at_op(op_code(u":")))
                    unexpected();
                star_needs_name = false;
                break;
            }
            if (accept_op(op_code(u"/"))) {
                if (!any || seen_slash || seen_star)
                    fail(QStringLiteral("неправильный список параметров"));
                seen_slash = true;
            } else if (accept_op(op_code(u"*"))) {
                if (seen_star)
                    fail(QStringLiteral("неправильный список параметров"));
                seen_star = true;
                star_needs_name = true;
                if (peek().kind == TokenKind::Name)
                    ++i_, star_needs_name = false;
            } else {
                take_name();
                if (accept_op(op_code(u"="))) {
                    expression();
                    seen_default = true;
                } else if (seen_default && !seen_star) {
                    fail(QStringLiteral("параметр без значения после параметра со значением"));
                }
                if (seen_star)
                    star_needs_name = false;
            }
            any = true;
            if (!accept_op(op_code(u",")))
                break;
        }
        if (star_needs_name)
            fail(QStringLiteral("после «*» нужен именованный параметр"));
    }

    void take_name() {
        if (peek().kind != TokenKind::Name)
            unexpected();
        ++i_;
    }

    NodeId disjunction() { return bool_chain(kw_code(u"or"), &Parser::conjunction); }
    NodeId conjunction() { return bool_chain(kw_code(u"and"), &Parser::inversion); }

    // A run of one word becomes a single flat node: "a or b or c" has three items, while "a or b
    // and c" has two, the second being a node for "b and c". The node does not record which word
    // joined them.
    NodeId bool_chain(int word, NodeId (Parser::*operand)()) {
        const NodeId first = (this->*operand)();
        if (!at_keyword(word))
            return first;
        std::vector<NodeId> values{first};
        while (accept_keyword(word))
            values.push_back((this->*operand)());
        return add(NodeKind::BoolOp, NO_NODE, std::move(values));
    }

    NodeId inversion() {
        if (!at_keyword(kw_code(u"not")))
            return comparison();
        Nested nested(*this);
        ++i_;
        // The operand starts at the comparison level, so "not a == b" negates the whole
        // comparison.
        return unary(OpKind::Not, inversion());
    }

    NodeId unary(OpKind op, NodeId operand) {
        Node n;
        n.kind = NodeKind::UnaryOp;
        n.op = op;
        n.first = operand;
        return add(std::move(n));
    }

    // Steps forward only on a match. The word "not" counts only when "in" follows it, and "is"
    // takes a following "not" with it, so "a is not b" has one operator.
    std::optional<CmpKind> comparison_operator() {
        const Token& t = peek();
        if (t.kind == TokenKind::Op) {
            static constexpr std::pair<int, CmpKind> ops[] = {
                {op_code(u"=="), CmpKind::Eq}, {op_code(u"!="), CmpKind::NotEq}, {op_code(u"<"), CmpKind::Lt},
                {op_code(u"<="), CmpKind::LtE}, {op_code(u">"), CmpKind::Gt}, {op_code(u">="), CmpKind::GtE}};
            for (const auto& [c, k] : ops)
                if (t.code == c) {
                    ++i_;
                    return k;
                }
            return std::nullopt;
        }
        if (t.is_keyword(kw_code(u"in"))) {
            ++i_;
            return CmpKind::In;
        }
        if (t.is_keyword(kw_code(u"not")) && peek(1).is_keyword(kw_code(u"in"))) {
            i_ += 2;
            return CmpKind::NotIn;
        }
        if (t.is_keyword(kw_code(u"is"))) {
            ++i_;
            return accept_keyword(kw_code(u"not")) ? CmpKind::IsNot : CmpKind::Is;
        }
        return std::nullopt;
    }

    // A chain stays one node: 1 < x <= 5 keeps 1 as first, x and 5 as items, and Lt and LtE as
    // extra. The two lists match entry by entry.
    NodeId comparison() {
        const NodeId left = bitwise_or();
        auto op = comparison_operator();
        if (!op)
            return left;
        Node n;
        n.kind = NodeKind::Compare;
        n.first = left;
        std::vector<CmpKind> ops;
        std::vector<NodeId> comparators;
        while (op) {
            ops.push_back(*op);
            comparators.push_back(bitwise_or());
            op = comparison_operator();
        }
        n.items = store(tree_.lists, comparators);
        n.extra = store(tree_.comparisons, ops);
        return add(std::move(n));
    }

    // Levels that associate to the left: each loop builds its chain without recursion.
    NodeId binary_level(std::initializer_list<std::pair<int, OpKind>> ops, NodeId (Parser::*operand)()) {
        NodeId left = (this->*operand)();
        while (true) {
            const Token& t = peek();
            if (t.kind != TokenKind::Op)
                return left;
            const auto* hit = std::find_if(ops.begin(), ops.end(), [&](const auto& o) { return t.code == o.first; });
            if (hit == ops.end())
                return left;
            ++i_;
            Node n;
            n.kind = NodeKind::BinOp;
            n.op = hit->second;
            n.first = left;
            n.second = (this->*operand)();
            left = add(std::move(n));
        }
    }

    // These levels run from the loosest to the tightest. They accept operators that have no row in
    // SAFE_OPERATORS, such as | and %, so those become nodes and are not syntax errors.
    NodeId bitwise_or() { return binary_level({{op_code(u"|"), OpKind::BitOr}}, &Parser::bitwise_xor); }
    NodeId bitwise_xor() { return binary_level({{op_code(u"^"), OpKind::BitXor}}, &Parser::bitwise_and); }
    NodeId bitwise_and() { return binary_level({{op_code(u"&"), OpKind::BitAnd}}, &Parser::shift); }
    NodeId shift() { return binary_level({{op_code(u"<<"), OpKind::LShift}, {op_code(u">>"), OpKind::RShift}}, &Parser::sum); }
    NodeId sum() { return binary_level({{op_code(u"+"), OpKind::Add}, {op_code(u"-"), OpKind::Sub}}, &Parser::term); }
    NodeId term() {
        return binary_level({{op_code(u"*"), OpKind::Mult}, {op_code(u"/"), OpKind::Div}, {op_code(u"//"), OpKind::FloorDiv},
                             {op_code(u"%"), OpKind::Mod}, {op_code(u"@"), OpKind::MatMult}},
                            &Parser::factor);
    }

    NodeId factor() {
        const Token& t = peek();
        const OpKind op = t.is_op(op_code(u"-")) ? OpKind::USub : t.is_op(op_code(u"+")) ? OpKind::UAdd : OpKind::Invert;
        if (!t.is_op(op_code(u"-")) && !t.is_op(op_code(u"+")) && !t.is_op(op_code(u"~")))
            return power();
        Nested nested(*this);
        ++i_;
        return unary(op, factor());
    }

    NodeId power() {
        const NodeId base = await_primary();
        if (!accept_op(op_code(u"**")))
            return base;
        Nested nested(*this);
        Node n;
        n.kind = NodeKind::BinOp;
        n.op = OpKind::Pow;
        n.first = base;
        // The right side goes back to factor(), which allows a sign, as in 2 ** -1, and groups to
        // the right: 2 ** 3 ** 2 is 2 ** 9 = 512. A sign on the left is read before this level, so
        // -2 ** 2 is -4.
        n.second = factor();
        return add(std::move(n));
    }

    NodeId await_primary() {
        if (!at_keyword(kw_code(u"await")))
            return primary();
        Nested nested(*this);
        ++i_;
        return add(NodeKind::Await, primary());
    }

    // Suffixes are applied in a loop, each wrapping the value so far: a.b[0](1) is a call of a
    // subscript of an attribute. An Attribute node keeps the object but not the name after the
    // point.
    NodeId primary() {
        NodeId value = atom();
        while (true) {
            if (accept_op(op_code(u"."))) {
                take_name();
                value = add(NodeKind::Attribute, value);
            } else if (at_op(op_code(u"("))) {
                value = call(value);
            } else if (at_op(op_code(u"["))) {
                // Lives for one pass of the loop, so a[0][1] counts one level at a time, while
                // a[b[0]] counts two.
                Nested nested(*this);
                ++i_;
                const NodeId index = slices();
                expect_op(op_code(u"]"));
                value = add(NodeKind::Subscript, value, {index});
            } else {
                return value;
            }
        }
    }

    // A single index without a comma is returned as it is; a comma makes a tuple, even of one
    // item, as in a[1,].
    NodeId slices() {
        const NodeId first = slice();
        if (!at_op(op_code(u",")))
            return first;
        std::vector<NodeId> elts{first};
        while (accept_op(op_code(u",")) && !at_op(op_code(u"]")))
            elts.push_back(slice());
        return add(NodeKind::Tuple, NO_NODE, std::move(elts));
    }

    NodeId slice() {
        NodeId lower = NO_NODE;
        if (!at_op(op_code(u":"))) {
            lower = star_named_expression();
            if (!at_op(op_code(u":")))
                return lower;
        }
        // The first entry is the lower bound and is NO_NODE when the slice starts with a colon, so
        // a reader of the items must allow for it.
        std::vector<NodeId> parts{lower};
        ++i_;
        if (!at_op(op_code(u":")) && !at_op(op_code(u",")) && !at_op(op_code(u"]")))
            parts.push_back(expression());
        if (accept_op(op_code(u":")) && !at_op(op_code(u",")) && !at_op(op_code(u"]")))
            parts.push_back(expression());
        return add(NodeKind::Slice, NO_NODE, std::move(parts));
    }

    // f(positional…, name=value…); "*e" among the positional ones, "**e" among the named ones, a
    // lone generator expression without brackets of its own.
    NodeId call(NodeId func) {
        Nested nested(*this);
        ++i_;
        Node n;
        n.kind = NodeKind::Call;
        n.first = func;
        std::vector<NodeId> args;
        std::vector<Keyword> keywords;
        bool named = false, double_starred = false;
        while (!at_op(op_code(u")"))) {
            if (accept_op(op_code(u"*"))) {
                if (double_starred)
                    fail(QStringLiteral("распаковка «*» после распаковки «**»"));
                args.push_back(add(NodeKind::Starred, expression()));
            } else if (accept_op(op_code(u"**"))) {
                keywords.push_back({QString(), expression()});
                double_starred = true;
            } else if (peek().kind == TokenKind::Name && peek(1).is_op(op_code(u"="))) {
                const QString name = peek().text;
                i_ += 2;
                keywords.push_back({name, expression()});
                named = true;
            } else {
                NodeId arg = named_expression();
                if (at_op(op_code(u"=")))
                    fail(QStringLiteral("слева от «=» в аргументе должно быть имя"));
                // A generator without brackets must be the sole argument: anything before it fails
                // here, and anything after it, even a comma, fails at the test for the closing
                // bracket.
                if (at_comprehension()) {
                    if (!args.empty() || !keywords.empty())
                        fail(QStringLiteral("выражение-генератор среди аргументов нужно взять в скобки"));
                    arg = comprehension(NodeKind::GeneratorExp, arg);
                    if (!at_op(op_code(u")")))
                        fail(QStringLiteral("выражение-генератор среди аргументов нужно взять в скобки"));
                }
                if (named || double_starred)
                    fail(QStringLiteral("позиционный аргумент после именованного"));
                args.push_back(arg);
            }
            if (!accept_op(op_code(u",")))
                break;
        }
        expect_op(op_code(u")"));
        n.items = store(tree_.lists, args);
        n.extra = store(tree_.keywords, keywords);
        return add(std::move(n));
    }

    // name := value where a bare assignment expression is allowed; `bare_walrus` tells it apart
    // from one in brackets.
    NodeId named_expression(bool* bare_walrus = nullptr) {
        if (peek().kind == TokenKind::Name && peek(1).is_op(op_code(u":="))) {
            // Skips the name and the sign; only the value is kept in the node.
            i_ += 2;
            if (bare_walrus)
                *bare_walrus = true;
            return add(NodeKind::NamedExpr, expression());
        }
        const NodeId e = expression();
        if (at_op(op_code(u":=")))
            fail(QStringLiteral("присваивание «:=» допускается только имени"));
        return e;
    }

    NodeId star_named_expression(bool* bare_walrus = nullptr) {
        if (accept_op(op_code(u"*")))
            return add(NodeKind::Starred, bitwise_or());
        return named_expression(bare_walrus);
    }

    bool is_starred(NodeId id) const { return node(id).kind == NodeKind::Starred; }

    // A lone "async" also answers yes; comprehension() then refuses it unless "for" follows.
    bool at_comprehension() const { return at_keyword(kw_code(u"for")) || at_keyword(kw_code(u"async")); }

    // The clauses after `element` up to the `close` bracket; a starred element is refused.
    NodeId closed_comprehension(NodeKind kind, NodeId element, int close) {
        if (is_starred(element))
            fail(QStringLiteral("распаковка «*» в генераторе"));
        const NodeId comp = comprehension(kind, element);
        expect_op(close);
        return comp;
    }

    // `first` and the items after it up to the `close` bracket.
    NodeId closed_display(NodeKind kind, NodeId first, int close) {
        const NodeId display = add(kind, NO_NODE, star_list(close, first));
        expect_op(close);
        return display;
    }

    NodeId atom() {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Name: {
            Node n;
            n.kind = NodeKind::Name;
            n.text = t.text;
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::Number: {
            Node n;
            n.constant = t.literal;
            n.radix = t.radix;
            n.real = t.real;
            n.digits = {std::uint32_t(t.digits_pos), std::uint32_t(t.digits_len)};
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::String: return strings();
        case TokenKind::Keyword: {
            // Literals leave kind at the default of Node, and None sets nothing at all, so those
            // defaults have to describe the None constant.
            Node n;
            if (t.code == kw_code(u"True") || t.code == kw_code(u"False")) {
                n.constant = ConstKind::Bool;
                n.truth = t.code == kw_code(u"True");
            } else if (t.code != kw_code(u"None")) {
                unexpected();
            }
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::Op:
            if (t.code == op_code(u"("))
                return parenthesised();
            if (t.code == op_code(u"["))
                return list();
            if (t.code == op_code(u"{"))
                return braces();
            if (t.code == op_code(u"...")) {
                ++i_;
                Node n;
                n.constant = ConstKind::Ellipsis;
                return add(std::move(n));
            }
            unexpected();
        default: unexpected();
        }
    }

    // Adjacent literals are one: texts join, a formatted one makes the whole a JoinedStr, and
    // byte strings do not mix with texts.
    NodeId strings() {
        const ConstKind kind = peek().literal;
        bool formatted = false;
        QString value;
        while (peek().kind == TokenKind::String) {
            const Token& t = peek();
            if (t.literal != kind)
                fail(QStringLiteral("байтовую строку нельзя соединить с текстовой"));
            // Tested before the append, so the joined text never grows past the limit.
            if (value.size() + t.text.size() > MAX_FORMULA_LENGTH * 4)
                throw FormulaSyntaxError(too_long_formula_message());
            value += t.text;
            formatted = formatted || t.formatted;
            ++i_;
        }
        // Once one piece is formatted, the collected text is dropped and the node carries no
        // content.
        if (formatted)
            return add(NodeKind::JoinedStr);
        Node n;
        n.constant = kind;
        n.text = std::move(value);
        return add(std::move(n));
    }

    // Brackets around one expression leave no node of their own: (x) is x itself, (x,) is a tuple
    // of one and () an empty tuple.
    NodeId parenthesised() {
        Nested nested(*this);
        ++i_;
        if (accept_op(op_code(u")")))
            return add(NodeKind::Tuple);
        // The grammar takes "yield" only here, directly inside round brackets. Its operands are
        // read but not linked to the node.
        if (accept_keyword(kw_code(u"yield"))) {
            NodeKind kind = NodeKind::Yield;
            if (accept_keyword(kw_code(u"from"))) {
                kind = NodeKind::YieldFrom;
                expression();
            } else if (!at_op(op_code(u")"))) {
                star_list(op_code(u")"), star_named_expression());
            }
            expect_op(op_code(u")"));
            return add(kind);
        }
        const NodeId first = star_named_expression();
        if (at_comprehension())
            return closed_comprehension(NodeKind::GeneratorExp, first, op_code(u")"));
        if (accept_op(op_code(u")"))) {
            if (is_starred(first))
                fail(QStringLiteral("распаковка «*» здесь недопустима"));
            return first;
        }
        if (!at_op(op_code(u",")))
            unexpected();
        return closed_display(NodeKind::Tuple, first, op_code(u")"));
    }

    // first, item, item… up to `close`, a trailing comma allowed.
    std::vector<NodeId> star_list(int close, NodeId first) {
        std::vector<NodeId> items{first};
        // The comma is taken before the test for the closing bracket, which is what allows a
        // trailing comma.
        while (accept_op(op_code(u",")) && !at_op(close))
            items.push_back(star_named_expression());
        return items;
    }

    NodeId list() {
        Nested nested(*this);
        ++i_;
        if (accept_op(op_code(u"]")))
            return add(NodeKind::List);
        const NodeId first = star_named_expression();
        if (at_comprehension())
            return closed_comprehension(NodeKind::ListComp, first, op_code(u"]"));
        return closed_display(NodeKind::List, first, op_code(u"]"));
    }

    // Empty braces are a dict. Otherwise a leading ** or a colon after the first expression makes
    // a dict, and the rest is a set or a set comprehension.
    NodeId braces() {
        Nested nested(*this);
        ++i_;
        if (accept_op(op_code(u"}")))
            return add(NodeKind::Dict);
        if (at_op(op_code(u"**")))
            return dict_rest(NO_NODE);
        bool bare_walrus = false;
        const NodeId first = star_named_expression(&bare_walrus);
        if (at_op(op_code(u":"))) {
            // {a := 1: 2} is refused while {(a := 1): 2} is allowed, as an assignment inside
            // brackets leaves the flag false.
            if (is_starred(first) || bare_walrus)
                unexpected();
            ++i_;
            return dict_rest(expression());
        }
        if (at_comprehension())
            return closed_comprehension(NodeKind::SetComp, first, op_code(u"}"));
        return closed_display(NodeKind::Set, first, op_code(u"}"));
    }

    // After "{key: value" (or at a leading "**"): a comprehension or more pairs.
    NodeId dict_rest(NodeId first_value) {
        if (first_value != NO_NODE && at_comprehension())
            return closed_comprehension(NodeKind::DictComp, first_value, op_code(u"}"));
        // With a pair already read, each pass must start with a comma. At a leading ** there is
        // none yet, so the flag lets the initial pass in without taking one.
        bool first = first_value == NO_NODE;
        while (first || (accept_op(op_code(u",")) && !at_op(op_code(u"}")))) {
            first = false;
            if (accept_op(op_code(u"**"))) {
                bitwise_or();
                continue;
            }
            expression();
            expect_op(op_code(u":"));
            expression();
        }
        expect_op(op_code(u"}"));
        // The node has no items: keys and values were only checked.
        return add(NodeKind::Dict);
    }

    // One or more "for targets in iterable [if condition]…" clauses after the element.
    NodeId comprehension(NodeKind kind, NodeId element) {
        while (at_keyword(kw_code(u"for")) || (at_keyword(kw_code(u"async")) && peek(1).is_keyword(kw_code(u"for")))) {
            accept_keyword(kw_code(u"async"));
            ++i_;
            targets();
            if (!accept_keyword(kw_code(u"in")))
                unexpected();
            // This has to be disjunction() and not expression(): in [x for x in a if b] the latter
            // would take "a if b" as the start of a conditional and demand an "else".
            disjunction();
            while (accept_keyword(kw_code(u"if")))
                disjunction();
        }
        // Catches "async" without "for", whether it stands first or after a finished clause.
        if (at_keyword(kw_code(u"async")))
            unexpected();
        return add(kind, element);
    }

    void targets() {
        target(star_target());
        if (!at_op(op_code(u",")))
            return;
        while (accept_op(op_code(u",")) && !at_keyword(kw_code(u"in")))
            target(star_target());
    }

    NodeId star_target() {
        if (accept_op(op_code(u"*")))
            return add(NodeKind::Starred, bitwise_or());
        // Stays below the comparison level, so the "in" of "for x in y" is left for
        // comprehension() and not read as an operator.
        return bitwise_or();
    }

    // Only names, attributes, subscripts and brackets of them can be assigned to.
    void target(NodeId id) const {
        const Node& n = node(id);
        switch (n.kind) {
        case NodeKind::Name:
        case NodeKind::Attribute:
        case NodeKind::Subscript: return;
        case NodeKind::Starred: target(n.first); return;
        case NodeKind::Tuple:
        case NodeKind::List:
            for (NodeId item : tree_.items(n))
                target(item);
            return;
        default: fail(QStringLiteral("присваивание здесь невозможно"));
        }
    }

    // A reference, so the text must outlive the parser; parse_formula() holds it in a local until
    // run() returns.
    const QString& text_;
    std::vector<Token> t_;
    qsizetype i_ = 0;
    int depth_ = 0;
    Tree tree_;
};

} // namespace

Tree parse_formula(const QString& source) {
    // Measured on the raw source, before the text is searched or tokenised.
    if (formula_too_long(source))
        throw FormulaSyntaxError(too_long_formula_message());
    QString text = source;
    if (text.contains(u'\r')) {
        // The two-character line ends go first; replacing single carriage returns before them
        // would turn each into two line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    if (text.contains(QChar(0)))
        throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: недопустимый нулевой символ"));
    return Parser(text, tokenize(text)).run();
}

} // namespace kolmo::formula
